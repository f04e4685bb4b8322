#include "problem/quoted_text.h"

#include <cassert>
#include <cstdio>

void StartQuote(TQuotedText* quoted) {
  quoted->Text[0] = '\0';
  quoted->Bytes = 0;
  quoted->Length = 0;
}

void QuoteByte(TQuotedText* quoted, unsigned char byte) {
  // Counting stops past the cut, so a token of any length is offered safely.
  if (quoted->Bytes > kQuotedBytes) return;
  const int index = quoted->Bytes++;
  char* end = quoted->Text + quoted->Length;
  const int room = static_cast<int>(sizeof quoted->Text) - quoted->Length;
  int written = 0;
  if (index == kQuotedBytes) {
    written = std::snprintf(end, static_cast<std::size_t>(room), "...");
  } else if (byte >= 0x20 && byte <= 0x7E) {
    written = std::snprintf(end, static_cast<std::size_t>(room), "%c", byte);
  } else {
    written = std::snprintf(end, static_cast<std::size_t>(room), "\\x%02X", byte);
  }
  assert(written > 0 && written < room);
  quoted->Length += written;
}

void QuoteBytes(TQuotedText* quoted, const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i++) QuoteByte(quoted, static_cast<unsigned char>(bytes[i]));
}
