// Writes a random instance shaped like the crew-scheduling ("rail")
// instances, in their format: m rows, n columns, each column a duty that
// covers 2 to 12 rows made of short runs of consecutive rows (the trips of
// one piece of work), costing 1 or 2, the longer duties mostly 2. The
// draws come from std::mt19937 reduced by plain modulo, so every platform
// writes the same file for the same arguments.
//
//   rail_instance <rows> <columns> <seed>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rail_instance <rows> <columns> <seed>\n");
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  const int cols = std::atoi(argv[2]);
  if (rows < 12 || cols < rows) {
    std::fprintf(stderr, "rail_instance: need at least 12 rows and as many columns as rows\n");
    return 2;
  }
  std::mt19937 draw(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  const auto below = [&](int bound) { return static_cast<int>(draw() % static_cast<unsigned>(bound)); };
  std::printf("%d %d\n", rows, cols);
  std::vector<int> duty;
  for (int c = 0; c < cols; c++) {
    // The first rows columns cover each row once, so that every row has a
    // column; the rest are drawn.
    duty.clear();
    const int length = 2 + std::min(below(6) + below(6), 10);
    int at = c < rows ? c : below(rows);
    while (static_cast<int>(duty.size()) < length) {
      const int run = 1 + below(3);
      for (int k = 0; k < run && static_cast<int>(duty.size()) < length; k++) {
        duty.push_back((at + k) % rows);
      }
      at = below(rows);
    }
    std::sort(duty.begin(), duty.end());
    duty.erase(std::unique(duty.begin(), duty.end()), duty.end());
    const int cost = static_cast<int>(duty.size()) >= 6 || below(4) == 0 ? 2 : 1;
    std::printf("%d %zu", cost, duty.size());
    for (int row : duty) std::printf(" %d", row + 1);
    std::printf("\n");
  }
  return 0;
}
