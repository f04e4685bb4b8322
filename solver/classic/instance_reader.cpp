#include "classic/instance_reader.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classic/console.h"
#include "classic/memory.h"
#include "classic/problem_record.h"
#include "classic/record_build.h"
#include "problem/quoted_text.h"

namespace {

enum class TokenStatus { kOk, kMissing, kReadError, kNotInteger, kTooLarge };

struct Token {
  TQuotedText shown;  // the token as a fault message shows it
  int value;
  int read_error;  // errno of a failed read
};

struct InstanceFile {
  std::FILE* stream;
  const char* path;
};

int SkipWhiteSpace(std::FILE* stream) {
  int c = getc_unlocked(stream);
  while (c != EOF && std::isspace(c)) c = getc_unlocked(stream);
  return c;
}

// Reads the next whitespace-separated token and converts it as a whole
// decimal int: an optional sign, then digits only. The token is consumed to
// its end whatever it holds; nothing after it is read.
TokenStatus ReadToken(std::FILE* stream, Token* token) {
  StartQuote(&token->shown);
  errno = 0;
  int c = SkipWhiteSpace(stream);
  if (c == EOF) {
    if (std::ferror(stream) == 0) return TokenStatus::kMissing;
    token->read_error = errno != 0 ? errno : EIO;
    return TokenStatus::kReadError;
  }

  // The magnitude is capped just above the largest int magnitude, so a
  // token of any length is classified without overflow.
  constexpr long long kCap = static_cast<long long>(INT_MAX) + 2;
  long long magnitude = 0;
  bool negative = false;
  bool well_formed = true;
  int digits = 0;
  for (bool first = true; c != EOF && !std::isspace(c); c = getc_unlocked(stream), first = false) {
    QuoteByte(&token->shown, static_cast<unsigned char>(c));
    if (first && (c == '-' || c == '+')) {
      negative = c == '-';
    } else if (std::isdigit(c)) {
      digits++;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > kCap) magnitude = kCap;
    } else {
      well_formed = false;
    }
  }
  if (!well_formed || digits == 0) return TokenStatus::kNotInteger;
  const long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX || value < INT_MIN) return TokenStatus::kTooLarge;
  token->value = static_cast<int>(value);
  return TokenStatus::kOk;
}

// One line "\n<path>: <fault>\n". Whatever the fault quotes from the file
// has passed through QuoteByte, so no raw byte of it reaches the terminal.
void ReportFault(const InstanceFile& file, const char* format, ...) {
  char fault[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault, sizeof fault, format, args);
  va_end(args);
  std::printf("\n%s: %s\n", file.path, fault);
}

// Names a value of the file in fault messages: a printf format with up to
// two int arguments, formatted only when a fault is reported.
struct ValueName {
  const char* format;
  int first;
  int second;
};

struct NameText {
  char text[120];
};

NameText Describe(ValueName name) {
  NameText described;
  std::snprintf(described.text, sizeof described.text, name.format, name.first, name.second);
  return described;
}

// Reads one value; on a fault reports it with the value's name and returns
// false, after which the caller reads nothing more.
bool ReadValue(const InstanceFile& file, ValueName name, int* value) {
  Token token;
  const TokenStatus status = ReadToken(file.stream, &token);
  if (status == TokenStatus::kOk) {
    *value = token.value;
    return true;
  }
  const NameText what = Describe(name);
  switch (status) {
    case TokenStatus::kMissing:
      ReportFault(file, "%s is missing: the file ends early", what.text);
      break;
    case TokenStatus::kReadError:
      ReportFault(file, "%s cannot be read: %s", what.text, std::strerror(token.read_error));
      break;
    case TokenStatus::kNotInteger:
      ReportFault(file, "%s is not a decimal integer: \"%s\"", what.text, token.shown.Text);
      break;
    case TokenStatus::kTooLarge:
      ReportFault(file, "%s does not fit an int: \"%s\"", what.text, token.shown.Text);
      break;
    case TokenStatus::kOk:
      break;
  }
  return false;
}

