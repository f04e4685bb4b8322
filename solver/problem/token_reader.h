#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "problem/stop_token.h"

// The first step of reading an instance file: its bytes turned into the
// whole numbers that it lists, each with the line it starts on, as the
// parse asks for them. Knows no format; the parse of a format
// (problem/instance_file.cpp) works on the numbers alone. A file that
// starts with gzip's magic bytes is unpacked through zlib's inflate, member
// after member; any other file is taken as it is, so plain and gzip files
// read alike.

namespace covsolve::internal {

// Why the numbers of a file end where they end.
enum class TokenEnd {
  kEndOfFile,        // every byte was read
  kNotInteger,       // the next token is not an optional sign followed by digits
  kTooLarge,         // the next token is a whole number outside int
  kReadError,        // a read failed
  kGzipDamaged,      // zlib turned the compressed data down
  kGzipEndsEarly,    // the compressed data stops before its end
  kNotGzipAfterEnd,  // bytes that are not another gzip member follow a member's end
  kStopped,          // the caller's stop flag was seen set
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

class TokenSource;

// The numbers of a file in the order it lists them, read from the file as
// they are asked for: Reach reads on, a piece of the file at a time, only
// when the numbers at hand do not go far enough. So a parse that stops at
// the file's first fault has held no more of the file than that, and a
// small file that unpacks to gigabytes costs what its valid start costs.
// Values are kept in blocks of fixed size, so the buffer grows with the
// numbers read alone, in small steps, and never copies what it already
// holds; lines are kept as one bit a number (set when it starts a later
// line than the number before it) and a short list of the jumps over more
// than one line, so they cost a small fraction of the values. Not
// copyable: the source appends through a pointer to it.
class FileTokens {
 public:
  static constexpr int kBlockBits = 14;
  static constexpr std::size_t kBlockValues = std::size_t{1} << kBlockBits;

  // Reads the file open at `fd`, which it owns and closes once the reading
  // ends. `stop`, when not null, is looked at before the first read and
  // then every few hundred KB. Throws std::bad_alloc when memory runs out.
  FileTokens(int fd, StopToken* stop);
  ~FileTokens();
  FileTokens(const FileTokens&) = delete;
  FileTokens& operator=(const FileTokens&) = delete;

  // The numbers read so far: all of the file's once ended() holds.
  std::size_t size() const { return count_; }

  // True when at least `count` numbers are at hand, reading on as far as
  // that needs; false when the file's numbers end before (ended() then
  // holds, and `ending` says why). Throws std::bad_alloc when memory runs
  // out.
  bool Reach(std::size_t count) { return count <= count_ || ReadUntil(count); }

  // True once no more numbers come: every byte was read, or a fault or the
  // stop flag ended the reading.
  bool ended() const { return source_ == nullptr; }

  int operator[](std::size_t index) const {
    return blocks_[index >> kBlockBits][index & (kBlockValues - 1)];
  }

  // True when number `index` (below size()) is the first on its line.
  bool StartsLine(std::size_t index) const {
    return index == 0 || ((new_line_bits_[index >> 6] >> (index & 63)) & 1) != 0;
  }

  // The line that number `index` (below size()) starts on. Walks the line
  // bits up to `index`: meant for fault messages, not for every number.
  long long LineOf(std::size_t index) const;

  // Adds a number that starts on `line`, which is no earlier than the line
  // of the number before it; the source's scanner alone calls it. Throws
  // std::bad_alloc when it cannot be held. Inline for the common case, a
  // number on the line of the one before it with room left in its block
  // and in its word of line bits.
  void Append(int value, long long line) {
    const bool fresh_block = (count_ & (kBlockValues - 1)) == 0;
    if (fresh_block || (count_ & 63) == 0 || line != previous_line_) {
      AppendSlowly(value, line);
      return;
    }
    blocks_.back()[count_ & (kBlockValues - 1)] = value;
    count_++;
  }

  // Set once ended(): why the reading ended, and where.
  TokenEnding ending;
  long long last_line = 1;  // once ended(): the line of the last byte read (1 when none)

 private:
  bool ReadUntil(std::size_t count);
  void AppendSlowly(int value, long long line);

  // A jump of the line count between two neighbouring numbers by more than
  // one: blank lines between them.
  struct LineJump {
    std::size_t index;    // the number after the jump
    long long extra;      // lines skipped beyond the one that its bit counts
  };

  std::unique_ptr<TokenSource> source_;  // null once the reading has ended
  std::vector<std::unique_ptr<int32_t[]>> blocks_;
  std::size_t count_ = 0;
  std::vector<uint64_t> new_line_bits_;  // bit i: number i starts a later line than number i - 1
  std::vector<LineJump> jumps_;          // ascending by index
  long long first_line_ = 1;             // the line of number 0
  long long previous_line_ = 1;          // the line of the last number appended
};

}  // namespace covsolve::internal
