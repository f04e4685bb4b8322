#include "problem/instance_reader.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "problem/console.h"
#include "problem/derived_structures.h"
#include "problem/memory.h"
#include "problem/problem_record.h"

namespace {

// How much of a bad token a fault message shows.
constexpr int kShownTokenLength = 40;

enum class TokenStatus { kOk, kMissing, kReadError, kNotInteger, kTooLarge };

struct Token {
  char text[kShownTokenLength + 4];  // the token as shown, "..." when cut
  int value;
};

struct InstanceFile {
  std::FILE* stream;
  const char* path;
};

int SkipWhiteSpace(std::FILE* stream) {
  int c = std::getc(stream);
  while (c != EOF && std::isspace(c)) c = std::getc(stream);
  return c;
}

// Reads the next whitespace-separated token and converts it as a whole
// decimal int: an optional sign, then digits only. The token is consumed to
// its end whatever it holds; nothing after it is read.
TokenStatus ReadToken(std::FILE* stream, Token* token) {
  int c = SkipWhiteSpace(stream);
  if (c == EOF) return std::ferror(stream) ? TokenStatus::kReadError : TokenStatus::kMissing;

  // The magnitude is capped just above the largest int magnitude, so a
  // token of any length is classified without overflow.
  constexpr long long kCap = static_cast<long long>(INT_MAX) + 2;
  long long magnitude = 0;
  bool negative = false;
  bool well_formed = true;
  int digits = 0;
  int shown = 0;
  for (int length = 0; c != EOF && !std::isspace(c); c = std::getc(stream), length++) {
    if (shown < kShownTokenLength) {
      token->text[shown++] = static_cast<char>(c);
    } else if (shown == kShownTokenLength) {
      std::memcpy(token->text + shown, "...", 3);
      shown += 3;
    }
    if (length == 0 && (c == '-' || c == '+')) {
      negative = c == '-';
    } else if (std::isdigit(c)) {
      digits++;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > kCap) magnitude = kCap;
    } else {
      well_formed = false;
    }
  }
  token->text[shown] = '\0';
  if (!well_formed || digits == 0) return TokenStatus::kNotInteger;
  const long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX || value < INT_MIN) return TokenStatus::kTooLarge;
  token->value = static_cast<int>(value);
  return TokenStatus::kOk;
}

void ReportFault(const InstanceFile& file, const char* format, ...) {
  char fault[200];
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
      ReportFault(file, "%s cannot be read: the read failed", what.text);
      break;
    case TokenStatus::kNotInteger:
      ReportFault(file, "%s is not a decimal integer: \"%s\"", what.text, token.text);
      break;
    case TokenStatus::kTooLarge:
      ReportFault(file, "%s does not fit an int: \"%s\"", what.text, token.text);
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

// The rows as read so far. They are kept apart from the record until all of
// them are in, so that a file announcing more rows than it holds costs no
// more memory than the rows it does hold.
struct RowsRead {
  std::vector<int> counts;
  std::vector<int*> columns;
  std::vector<int*> matrix_rows;
};

void FreeRowsRead(RowsRead* rows) {
  for (int* columns : rows->columns) std::free(columns);
  for (int* matrix_row : rows->matrix_rows) std::free(matrix_row);
}

// Reads row `row`: its count k, then k column numbers, each 1 ... NumCol.
bool ReadRow(const InstanceFile& file, int row, int num_col, std::vector<int>* scratch,
             RowsRead* rows) {
  int count = 0;
  if (!ReadCount(file, {"the column count of row %d", row + 1, 0}, &count)) return false;
  scratch->clear();
  for (int j = 0; j < count; j++) {
    int column = 0;
    if (!ReadValue(file, {"column %d of row %d", j + 1, row + 1}, &column)) return false;
    if (column < 1 || column > num_col) {
      ReportFault(file, "column %d of row %d is %d, outside 1 ... %d", j + 1, row + 1, column,
                  num_col);
      return false;
    }
    scratch->push_back(column - 1);
  }
  int* columns = NewArray<int>(count, "the column list of a row");
  int* matrix_row = NewArray<int>(num_col, "a row of the incidence matrix");
  std::memset(matrix_row, 0, sizeof(int) * num_col);
  for (int j = 0; j < count; j++) {
    columns[j] = (*scratch)[j];
    matrix_row[columns[j]] = 1;
  }
  rows->counts.push_back(count);
  rows->columns.push_back(columns);
  rows->matrix_rows.push_back(matrix_row);
  return true;
}

bool ReadCosts(const InstanceFile& file, int num_col, std::vector<float>* costs) {
  for (int c = 0; c < num_col; c++) {
    int cost = 0;
    if (!ReadValue(file, {"the cost of column %d", c + 1, 0}, &cost)) return false;
    costs->push_back(static_cast<float>(cost));
  }
  return true;
}

bool NothingFollows(const InstanceFile& file) {
  const int c = SkipWhiteSpace(file.stream);
  if (c == EOF) return true;
  std::ungetc(c, file.stream);
  Token token;
  ReadToken(file.stream, &token);
  ReportFault(file, "unexpected text after the last row: \"%s\"", token.text);
  return false;
}

template <typename T>
T* CopyToArray(const std::vector<T>& values, const char* what) {
  return NewCopy(values.data(), static_cast<int>(values.size()), what);
}

// Reads the whole file into the instance part of `record`; false on the
// first fault, with nothing allocated left behind.
bool ReadInstance(const InstanceFile& file, TGlobalS* record) {
  int num_row = 0;
  int num_col = 0;
  if (!ReadCount(file, {"the number of rows", 0, 0}, &num_row)) return false;
  if (!ReadCount(file, {"the number of columns", 0, 0}, &num_col)) return false;

  std::vector<float> costs;
  if (!ReadCosts(file, num_col, &costs)) return false;

  RowsRead rows;
  std::vector<int> scratch;
  for (int r = 0; r < num_row; r++) {
    if (!ReadRow(file, r, num_col, &scratch, &rows)) {
      FreeRowsRead(&rows);
      return false;
    }
  }
  if (!NothingFollows(file)) {
    FreeRowsRead(&rows);
    return false;
  }

  record->NumRow = num_row;
  record->NumCol = num_col;
  record->Cost = CopyToArray(costs, "the column costs");
  record->RowNumOnes = CopyToArray(rows.counts, "the column counts of the rows");
  record->RowCols = CopyToArray(rows.columns, "the column lists of the rows");
  record->Matrix = CopyToArray(rows.matrix_rows, "the incidence matrix");
  return true;
}

}  // namespace

int Leggi(const char* path) {
  std::FILE* stream = std::fopen(path, "r");
  if (stream == nullptr) {
    std::printf("il file non c'\xE8");
    return 0;
  }
  TGlobalS record = {};
  const bool read = ReadInstance({stream, path}, &record);
  std::fclose(stream);
  if (!read) {
    GS = TGlobalS{};
    return 0;
  }
  BuildDerivedStructures(&record);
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
