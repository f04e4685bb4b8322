// Open nodes as bytes (bnb/node_codec.h), as checkpoints and the processes
// of a distributed search hold them: each type little-endian, a node read
// back as it was written and refused when its bytes are cut or do not fit
// the core, and the instance's hash that tells whose bytes they are.
#include "bnb/node_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/small_cores.h"

namespace covsolve::internal {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOfBits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Each value written, the bytes it gives (worked out by hand from the
// IEEE 754 layouts and two's complement), and the value read back from
// those bytes.
TEST(ByteWriter, WritesEachTypeLittleEndianAndTheReaderReadsItBack) {
  const double nan_with_payload = DoubleOfBits(0x7FF8000000000123ULL);
  const struct {
    const char* name;
    std::function<void(ByteWriter*)> write;
    std::string bytes;
    std::function<void(ByteReader*)> read_back;
  } cases[] = {
      {"U8", [](ByteWriter* out) { out->U8(0xAB); }, Bytes({0xAB}),
       [](ByteReader* in) { EXPECT_EQ(in->U8(), 0xAB); }},
      {"I32", [](ByteWriter* out) { out->I32(0x01020304); }, Bytes({0x04, 0x03, 0x02, 0x01}),
       [](ByteReader* in) { EXPECT_EQ(in->I32(), 0x01020304); }},
      {"I32 below 0", [](ByteWriter* out) { out->I32(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF}),
       [](ByteReader* in) { EXPECT_EQ(in->I32(), -2); }},
      {"I64", [](ByteWriter* out) { out->I64(0x0102030405060708LL); },
       Bytes({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
       [](ByteReader* in) { EXPECT_EQ(in->I64(), 0x0102030405060708LL); }},
      {"I64 below 0", [](ByteWriter* out) { out->I64(-1); },
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       [](ByteReader* in) { EXPECT_EQ(in->I64(), -1); }},
      {"U64 with its top bit", [](ByteWriter* out) { out->U64(0x8000000000000001ULL); },
       Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}),
       [](ByteReader* in) { EXPECT_EQ(in->U64(), 0x8000000000000001ULL); }},
      {"F32 1", [](ByteWriter* out) { out->F32(1.0f); }, Bytes({0x00, 0x00, 0x80, 0x3F}),
       [](ByteReader* in) { EXPECT_EQ(in->F32(), 1.0f); }},
      {"F32 -2.5", [](ByteWriter* out) { out->F32(-2.5f); }, Bytes({0x00, 0x00, 0x20, 0xC0}),
       [](ByteReader* in) { EXPECT_EQ(in->F32(), -2.5f); }},
      {"F64 1", [](ByteWriter* out) { out->F64(1.0); },
       Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}),
       [](ByteReader* in) { EXPECT_EQ(in->F64(), 1.0); }},
      {"F64 -0, its sign kept", [](ByteWriter* out) { out->F64(-0.0); },
       Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}),
       [](ByteReader* in) { EXPECT_EQ(BitsOf(in->F64()), 0x8000000000000000ULL); }},
      {"F64 a NaN, its payload kept", [&](ByteWriter* out) { out->F64(nan_with_payload); },
       Bytes({0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F}),
       [](ByteReader* in) { EXPECT_EQ(BitsOf(in->F64()), 0x7FF8000000000123ULL); }},
      {"Text: its length as a U64, then its bytes", [](ByteWriter* out) { out->Text("ab"); },
       Bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'a', 'b'}),
       [](ByteReader* in) { EXPECT_EQ(in->Text(), "ab"); }},
      {"Text empty", [](ByteWriter* out) { out->Text(""); },
       Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
       [](ByteReader* in) { EXPECT_EQ(in->Text(), ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter out;
    c.write(&out);
    EXPECT_EQ(out.bytes(), c.bytes);
    ByteReader in(c.bytes.data(), c.bytes.size());
    c.read_back(&in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.at(), c.bytes.size());
  }
}

// A read that the bytes left do not hold, and a count of more items than
// they could hold, are refused (so that a damaged count cannot make the
// reader take memory).
TEST(ByteReader, RefusesReadsPastTheEndAndCountsTheBytesCannotHold) {
  const std::string seven(7, '\0');
  const struct {
    const char* name;
    std::string bytes;
    std::function<void(ByteReader*)> read;
  } refused[] = {
      {"U8 of none", "", [](ByteReader* in) { in->U8(); }},
      {"I32 of 3", std::string(3, '\0'), [](ByteReader* in) { in->I32(); }},
      {"F32 of 3", std::string(3, '\0'), [](ByteReader* in) { in->F32(); }},
      {"I64 of 7", seven, [](ByteReader* in) { in->I64(); }},
      {"U64 of 7", seven, [](ByteReader* in) { in->U64(); }},
      {"F64 of 7", seven, [](ByteReader* in) { in->F64(); }},
      {"a second I32 of 7", seven, [](ByteReader* in) {
         in->I32();
         in->I32();
       }},
      {"a count of 3 items of 4 bytes in 11",
       Bytes({3, 0, 0, 0, 0, 0, 0, 0}) + std::string(11, '\0'),
       [](ByteReader* in) { in->Count(4); }},
      {"the largest count", std::string(8, '\xFF') + std::string(64, '\0'),
       [](ByteReader* in) { in->Count(1); }},
      {"a text of 5 bytes in 4", Bytes({5, 0, 0, 0, 0, 0, 0, 0}) + "abcd",
       [](ByteReader* in) { in->Text(); }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ByteReader in(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(c.read(&in), ByteFault);
  }
  // The count that fits exactly is taken, and only its own bytes are read.
  const std::string twelve = Bytes({3, 0, 0, 0, 0, 0, 0, 0}) + std::string(12, '\0');
  ByteReader in(twelve.data(), twelve.size());
  EXPECT_EQ(in.Count(4), 3u);
  EXPECT_EQ(in.at(), 8u);
}

// A node to write: its fields, and its path as blocks of decisions, root
// first.
struct NodeCase {
  const char* name;
  double bound;
  int depth;
  long long id;
  int branch;
  std::vector<int> orbit;
  bool symmetric;
  std::vector<std::vector<Decision>> blocks;
  std::vector<float> multipliers;  // one per core row
  int core_cols;
};

std::unique_ptr<OpenNode> NodeOf(const NodeCase& c) {
  auto node = std::make_unique<OpenNode>();
  node->bound = c.bound;
  node->depth = c.depth;
  node->id = c.id;
  node->branch = CoreCol(c.branch);
  node->orbit = CoreCols(c.orbit);
  node->symmetric = c.symmetric;
  for (const std::vector<Decision>& block : c.blocks) {
    node->path = DecisionPath::Make(node->path, block);
  }
  node->multipliers = PackedMultipliers(c.multipliers);
  return node;
}

// The decisions of a path, root first, as (column, taken).
std::vector<std::pair<int, bool>> PathDecisions(const DecisionPath& path) {
  std::vector<const DecisionBlock*> blocks;
  for (const DecisionBlock* block = path.get(); block != nullptr; block = block->parent.get()) {
    blocks.push_back(block);
  }
  std::vector<std::pair<int, bool>> decisions;
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    for (const Decision& decision : (*block)->decisions) {
      decisions.push_back({static_cast<int>(decision.column), decision.taken != 0});
    }
  }
  return decisions;
}

std::vector<std::pair<int, bool>> CaseDecisions(const NodeCase& c) {
  std::vector<std::pair<int, bool>> decisions;
  for (const std::vector<Decision>& block : c.blocks) {
    for (const Decision& decision : block) {
      decisions.push_back({static_cast<int>(decision.column), decision.taken != 0});
    }
  }
  return decisions;
}

// Multipliers over 70 rows, across two words of the packing's bits: zeros
// (most rows, and rows 63 and 65) and others at the words' edges.
std::vector<float> SeventyRows() {
  std::vector<float> u(70, 0.0f);
  u[0] = 1.5f;
  u[62] = 0.125f;
  u[64] = 3e-20f;
  u[69] = 7.0f;
  return u;
}

const NodeCase kNodes[] = {
    {"a root: nothing decided, no branch yet, no rows", 3.5, 1, 0, -1, {}, false, {}, {}, 5},
    {"three blocks of decisions, an orbit, multipliers zero and not", 41.25, 4, 123456789012LL,
     3, {3, 5, 8}, true,
     {{Decided(4, true), Decided(2, false)}, {Decided(7, false)}, {Decided(0, true), Decided(9, false), Decided(11, true)}}, SeventyRows(),
     12},
    {"an empty block between two, every multiplier zero", -2.5, 3, 17, 0, {}, false,
     {{Decided(1, true)}, {}, {Decided(5, false)}}, {0.0f, 0.0f, 0.0f}, 6},
};

void ExpectNodeOf(const OpenNode& node, const NodeCase& c) {
  EXPECT_EQ(node.bound, c.bound);
  EXPECT_EQ(node.depth, c.depth);
  EXPECT_EQ(node.id, c.id);
  EXPECT_EQ(node.branch, CoreCol(c.branch));
  EXPECT_EQ(node.orbit, CoreCols(c.orbit));
  EXPECT_EQ(node.symmetric, c.symmetric);
  EXPECT_EQ(PathDecisions(node.path), CaseDecisions(c));
  std::vector<float> multipliers;
  node.multipliers.Unpack(&multipliers);
  EXPECT_EQ(multipliers, c.multipliers);
}

// Read back for its core, a node is the one written, its decisions those
// of its whole path, root first; written again, its bytes are the same.
// Nodes written one after the other are read back one after the other.
TEST(NodeCodec, ReadsBackTheNodeWritten) {
  ByteWriter all;
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    ByteWriter out;
    EncodeNode(*NodeOf(c), &out);
    ByteReader in(out.bytes().data(), out.bytes().size());
    const int rows = static_cast<int>(c.multipliers.size());

    const std::unique_ptr<OpenNode> node = DecodeNode(&in, rows, c.core_cols);

    ExpectNodeOf(*node, c);
    EXPECT_TRUE(in.AtEnd());
    ByteWriter again;
    EncodeNode(*node, &again);
    EXPECT_EQ(again.bytes(), out.bytes());
    all.bytes() += out.bytes();
  }
  ByteReader in(all.bytes().data(), all.bytes().size());
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    ExpectNodeOf(*DecodeNode(&in, static_cast<int>(c.multipliers.size()), c.core_cols), c);
  }
  EXPECT_TRUE(in.AtEnd());
}

