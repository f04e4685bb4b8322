// randinst: writes one random weighted set-covering instance to a file, in
// the text format that covsolve reads.
//
//   randinst <rows> <columns> <file>
//
// Every column costs a whole number from 1 to 100; every row is covered by
// 1 to columns/2 distinct columns, written in ascending order. The generator
// is seeded from the calendar time in seconds, so two runs started within the
// same second with the same arguments write the same instance; the
// environment variable RANDINST_SEED, when set and not empty, gives the seed
// instead (a whole number from 0 to 4294967295).
//
// The program stands alone: it shares no code with the solver.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

const char* const kUsage =
    "Utilizzo Programma:\n"
    "randinst.exe <Rows Num> <Cols Num> <File Name>\n"
    "<Rows Num>\t:\tNumero di righe nel problema.\n"
    "<Cols Num>\t:\tNumero di colonne nel problema.\n"
    "<File Name>\t:\tNome del file di output.";

// Costs are drawn from 1 to this value.
constexpr int kMaxCost = 100;

// Replaces the calendar time as the seed when set and not empty.
const char* const kSeedVariable = "RANDINST_SEED";

// The instance, drawn whole before anything is written. Column numbers in
// vett and covCols count from 1, as the file does.
int numRows;
int numCols;
int* C;         // cost of each column
int* numCover;  // per row, how many columns cover it
int** covCols;  // per row, its numCover[i] columns, ascending once sorted
int* vett;      // a permutation of 1 ... numCols that the draws keep changing

// Prints one line "randinst: <fault>" on standard error, after what standard
// output holds so far, and returns 0 for the caller to pass up.
int Report(const char* format, ...) {
  std::fflush(stdout);
  std::fputs("randinst: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return 0;
}

// A row takes numCols / 2 as a divisor, so rows need at least two columns.
// Reads a count as atoi does (leading blanks, a sign, the digits that
// follow; no number reads as 0), but turns down a value that an int cannot
// hold instead of letting it wrap.
int ReadCount(const char* text, const char* what, int* count) {
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    return Report("the number of %s is %s: it does not fit in an int (at most %d)", what, text,
                  INT_MAX);
  }
  *count = static_cast<int>(value);
  return 1;
}

int CountsWithinLimits() {
  if (numRows < 0) return Report("the number of rows is %d: it cannot be negative", numRows);
  if (numCols < 0) return Report("the number of columns is %d: it cannot be negative", numCols);
  if (numRows > 0 && numCols < 2) {
    return Report("the number of columns is %d: an instance with rows needs at least 2 columns",
                  numCols);
  }
  return 1;
}

// Seeds rand once, from RANDINST_SEED or else from the calendar time.
int SeedGenerator() {
  const char* text = std::getenv(kSeedVariable);
  if (text == nullptr || text[0] == '\0') {
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    return 1;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = std::strtoull(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE || seed > UINT_MAX) {
    return Report("%s is \"%s\": it must be a whole number from 0 to %u", kSeedVariable, text,
                  UINT_MAX);
  }
  std::srand(static_cast<unsigned int>(seed));
  return 1;
}

// calloc with the failure reported. Room for zero elements is asked as room
// for one, so that a null result always means the memory cannot be had.
template <typename T>
T* Allocate(int count, const char* what) {
  const std::size_t elements = count == 0 ? 1 : static_cast<std::size_t>(count);
  T* block = static_cast<T*>(std::calloc(elements, sizeof(T)));
  if (block == nullptr) Report("out of memory: cannot allocate %d entries for %s", count, what);
  return block;
}

void DrawCosts() {
  for (int i = 0; i < numCols; i++) C[i] = std::rand() % kMaxCost + 1;
}

// Draws `count` distinct columns into `row`. Each drawn number is moved
// behind the positions that can still be drawn, so no number comes twice in
// a row; vett is only ever permuted, so every number is a column. vett is
// not restored: the next row draws from the order this one leaves.
void DrawRowColumns(int* row, int count) {
  int dim = numCols;
  for (int j = 0; j < count; j++) {
    const int randnum = std::rand() % dim;
    row[j] = vett[randnum];
    dim = dim - 1;
    std::swap(vett[randnum], vett[dim]);
  }
}

// Draws the whole instance. The order of the draws is fixed: the numCols
// costs in column order, then for each row its count and its columns.
int DrawInstance() {
  C = Allocate<int>(numCols, "the column costs");
  if (C == nullptr) return 0;
  numCover = Allocate<int>(numRows, "the row counts");
  if (numCover == nullptr) return 0;
  covCols = Allocate<int*>(numRows, "the row lists");
  if (covCols == nullptr) return 0;
  vett = Allocate<int>(numCols, "the column order");
  if (vett == nullptr) return 0;

  DrawCosts();
  for (int p = 0; p < numCols; p++) vett[p] = p + 1;
  for (int i = 0; i < numRows; i++) {
    numCover[i] = std::rand() % (numCols / 2) + 1;
    covCols[i] = Allocate<int>(numCover[i], "the columns of a row");
    if (covCols[i] == nullptr) return 0;
    DrawRowColumns(covCols[i], numCover[i]);
    // The columns of a row are distinct, so any sort gives the same row.
    std::sort(covCols[i], covCols[i] + numCover[i]);
  }
  return 1;
}

// Every number is followed by one blank, so the cost line and the column
// lines end with a blank before their line break.
void WriteLayout(std::FILE* file) {
  std::fprintf(file, "%d %d\n", numRows, numCols);
  for (int i = 0; i < numCols; i++) std::fprintf(file, "%d ", C[i]);
  std::fputc('\n', file);
  for (int i = 0; i < numRows; i++) {
    std::fprintf(file, "%d\n", numCover[i]);
    for (int j = 0; j < numCover[i]; j++) std::fprintf(file, "%d ", covCols[i][j]);
    std::fputc('\n', file);
  }
}

bool IsRegularFile(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

// Writes the instance to `path`. A file that could not be written whole is
// removed rather than left partial; only a regular file is removed, never a
// device or a pipe that the path may name.
int WriteInstance(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(errno));
  }
  const bool regular = IsRegularFile(file);
  errno = 0;
  WriteLayout(file);
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int write_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return 1;

  const int error = !written ? write_error : errno;
  if (regular) std::remove(path);
  return Report("cannot %s the output file \"%s\": %s", !written ? "write" : "close", path,
                error != 0 ? std::strerror(error) : "input/output error");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::puts(kUsage);
    return EXIT_FAILURE;
  }
  if (!ReadCount(argv[1], "rows", &numRows)) return EXIT_FAILURE;
  std::printf("RIGHE\t:\t%d\n", numRows);
  if (!ReadCount(argv[2], "columns", &numCols)) return EXIT_FAILURE;
  std::printf("COLONNE\t:\t%d\n", numCols);
  if (!CountsWithinLimits()) return EXIT_FAILURE;

  const char* path = argv[3];
  std::printf("FILE\t:\t%s\n", path);
  std::printf("\nGenerazione file del problema in corso ...\n");
  if (!SeedGenerator()) return EXIT_FAILURE;

  // Drawn before the file is opened: a run that fails leaves no file
  // created, emptied or half-written behind.
  if (!DrawInstance()) return EXIT_FAILURE;
  if (!WriteInstance(path)) return EXIT_FAILURE;
  std::printf("Problema generato con successo!!!\n");
  return EXIT_SUCCESS;
}
