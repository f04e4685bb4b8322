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

namespace covsolve::internal {

namespace {

constexpr std::size_t kReadBytes = 1u << 16;        // file bytes asked of one read
constexpr std::size_t kUnpackBytes = 1u << 16;      // gzip data unpacked in one piece at most
constexpr std::size_t kStopLookBytes = 256u << 10;  // bytes scanned between looks at the stop flag
// gzip's magic bytes, which start every member.
constexpr unsigned char kGzipMagic[2] = {0x1F, 0x8B};
// inflateInit2's window bits for gzip data alone: the largest window, plus
// 16, which asks zlib for a gzip header and trailer.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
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

// zlib's reason for a fault, with any byte that is not printable ASCII
// left out; zlib names none for some faults.
std::string ZlibReason(const char* message) {
  if (message == nullptr) return "zlib gives no reason";
  std::string printable;
  for (; *message != '\0'; message++) {
    if (*message >= 0x20 && *message <= 0x7E) printable += *message;
  }
  return printable;
}

}  // namespace

// The open file behind FileTokens: its bytes, unpacked when they are gzip
// data, scanned into numbers one piece at a time.
class TokenSource {
 public:
  TokenSource(int fd, StopToken* stop, FileTokens* tokens)
      : fd_(fd),
        stop_(stop),
        tokens_(tokens),
        scanner_(tokens),
        input_(new unsigned char[kReadBytes]) {}
  ~TokenSource();
  TokenSource(const TokenSource&) = delete;
  TokenSource& operator=(const TokenSource&) = delete;

  // Scans the next piece of the file; false once the reading has ended,
  // with tokens_->ending saying why.
  bool ScanNextPiece();

 private:
  enum class Kind { kUnknown, kPlain, kGzip };

  bool StartReading();
  bool ScanPlainPiece();
  bool ScanGzipPiece();
  bool AfterMember();
  bool ReadInput();
  bool Scan(const unsigned char* bytes, std::size_t length);
  bool EndAtEndOfFile();
  bool End(TokenEnd why);

  int fd_;
  StopToken* stop_;
  FileTokens* tokens_;
  Scanner scanner_;
  Kind kind_ = Kind::kUnknown;
  std::unique_ptr<unsigned char[]> input_;     // kReadBytes of file bytes
  std::size_t input_start_ = 0;                // the first byte not yet used
  std::size_t input_length_ = 0;               // bytes from input_start_ on not yet used
  bool input_ended_ = false;                   // a read found the end of the file
  std::unique_ptr<unsigned char[]> unpacked_;  // kUnpackBytes, with kGzip
  z_stream stream_ = {};
  bool stream_open_ = false;
  std::size_t since_look_ = kStopLookBytes;  // so the flag is looked at before the first read
};

TokenSource::~TokenSource() {
  if (stream_open_) inflateEnd(&stream_);
  close(fd_);
}

bool TokenSource::ScanNextPiece() {
  if (stop_ != nullptr && since_look_ >= kStopLookBytes) {
    since_look_ = 0;
    if (stop_->Stopped()) return End(TokenEnd::kStopped);
  }
  switch (kind_) {
    case Kind::kUnknown:
      return StartReading();
    case Kind::kPlain:
      return ScanPlainPiece();
    case Kind::kGzip:
      return ScanGzipPiece();
  }
  return false;
}

// Reads until the first two bytes are in (or the file ends before), which
// tell gzip data from plain text. A plain file's bytes read so far are
// scanned at once.
bool TokenSource::StartReading() {
  while (input_length_ < sizeof kGzipMagic && !input_ended_) {
    if (!ReadInput()) return false;
  }
  const bool gzip = input_length_ >= sizeof kGzipMagic &&
                    std::memcmp(input_.get(), kGzipMagic, sizeof kGzipMagic) == 0;
  if (!gzip) {
    kind_ = Kind::kPlain;
    return ScanPlainPiece();
  }
  unpacked_.reset(new unsigned char[kUnpackBytes]);
  const int status = inflateInit2(&stream_, kGzipWindowBits);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) {
    tokens_->ending.detail = ZlibReason(stream_.msg);
    return End(TokenEnd::kGzipDamaged);
  }
  stream_open_ = true;
  kind_ = Kind::kGzip;
  return true;
}

bool TokenSource::ScanPlainPiece() {
  if (input_length_ == 0 && !input_ended_ && !ReadInput()) return false;
  if (input_length_ == 0) return EndAtEndOfFile();
  const std::size_t length = input_length_;
  input_length_ = 0;
  return Scan(input_.get() + input_start_, length);
}

