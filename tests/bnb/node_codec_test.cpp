// Open nodes as bytes (bnb/node_codec.h), as checkpoints, the nodes kept on
// disk and the processes of a distributed search hold them: each type
// little-endian, a node read back as it was written (each block of a
// stream once) and refused when its bytes are cut or do not fit the core,
// the first layout of checkpoints still read, and the instance's hash that
// tells whose bytes they are.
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
      {"Varint 0", [](ByteWriter* out) { out->Varint(0); }, Bytes({0x00}),
       [](ByteReader* in) { EXPECT_EQ(in->Varint(), 0u); }},
      {"Varint 127, in one byte", [](ByteWriter* out) { out->Varint(127); }, Bytes({0x7F}),
       [](ByteReader* in) { EXPECT_EQ(in->Varint(), 127u); }},
      {"Varint 128, in two", [](ByteWriter* out) { out->Varint(128); }, Bytes({0x80, 0x01}),
       [](ByteReader* in) { EXPECT_EQ(in->Varint(), 128u); }},
      {"Varint 300", [](ByteWriter* out) { out->Varint(300); }, Bytes({0xAC, 0x02}),
       [](ByteReader* in) { EXPECT_EQ(in->Varint(), 300u); }},
      {"Varint 2^64 - 1, in ten", [](ByteWriter* out) { out->Varint(~0ULL); },
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       [](ByteReader* in) { EXPECT_EQ(in->Varint(), ~0ULL); }},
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
      {"a Varint whose last byte is missing", Bytes({0x80, 0x80}),
       [](ByteReader* in) { in->Varint(); }},
      {"a Varint past 64 bits", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
       [](ByteReader* in) { in->Varint(); }},
      {"a Varint of eleven bytes",
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
       [](ByteReader* in) { in->Varint(); }},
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

// A node's frame, written by a writer of its own.
std::string FrameOf(const OpenNode& node) {
  ByteWriter out;
  NodeWriter().Write(node, &out);
  return out.bytes();
}

std::unique_ptr<OpenNode> ReadFrame(const std::string& bytes, int rows, int cols) {
  ByteReader in(bytes.data(), bytes.size());
  std::unique_ptr<OpenNode> node = NodeReader(rows, cols).ReadFramed(&in);
  if (!in.AtEnd()) throw ByteFault("bytes follow the frame");
  return node;
}

// Read back for its core, a node is the one written, its decisions those
// of its whole path, root first; written again, its bytes are the same.
// Nodes written one after the other are read back one after the other.
TEST(NodeCodec, ReadsBackTheNodeWritten) {
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    const std::string bytes = FrameOf(*NodeOf(c));
    const int rows = static_cast<int>(c.multipliers.size());

    const std::unique_ptr<OpenNode> node = ReadFrame(bytes, rows, c.core_cols);

    ExpectNodeOf(*node, c);
    EXPECT_EQ(FrameOf(*node), bytes);
  }
  // Each case twice in one stream: the second frame names the blocks
  // the first brought.
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    ByteWriter twice;
    NodeWriter writer;
    const std::unique_ptr<OpenNode> node = NodeOf(c);
    writer.Write(*node, &twice);
    writer.Write(*node, &twice);
    ByteReader in(twice.bytes().data(), twice.bytes().size());
    NodeReader reader(static_cast<int>(c.multipliers.size()), c.core_cols);
    ExpectNodeOf(*reader.ReadFramed(&in), c);
    ExpectNodeOf(*reader.ReadFramed(&in), c);
    EXPECT_TRUE(in.AtEnd());
  }
}

// Two sons below a long path: the stream holds the path's blocks once, in
// the first son's frame, and the nodes read back share them as the
// written ones did; a node that names a block the stream has not held is
// refused.
TEST(NodeCodec, AStreamHoldsEachBlockOnceAndTheNodesReadShareThem) {
  DecisionPath father;
  for (int depth = 0; depth < 50; depth++) {
    father = DecisionPath::Make(father, {Decided(2 * depth, true), Decided(2 * depth + 1, false)});
  }
  OpenNode left;
  left.path = DecisionPath::Make(father, {Decided(100, true)});
  left.multipliers = PackedMultipliers(std::vector<float>{1.0f, 0.0f});
  OpenNode right;
  right.path = DecisionPath::Make(father, {Decided(100, false), Decided(101, false)});
  right.multipliers = PackedMultipliers(std::vector<float>{0.0f, 2.0f});
  ByteWriter out;
  NodeWriter writer;
  writer.Write(left, &out);
  const std::size_t first = out.bytes().size();
  writer.Write(right, &out);
  const std::size_t second = out.bytes().size() - first;
  EXPECT_GT(first, 150u);  // fifty blocks of two decisions
  EXPECT_LT(second, 40u);  // one block of two
  ByteReader in(out.bytes().data(), out.bytes().size());
  NodeReader reader(2, 102);
  const std::unique_ptr<OpenNode> read_left = reader.ReadFramed(&in);
  const std::unique_ptr<OpenNode> read_right = reader.ReadFramed(&in);
  EXPECT_EQ(PathDecisions(read_left->path), PathDecisions(left.path));
  EXPECT_EQ(PathDecisions(read_right->path), PathDecisions(right.path));
  EXPECT_EQ(read_left->path.get()->parent.get(), read_right->path.get()->parent.get());
  // The second frame alone, to a reader that has not seen the first.
  const std::string alone = out.bytes().substr(first);
  ByteReader cut(alone.data(), alone.size());
  EXPECT_THROW(NodeReader(2, 102).ReadFramed(&cut), ByteFault);
}

