// Prints the optimal cost of the instance file named on the command line.
#include <covsolve/covsolve.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return std::cerr << "usage: optimal_cost FILE\n", 2;
  try {
    const covsolve::Result result = covsolve::Solve(covsolve::ReadInstance(argv[1]));
    std::cout << covsolve::StatusName(result.status) << " " << result.cost << "\n";
  } catch (const std::exception& error) {
    return std::cerr << error.what() << "\n", 1;
  }
}
