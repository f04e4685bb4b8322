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
  bool known = false;  // false: gzip data that this parse does not follow
  std::string bytes;   // the bytes of the instance text, when known
};

inline bool StartsAsGzip(const uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

// The text of the file: its bytes, or for gzip data the bytes of its one
// member when the data is exactly one whole member and unpacks to at most
// `max_bytes`. Anything else that starts as gzip (several members, bytes
// after the member, damage, more than max_bytes) is not known.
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
  int status = Z_OK;
  while (status == Z_OK && out.size() <= max_bytes) {
    char buffer[4096];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0 && out.size() <= max_bytes;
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

// The whitespace-separated tokens of `text` as ints; false when one is not
// a whole int.
inline bool Tokenize(const std::string& text, std::vector<int>* values) {
  for (std::size_t i = 0; i < text.size();) {
    if (IsSpace(static_cast<unsigned char>(text[i]))) {
      i++;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsSpace(static_cast<unsigned char>(text[end]))) end++;
    int value = 0;
    if (!ParseInt(text.substr(i, end - i), &value)) return false;
    values->push_back(value);
    i = end;
  }
  return true;
}

// The instance as this parse sees it, turned into rows.
struct Expected {
  bool valid = false;
  int rows = 0;
  int cols = 0;
  std::vector<int> costs;
  std::vector<std::vector<int>> row_cols;  // 0-based, as listed (a rail file: ascending)
};

// Hands out the values in order; false once they run out.
struct Values {
  const std::vector<int>& values;
  std::size_t next = 0;
  bool Take(int* value) {
    if (next == values.size()) return false;
    *value = values[next++];
    return true;
  }
  bool TakeCount(int* count) { return Take(count) && *count >= 0; }
  bool TakeIndex(int limit, int* index) { return Take(index) && *index >= 1 && *index <= limit; }
  bool AllTaken() const { return next == values.size(); }
};

// "m n", n costs, then per row k >= 0 and k columns in 1 ... n.
inline Expected ParseRow(const std::vector<int>& values) {
  Expected want;
  Values in{values};
  if (!in.TakeCount(&want.rows) || !in.TakeCount(&want.cols)) return want;
  for (int c = 0; c < want.cols; c++) {
    int cost = 0;
    if (!in.Take(&cost)) return want;
    want.costs.push_back(cost);
  }
  for (int r = 0; r < want.rows; r++) {
    int count = 0;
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

// "m n" with m no more than the values, then per column its cost, k >= 0
// and k rows in 1 ... m.
inline Expected ParseRail(const std::vector<int>& values) {
  Expected want;
  Values in{values};
  if (!in.TakeCount(&want.rows) || !in.TakeCount(&want.cols)) return want;
  if (static_cast<std::size_t>(want.rows) > values.size()) return want;
  want.row_cols.assign(static_cast<std::size_t>(want.rows), {});
  for (int c = 0; c < want.cols; c++) {
    int cost = 0;
    int count = 0;
    if (!in.Take(&cost) || !in.TakeCount(&count)) return want;
    want.costs.push_back(cost);
    for (int j = 0; j < count; j++) {
      int row = 0;
      if (!in.TakeIndex(want.rows, &row)) return want;
      want.row_cols[static_cast<std::size_t>(row - 1)].push_back(c);
    }
  }
  want.valid = in.AllTaken();
  return want;
}

// "n m" with n no more than the values, then m rows of three columns in
// 1 ... n; every cost 1.
inline Expected ParseSteiner(const std::vector<int>& values) {
  Expected want;
  Values in{values};
  if (!in.TakeCount(&want.cols) || !in.TakeCount(&want.rows)) return want;
  if (static_cast<std::size_t>(want.cols) > values.size()) return want;
  want.costs.assign(static_cast<std::size_t>(want.cols), 1);
  for (int r = 0; r < want.rows; r++) {
    std::vector<int> row;
    for (int j = 0; j < 3; j++) {
      int column = 0;
      if (!in.TakeIndex(want.cols, &column)) return want;
      row.push_back(column - 1);
    }
    want.row_cols.push_back(row);
  }
  want.valid = in.AllTaken();
  return want;
}

}  // namespace independent
