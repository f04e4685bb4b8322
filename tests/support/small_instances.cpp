/*
 * Builds small covering instances, at random or as Steiner triple systems, turns them into file
 * text or library instances, and finds their cheapest cover by plain enumeration. The converters
 * and the brute force read the same SmallInstance, so a search's answer can be compared with the
 * true optimum. Columns count from 0 in memory and from 1 in the text. Randomness comes only from
 * the caller's generator, so changing the order of the draws changes the instance that a given
 * seed yields.
 */
#include "support/small_instances.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

namespace {

int Uniform(std::mt19937* random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(*random);
}

}  // namespace

SmallInstance DrawSmallInstance(const SmallGenerator& generator, std::mt19937* random) {
  const int num_rows = Uniform(random, generator.min_rows, generator.max_rows);
  const int num_cols = Uniform(random, generator.min_cols, generator.max_cols);
  SmallInstance instance;
  for (int c = 0; c < num_cols; c++) {
    instance.costs.push_back(std::uniform_int_distribution<long long>(
        generator.min_cost, generator.max_cost)(*random));
  }
  std::vector<int> columns(num_cols);
  for (int r = 0; r < num_rows; r++) {
    for (int c = 0; c < num_cols; c++) columns[c] = c;
    std::shuffle(columns.begin(), columns.end(), *random);
    // Both bounds are capped at the number of columns, so a row never asks for more than exist:
    // with 3 to 5 wanted and 4 columns, k is 3 or 4.
    const int k = Uniform(random, std::min(generator.min_row, num_cols),
                          std::min(generator.max_row, num_cols));
    std::vector<int> row(columns.begin(), columns.begin() + k);
    if (!generator.shuffled) std::sort(row.begin(), row.end());
    instance.rows.push_back(row);
  }
  if (generator.copies && num_cols >= 2) {
    // Column `to` becomes a copy of column `from`: same cost, same rows.
    const int from = Uniform(random, 0, num_cols - 1);
    // A shift of 1 to num_cols - 1 never lands on `from` again: with 5 columns, from 3 and shift 4
    // give 7 % 5 = 2.
    const int to = (from + Uniform(random, 1, num_cols - 1)) % num_cols;
    instance.costs[to] = instance.costs[from];
    for (auto& row : instance.rows) {
      const bool has_from = std::find(row.begin(), row.end(), from) != row.end();
      const bool has_to = std::find(row.begin(), row.end(), to) != row.end();
      // Where just one of the two is present the other is added, so both end with the union of
      // their rows, and a row may grow one past max_row.
      if (has_from == has_to) continue;
      row.push_back(has_from ? to : from);
      if (!generator.shuffled) std::sort(row.begin(), row.end());
    }
  }
  // Comes after the copying, which could otherwise put a column back; needs at least one row.
  if (generator.empty_row) instance.rows[Uniform(random, 0, num_rows - 1)].clear();
  return instance;
}

std::string SmallInstanceText(const SmallInstance& instance) {
  std::string text = std::to_string(instance.rows.size()) + " " +
                     std::to_string(instance.costs.size()) + "\n";
  for (long long cost : instance.costs) text += std::to_string(cost) + " ";
  text += "\n";
  for (const auto& row : instance.rows) {
    text += std::to_string(row.size());
    for (int col : row) text += " " + std::to_string(col + 1);
    text += "\n";
  }
  return text;
}

