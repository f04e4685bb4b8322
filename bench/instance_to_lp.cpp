// Writes an instance file of any format that covsolve reads as an integer
// program in the LP file format (minimise the columns' costs, each row
// covered at least once, every column binary), for solvers such as CBC
// beside covsolve.
//
//   instance_to_lp FILE [FORMAT]     (FORMAT: auto, row, rail or steiner)
#include <covsolve/covsolve.h>

#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: instance_to_lp FILE [auto|row|rail|steiner]\n");
    return 2;
  }
  try {
    const covsolve::Format format = argc == 3 ? covsolve::ParseFormat(argv[2]) : covsolve::Format::kAuto;
    const covsolve::Instance instance = covsolve::ReadInstance(argv[1], format);
    std::vector<std::vector<int>> row_columns(static_cast<std::size_t>(instance.num_rows()));
    std::printf("Minimize\n obj:");
    for (int c = 0; c < instance.num_columns(); c++) {
      std::printf(" + %lld x%d", instance.cost(c), c + 1);
      for (int row : instance.rows_of(c)) row_columns[row].push_back(c);
    }
    std::printf("\nSubject To\n");
    for (int r = 0; r < instance.num_rows(); r++) {
      std::printf(" r%d:", r + 1);
      // A row without columns is written as 0 x1 >= 1: no cover.
      if (row_columns[r].empty()) std::printf(" 0 x1");
      for (int c : row_columns[r]) std::printf(" + x%d", c + 1);
      std::printf(" >= 1\n");
    }
    std::printf("Binary\n");
    for (int c = 0; c < instance.num_columns(); c++) std::printf(" x%d\n", c + 1);
    std::printf("End\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "instance_to_lp: %s\n", error.what());
    return 1;
  }
  return std::ferror(stdout) ? 1 : 0;
}