// Bytes cut short anywhere are refused; so are nodes that name a column
// the core does not have (a core of one column fewer than the largest
// needs), whether as the branch, in the orbit or in a decision of any
// block, a column decided twice along the path, and multipliers for
// another number of rows.
TEST(NodeCodec, RefusesNodesCutShortOrOutsideTheCore) {
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    ByteWriter out;
    EncodeNode(*NodeOf(c), &out);
    const std::string& bytes = out.bytes();
    for (std::size_t length = 0; length < bytes.size(); length++) {
      SCOPED_TRACE(testing::Message() << length << " of " << bytes.size() << " bytes");
      ByteReader in(bytes.data(), length);
      EXPECT_THROW(DecodeNode(&in, static_cast<int>(c.multipliers.size()), c.core_cols),
                   ByteFault);
    }
  }
  const std::vector<float> two_rows = {0.0f, 1.0f};
  const struct {
    NodeCase node;
    int fits;  // the fewest core columns that hold it; none when 0
  } columns[] = {
      {{"column 9 as the branch", 1.0, 2, 1, 9, {}, false, {{Decided(2, true)}}, two_rows, 0}, 10},
      {{"column 9 in the orbit", 1.0, 2, 1, 2, {2, 9}, false, {{Decided(3, true)}}, two_rows, 0}, 10},
      {{"column 9 in the root's block", 1.0, 3, 1, 2, {}, false, {{Decided(9, true)}, {Decided(3, false)}},
        two_rows, 0}, 10},
      {{"column 9 in the last block", 1.0, 3, 1, 2, {}, false, {{Decided(3, true)}, {Decided(9, false)}},
        two_rows, 0}, 10},
      {{"a column below 0 in the orbit", 1.0, 2, 1, 2, {2, -1}, false, {}, two_rows, 0}, 0},
      {{"column 3 decided in two blocks", 1.0, 3, 1, 2, {}, false,
        {{Decided(3, true)}, {Decided(3, false)}}, two_rows, 0}, 0},
      {{"column 3 decided twice in one block", 1.0, 2, 1, 2, {}, false,
        {{Decided(3, true), Decided(1, false), Decided(3, true)}}, two_rows, 0}, 0},
  };
  for (const auto& c : columns) {
    SCOPED_TRACE(c.node.name);
    ByteWriter out;
    EncodeNode(*NodeOf(c.node), &out);
    const std::string& bytes = out.bytes();
    for (const int core_cols : {9, 10, 100}) {
      SCOPED_TRACE(testing::Message() << "a core of " << core_cols << " columns");
      ByteReader in(bytes.data(), bytes.size());
      if (c.fits > 0 && core_cols >= c.fits) {
        EXPECT_NO_THROW(DecodeNode(&in, 2, core_cols));
      } else {
        EXPECT_THROW(DecodeNode(&in, 2, core_cols), ByteFault);
      }
    }
  }
  const NodeCase& seventy = kNodes[1];
  ByteWriter out;
  EncodeNode(*NodeOf(seventy), &out);
  for (const int core_rows : {0, 69, 71}) {
    SCOPED_TRACE(testing::Message() << "a core of " << core_rows << " rows");
    ByteReader in(out.bytes().data(), out.bytes().size());
    EXPECT_THROW(DecodeNode(&in, core_rows, seventy.core_cols), ByteFault);
  }
}