namespace {

// Every set of columns, for instances of at most 16 columns and 64 rows.
std::optional<long long> OptimumOverColumnSets(const SmallInstance& instance) {
  const int n = static_cast<int>(instance.costs.size());
  assert(n <= 16 && instance.rows.size() <= 64);
  std::vector<uint64_t> rows_of(n, 0);
  for (size_t r = 0; r < instance.rows.size(); r++) {
    // Bit r of rows_of[col] says that the column covers row r, so the union of columns is an OR.
    for (int col : instance.rows[r]) rows_of[col] |= uint64_t{1} << r;
  }
  // Shifting a 64-bit value by 64 is undefined, hence the separate case; 3 rows give binary 111.
  const uint64_t all = instance.rows.size() == 64 ? ~uint64_t{0}
                                                  : (uint64_t{1} << instance.rows.size()) - 1;
  long long best = -1;
  bool found = false;
  for (uint32_t set = 0; set < (1u << n); set++) {
    uint64_t covered = 0;
    long long cost = 0;
    for (int col = 0; col < n; col++) {
      if ((set >> col) & 1u) {
        covered |= rows_of[col];
        cost += instance.costs[col];
      }
    }
    // Costs may be negative, so -1 can be a real total and `found` marks the first cover instead.
    // With no rows the empty set already counts as a cover.
    if (covered == all && (!found || cost < best)) {
      best = cost;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return best;
}

// Every set of rows, for instances of at most 20 rows and any number of
// columns: the cheapest way to cover each set of rows, from the empty set
// up. A column of cost 0 or less belongs to some cheapest cover, so those
// are taken first and the rest weighed from what they cover.
std::optional<long long> OptimumOverRowSets(const SmallInstance& instance) {
  const int m = static_cast<int>(instance.rows.size());
  const int n = static_cast<int>(instance.costs.size());
  std::vector<uint32_t> rows_of(n, 0);
  for (int r = 0; r < m; r++) {
    for (int col : instance.rows[r]) rows_of[col] |= 1u << r;
  }
  uint32_t start = 0;
  long long taken = 0;
  for (int col = 0; col < n; col++) {
    // Taking such a column never raises the cost and can only cover more: costs -2, 0 and 5 start
    // with -2 taken and the first two columns' rows covered.
    if (instance.costs[col] <= 0) {
      start |= rows_of[col];
      taken += instance.costs[col];
    }
  }
  constexpr long long kNone = LLONG_MAX;  // not reached
  // The table has 2^m entries, about a million at 20 rows.
  const uint32_t all = (1u << m) - 1u;
  std::vector<long long> best(all + 1, kNone);
  best[start] = taken;
  // A set only grows, so its cost is final when it is reached in order.
  for (uint32_t set = 0; set <= all; set++) {
    if (best[set] == kNone) continue;
    for (int col = 0; col < n; col++) {
      if (instance.costs[col] <= 0) continue;
      // The OR only adds bits, so `next` is never below `set`, which the ascending loop relies on.
      const uint32_t next = set | rows_of[col];
      const long long cost = best[set] + instance.costs[col];
      if (next != set && (best[next] == kNone || cost < best[next])) best[next] = cost;
    }
  }
  // A row that no column covers keeps its bit clear in every set reached, so the full set stays
  // unreached.
  if (best[all] == kNone) return std::nullopt;
  return best[all];
}

}  // namespace

std::optional<long long> BruteForceOptimum(const SmallInstance& instance) {
  // The limit matches the assertion in OptimumOverColumnSets; past it, the number of rows bounds
  // the work.
  if (instance.costs.size() <= 16) return OptimumOverColumnSets(instance);
  return OptimumOverRowSets(instance);
}

std::optional<long long> OptimumOverRowSetsForTest(const SmallInstance& instance) {
  return OptimumOverRowSets(instance);
}

covsolve::Instance ToInstance(const SmallInstance& instance) {
  return covsolve::Instance::FromRows(instance.costs, instance.rows);
}

SmallInstance AffinePlaneOfOrderThree() {
  return {std::vector<long long>(9, 1),
          {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8},
           {0, 4, 8}, {1, 5, 6}, {2, 3, 7}, {0, 5, 7}, {1, 3, 8}, {2, 4, 6}}};
}

SmallInstance TripleSystemOnFifteenPoints() {
  SmallInstance fifteen;
  fifteen.costs.assign(15, 1);
  for (int a = 1; a < 16; a++) {
    for (int b = a + 1; b < 16; b++) {
      // Keeps each triple once, when its third point is the largest: 1 and 2 give 3, kept; 1 and 3
      // give 2, skipped. That leaves 35 triples, and subtracting 1 turns points 1 to 15 into
      // columns 0 to 14.
      if ((a ^ b) > b) fifteen.rows.push_back({a - 1, b - 1, (a ^ b) - 1});
    }
  }
  return fifteen;
}

SmallInstance TripledTripleSystem(const SmallInstance& system) {
  SmallInstance tripled;
  const int points = static_cast<int>(system.costs.size());
  tripled.costs.assign(static_cast<std::size_t>(3 * points), 1);
  const auto point = [](int x, int copy) { return 3 * x + copy; };
  for (const std::vector<int>& t : system.rows) {
    for (int copy = 0; copy < 3; copy++) {
      tripled.rows.push_back({point(t[0], copy), point(t[1], copy), point(t[2], copy)});
    }
  }
  for (int x = 0; x < points; x++) tripled.rows.push_back({point(x, 0), point(x, 1), point(x, 2)});
  for (const std::vector<int>& t : system.rows) {
    // Must start ascending, since next_permutation returns false after the last order; the loop
    // then sees all six. In all, s triples on p points become 9s + p: 12 on 9 give 117.
    int copies[3] = {0, 1, 2};
    do {
      tripled.rows.push_back(
          {point(t[0], copies[0]), point(t[1], copies[1]), point(t[2], copies[2])});
    } while (std::next_permutation(copies, copies + 3));
  }
  return tripled;
}

std::optional<long long> CoverCostOf(const SmallInstance& instance,
                                     const std::vector<int>& cols) {
  long long cost = 0;
  // A column listed twice is paid for twice; a row without columns makes the result none.
  for (int col : cols) cost += instance.costs[col];
  for (const auto& row : instance.rows) {
    bool covered = false;
    for (int col : row) covered = covered || std::find(cols.begin(), cols.end(), col) != cols.end();
    if (!covered) return std::nullopt;
  }
  return cost;
}
