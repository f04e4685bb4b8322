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

// How a generator draws an instance: `min_rows` to `max_rows` rows and
// `min_cols` to `max_cols` columns (at most 20 rows: see BruteForceOptimum),
// costs from `min_cost` to `max_cost`, rows of
// `min_row` to `max_row` distinct columns (fewer when the instance has
// fewer), ascending or in the order drawn; optionally one column copied
// from another (cost and rows) and one row left without a column.
struct SmallGenerator {
  const char* name;
  int min_rows;
  int max_rows;
  int min_cols;
  int max_cols;
  long long min_cost;
  long long max_cost;
  int min_row;
  int max_row;
  bool shuffled;
  bool copies;
  bool empty_row;
};

SmallInstance DrawSmallInstance(const SmallGenerator& generator, std::mt19937* random);

// The instance as a file holds it.
std::string SmallInstanceText(const SmallInstance& instance);

// The cheapest cover, whatever the costs, by trying every set of columns
// (at most 16 columns and 64 rows) or, for more columns, every set of rows
// (at most 20 rows); none when no set covers every row.
std::optional<long long> BruteForceOptimum(const SmallInstance& instance);

// The second of those ways on any instance of at most 20 rows, so that a
// test can check it against the first.
std::optional<long long> OptimumOverRowSetsForTest(const SmallInstance& instance);

// The instance for the library.
covsolve::Instance ToInstance(const SmallInstance& instance);

// Steiner triple systems, every column of cost 1: the affine plane of
// order 3 (nine points, twelve lines of three) and the system on the 15
// non-zero vectors of GF(2)^4 (lines {a, b, a xor b}).
SmallInstance AffinePlaneOfOrderThree();
SmallInstance TripleSystemOnFifteenPoints();

// The system on three times the points of `system` (point x of copy i is
// 3x + i), as the published family is built: each triple within each copy,
// the three copies of each point, and each triple spread over the copies
// in the six ways of putting its points in distinct ones. From the affine
// plane, tripled twice: the system on 81 points, whose covers need 61.
SmallInstance TripledTripleSystem(const SmallInstance& system);

// The cost of `cols` when they cover every row, none otherwise.
std::optional<long long> CoverCostOf(const SmallInstance& instance, const std::vector<int>& cols);