// Whatever single byte is altered, reading either refuses the bytes or
// gives a node that fits the core: every column one of its columns and
// decided once, one multiplier per row.
TEST(NodeCodec, ANodeReadFromAlteredBytesFitsTheCoreOrIsRefused) {
  const NodeCase& c = kNodes[1];
  const int rows = static_cast<int>(c.multipliers.size());
  ByteWriter out;
  EncodeNode(*NodeOf(c), &out);
  int refused = 0;
  for (std::size_t at = 0; at < out.bytes().size(); at++) {
    for (const int flip : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " xor " << flip);
      std::string bytes = out.bytes();
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      ByteReader in(bytes.data(), bytes.size());
      std::unique_ptr<OpenNode> node;
      try {
        node = DecodeNode(&in, rows, c.core_cols);
      } catch (const ByteFault&) {
        refused++;
        continue;
      }
      const int branch = node->branch.value();
      EXPECT_TRUE(branch == -1 || (branch >= 0 && branch < c.core_cols));
      for (CoreCol col : node->orbit) {
        EXPECT_TRUE(col.value() >= 0 && col.value() < c.core_cols) << col;
      }
      std::set<int> decided;
      for (const std::pair<int, bool>& decision : PathDecisions(node->path)) {
        EXPECT_LT(decision.first, c.core_cols);
        EXPECT_TRUE(decided.insert(decision.first).second) << decision.first << " twice";
      }
      EXPECT_EQ(node->multipliers.rows(), rows);
    }
  }
  EXPECT_GT(refused, 0);
}

