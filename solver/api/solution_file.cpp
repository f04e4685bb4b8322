#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "covsolve/covsolve.h"
#include "problem/file_replacement.h"
#include "problem/quoted_text.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;
namespace {

// The file's text: the cost, then the columns from 1; CheckToWrite has
// seen that each column's number fits an int.
std::string SolutionText(long long cost, std::vector<int> columns) {
  std::sort(columns.begin(), columns.end());
  std::string text = std::to_string(cost) + "\n";
  for (std::size_t i = 0; i < columns.size(); i++) {
    assert(columns[i] >= 0 && columns[i] < INT_MAX);
    if (i > 0) text += ' ';
    text += std::to_string(columns[i] + 1);
  }
  text += '\n';
  return text;
}

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
  throw Error(path, 0, std::string(what) + ": " + std::strerror(error), error);
}

// The blank-separated tokens of a line; a blank is a space, a tab or the
// carriage return of a line ended "\r\n".
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
      at++;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') end++;
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// Digits, with an optional leading minus: a whole number of any size.
// Its size is judged apart, so that a number too large is said to be so.
bool IsWholeNumber(const std::string& token) {
  const std::size_t first_digit = token[0] == '-' ? 1 : 0;
  if (token.size() == first_digit) return false;
  for (std::size_t i = first_digit; i < token.size(); i++) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  return true;
}

// The value of a whole number; false when it is beyond long long.
bool ValueOf(const std::string& token, long long* value) {
  const char* end = token.data() + token.size();
  const std::from_chars_result parsed = std::from_chars(token.data(), end, *value);
  assert(parsed.ec == std::errc::result_out_of_range || parsed.ptr == end);
  return parsed.ec == std::errc();
}

// A token as a message shows it: its bytes quoted, never echoed, and cut
// short when long.
std::string Shown(const std::string& token) {
  TQuotedText quoted;
  StartQuote(&quoted);
  QuoteBytes(&quoted, token.data(), token.size());
  return quoted.Text;
}

std::string Quoted(const std::string& token) { return "\"" + Shown(token) + "\""; }

// Line 1: the cost alone, any long long (all that WriteSolution writes).
long long ParseCost(const std::string& path, const std::string& line) {
  const std::vector<std::string> tokens = Tokens(line);
  for (const std::string& token : tokens) {
    if (!IsWholeNumber(token)) {
      throw Error(path, 1, "the cost is not a whole number: " + Quoted(token));
    }
  }
  if (tokens.size() != 1) {
    throw Error(path, 1, "the line holds " + std::to_string(tokens.size()) + " numbers, not the cost alone");
  }
  long long cost = 0;
  if (!ValueOf(tokens[0], &cost)) {
    throw Error(path, 1, "the cost does not fit in 64 bits (" + std::to_string(LLONG_MIN) + " ... " +
                             std::to_string(LLONG_MAX) + "): " + Quoted(tokens[0]));
  }
  return cost;
}

// Line 2: the columns numbered from 1, returned from 0. A column beyond
// long long is outside the range as any other, named as written.
std::vector<int> ParseColumns(const std::string& path, const std::string& line) {
  const std::vector<std::string> tokens = Tokens(line);
  for (const std::string& token : tokens) {
    if (!IsWholeNumber(token)) {
      throw Error(path, 2, "a column is not a whole number: " + Quoted(token));
    }
  }
  std::vector<int> columns;
  for (const std::string& token : tokens) {
    long long column = 0;
    if (!ValueOf(token, &column) || column < 1 || column > INT_MAX) {
      throw Error(path, 2, "column " + Shown(token) + " is outside 1 ... " + std::to_string(INT_MAX));
    }
    columns.push_back(static_cast<int>(column - 1));
  }
  return columns;
}

// A solution file's text: its cost on line 1, its columns on line 2.
Solution ParseSolution(const std::string& path, const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  if (lines.size() != 2) {
    throw Error(path, 0, "a solution file holds two lines (the cost, then the columns), not " +
                             std::to_string(lines.size()));
  }
  Solution solution;
  solution.cost = ParseCost(path, lines[0]);
  solution.columns = ParseColumns(path, lines[1]);
  return solution;
}

// The system takes a file name up to its first NUL byte: a name that
// holds one would name another file than the one given.
void CheckFileName(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw Error(path, 0, "the file name holds a NUL byte");
}

// What the file cannot hold as given is refused before anything is
// written, so that the old file stays as it was: a column below 0, or one
// whose number from 1 is beyond int (as ReadSolution reads it back).
void CheckToWrite(const std::string& path, const std::vector<int>& columns) {
  CheckFileName(path);
  for (int column : columns) {
    if (column < 0 || column > INT_MAX - 1) {
      throw Error(path, 0, "column " + std::to_string(column) + " is outside 0 ... " +
                               std::to_string(INT_MAX - 1) +
                               ", the columns that the file can number from 1");
    }
  }
}

}  // namespace

void WriteSolution(const std::string& path, long long cost, const std::vector<int>& columns) {
  CheckToWrite(path, columns);
  // As a shell's ">" would: a file there that this user may not write is
  // not replaced, though the folder would allow the rename.
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    Fail(path, "cannot write the cover file", errno);
  }
  const std::string text = SolutionText(cost, columns);
  FileReplacement file(path);
  file.Write(text.data(), text.size());
  if (!file.Commit()) {
    throw Error(path, 0, "cannot write the cover file: " + file.why(), file.error());
  }
}

Solution ReadSolution(const std::string& path) {
  CheckFileName(path);
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) Fail(path, "the file cannot be opened", errno);
  std::string text;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) Fail(path, "the file cannot be read", error != 0 ? error : EIO);
  return ParseSolution(path, text);
}

}  // namespace covsolve
