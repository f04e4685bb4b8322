#pragma once

#include <cstddef>

// Bytes from a file or the environment, made safe to show in a message: a
// printable ASCII byte (blank to tilde) stands for itself, every other byte
// (control characters such as ESC or BEL, NUL, bytes of 0x80 and up) is
// written as \xNN with two upper-case hex digits. So no byte of the input
// reaches the terminal raw, and a NUL does not end the text early. Only the
// first kQuotedBytes bytes are shown; when there were more, "..." follows.
constexpr int kQuotedBytes = 40;

struct TQuotedText {
  char Text[kQuotedBytes * 4 + 4];  // NUL-terminated: each byte takes at most 4
  int Bytes;                         // bytes offered so far, counted up to kQuotedBytes + 1
  int Length;                        // characters in Text
};

// Empties `quoted`.
void StartQuote(TQuotedText* quoted);

// Offers the next byte of the input.
void QuoteByte(TQuotedText* quoted, unsigned char byte);

// Quotes `length` bytes of `bytes`.
void QuoteBytes(TQuotedText* quoted, const char* bytes, std::size_t length);