// Bytes cut short anywhere are refused; so are nodes that name a column
// the core does not have (a core of one column fewer than the largest
// needs), whether as the branch, in the orbit or in a decision of any
// block, a column decided twice along the path, and multipliers for
// another number of rows.
TEST(NodeCodec, RefusesNodesCutShortOrOutsideTheCore) {
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    const std::string bytes = FrameOf(*NodeOf(c));
    for (std::size_t length = 0; length < bytes.size(); length++) {
      SCOPED_TRACE(testing::Message() << length << " of " << bytes.size() << " bytes");
      EXPECT_THROW(ReadFrame(bytes.substr(0, length), static_cast<int>(c.multipliers.size()),
                             c.core_cols),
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
      {{"column 3 decided in two blocks", 1.0, 3, 1, 2, {}, false,
        {{Decided(3, true)}, {Decided(3, false)}}, two_rows, 0}, 0},
      {{"column 3 decided twice in one block", 1.0, 2, 1, 2, {}, false,
        {{Decided(3, true), Decided(1, false), Decided(3, true)}}, two_rows, 0}, 0},
  };
  for (const auto& c : columns) {
    SCOPED_TRACE(c.node.name);
    const std::string bytes = FrameOf(*NodeOf(c.node));
    for (const int core_cols : {9, 10, 100}) {
      SCOPED_TRACE(testing::Message() << "a core of " << core_cols << " columns");
      if (c.fits > 0 && core_cols >= c.fits) {
        EXPECT_NO_THROW(ReadFrame(bytes, 2, core_cols));
      } else {
        EXPECT_THROW(ReadFrame(bytes, 2, core_cols), ByteFault);
      }
    }
  }
  const NodeCase& seventy = kNodes[1];
  const std::string bytes = FrameOf(*NodeOf(seventy));
  for (const int core_rows : {0, 69, 71}) {
    SCOPED_TRACE(testing::Message() << "a core of " << core_rows << " rows");
    EXPECT_THROW(ReadFrame(bytes, core_rows, seventy.core_cols), ByteFault);
  }
}

// A node fits the core when every column is one of its columns and
// decided once along its path, and it has one multiplier per row.
void ExpectFitsTheCore(const OpenNode& node, int rows, int cols) {
  const int branch = node.branch.value();
  EXPECT_TRUE(branch == -1 || (branch >= 0 && branch < cols));
  for (CoreCol col : node.orbit) EXPECT_TRUE(col.value() >= 0 && col.value() < cols) << col;
  std::set<int> decided;
  for (const std::pair<int, bool>& decision : PathDecisions(node.path)) {
    EXPECT_LT(decision.first, cols);
    EXPECT_TRUE(decided.insert(decision.first).second) << decision.first << " twice";
  }
  EXPECT_EQ(node.multipliers.rows(), rows);
  std::vector<float> multipliers;
  node.multipliers.Unpack(&multipliers);
  EXPECT_EQ(multipliers.size(), static_cast<std::size_t>(rows));
}

// Whatever single byte is altered, reading either refuses the bytes or
// gives a node that fits the core.
TEST(NodeCodec, ANodeReadFromAlteredBytesFitsTheCoreOrIsRefused) {
  const NodeCase& c = kNodes[1];
  const int rows = static_cast<int>(c.multipliers.size());
  const std::string written = FrameOf(*NodeOf(c));
  int refused = 0;
  for (std::size_t at = 0; at < written.size(); at++) {
    for (const int flip : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " xor " << flip);
      std::string bytes = written;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      std::unique_ptr<OpenNode> node;
      try {
        node = ReadFrame(bytes, rows, c.core_cols);
      } catch (const ByteFault&) {
        refused++;
        continue;
      }
      ExpectFitsTheCore(*node, rows, c.core_cols);
    }
  }
  EXPECT_GT(refused, 0);
}

// The first layout of checkpoints: each node whole, every decision of its
// path root first in five bytes, a multiplier per row. Its bytes are made
// here as that layout lays them out.
std::string FirstLayout(const NodeCase& c) {
  ByteWriter out;
  out.F64(c.bound);
  out.I32(c.depth);
  out.I64(c.id);
  out.I32(c.branch);
  out.U8(c.symmetric ? 1 : 0);
  out.U64(c.orbit.size());
  for (int column : c.orbit) out.I32(column);
  const std::vector<std::pair<int, bool>> decisions = CaseDecisions(c);
  out.U64(decisions.size());
  for (const auto& decision : decisions) {
    out.I32(decision.first);
    out.U8(decision.second ? 1 : 0);
  }
  out.U64(c.multipliers.size());
  for (float u : c.multipliers) out.F32(u);
  return out.bytes();
}

// Checkpoints written before the stream of frames are still read: the
// same node, and the same refusals of bytes cut short or outside the core.
TEST(NodeCodec, ReadsTheFirstLayoutOfCheckpoints) {
  for (const NodeCase& c : kNodes) {
    SCOPED_TRACE(c.name);
    const std::string bytes = FirstLayout(c);
    const int rows = static_cast<int>(c.multipliers.size());
    ByteReader in(bytes.data(), bytes.size());
    ExpectNodeOf(*DecodeFirstLayoutNode(&in, rows, c.core_cols), c);
    EXPECT_TRUE(in.AtEnd());
    for (std::size_t length = 0; length < bytes.size(); length++) {
      ByteReader cut(bytes.data(), length);
      EXPECT_THROW(DecodeFirstLayoutNode(&cut, rows, c.core_cols), ByteFault) << length;
    }
    ByteReader narrow(bytes.data(), bytes.size());
    if (c.core_cols > 1 && !c.blocks.empty()) {
      EXPECT_THROW(DecodeFirstLayoutNode(&narrow, rows, 1), ByteFault);
    }
  }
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
