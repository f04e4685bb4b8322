#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The first step of reading an instance file: its bytes turned into the
// whole numbers that it lists, each with the line it starts on. Knows no
// format; the parse of a format (problem/instance_file.cpp) works on the
// numbers alone. Bytes come through zlib's gz* functions, which decompress
// a file that starts with gzip's magic bytes and pass any other file
// through as it is, so plain and gzip files read alike.

namespace covsolve {

// Why the numbers of a file end where they end.
enum class TokenEnd {
  kEndOfFile,      // every byte was read
  kNotInteger,     // the next token is not an optional sign followed by digits
  kTooLarge,       // the next token is a whole number outside int
  kReadError,      // a read failed
  kGzipDamaged,    // zlib turned the compressed data down
  kGzipEndsEarly,  // the compressed data stops before its end
  kStopped,        // the caller's stop flag was seen set
};

// Where and why the reading ended.
struct TokenEnding {
  TokenEnd why = TokenEnd::kEndOfFile;
  // The line of the bad token, or for the other faults the line reached.
  long long line = 1;
  std::string quote;    // kNotInteger, kTooLarge: the token through QuoteBytes
  int system_error = 0;  // kReadError: the errno of the failed read
  std::string detail;    // kGzipDamaged: zlib's reason, printable ASCII only
};

// The numbers of a file in the order it lists them. Values are kept in
// blocks of fixed size, so the buffer grows with the file alone, in small
// steps, and never copies what it already holds; lines are kept as one bit
// a number (set when it starts a later line than the number before it) and
// a short list of the jumps over more than one line, so they cost a small
// fraction of the values.
class FileTokens {
 public:
  static constexpr int kBlockBits = 14;
  static constexpr std::size_t kBlockValues = std::size_t{1} << kBlockBits;

  std::size_t size() const { return count_; }

  int operator[](std::size_t index) const {
    return blocks_[index >> kBlockBits][index & (kBlockValues - 1)];
  }

  // The line that number `index` (below size()) starts on. Walks the line
  // bits up to `index`: meant for fault messages, not for every number.
  long long LineOf(std::size_t index) const;

  // Adds a number that starts on `line`, which is no earlier than the line
  // of the number before it. Throws std::bad_alloc when it cannot be held.
  // Inline for the common case, a number on the line of the one before it
  // with room left in its block and in its word of line bits.
  void Append(int value, long long line) {
    const bool fresh_block = (count_ & (kBlockValues - 1)) == 0;
    if (fresh_block || (count_ & 63) == 0 || line != previous_line_) {
      AppendSlowly(value, line);
      return;
    }
    blocks_.back()[count_ & (kBlockValues - 1)] = value;
    count_++;
  }

  TokenEnding ending;
  long long last_line = 1;  // the line of the file's last byte (1 when it has none)

 private:
  void AppendSlowly(int value, long long line);

  // A jump of the line count between two neighbouring numbers by more than
  // one: blank lines between them.
  struct LineJump {
    std::size_t index;    // the number after the jump
    long long extra;      // lines skipped beyond the one that its bit counts
  };

  std::vector<std::unique_ptr<int32_t[]>> blocks_;
  std::size_t count_ = 0;
  std::vector<uint64_t> new_line_bits_;  // bit i: number i starts a later line than number i - 1
  std::vector<LineJump> jumps_;          // ascending by index
  long long first_line_ = 1;             // the line of number 0
  long long previous_line_ = 1;          // the line of the last number appended
};

// Reads the file open at `fd` to its end, or to the first fault, and closes
// `fd`. The fault is not thrown: it is left in `ending`, with every number
// before it kept, so that the parse of a format can name the value that it
// wanted there. A token that is not a decimal integer ends the reading at
// once, even one without end: once its first kQuotedBytes + 1 bytes are in
// (all that its quote shows), no more of it is read. A token of digits is
// read to its end at no cost, since leading zeros may keep it within int.
// `stop`, when not null, is looked at before the first read and then every
// few hundred KB. Throws std::bad_alloc when memory runs out.
FileTokens ReadTokens(int fd, const std::atomic<bool>* stop);

}  // namespace covsolve
