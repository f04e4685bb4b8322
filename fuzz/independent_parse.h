#pragma once

// The fuzz targets' own reading of an instance file, written apart from the
// reader and as plainly as can be, for the targets to hold the reader's
// results against: the file's bytes (unpacked first when they are gzip
// data) split at white space into whole ints, then parsed in one format.

#include <zlib.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace independent {

// What a file holds, as far as this parse can tell.
struct Content {
  bool known = false;    // false: gzip data that this parse does not follow
  bool refused = false;  // gzip data that no reader may take (see ContentOf)
  std::string bytes;     // the bytes of the instance text, when known
};

inline bool StartsAsGzip(const uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

// The text of the file: its bytes, or for gzip data the bytes of its
// members one after the other, when the data is whole members to its end
// and unpacks to at most `max_bytes`. Gzip data that is damaged, stops
// within a member, or has bytes after a member that do not start another
// is refused: no format can read it whole. Gzip data that unpacks to more
// than max_bytes is not known.
inline Content ContentOf(const uint8_t* data, std::size_t size, std::size_t max_bytes) {
  Content content;
  if (!StartsAsGzip(data, size)) {
    content.known = true;
    content.bytes.assign(reinterpret_cast<const char*>(data), size);
    return content;
  }
  z_stream stream = {};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return content;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  std::string out;
  bool whole = false;
  for (;;) {
    char buffer[4096];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > max_bytes) break;
    if (status == Z_OK) continue;
    if (status != Z_STREAM_END) {
      content.refused = true;  // damaged, or the data stops within a member
      break;
    }
    if (stream.avail_in == 0) {
      whole = true;
      break;
    }
    if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B) {
      content.refused = true;  // bytes after a member that start no other
      break;
    }
    inflateReset(&stream);
  }
  inflateEnd(&stream);
  if (!whole) return content;
  content.known = true;
  content.bytes = out;
  return content;
}

inline bool IsSpace(unsigned char c) { return std::isspace(c) != 0; }

