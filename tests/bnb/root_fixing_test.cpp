// The root's fixing (bnb/incumbent.h): the root's proven bound and reduced
// costs drop, for the whole search, every core column whose taking would
// lift the bound past the incumbent's cost less 1 by more than its
// rounding slack; and the fixing as bytes, for the helpers of a
// distributed search.
#include "bnb/incumbent.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "bnb/node_codec.h"
#include "support/small_cores.h"

namespace covsolve::internal {
namespace {

// Row 0 has column 0 alone, which the root takes: it is no column of the
// root's subproblem, has no reduced cost and is never dropped. Columns 1
// to 7 each cover rows 1 to 3, so the longest column has 3 and a column's
// slack is 5 DBL_EPSILON times |cost| + |cost - rc|.
struct RootFixture {
  const CoverInstance core =
      SmallCore({1, 2, 3, 4, 5, 6, 7, 2}, {{0}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7},
                                           {1, 2, 3, 4, 5, 6, 7}});
  static constexpr double kBound = 5.0;
  // Per core column; column 0's is not used. Against a cover of 9 (a
  // bound past 8 prunes), where `ulp` = 8 DBL_EPSILON is the unit in the
  // last place of 8: column 4 lifts the bound 3 ulp past 8, within its
  // slack of about 35 DBL_EPSILON (4.4 ulp; with the longest column taken
  // as 0, or its cost as 0, the slack would fall below 3 ulp), and
  // column 5 lifts it 8 ulp past 8, beyond its slack of about 45.
  const std::vector<double> rc_per_core = {
      0.0, 0.0, 1.0, 2.0, 3.0 + 24 * DBL_EPSILON, 3.0 + 64 * DBL_EPSILON, 3.5, -1.0};

  RootFixing Kept() const {
    const DroppedColumns none(8, 0);
    NodeState root(core, none);
    EXPECT_TRUE(root.Apply(nullptr, {}));
    root.Build();
    EXPECT_FALSE(root.SubColumn(CoreCol(0)).valid());
    EXPECT_EQ(root.sub().longest, 3);
    IndexedVector<SubCol, double> rc(static_cast<std::size_t>(root.sub().num_cols()), 0.0);
    for (int c = 1; c < core.num_cols(); c++) rc[root.SubColumn(CoreCol(c))] = rc_per_core[c];
    RootFixing fixing;
    fixing.Keep(kBound, core.num_cols(), root.sub(), rc);
    return fixing;
  }
};

// The columns `fixing` drops against a cover of `cost` (none: no cover),
// from those marked in `already`: 'x' dropped, '.' kept.
std::string Dropped(const RootFixing& fixing, const CoverInstance& core, long long cost,
                    const std::string& already) {
  Incumbent incumbent;
  if (cost > 0) incumbent.Offer(CoreCols({0}), cost);
  DroppedColumns dropped(already.size(), 0);
  for (std::size_t c = 0; c < already.size(); c++) {
    dropped[CoreCol(static_cast<int>(c))] = already[c] == 'x';
  }
  fixing.Drop(core, incumbent, &dropped);
  std::string marks;
  for (unsigned char mark : dropped) marks.push_back(mark ? 'x' : '.');
  return marks;
}

// Each case: a cover's cost and the columns marked before; the columns
// marked after. A column is dropped when 5 + rc > cost - 1, i.e. rc >
// cost - 6, with the slack taken off; marks are only ever added.
const struct DropCase {
  const char* name;
  long long cost;  // 0: no cover
  const char* already;
  const char* dropped;
} kDropCases[] = {
    {"no cover", 0, "........", "........"},
    {"a cover of 10: rc above 4", 10, "........", "........"},
    {"a cover of 9: rc above 3, beyond the slack", 9, "........", ".....xx."},
    {"a cover of 8: rc above 2", 8, "........", "....xxx."},
    {"a cover of 7: rc above 1", 7, "........", "...xxxx."},
    {"a cover of 6: rc above 0", 6, "........", "..xxxxx."},
    {"a cover of 5: rc above -1", 5, "........", ".xxxxxx."},
    {"a cover of 4: rc above -2", 4, "........", ".xxxxxxx"},
    {"columns dropped before stay dropped", 10, "xx.x....", "xx.x...."},
    {"and the others follow the cover", 8, ".x.....x", ".x..xxxx"},
};

TEST(RootFixing, DropsTheColumnsThatTheRootsBoundRulesOut) {
  const RootFixture fixture;
  const RootFixing fixing = fixture.Kept();
  for (const DropCase& c : kDropCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Dropped(fixing, fixture.core, c.cost, c.already), c.dropped);
  }
  // Before the root is bounded there is nothing to drop by.
  EXPECT_EQ(Dropped(RootFixing(), fixture.core, 4, "........"), "........");
}

// Read back for a core of as many columns, the bytes drop what the fixing
// they were written from drops, and read no further than they were
// written; written again, they are the same bytes.
TEST(RootFixing, BytesReadBackDropTheSameColumns) {
  const RootFixture fixture;
  ByteWriter out;
  fixture.Kept().Write(&out);
  const std::string bytes = out.bytes();
  const std::string more = bytes + "next";
  ByteReader in(more.data(), more.size());
  RootFixing read;

  read.Read(&in, fixture.core.num_cols());

  EXPECT_EQ(in.at(), bytes.size());
  for (const DropCase& c : kDropCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Dropped(read, fixture.core, c.cost, c.already), c.dropped);
  }
  ByteWriter again;
  read.Write(&again);
  EXPECT_EQ(again.bytes(), bytes);
}

// Bytes cut short anywhere, or written for a core of another number of
// columns, are refused.
TEST(RootFixing, RefusesBytesCutShortOrOfAnotherCore) {
  const RootFixture fixture;
  ByteWriter out;
  fixture.Kept().Write(&out);
  const std::string& bytes = out.bytes();
  for (std::size_t length = 0; length < bytes.size(); length++) {
    SCOPED_TRACE(testing::Message() << length << " of " << bytes.size() << " bytes");
    ByteReader in(bytes.data(), length);
    RootFixing read;
    EXPECT_THROW(read.Read(&in, fixture.core.num_cols()), ByteFault);
  }
  for (int num_cols : {0, 7, 9}) {
    SCOPED_TRACE(testing::Message() << "a core of " << num_cols << " columns");
    ByteReader in(bytes.data(), bytes.size());
    RootFixing read;
    EXPECT_THROW(read.Read(&in, num_cols), ByteFault);
  }
}

}  // namespace
}  // namespace covsolve::internal
