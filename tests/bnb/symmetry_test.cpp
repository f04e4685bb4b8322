// The symmetries that orbital branching relies on (bnb/symmetry.h), and
// searches where they fire whose optima are known.
#include "bnb/symmetry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "covsolve/covsolve.h"
#include "support/small_instances.h"
#include "support/test_support.h"

namespace {

// A subproblem of the given rows (0-based columns) and column costs.
covsolve::internal::Subproblem SubproblemOf(const std::vector<std::vector<int>>& rows,
                                  const std::vector<double>& costs) {
  covsolve::internal::Subproblem sub;
  covsolve::internal::LineLists row_lists;
  row_lists.start.push_back(0);
  for (const auto& row : rows) {
    row_lists.entries.insert(row_lists.entries.end(), row.begin(), row.end());
    row_lists.start.push_back(row_lists.entries.size());
  }
  sub.rows = row_lists;
  sub.cols = covsolve::internal::Transpose(row_lists, static_cast<int>(costs.size()));
  sub.cost.plain() = costs;
  for (std::size_t i = 0; i < rows.size(); i++) {
    sub.row_id.push_back(covsolve::internal::CoreRow(static_cast<int>(i)));
  }
  for (std::size_t j = 0; j < costs.size(); j++) {
    sub.col_id.push_back(covsolve::internal::CoreCol(static_cast<int>(j)));
  }
  return sub;
}

// The affine plane of order 3: nine points, twelve lines of three.
const std::vector<std::vector<int>> kAffinePlane = AffinePlaneOfOrderThree().rows;

// `pieces` alike pieces, each two columns that swap with their rows (as
// in crew scheduling): piece t has rows 2t and 2t + 1, columns 3t (row
// 2t), 3t + 1 (row 2t + 1) and 3t + 2 (both), the last dearer.
covsolve::internal::Subproblem AlikePieces(int pieces) {
  std::vector<std::vector<int>> rows;
  std::vector<double> costs;
  for (int t = 0; t < pieces; t++) {
    rows.push_back({3 * t, 3 * t + 2});
    rows.push_back({3 * t + 1, 3 * t + 2});
    costs.insert(costs.end(), {1.0, 1.0, 3.0});
  }
  return SubproblemOf(rows, costs);
}

}  // namespace

