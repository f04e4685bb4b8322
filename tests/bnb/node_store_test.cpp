// What an open node holds (bnb/node_store.h): its multipliers, packed
// without their zeros, come back as they were.
#include "bnb/node_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(PackedMultipliers, UnpackGivesBackEveryRowsMultiplier) {
  std::vector<float> wide(130, 0.0f);  // rows across three words of bits
  wide[0] = 1.5f;
  wide[63] = 2.0f;
  wide[64] = 1e-30f;
  wide[129] = 7.25f;
  std::vector<float> dense_rows(70);
  for (std::size_t i = 0; i < dense_rows.size(); i++) dense_rows[i] = 0.5f + static_cast<float>(i);
  const struct {
    const char* name;
    std::vector<float> dense;
  } cases[] = {
      {"no rows", {}},
      {"all zero", std::vector<float>(65, 0.0f)},
      {"a few rows not zero, at the words' edges", wide},
      {"no row zero", dense_rows},
      {"the largest and smallest floats", {3.4e38f, 0.0f, 1.4e-45f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const covsolve::internal::PackedMultipliers packed(c.dense);
    EXPECT_EQ(packed.rows(), static_cast<int>(c.dense.size()));
    std::vector<float> back = {9.0f, 9.0f};  // whatever it held is replaced
    packed.Unpack(&back);
    EXPECT_EQ(back, c.dense);
  }
  // A negative zero is a zero.
  std::vector<float> back;
  covsolve::internal::PackedMultipliers(std::vector<float>{-0.0f, 1.0f}).Unpack(&back);
  EXPECT_EQ(back, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_FALSE(std::signbit(back[0]));
}