// The hash tells the instance apart from every other that differs in one
// cost or one entry (also where the columns' rows, read one column after
// the other, are the same), or in a row or column more; the same
// instance, its rows listed in another order with a repeat or built from
// its columns, hashes the same. Columns: 0 {0}, 1 {1, 2}, 2 {2, 3},
// 3 {0, 3}.
TEST(InstanceHash, TellsApartInstancesThatDifferInOneCostOrEntry) {
  const std::vector<long long> costs = {3, 1, 4, 1};
  const std::vector<std::vector<int>> rows = {{0, 3}, {1}, {1, 2}, {2, 3}};
  const std::uint64_t hash = InstanceHash(SmallCore(costs, rows));

  EXPECT_EQ(InstanceHash(SmallCore(costs, {{3, 0}, {1, 1}, {2, 1}, {3, 2}})), hash);
  LineLists columns;  // the rows of each column
  columns.start = {0, 1, 3, 5, 7};
  columns.entries = {0, 1, 2, 2, 3, 0, 3};
  CoverInstance by_columns;
  by_columns.costs = costs;
  by_columns.matrix = MatrixFromColumns(4, columns);
  EXPECT_EQ(InstanceHash(by_columns), hash);

  const struct {
    const char* name;
    std::vector<long long> costs;
    std::vector<std::vector<int>> rows;
  } others[] = {
      {"a cost one more", {3, 1, 5, 1}, rows},
      {"a cost of the other sign", {3, -1, 4, 1}, rows},
      {"two costs swapped", {1, 3, 4, 1}, rows},
      {"an entry more", costs, {{0, 3}, {1, 2}, {1, 2}, {2, 3}}},
      {"an entry fewer", costs, {{0}, {1}, {1, 2}, {2, 3}}},
      {"an entry moved to another column of its row", costs, {{0, 3}, {1}, {0, 2}, {2, 3}}},
      {"the same, the columns' rows in the same order: 0 {0, 1}, 1 {2}", costs,
       {{0, 3}, {0}, {1, 2}, {2, 3}}},
      {"an entry moved to another row of its column", costs, {{0, 3}, {1, 3}, {1, 2}, {2}}},
      {"a row more, with no column", costs, {{0, 3}, {1}, {1, 2}, {2, 3}, {}}},
      {"a column more, in no row", {3, 1, 4, 1, 0}, rows},
  };
  std::set<std::uint64_t> hashes = {hash};
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    EXPECT_TRUE(hashes.insert(InstanceHash(SmallCore(other.costs, other.rows))).second);
  }
}

}  // namespace
}  // namespace covsolve::internal