TEST(SubproblemSymmetry, FindsTheOrbitsThatCostsRowsAndFixingsAllow) {
  const std::vector<double> unit(9, 1.0);
  const std::vector<unsigned char> none_excluded(9, 0);
  const std::vector<unsigned char> none_covered(12, 0);
  covsolve::internal::SubproblemSymmetry symmetry;

  // Every point of the plane is like every other.
  symmetry.Compute(SubproblemOf(kAffinePlane, unit), none_excluded, none_covered);
  EXPECT_TRUE(symmetry.Moves());
  EXPECT_EQ(symmetry.Orbit(4), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // A dearer point stands alone; the others still move.
  std::vector<double> one_dear = unit;
  one_dear[4] = 2.0;
  symmetry.Compute(SubproblemOf(kAffinePlane, one_dear), none_excluded, none_covered);
  EXPECT_EQ(symmetry.Orbit(4), std::vector<int>{4});
  EXPECT_EQ(symmetry.Orbit(0).size(), 8u);

  // With point 0 left out and the lines through 4 covered, the points
  // split by how they meet what is left.
  std::vector<unsigned char> excluded = none_excluded;
  excluded[0] = 1;
  std::vector<unsigned char> covered = none_covered;
  for (std::size_t i = 0; i < kAffinePlane.size(); i++) {
    for (int point : kAffinePlane[i]) covered[i] = covered[i] || point == 4;
  }
  symmetry.Compute(SubproblemOf(kAffinePlane, unit), excluded, covered);
  for (int point : symmetry.Orbit(8)) EXPECT_NE(point, 0);

  // Rows that tell every column apart leave nothing to move.
  symmetry.Compute(SubproblemOf({{0}, {0, 1}, {0, 1, 2}}, {1.0, 1.0, 1.0}),
                   std::vector<unsigned char>(3, 0), std::vector<unsigned char>(3, 0));
  EXPECT_FALSE(symmetry.Moves());
  EXPECT_EQ(symmetry.Orbit(1), std::vector<int>{1});
}

// Whether finding the symmetries was costly: hundreds of small alike
// pieces against the affine plane, whose one large symmetry is found
// at once. Costly or not, the orbits are found.
TEST(SubproblemSymmetry, TellsACostlySearchFromACheapOne) {
  covsolve::internal::SubproblemSymmetry symmetry;
  symmetry.Compute(SubproblemOf(kAffinePlane, std::vector<double>(9, 1.0)),
                   std::vector<unsigned char>(9, 0), std::vector<unsigned char>(12, 0));
  EXPECT_FALSE(symmetry.Costly());

  const int pieces = 300;
  const covsolve::internal::Subproblem alike = AlikePieces(pieces);
  symmetry.Compute(alike, std::vector<unsigned char>(alike.cost.size(), 0),
                   std::vector<unsigned char>(alike.row_id.size(), 0));
  EXPECT_TRUE(symmetry.Costly());
  EXPECT_FALSE(symmetry.Abandoned());
  EXPECT_TRUE(symmetry.Moves());
  EXPECT_EQ(symmetry.Orbit(2).size(), static_cast<std::size_t>(pieces));
}

// A search for symmetry that is to stop, or that outgrows its work, is
// abandoned with the automorphisms found so far: on hundreds of alike
// pieces the orbit of a piece's dear column is then a part of the dear
// columns' (every piece's third), and the search counts as costly.
TEST(SubproblemSymmetry, AbandonsASearchThatIsToStopOrTooLong) {
  covsolve::internal::StopToken stop_now;
  stop_now.Stop(covsolve::Status::kInterrupted);
  for (const int pieces : {300, 3000}) {
    SCOPED_TRACE(testing::Message() << pieces << " pieces");
    const covsolve::internal::Subproblem alike = AlikePieces(pieces);
    covsolve::internal::SubproblemSymmetry symmetry;
    // 300 pieces: stopped at the first automorphism; 3,000: too long.
    symmetry.Compute(alike, std::vector<unsigned char>(alike.cost.size(), 0),
                     std::vector<unsigned char>(alike.row_id.size(), 0),
                     pieces == 300 ? &stop_now : nullptr);
    EXPECT_TRUE(symmetry.Abandoned());
    EXPECT_TRUE(symmetry.Costly());
    const std::vector<int> orbit = symmetry.Orbit(2);
    EXPECT_LT(orbit.size(), static_cast<std::size_t>(pieces));
    for (int col : orbit) EXPECT_EQ(col % 3, 2) << "column " << col;
  }
}

// Searches where orbital branching fires: Steiner triple systems, and the
// same with costs that leave some symmetry, against the brute force, and
// the published file of 27 columns, whose optimum is 18.
TEST(Solve, ProvesSymmetricInstancesOptimal) {
  SmallInstance fifteen = TripleSystemOnFifteenPoints();
  SmallInstance plane = AffinePlaneOfOrderThree();
  SmallInstance costed = AffinePlaneOfOrderThree();
  for (int point : {0, 4, 8}) costed.costs[point] = 2;
  for (const SmallInstance* instance : {&fifteen, &plane, &costed}) {
    SCOPED_TRACE(SmallInstanceText(*instance));
    const covsolve::Result result = covsolve::Solve(ToInstance(*instance));
    EXPECT_EQ(result.status, covsolve::Status::kOptimal);
    EXPECT_EQ(result.cost, BruteForceOptimum(*instance));
    EXPECT_EQ(CoverCostOf(*instance, result.columns), result.cost);
  }
  const std::string stn27 = SharedPath("hard/stn27.txt");
  if (stn27.empty()) GTEST_SKIP() << "the shared hard instances are absent";
  EXPECT_EQ(covsolve::Solve(covsolve::ReadInstance(stn27)).cost, 18);
}
