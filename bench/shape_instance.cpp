// Writes a random instance of a given shape, like the public OR-Library
// sets of larger instances: m rows, n columns, a share of non-zeros
// (density, in percent), costs 1 ... 100, every column covering at least
// one row and every row covered by at least two columns. The draws come
// from std::mt19937 reduced by plain modulo, so every platform writes the
// same file for the same arguments. Memory is in proportion to the
// non-zeros, so instances of millions of columns can be written.
//
//   shape_instance <rows> <columns> <density percent> <seed>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: shape_instance <rows> <columns> <density percent> <seed>\n");
    return 2;
  }
  const long long rows = std::atoll(argv[1]);
  const long long cols = std::atoll(argv[2]);
  const double density = std::atof(argv[3]) / 100.0;
  if (rows < 1 || cols < 2 || rows > 100000000 || cols > 100000000 || !(density > 0.0 && density <= 1.0)) {
    std::fprintf(stderr, "shape_instance: need 1 <= rows, 2 <= columns (each at most 10^8), 0 < density <= 100\n");
    return 2;
  }
  std::mt19937 draw(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  const auto any_row = [&] { return static_cast<int>(draw() % static_cast<unsigned long long>(rows)); };
  const auto any_col = [&] { return static_cast<int>(draw() % static_cast<unsigned long long>(cols)); };
  std::vector<std::vector<int>> row_cols(static_cast<std::size_t>(rows));
  // Every column covers a row.
  for (long long c = 0; c < cols; c++) row_cols[any_row()].push_back(static_cast<int>(c));
  // Then each row draws up to its share of the non-zeros, and at least two.
  const long long per_row = std::max(2LL, static_cast<long long>(density * cols + 0.5));
  for (auto& row : row_cols) {
    while (static_cast<long long>(row.size()) < std::min(per_row, cols)) {
      const std::size_t missing = static_cast<std::size_t>(std::min(per_row, cols)) - row.size();
      for (std::size_t k = 0; k < missing; k++) row.push_back(any_col());
      std::sort(row.begin(), row.end());
      row.erase(std::unique(row.begin(), row.end()), row.end());
    }
  }
  std::printf("%lld %lld\n", rows, cols);
  for (long long c = 0; c < cols; c++) std::printf("%u ", static_cast<unsigned>(1 + draw() % 100u));
  std::printf("\n");
  for (const auto& row : row_cols) {
    std::printf("%zu\n", row.size());
    for (int c : row) std::printf("%d ", c + 1);
    std::printf("\n");
  }
  return 0;
}
