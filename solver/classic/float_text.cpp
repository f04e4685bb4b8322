#include "classic/float_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kDirectLimit = 2147483648.0f;  // 2^31: beyond it, snprintf does the work
constexpr uint64_t kMillion = 1000000;
constexpr std::size_t kRoom = 48;  // "-" and 39 digits of FLT_MAX, ".", six decimals, null

}  // namespace

int FormatFixed6(float value, char* out) {
  if (!(std::fabs(value) < kDirectLimit)) {
    return std::snprintf(out, kRoom, "%f", static_cast<double>(value));
  }
  // value = mantissa * 2^exponent exactly, mantissa below 2^24.
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  uint64_t mantissa = bits & 0x7FFFFF;
  int exponent = -149;  // subnormals and zero
  if (biased != 0) {
    mantissa |= 0x800000;
    exponent = biased - 150;
  }
  // Millionths of the value, rounded to nearest with ties to even. The
  // product stays below 2^44, and below 2^31 * 10^6 once shifted left.
  const uint64_t scaled = mantissa * kMillion;
  uint64_t millionths = 0;
  if (exponent >= 0) {
    millionths = scaled << exponent;
  } else if (-exponent < 64) {
    const int shift = -exponent;
    millionths = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (millionths & 1) != 0)) millionths++;
  }  // else the value is below 2^-20 and rounds to 0
  char* end = out;
  if (negative) *end++ = '-';
  uint64_t whole = millionths / kMillion;
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (count > 0) *end++ = digits[--count];
  *end++ = '.';
  uint64_t fraction = millionths % kMillion;
  for (int place = 5; place >= 0; place--) {
    end[place] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  end += 6;
  *end = '\0';
  return static_cast<int>(end - out);
}
