// Writes a random instance with short rows, for the golden comparisons at
// densities that randinst does not draw: m rows, n columns, costs 1 ... 100,
// each row covered by 1 ... k distinct columns. The draws come from
// std::mt19937 reduced by plain modulo, so every platform writes the same
// file for the same arguments.
//
//   sparse_instance <rows> <columns> <longest row> <seed>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: sparse_instance <rows> <columns> <longest row> <seed>\n");
    return 1;
  }
  const int rows = std::atoi(argv[1]);
  const int cols = std::atoi(argv[2]);
  const int longest = std::atoi(argv[3]);
  if (rows < 0 || cols < 1 || longest < 1 || longest > cols) {
    std::fprintf(stderr, "sparse_instance: need rows >= 0 and 1 <= longest row <= columns\n");
    return 1;
  }
  std::mt19937 draw(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  std::printf("%d %d\n", rows, cols);
  for (int c = 0; c < cols; c++) std::printf("%u ", static_cast<unsigned>(1 + draw() % 100u));
  std::printf("\n");
  std::vector<int> taken(cols + 1, 0);
  for (int r = 0; r < rows; r++) {
    const int count = 1 + static_cast<int>(draw() % static_cast<unsigned>(longest));
    std::vector<int> row;
    while (static_cast<int>(row.size()) < count) {
      const int col = 1 + static_cast<int>(draw() % static_cast<unsigned>(cols));
      if (taken[col] == r + 1) continue;
      taken[col] = r + 1;
      row.push_back(col);
    }
    std::printf("%d\n", count);
    for (int col : row) std::printf("%d ", col);
    std::printf("\n");
  }
  return 0;
}