bool ReadCount(const InstanceFile& file, ValueName name, int* count) {
  if (!ReadValue(file, name, count)) return false;
  if (*count >= 0) return true;
  ReportFault(file, "%s is negative: %d", Describe(name).text, *count);
  return false;
}

// An array that grows as the file's values arrive, doubling but never past
// `limit` elements, the count that the header announces where it announces
// one: a file that announces more than it holds costs only what it holds.
template <typename T>
struct GrowingArray {
  T* items;
  std::size_t count;
  std::size_t capacity;
};

constexpr std::size_t kFirstCapacity = 64;

// Appends `value`; false, with the array as it was, when the memory cannot
// be had (a fault line names `what`).
template <typename T>
bool Append(const InstanceFile& file, GrowingArray<T>* array, T value, std::size_t limit,
            const char* what) {
  if (array->count == array->capacity) {
    std::size_t capacity = array->capacity < kFirstCapacity ? kFirstCapacity : array->capacity;
    if (capacity == array->capacity) capacity = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
    if (capacity > limit) capacity = limit;
    T* grown = static_cast<T*>(TryRealloc(array->items, capacity, sizeof(T)));
    if (grown == nullptr) {
      ReportFault(file, "out of memory: %s cannot be held (%zu values read)", what, array->count);
      return false;
    }
    array->items = grown;
    array->capacity = capacity;
  }
  array->items[array->count++] = value;
  return true;
}

bool ReadCosts(const InstanceFile& file, int num_col, GrowingArray<int>* costs) {
  for (int c = 0; c < num_col; c++) {
    int cost = 0;
    if (!ReadValue(file, {"the cost of column %d", c + 1, 0}, &cost)) return false;
    if (!Append(file, costs, cost, static_cast<std::size_t>(num_col), "the column costs")) {
      return false;
    }
  }
  return true;
}

// Reads row `row`: its count k, then k column numbers, each 1 ... NumCol,
// appended 0-based to `columns`; then the row's end to `starts`.
bool ReadRow(const InstanceFile& file, int row, int num_col, GrowingArray<int>* columns,
             GrowingArray<std::size_t>* starts, std::size_t starts_limit) {
  int count = 0;
  if (!ReadCount(file, {"the column count of row %d", row + 1, 0}, &count)) return false;
  for (int j = 0; j < count; j++) {
    int column = 0;
    if (!ReadValue(file, {"column %d of row %d", j + 1, row + 1}, &column)) return false;
    if (column < 1 || column > num_col) {
      ReportFault(file, "column %d of row %d is %d, outside 1 ... %d", j + 1, row + 1, column,
                  num_col);
      return false;
    }
    if (!Append(file, columns, column - 1, SIZE_MAX, "the columns of the rows")) return false;
  }
  return Append(file, starts, columns->count, starts_limit, "the row lists");
}

bool NothingFollows(const InstanceFile& file) {
  errno = 0;
  const int c = SkipWhiteSpace(file.stream);
  if (c == EOF) {
    if (std::ferror(file.stream) == 0) return true;
    ReportFault(file, "the end of the file cannot be read: %s",
                std::strerror(errno != 0 ? errno : EIO));
    return false;
  }
  std::ungetc(c, file.stream);
  Token token;
  ReadToken(file.stream, &token);
  ReportFault(file, "unexpected text after the last row: \"%s\"", token.shown.Text);
  return false;
}

// The arrays being filled; handed to the instance only once the whole file
// has been read.
struct ListsRead {
  GrowingArray<int> costs;
  GrowingArray<std::size_t> starts;
  GrowingArray<int> columns;
};

void FreeListsRead(ListsRead* lists) {
  std::free(lists->costs.items);
  std::free(lists->starts.items);
  std::free(lists->columns.items);
}

