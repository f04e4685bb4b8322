/*
 * Runs the classic batch through its globals: LoadInstanceText fills GS, whose column count then
 * sizes the root in SolveAsTheBatch, so a load must come first.
 */
#include "support/batch_support.h"

#include "classic/batch.h"
#include "classic/incumbent.h"
#include "classic/instance_reader.h"
#include "classic/problem_record.h"
#include "classic/search_node.h"
#include "support/test_support.h"

bool LoadInstanceText(const std::string& content) {
  const std::string path = WriteTempFile(content);
  BeginCapture();
  const int read = Leggi(path.c_str());
  EndCapture();
  return read == 1;
}

ReleaseGSAtExit::~ReleaseGSAtExit() {
  DeleteGS();
  // Resets the counts and pointers too, so the next test starts from a fresh record.
  GS = TGlobalS{};
}

BatchSolution SolveAsTheBatch() {
  TBrenchStruct* root = nullptr;
  Init_BrenchStruct(GS.NumCol, &root);
  TIncumbent best;
  InitIncumbent(&best);
  int max_length = 0;
  BatchSolution solution;
  // This global is read back as sons, so an earlier solve's count must not carry over.
  nodicreati = 0;
  BeginCapture();
  SolveLoadedInstance(root, &best, &max_length);
  solution.output = EndCapture();
  solution.sons = nodicreati;
  solution.found = best.Found == 1;
  solution.cost = best.Cost;
  solution.level = best.Level;
  // Copied before FreeIncumbent, so the result outlives best.
  solution.cols.assign(best.Cols, best.Cols + best.NumCols);
  FreeIncumbent(&best);
  return solution;
}