// A whole decimal int: an optional sign, then at least one digit.
inline bool ParseInt(const std::string& token, int* value) {
  std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  if (i == token.size()) return false;
  long long magnitude = 0;
  for (; i < token.size(); i++) {
    if (token[i] < '0' || token[i] > '9') return false;
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
  }
  const long long v = token[0] == '-' ? -magnitude : magnitude;
  if (v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The whitespace-separated tokens of `text` as ints, up to the first that
// is not a whole int; false when there is one. `first_on_line`, when not
// null, gets for each value whether no token comes before it on its line.
inline bool Tokenize(const std::string& text, std::vector<int>* values,
                     std::vector<bool>* first_on_line = nullptr) {
  bool line_has_token = false;
  for (std::size_t i = 0; i < text.size();) {
    if (IsSpace(static_cast<unsigned char>(text[i]))) {
      if (text[i] == '\n') line_has_token = false;
      i++;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsSpace(static_cast<unsigned char>(text[end]))) end++;
    int value = 0;
    if (!ParseInt(text.substr(i, end - i), &value)) return false;
    values->push_back(value);
    if (first_on_line != nullptr) first_on_line->push_back(!line_has_token);
    line_has_token = true;
    i = end;
  }
  return true;
}

// The instance as this parse sees it, turned into rows, and how far the
// parse got.
struct Expected {
  bool valid = false;
  int rows = 0;
  int cols = 0;
  std::vector<int> costs;
  std::vector<std::vector<int>> row_cols;  // 0-based, as listed (a rail file: ascending)
  bool ran_out = false;         // the parse wanted a value past the last one
  std::size_t fault_at = 0;     // not valid: the value where the parse stopped
  std::vector<std::size_t> records;  // where each record read starts (a row; a rail column)
};

// Hands out the values in order; false once they run out, or for a count
// or an index out of range, noting where the parse stopped. `clean_end`:
// the values run to the file's end (no bad token cut them short), which
// taking them all needs.
struct Values {
  const std::vector<int>& values;
  Expected* want;
  bool clean_end;
  std::size_t next = 0;
  bool Take(int* value) {
    if (next == values.size()) {
      want->ran_out = true;
      want->fault_at = next;
      return false;
    }
    *value = values[next++];
    return true;
  }
  bool Stop() {
    want->fault_at = next - 1;
    return false;
  }
  bool TakeCount(int* count) { return Take(count) && (*count >= 0 || Stop()); }
  bool TakeIndex(int limit, int* index) {
    return Take(index) && ((*index >= 1 && *index <= limit) || Stop());
  }
  void StartRecord() {
    if (next < values.size()) want->records.push_back(next);
  }
  bool AllTaken() {
    want->fault_at = next;
    return next == values.size() && clean_end;
  }
};

// A rail file's rows and a Steiner file's columns may pass this only
// within the file's number of values.
constexpr int kUnlistedCountFreely = 1 << 20;

inline bool WithinValues(int count, const std::vector<int>& values, Expected* want) {
  if (count <= kUnlistedCountFreely || static_cast<std::size_t>(count) <= values.size()) return true;
  want->fault_at = 0;  // the count is the file's first value
  return false;
}

// "m n", n costs, then per row k >= 0 and k columns in 1 ... n.
inline Expected ParseRow(const std::vector<int>& values, bool clean_end = true) {
  Expected want;
  Values in{values, &want, clean_end};
  if (!in.TakeCount(&want.rows) || !in.TakeCount(&want.cols)) return want;
  for (int c = 0; c < want.cols; c++) {
    int cost = 0;
    if (!in.Take(&cost)) return want;
    want.costs.push_back(cost);
  }
  for (int r = 0; r < want.rows; r++) {
    int count = 0;
    in.StartRecord();
    if (!in.TakeCount(&count)) return want;
    std::vector<int> row;
    for (int j = 0; j < count; j++) {
      int column = 0;
      if (!in.TakeIndex(want.cols, &column)) return want;
      row.push_back(column - 1);
    }
    want.row_cols.push_back(row);
  }
  want.valid = in.AllTaken();
  return want;
}

// "m n", then per column its cost, k >= 0 and k rows in 1 ... m; m past
// kUnlistedCountFreely no more than the values.
inline Expected ParseRail(const std::vector<int>& values, bool clean_end = true) {
  Expected want;
  Values in{values, &want, clean_end};
  if (!in.TakeCount(&want.rows) || !in.TakeCount(&want.cols)) return want;
  std::vector<std::vector<int>> rows;
  for (int c = 0; c < want.cols; c++) {
    int cost = 0;
    int count = 0;
    in.StartRecord();
    if (!in.Take(&cost) || !in.TakeCount(&count)) return want;
    want.costs.push_back(cost);
    for (int j = 0; j < count; j++) {
      int row = 0;
      if (!in.TakeIndex(want.rows, &row)) return want;
      rows.push_back({row - 1, c});
    }
  }
  want.valid = in.AllTaken() && WithinValues(want.rows, values, &want);
  if (!want.valid) return want;
  want.row_cols.assign(static_cast<std::size_t>(want.rows), {});
  for (const std::vector<int>& entry : rows) {
    want.row_cols[static_cast<std::size_t>(entry[0])].push_back(entry[1]);
  }
  return want;
}

// "n m" with n past kUnlistedCountFreely no more than the values, then m
// rows of three columns in 1 ... n; every cost 1.
inline Expected ParseSteiner(const std::vector<int>& values, bool clean_end = true) {
  Expected want;
  Values in{values, &want, clean_end};
  if (!in.TakeCount(&want.cols) || !in.TakeCount(&want.rows)) return want;
  for (int r = 0; r < want.rows; r++) {
    std::vector<int> row;
    in.StartRecord();
    for (int j = 0; j < 3; j++) {
      int column = 0;
      if (!in.TakeIndex(want.cols, &column)) return want;
      row.push_back(column - 1);
    }
    want.row_cols.push_back(row);
  }
  want.valid = in.AllTaken() && WithinValues(want.cols, values, &want);
  if (want.valid) want.costs.assign(static_cast<std::size_t>(want.cols), 1);
  return want;
}

// What the records of a parse say of the file's lines: each record after
// the one right behind the header ("m n", two values) is the first value
// on its line, or one is not, or there is no such record.
enum class Layout { kNone, kFits, kBreaks };

inline Layout LayoutOf(const Expected& parse, const std::vector<bool>& first_on_line) {
  Layout layout = Layout::kNone;
  for (const std::size_t at : parse.records) {
    if (at <= 2) continue;
    if (!first_on_line[at]) return Layout::kBreaks;
    layout = Layout::kFits;
  }
  return layout;
}

}  // namespace independent