// Unpacks at most kUnpackBytes and scans them. A member's end is looked
// past: another member goes on, anything else is a fault of the file (zlib's
// gz* functions would drop it silently).
bool TokenSource::ScanGzipPiece() {
  if (input_length_ == 0 && !input_ended_ && !ReadInput()) return false;
  stream_.next_in = input_.get() + input_start_;
  stream_.avail_in = static_cast<uInt>(input_length_);
  stream_.next_out = unpacked_.get();
  stream_.avail_out = static_cast<uInt>(kUnpackBytes);
  const int status = inflate(&stream_, Z_NO_FLUSH);
  input_start_ = static_cast<std::size_t>(stream_.next_in - input_.get());
  input_length_ = stream_.avail_in;
  const std::size_t unpacked = kUnpackBytes - stream_.avail_out;
  switch (status) {
    case Z_OK:
      return Scan(unpacked_.get(), unpacked);
    case Z_STREAM_END:
      return Scan(unpacked_.get(), unpacked) && AfterMember();
    case Z_BUF_ERROR:  // no progress: the member wants bytes that the file does not have
      if (input_length_ == 0 && input_ended_) return End(TokenEnd::kGzipEndsEarly);
      return Scan(unpacked_.get(), unpacked);
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      tokens_->ending.detail = ZlibReason(stream_.msg);
      return End(TokenEnd::kGzipDamaged);
  }
}

// At a member's end: the file ends, another member starts (its magic
// bytes), or bytes follow that are not gzip data.
bool TokenSource::AfterMember() {
  while (input_length_ < sizeof kGzipMagic && !input_ended_) {
    if (!ReadInput()) return false;
  }
  if (input_length_ == 0) return EndAtEndOfFile();
  const bool member = input_length_ >= sizeof kGzipMagic &&
                      std::memcmp(input_.get() + input_start_, kGzipMagic, sizeof kGzipMagic) == 0;
  if (!member) return End(TokenEnd::kNotGzipAfterEnd);
  inflateReset(&stream_);
  return true;
}

// Reads more of the file behind the bytes not yet used (moved to the
// buffer's start). False when the read failed: the reading has ended.
bool TokenSource::ReadInput() {
  if (input_start_ > 0) {
    std::memmove(input_.get(), input_.get() + input_start_, input_length_);
    input_start_ = 0;
  }
  for (;;) {
    const ssize_t got = read(fd_, input_.get() + input_length_, kReadBytes - input_length_);
    if (got > 0) {
      input_length_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      input_ended_ = true;
      return true;
    }
    if (errno == EINTR) continue;
    // The token open at a failed read is taken as it stands, as at the
    // file's end.
    const int error = errno != 0 ? errno : EIO;
    if (!scanner_.Close()) return End(tokens_->ending.why);
    tokens_->ending.system_error = error;
    return End(TokenEnd::kReadError);
  }
}

bool TokenSource::Scan(const unsigned char* bytes, std::size_t length) {
  since_look_ += length;
  if (scanner_.Scan(bytes, length)) return true;
  return End(tokens_->ending.why);
}

// Every byte is in: the token open at the end is taken as it stands.
bool TokenSource::EndAtEndOfFile() {
  if (!scanner_.Close()) return End(tokens_->ending.why);
  return End(TokenEnd::kEndOfFile);
}

// Ends the reading for `why`. A bad token's ending the scanner has filled
// in; every other names the line reached. Gzip data that is damaged or cut
// short leaves the token open at its end unreliable: it is dropped.
bool TokenSource::End(TokenEnd why) {
  TokenEnding& ending = tokens_->ending;
  tokens_->last_line = scanner_.LineReached();
  const bool bad_token = why == TokenEnd::kNotInteger || why == TokenEnd::kTooLarge;
  if (!bad_token) {
    ending.why = why;
    ending.line = scanner_.LineReached();
  }
  return false;
}

FileTokens::FileTokens(int fd, StopToken* stop) {
  try {
    source_.reset(new TokenSource(fd, stop, this));
  } catch (...) {
    close(fd);
    throw;
  }
}

FileTokens::~FileTokens() = default;

bool FileTokens::ReadUntil(std::size_t count) {
  while (count_ < count && source_ != nullptr) {
    if (!source_->ScanNextPiece()) source_.reset();
  }
  return count_ >= count;
}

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

}  // namespace covsolve::internal
