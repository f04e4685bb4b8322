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
// The file is written whole or not at all: the instance goes to a temporary
// file beside its target, which replaces the target only once it is complete
// and closed.
//
// The program stands alone: it shares no code with the solver.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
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

// The C library takes seed 0 as seed 1, so RANDINST_SEED=0 would repeat the
// instance of seed 1. Seed 0 draws instead from seed 1's sequence with its
// first number skipped: an instance of its own, while every other seed keeps
// the instance it always gave.
void SeedWithZero() {
  std::srand(1);
  (void)std::rand();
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
  if (seed == 0) {
    SeedWithZero();
  } else {
    std::srand(static_cast<unsigned int>(seed));
  }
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

// Writes the layout to `file` and closes it; with `sync`, makes sure the
// bytes are on the disk before the close, so that a file renamed into place
// afterwards is never found empty after a crash. Returns 0 when all went
// well, or the errno of the first failure, with *what naming its step.
int WriteAndClose(std::FILE* file, bool sync, const char** what) {
  errno = 0;
  WriteLayout(file);
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0 &&
                       (!sync || fsync(fileno(file)) == 0);
  const int write_error = errno != 0 ? errno : EIO;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int close_error = errno != 0 ? errno : EIO;
  if (written && closed) return 0;
  *what = !written ? "write" : "close";
  return !written ? write_error : close_error;
}

// The folder part of `path`: "." for a bare name, "/" for a name in /.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Symbolic links followed before giving up, as the system itself does.
constexpr int kMostLinks = 40;

// The file that `path` names once its symbolic links are followed: the
// instance replaces that file, so a link stays a link. A link whose target
// does not exist leads to the name the file will get. Returns 0, reported,
// when the links cannot be followed.
int FollowLinks(const char* path, std::string* target) {
  std::string current = path;
  for (int links = 0;; links++) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), link, sizeof link);
    int error = 0;
    if (links == kMostLinks) error = ELOOP;
    if (length < 0) error = errno;
    if (length >= static_cast<ssize_t>(sizeof link)) error = ENAMETOOLONG;
    if (error != 0) {
      return Report("cannot open the output file \"%s\": %s", path, std::strerror(error));
    }
    const std::string points_to(link, static_cast<std::size_t>(length));
    current = points_to[0] == '/' ? points_to : FolderOf(current) + "/" + points_to;
  }
  *target = current;
  return 1;
}

// The temporary file being written, removed by the handler below when a
// signal ends the program while it exists.
char temporary_path[PATH_MAX + 32];
volatile sig_atomic_t temporary_exists = 0;

void RemoveTemporaryAndDie(int signal_number) {
  if (temporary_exists != 0) unlink(temporary_path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// While the temporary file exists, the signals that end a program from
// outside remove it on their way.
void RemoveTemporaryOnSignals() {
  struct sigaction action = {};
  action.sa_handler = RemoveTemporaryAndDie;
  sigemptyset(&action.sa_mask);
  const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  for (int signal_number : signals) sigaction(signal_number, &action, nullptr);
}

// The mode a new file gets from fopen: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes the instance into a temporary file in `target`'s folder and renames
// it over `target` once it is complete and closed. The new file takes the
// mode (and, where the system allows, the owner) of the one it replaces. On
// any failure the temporary file is removed and `target` is left as it was.
int WriteThroughTemporary(const char* path, const std::string& target, const struct stat* old) {
  const std::string pattern = FolderOf(target) + "/.randinst-XXXXXX";
  if (pattern.size() >= sizeof temporary_path) {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(ENAMETOOLONG));
  }
  std::strcpy(temporary_path, pattern.c_str());
  RemoveTemporaryOnSignals();
  const int descriptor = mkstemp(temporary_path);
  if (descriptor < 0) {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(errno));
  }
  temporary_exists = 1;
  (void)fchmod(descriptor, old != nullptr ? (old->st_mode & 07777) : NewFileMode());
  if (old != nullptr) (void)fchown(descriptor, old->st_uid, old->st_gid);

  std::FILE* file = fdopen(descriptor, "w");
  const char* what = "write";
  int error = file == nullptr ? errno : WriteAndClose(file, true, &what);
  if (file == nullptr) close(descriptor);
  if (error == 0 && std::rename(temporary_path, target.c_str()) != 0) {
    error = errno;
    what = "replace";
  }
  if (error != 0) unlink(temporary_path);
  temporary_exists = 0;
  if (error == 0) return 1;
  return Report("cannot %s the output file \"%s\": %s", what, path, std::strerror(error));
}

// A device, a pipe or a folder is written as it is: it cannot be replaced by
// a renamed file, and a failed write leaves nothing to remove.
int WriteInPlace(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(errno));
  }
  const char* what = "write";
  const int error = WriteAndClose(file, false, &what);
  if (error == 0) return 1;
  return Report("cannot %s the output file \"%s\": %s", what, path, std::strerror(error));
}

// Writes the instance to `path`: a regular file (or a new one) whole or not
// at all, through a symbolic link to the file it names.
int WriteInstance(const char* path) {
  // As a shell's ">" would say: an empty name names no file.
  if (*path == '\0') {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(ENOENT));
  }
  std::string target;
  if (!FollowLinks(path, &target)) return 0;
  struct stat status;
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return WriteInPlace(path);
  // A file this user may not write is not replaced, though its folder
  // would allow the rename: a shell's ">" would refuse it too.
  if (exists && access(target.c_str(), W_OK) != 0) {
    return Report("cannot open the output file \"%s\": %s", path, std::strerror(errno));
  }
  return WriteThroughTemporary(path, target, exists ? &status : nullptr);
}

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the output file cannot take the place of standard output: run as
// `randinst ... >&-`, the console text would otherwise go into it.
bool OpenStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; descriptor++) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened != descriptor) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing can be said when this fails: standard error may be what is
  // missing.
  if (!OpenStandardDescriptors()) return EXIT_FAILURE;
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
  // reported, instead of the signal ending the program half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 4) {
    std::puts(kUsage);
    Report("%d of the 3 arguments given (rows, columns, file)", argc - 1);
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

  // Drawn before any file is opened: a run that fails leaves no file
  // created, emptied or half-written behind.
  if (!DrawInstance()) return EXIT_FAILURE;
  if (!WriteInstance(path)) return EXIT_FAILURE;
  std::printf("Problema generato con successo!!!\n");
  return EXIT_SUCCESS;
}
