// Writes a random instance of a given shape, like the public OR-Library
// sets of larger instances: m rows, n columns, a share of non-zeros
// (density, in percent), costs 1 ... 100, every column covering at least
// one row and every row covered by at least two columns. The draws come
// from std::mt19937 reduced by plain modulo, so every platform writes the
// same file for the same arguments.
//
//   shape_instance <rows> <columns> <density percent> <seed>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: shape_instance <rows> <columns> <density percent> <seed>\n");
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  const int cols = std::atoi(argv[2]);
  const double density = std::atof(argv[3]) / 100.0;
  if (rows < 1 || cols < 2 || !(density > 0.0 && density <= 1.0)) {
    std::fprintf(stderr, "shape_instance: need rows >= 1, columns >= 2, 0 < density <= 100\n");
    return 2;
  }
  std::mt19937 draw(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  std::vector<std::set<int>> row_cols(rows);
  // Every column covers a row; every row gets two columns.
  for (int c = 0; c < cols; c++) row_cols[draw() % static_cast<unsigned>(rows)].insert(c);
  for (int r = 0; r < rows; r++) {
    while (row_cols[r].size() < 2) row_cols[r].insert(static_cast<int>(draw() % static_cast<unsigned>(cols)));
  }
  const long long target = static_cast<long long>(density * rows * cols + 0.5);
  long long placed = 0;
  for (const auto& row : row_cols) placed += static_cast<long long>(row.size());
  while (placed < target) {
    const int r = static_cast<int>(draw() % static_cast<unsigned>(rows));
    if (row_cols[r].insert(static_cast<int>(draw() % static_cast<unsigned>(cols))).second) placed++;
  }
  std::printf("%d %d\n", rows, cols);
  for (int c = 0; c < cols; c++) std::printf("%u ", static_cast<unsigned>(1 + draw() % 100u));
  std::printf("\n");
  for (const auto& row : row_cols) {
    std::printf("%zu\n", row.size());
    for (int c : row) std::printf("%d ", c + 1);
    std::printf("\n");
  }
  return 0;
}
