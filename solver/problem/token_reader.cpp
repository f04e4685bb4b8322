#include "problem/token_reader.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "problem/quoted_text.h"

namespace covsolve {

namespace {

constexpr unsigned kReadBytes = 1u << 16;           // asked of zlib in one read
constexpr unsigned kZlibBufferBytes = 1u << 15;     // zlib's own buffer of file bytes
constexpr std::size_t kStopLookBytes = 256u << 10;  // bytes read between looks at the stop flag
// A token's magnitude is capped just above the largest int magnitude, so a
// run of digits of any length is classified without overflow.
constexpr long long kMagnitudeCap = static_cast<long long>(INT_MAX) + 2;
// The bytes of a token kept for its quote: all that the quote shows, and
// one more, which tells the quote that "..." follows.
constexpr int kKeptBytes = kQuotedBytes + 1;

// White space as the C locale's isspace has it.
bool IsSpace(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// The token being read; it may span several reads.
struct OpenToken {
  bool open = false;
  long long line = 0;
  int kept = 0;  // bytes held in `bytes`, at most kKeptBytes
  unsigned char bytes[kKeptBytes];
  bool negative = false;
  bool has_digit = false;
  bool malformed = false;
  long long magnitude = 0;  // capped at kMagnitudeCap
};

// Turns the bytes of a file into numbers, in pieces as they are read. Once
// a bad token has been seen it takes nothing more: the ending says why.
class Scanner {
 public:
  explicit Scanner(FileTokens* tokens) : tokens_(tokens) {}

  // Takes the next `length` bytes; false when a bad token ended the reading.
  bool Scan(const unsigned char* bytes, std::size_t length);

  // No more bytes come: closes the token that is open, if any; false when
  // it is a bad one.
  bool Close() { return !token_.open || CloseToken(); }

  // The line of the last byte taken; 1 before any.
  long long LineReached() const { return line_ - (last_was_new_line_ ? 1 : 0); }

 private:
  void OpenTokenAt(long long line);
  bool TakeTokenByte(unsigned char byte);
  bool CloseToken();
  void EndWithBadToken(TokenEnd why);

  FileTokens* tokens_;
  OpenToken token_;
  long long line_ = 1;
  bool last_was_new_line_ = false;
};

bool Scanner::Scan(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i++) {
    const unsigned char byte = bytes[i];
    if (IsSpace(byte)) {
      if (token_.open && !CloseToken()) return false;
      if (byte == '\n') line_++;
    } else {
      if (!token_.open) OpenTokenAt(line_);
      if (!TakeTokenByte(byte)) return false;
    }
  }
  if (length > 0) last_was_new_line_ = bytes[length - 1] == '\n';
  return true;
}

void Scanner::OpenTokenAt(long long line) {
  token_.open = true;
  token_.line = line;
  token_.kept = 0;
  token_.negative = false;
  token_.has_digit = false;
  token_.malformed = false;
  token_.magnitude = 0;
}

// A sign counts only as the first byte. A malformed token is given up as
// soon as its quote is full, so that a file of one endless token (a device
// of zero bytes, say) fails at once; a token of digits goes on, since it
// may yet be a valid number written with leading zeros.
bool Scanner::TakeTokenByte(unsigned char byte) {
  const bool first = token_.kept == 0;
  if (token_.kept < kKeptBytes) token_.bytes[token_.kept++] = byte;
  if (IsDigit(byte)) {
    token_.has_digit = true;
    token_.magnitude = std::min(kMagnitudeCap, token_.magnitude * 10 + (byte - '0'));
  } else if (first && (byte == '+' || byte == '-')) {
    token_.negative = byte == '-';
  } else {
    token_.malformed = true;
  }
  if (token_.malformed && token_.kept == kKeptBytes) {
    EndWithBadToken(TokenEnd::kNotInteger);
    return false;
  }
  return true;
}

bool Scanner::CloseToken() {
  token_.open = false;
  if (token_.malformed || !token_.has_digit) {
    EndWithBadToken(TokenEnd::kNotInteger);
    return false;
  }
  const long long value = token_.negative ? -token_.magnitude : token_.magnitude;
  if (value < INT_MIN || value > INT_MAX) {
    EndWithBadToken(TokenEnd::kTooLarge);
    return false;
  }
  tokens_->Append(static_cast<int>(value), token_.line);
  return true;
}

void Scanner::EndWithBadToken(TokenEnd why) {
  TQuotedText quoted;
  StartQuote(&quoted);
  QuoteBytes(&quoted, reinterpret_cast<const char*>(token_.bytes),
             static_cast<std::size_t>(token_.kept));
  tokens_->ending.why = why;
  tokens_->ending.line = token_.line;
  tokens_->ending.quote = quoted.Text;
}

// zlib's handle of the file; closing it closes the descriptor too.
struct GzipCloser {
  void operator()(gzFile file) const { gzclose(file); }
};
using GzipHandle = std::unique_ptr<gzFile_s, GzipCloser>;

// zlib's reason for a fault, without the "<fd:N>: " that it puts before
// it, and with any byte that is not printable ASCII left out.
std::string ZlibReason(const char* message) {
  const char* reason = std::strstr(message, ": ");
  reason = reason != nullptr ? reason + 2 : message;
  std::string printable;
  for (; *reason != '\0'; reason++) {
    if (*reason >= 0x20 && *reason <= 0x7E) printable += *reason;
  }
  return printable;
}

// Ends the reading after gzread returned `got` (0 or less) and left
// `zlib_error`; `read_errno` is errno as the read left it. The token open
// at the end of the file, or at a failed read, is taken as it stands, as a
// plain read would take it; a damaged stream leaves its last token
// unreliable, so it is dropped.
void EndReading(Scanner* scanner, int zlib_error, const char* message, int read_errno,
                FileTokens* tokens) {
  tokens->last_line = scanner->LineReached();
  TokenEnding& ending = tokens->ending;
  ending.line = scanner->LineReached();
  switch (zlib_error) {
    case Z_OK:
      if (scanner->Close()) ending.why = TokenEnd::kEndOfFile;
      return;
    case Z_ERRNO:
      if (!scanner->Close()) return;
      ending.why = TokenEnd::kReadError;
      ending.line = scanner->LineReached();
      ending.system_error = read_errno != 0 ? read_errno : EIO;
      return;
    case Z_BUF_ERROR:
      ending.why = TokenEnd::kGzipEndsEarly;
      return;
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      ending.why = TokenEnd::kGzipDamaged;
      ending.detail = ZlibReason(message);
      return;
  }
}

}  // namespace

long long FileTokens::LineOf(std::size_t index) const {
  assert(index < count_);
  long long line = first_line_;
  const std::size_t word = index >> 6;
  for (std::size_t w = 0; w < word; w++) line += __builtin_popcountll(new_line_bits_[w]);
  const unsigned bit = static_cast<unsigned>(index & 63);
  const uint64_t through_index = bit == 63 ? ~uint64_t{0} : (uint64_t{1} << (bit + 1)) - 1;
  line += __builtin_popcountll(new_line_bits_[word] & through_index);
  for (const LineJump& jump : jumps_) {
    if (jump.index > index) break;
    line += jump.extra;
  }
  return line;
}

void FileTokens::AppendSlowly(int value, long long line) {
  assert(count_ == 0 || line >= previous_line_);
  const std::size_t offset = count_ & (kBlockValues - 1);
  if (offset == 0) {
    std::unique_ptr<int32_t[]> block(new int32_t[kBlockValues]);
    blocks_.push_back(std::move(block));
  }
  if ((count_ & 63) == 0) new_line_bits_.push_back(0);
  if (count_ == 0) {
    first_line_ = line;
  } else if (line > previous_line_) {
    new_line_bits_[count_ >> 6] |= uint64_t{1} << (count_ & 63);
    if (line - previous_line_ > 1) jumps_.push_back({count_, line - previous_line_ - 1});
  }
  previous_line_ = line;
  blocks_.back()[offset] = value;
  count_++;
}

FileTokens ReadTokens(int fd, const std::atomic<bool>* stop) {
  GzipHandle file(gzdopen(fd, "rb"));
  if (file == nullptr) {
    close(fd);
    throw std::bad_alloc();
  }
  gzbuffer(file.get(), kZlibBufferBytes);
  FileTokens tokens;
  Scanner scanner(&tokens);
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kReadBytes]);
  std::size_t since_look = kStopLookBytes;  // so the flag is looked at before the first read
  for (;;) {
    if (stop != nullptr && since_look >= kStopLookBytes) {
      since_look = 0;
      if (stop->load(std::memory_order_relaxed)) {
        tokens.ending.why = TokenEnd::kStopped;
        tokens.ending.line = scanner.LineReached();
        return tokens;
      }
    }
    errno = 0;
    const int got = gzread(file.get(), chunk.get(), kReadBytes);
    const int read_errno = errno;
    if (got > 0) {
      since_look += static_cast<std::size_t>(got);
      if (!scanner.Scan(chunk.get(), static_cast<std::size_t>(got))) return tokens;
      continue;
    }
    int zlib_error = Z_OK;
    const char* message = gzerror(file.get(), &zlib_error);
    EndReading(&scanner, zlib_error, message, read_errno, &tokens);
    return tokens;
  }
}

}  // namespace covsolve