// Reads the whole file into `lists`; false on the first fault.
bool ReadWholeFile(const InstanceFile& file, ListsRead* lists, int* num_row, int* num_col) {
  if (!ReadCount(file, {"the number of rows", 0, 0}, num_row)) return false;
  if (!ReadCount(file, {"the number of columns", 0, 0}, num_col)) return false;
  if (!ReadCosts(file, *num_col, &lists->costs)) return false;
  const std::size_t starts_limit = static_cast<std::size_t>(*num_row) + 1;
  if (!Append(file, &lists->starts, std::size_t{0}, starts_limit, "the row lists")) return false;
  for (int r = 0; r < *num_row; r++) {
    if (!ReadRow(file, r, *num_col, &lists->columns, &lists->starts, starts_limit)) return false;
  }
  return NothingFollows(file);
}

// Opens the file for reading. A missing file is "il file non c'è", as it
// always was; any other failure is named with the system's reason. fopen
// opens a folder on Linux and only the first read fails (EISDIR), so a
// folder is caught here, as the open failure that it is.
std::FILE* OpenInstanceFile(const char* path) {
  std::FILE* stream = std::fopen(path, "r");
  int error = stream == nullptr ? errno : 0;
  struct stat status;
  if (stream != nullptr && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(stream);
    stream = nullptr;
    error = EISDIR;
  }
  if (stream != nullptr) return stream;
  if (error == ENOENT) {
    std::printf("il file non c'\xE8");
  } else {
    std::printf("\n%s: the file cannot be opened: %s\n", path, std::strerror(error));
  }
  return nullptr;
}

}  // namespace

int ReadInstanceLists(const char* path, TInstanceLists* instance) {
  *instance = TInstanceLists{};
  std::FILE* stream = OpenInstanceFile(path);
  if (stream == nullptr) return 0;
  ListsRead lists = {};
  int num_row = 0;
  int num_col = 0;
  const bool read = ReadWholeFile({stream, path}, &lists, &num_row, &num_col);
  std::fclose(stream);
  if (!read) {
    FreeListsRead(&lists);
    return 0;
  }
  instance->NumRow = num_row;
  instance->NumCol = num_col;
  instance->Cost = lists.costs.items;
  instance->RowStart = lists.starts.items;
  instance->RowColumn = lists.columns.items;
  return 1;
}

int Leggi(const char* path) {
  TInstanceLists instance = {};
  if (ReadInstanceLists(path, &instance) == 0) {
    GS = TGlobalS{};
    return 0;
  }
  TGlobalS record = {};
  const int built = BuildProblemRecord(path, instance, &record);
  FreeInstanceLists(&instance);
  if (built == 0) {
    GS = TGlobalS{};
    return 0;
  }
  GS = record;
  return 1;
}

void ControllaDati() {
  std::printf("Array dei costi :\n");
  for (int c = 0; c < GS.NumCol; c++) std::printf("%f\t", static_cast<double>(GS.Cost[c]));
  std::printf("\nMatrice zero uno:\n");
  for (int r = 0; r < GS.NumRow; r++) {
    for (int c = 0; c < GS.NumCol; c++) std::printf("%d ", GS.Matrix[r][c]);
    std::printf("\n");
  }
  WaitForKey();
  std::printf("\nNumero uni per riga\n");
  for (int r = 0; r < GS.NumRow; r++) std::printf("%d\t", GS.RowNumOnes[r]);
  WaitForKey();
  std::printf("\nMatrice NumUno per Row:\n");
  for (int r = 0; r < GS.NumRow; r++) {
    for (int j = 0; j < GS.RowNumOnes[r]; j++) std::printf("%d ", GS.RowCols[r][j]);
    std::printf("\n");
  }
  std::printf("\nMatrice NumUno per Col:\n");
  for (int c = 0; c < GS.NumCol; c++) {
    for (int j = 0; j < GS.ColNumOnes[c]; j++) std::printf("%d ", GS.ColRows[c][j]);
    std::printf("\n");
  }
  std::printf("\nLe colonne sono :\n");
  for (int c = 0; c < GS.NumCol; c++) std::printf("%d", GS.ColIds[c]);
  std::printf("\nLe righe sono :\n");
  for (int r = 0; r < GS.NumRow; r++) std::printf("%d", GS.RowIds[r]);
}
