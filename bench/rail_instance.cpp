// Writes a random instance shaped like the crew-scheduling ("rail")
// instances, in their format: m rows, n columns, each column a duty that
// covers 2 to 12 rows made of short runs of consecutive rows (the trips of
// one piece of work), costing 1 or 2, the longer duties mostly 2. The
// draws come from std::mt19937 reduced by plain modulo, so every platform
// writes the same file for the same arguments. Given a file of that format
// and a count k instead, it writes k copies of its instance side by side
// (copy t's rows shifted by t times the rows), whose optimum is k times the
// file's: larger instances of a known optimum from a published one.
//
//   rail_instance <rows> <columns> <seed>
//   rail_instance --repeated <k> FILE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Column {
  long long cost;
  std::vector<long long> rows;  // from 1
};

// The rail file `path`: "m n", then n columns "cost k row...", rows from 1
// to m. False when it cannot be read or is not of that form.
bool ReadRail(const char* path, long long* rows, std::vector<Column>* columns) {
  std::ifstream in(path);
  long long cols = 0;
  if (!(in >> *rows >> cols) || *rows < 1 || cols < 0) return false;
  columns->resize(static_cast<std::size_t>(cols));
  for (Column& column : *columns) {
    long long count = 0;
    if (!(in >> column.cost >> count) || count < 0 || count > *rows) return false;
    column.rows.resize(static_cast<std::size_t>(count));
    for (long long& row : column.rows) {
      if (!(in >> row) || row < 1 || row > *rows) return false;
    }
  }
  std::string rest;
  return !(in >> rest);
}

int Repeated(const char* count_text, const char* path) {
  const long long copies = std::atoll(count_text);
  long long rows = 0;
  std::vector<Column> columns;
  if (copies < 1) {
    std::fprintf(stderr, "rail_instance: the count of copies must be a whole number >= 1\n");
    return 2;
  }
  if (!ReadRail(path, &rows, &columns)) {
    std::fprintf(stderr, "rail_instance: %s does not hold a rail instance\n", path);
    return 2;
  }
  std::printf("%lld %lld\n", copies * rows, copies * static_cast<long long>(columns.size()));
  for (long long t = 0; t < copies; t++) {
    for (const Column& column : columns) {
      std::printf("%lld %zu", column.cost, column.rows.size());
      for (long long row : column.rows) std::printf(" %lld", row + t * rows);
      std::printf("\n");
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--repeated") return Repeated(argv[2], argv[3]);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: rail_instance <rows> <columns> <seed>\n"
                 "       rail_instance --repeated <k> FILE\n");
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
