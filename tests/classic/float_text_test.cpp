#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "classic/float_text.h"

namespace {

std::string Fast(float value) {
  char text[64];
  const int length = FormatFixed6(value, text);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

std::string Printf(float value) {
  char text[80];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

float FromBits(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The progress lines must not change by a byte, so the fast writing is
// held to printf's over values of every kind: round values, ties at the
// seventh decimal (0.0078125 rounds to even), tiny and negative values,
// the edges of the fast range, NaN and infinities.
TEST(FormatFixed6, WritesWhatPrintfWrites) {
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 494.0f, 493.55957f, 512.000061f,
                           0.0078125f, 0.0234375f, 2.5e-7f, 5e-7f, -5e-7f, 1e-30f,
                           std::numeric_limits<float>::denorm_min(), 99999.0f, -999999.0f,
                           2147483520.0f, -2147483520.0f, 2147483648.0f, 1e20f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (float value : special) EXPECT_EQ(Fast(value), Printf(value)) << value;

  // Every exponent, with random mantissas and both signs.
  std::mt19937 draw(12345);
  for (int i = 0; i < 400000; i++) {
    const float value = FromBits(static_cast<uint32_t>(draw()));
    ASSERT_EQ(Fast(value), Printf(value)) << std::hexfloat << value;
  }
  // Values of the size that bounds and costs take, where the fast path works.
  for (int i = 0; i < 400000; i++) {
    const float value = static_cast<float>(static_cast<int32_t>(draw() % 4000000) - 2000000) /
                        static_cast<float>(1u << (draw() % 24));
    ASSERT_EQ(Fast(value), Printf(value)) << std::hexfloat << value;
  }
}

}  // namespace
