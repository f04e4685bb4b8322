#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "covsolve/covsolve.h"
#include "problem/quoted_text.h"

namespace covsolve {
namespace {

// The file's text: the cost, then the columns from 1.
std::string SolutionText(long long cost, std::vector<int> columns) {
  std::sort(columns.begin(), columns.end());
  std::string text = std::to_string(cost) + "\n";
  for (std::size_t i = 0; i < columns.size(); i++) {
    if (i > 0) text += ' ';
    text += std::to_string(columns[i] + 1);
  }
  text += '\n';
  return text;
}

// Writes all of `text` to `descriptor`; false with errno set when a write
// fails.
bool WriteAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A new file in `folder` under a short name of its own (".covsolve-" and
// six random characters), which fits whatever the length of the name it
// will replace; created as any new file is (mode 0666 less the umask).
// Returns its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder, std::string* temporary) {
  constexpr int kTries = 100;
  constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::uniform_int_distribution<int> letter(0, static_cast<int>(sizeof kLetters) - 2);
  for (int attempt = 0; attempt < kTries; attempt++) {
    *temporary = folder + ".covsolve-";
    for (int i = 0; i < 6; i++) *temporary += kLetters[letter(device)];
    const int descriptor = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
  throw Error(path, 0, std::string(what) + ": " + std::strerror(error), error);
}

// The whole numbers of a line, each of at most 18 digits with an optional
// leading minus; false at the first token that is none.
bool ParseNumbers(const std::string& line, std::vector<long long>* numbers, std::string* bad) {
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
      at++;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') end++;
    const std::string token = line.substr(at, end - at);
    std::size_t digits = token[0] == '-' ? 1 : 0;
    bool number = token.size() > digits && token.size() - digits <= 18;
    for (std::size_t i = digits; number && i < token.size(); i++) {
      number = token[i] >= '0' && token[i] <= '9';
    }
    if (!number) {
      TQuotedText quoted;
      StartQuote(&quoted);
      QuoteBytes(&quoted, token.data(), token.size());
      *bad = quoted.Text;
      return false;
    }
    numbers->push_back(std::stoll(token));
    at = end;
  }
  return true;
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
  std::vector<long long> numbers;
  std::string bad;
  if (!ParseNumbers(lines[0], &numbers, &bad)) throw Error(path, 1, "the cost is not a whole number: \"" + bad + "\"");
  if (numbers.size() != 1) throw Error(path, 1, "the line holds " + std::to_string(numbers.size()) + " numbers, not the cost alone");
  solution.cost = numbers[0];
  numbers.clear();
  if (!ParseNumbers(lines[1], &numbers, &bad)) throw Error(path, 2, "a column is not a whole number: \"" + bad + "\"");
  for (long long column : numbers) {
    if (column < 1 || column > INT_MAX) {
      throw Error(path, 2, "column " + std::to_string(column) + " is outside 1 ... " + std::to_string(INT_MAX));
    }
    solution.columns.push_back(static_cast<int>(column - 1));
  }
  return solution;
}

}  // namespace

void WriteSolution(const std::string& path, long long cost, const std::vector<int>& columns) {
  // As a shell's ">" would: a file there that this user may not write is
  // not replaced, though the folder would allow the rename.
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    Fail(path, "cannot write the cover file", errno);
  }
  std::string temporary;
  const int descriptor = CreateTemporary(FolderOf(path), &temporary);
  if (descriptor < 0) Fail(path, "cannot write the cover file", errno);
  // Synced before the rename, so that after a crash the name holds either
  // the old file or the whole new one.
  int error = 0;
  if (!WriteAll(descriptor, SolutionText(cost, columns)) || fsync(descriptor) != 0) error = errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return;
  unlink(temporary.c_str());
  Fail(path, "cannot write the cover file", error);
}

Solution ReadSolution(const std::string& path) {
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
