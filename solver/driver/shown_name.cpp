/*
 * Gives a name its printable form: one pass decides whether quoting is needed, a second escapes it
 * byte by byte.
 */
#include "driver/shown_name.h"

namespace {

bool Plain(unsigned char byte) { return byte >= ' ' && byte <= '~' && byte != '\\' && byte != '"'; }

}  // namespace

std::string ShownName(const std::string& name) {
  bool plain = true;
  for (unsigned char byte : name) plain = plain && Plain(byte);
  if (plain) return name;
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (unsigned char byte : name) {
    if (Plain(byte)) {
      shown += static_cast<char>(byte);
    } else if (byte == '\\' || byte == '"') {
      shown += '\\';
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      // The high four bits come first, then the low four: byte 27 becomes \x1B.
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown + "\"";
}
