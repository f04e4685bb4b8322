#include "problem/quoted_text.h"

#include <cassert>

void StartQuote(TQuotedText* quoted) {
  quoted->Text[0] = '\0';
  quoted->Bytes = 0;
  quoted->Length = 0;
}

// Every byte of a file's token passes through here while the file is read,
// so the common case (a printable byte) is a plain store.
void QuoteByte(TQuotedText* quoted, unsigned char byte) {
  // Counting stops past the cut, so a token of any length is offered safely.
  if (quoted->Bytes > kQuotedBytes) return;
  const int index = quoted->Bytes++;
  char* end = quoted->Text + quoted->Length;
  int written = 0;
  if (index == kQuotedBytes) {
    end[written++] = '.';
    end[written++] = '.';
    end[written++] = '.';
  } else if (byte >= 0x20 && byte <= 0x7E) {
    end[written++] = static_cast<char>(byte);
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    end[written++] = '\\';
    end[written++] = 'x';
    end[written++] = kHex[byte >> 4];
    end[written++] = kHex[byte & 0xF];
  }
  end[written] = '\0';
  quoted->Length += written;
  assert(quoted->Length < static_cast<int>(sizeof quoted->Text));
}

void QuoteBytes(TQuotedText* quoted, const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i++) QuoteByte(quoted, static_cast<unsigned char>(bytes[i]));
}
