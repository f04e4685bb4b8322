#pragma once

#include <string>
#include <vector>

// What the tests of the classic batch share: an instance read into its
// global record GS, the batch's own solve of it, and GS released. Linked
// by the programs that test the batch (batch_test_support), not by the
// library's.

// Reads the instance text `content` into GS through the reader; true when
// it was read. Console output of the reader is discarded.
bool LoadInstanceText(const std::string& content);

// What the batch reports of the instance in GS, solved as the batch solves
// it (the root's run, then the search unless the root proves its cover):
// whether a cover was found, its cost, level and columns, and the console
// output, captured, and the sons it bounded.
struct BatchSolution {
  bool found = false;
  float cost = 0.0f;
  int level = 0;
  std::vector<int> cols;
  std::string output;
  int sons = 0;  // bounded by the search: 0 when the root settled the instance
};
BatchSolution SolveAsTheBatch();

// Releases GS when it goes out of scope, so a failing assertion leaks
// nothing.
struct ReleaseGSAtExit {
  ReleaseGSAtExit() = default;
  ReleaseGSAtExit(const ReleaseGSAtExit&) = delete;
  ReleaseGSAtExit& operator=(const ReleaseGSAtExit&) = delete;
  ~ReleaseGSAtExit();
};
