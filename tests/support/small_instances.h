#pragma once

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "covsolve/covsolve.h"

// Small random instances and the brute force that settles them, for the
// tests that check a search's answer against every set of columns.
struct SmallInstance {
  std::vector<long long> costs;
  std::vector<std::vector<int>> rows;  // 0-based columns, in the order written
};

// How a generator draws an instance: up to `max_rows` rows and `max_cols`
// columns (both at most 16), costs from `min_cost` to `max_cost`, rows of
// `min_width` to `max_width` (shares of the columns, at least one column)
// distinct columns, ascending or in the order drawn; optionally one column
// copied from another (cost and rows) and one row left without a column.
struct SmallGenerator {
  const char* name;
  int max_rows;
  int max_cols;
  long long min_cost;
  long long max_cost;
  double min_width;
  double max_width;
  bool shuffled;
  bool copies;
  bool empty_row;
};

SmallInstance DrawSmallInstance(const SmallGenerator& generator, std::mt19937* random);

// The instance as a file holds it.
std::string SmallInstanceText(const SmallInstance& instance);

// The cheapest cover by trying every set of columns, whatever the costs;
// none when no set covers every row.
std::optional<long long> BruteForceOptimum(const SmallInstance& instance);

// The instance for the library.
covsolve::Instance ToInstance(const SmallInstance& instance);

// The cost of `cols` when they cover every row, none otherwise.
std::optional<long long> CoverCostOf(const SmallInstance& instance, const std::vector<int>& cols);
