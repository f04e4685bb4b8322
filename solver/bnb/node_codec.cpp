/*
 * Turns open nodes of the search into bytes and back, and provides the checksum and instance hash
 * that go with such bytes. NodeWriter builds a node's frame in a scratch buffer and numbers the
 * decision blocks it writes; NodeReader numbers the blocks it makes in the same order, so a later
 * frame can name a block by its number instead of holding it again. Frames therefore have to be
 * read in the order one writer wrote them, by one reader, with none skipped. Reading goes through
 * ByteReader, which checks lengths against the bytes left and throws ByteFault when they do not
 * fit.
 */
#include "bnb/node_codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace covsolve::internal {

std::uint64_t Crc32(std::uint64_t crc, const char* data, std::size_t size) {
  // crc32_z takes its length as a size_t, where zlib's crc32 takes a 32-bit one, so a piece may be
  // larger than 4 GB. The result fits in 32 bits and is only widened here.
  return crc32_z(static_cast<uLong>(crc), reinterpret_cast<const Bytef*>(data), size);
}

// Below piece_ bytes this returns true and keeps gathering, so callers can call it after each
// item. With `all` set the sink is called even when nothing is gathered, with a size of 0.
bool PieceWriter::Flush(bool all) {
  std::string& bytes = out_.bytes();
  if (!all && bytes.size() < piece_) return true;
  crc_ = Crc32(crc_, bytes.data(), bytes.size());
  if (!sink_(bytes.data(), bytes.size())) return false;
  written_ += bytes.size();
  bytes.clear();
  return true;
}

bool PieceWriter::Finish() {
  if (!Flush(true)) return false;
  ByteWriter trailer;
  // The checksum goes to the sink through a writer of its own, since through out_ it would be
  // counted into itself. Once this succeeds, written() is eight more than the bytes the checksum
  // covers.
  trailer.U64(crc_);
  if (!sink_(trailer.bytes().data(), trailer.bytes().size())) return false;
  written_ += trailer.bytes().size();
  return true;
}
namespace {

template <typename T>
void Put(std::string* bytes, T value) {
  // Little-endian whatever the machine: the bytes of the value in order of
  // significance.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  for (std::size_t k = 0; k < sizeof value; k++) bytes->push_back(static_cast<char>(bits >> (8 * k)));
}

template <typename T>
T Get(const char* at) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < sizeof(T); k++) {
    // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise extend its sign and set the bits above it.
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[k])) << (8 * k);
  }
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr std::uint64_t kHashStart = 14695981039346656037ULL;  // FNV-1a
constexpr std::uint64_t kHashPrime = 1099511628211ULL;

// One FNV-1a step per byte, lowest byte first. A value takes eight steps however small it is, so
// neighbouring numbers cannot run together.
void Mix(std::uint64_t* hash, std::uint64_t value) {
  for (int k = 0; k < 8; k++) {
    *hash ^= (value >> (8 * k)) & 0xFF;
    *hash *= kHashPrime;
  }
}

}  // namespace

void ByteWriter::U8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
void ByteWriter::I32(std::int32_t value) { Put(&bytes_, value); }
void ByteWriter::I64(std::int64_t value) { Put(&bytes_, value); }
void ByteWriter::U64(std::uint64_t value) { Put(&bytes_, value); }
void ByteWriter::F32(float value) { Put(&bytes_, value); }
// The bit pattern is written, not a decimal form, so a double is read back exactly, infinities
// included.
void ByteWriter::F64(double value) { Put(&bytes_, value); }
// On a little-endian machine the values' bytes are the ones to write, in
// one copy; elsewhere each is written in turn.
template <typename T>
void PutAll(std::string* bytes, const T* values, std::size_t count) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    bytes->append(reinterpret_cast<const char*>(values), count * sizeof(T));
  } else {
    for (std::size_t k = 0; k < count; k++) Put(bytes, values[k]);
  }
}

template <typename T>
void GetAll(const char* at, T* values, std::size_t count) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    // `at` may be at any offset in the data, so the values are copied out rather than read through
    // a cast pointer, which would need alignment.
    std::memcpy(values, at, count * sizeof(T));
  } else {
    for (std::size_t k = 0; k < count; k++) values[k] = Get<T>(at + k * sizeof(T));
  }
}

void ByteWriter::F32s(const float* values, std::size_t count) { PutAll(&bytes_, values, count); }
void ByteWriter::U64s(const std::uint64_t* values, std::size_t count) {
  PutAll(&bytes_, values, count);
}

// For example 300: its low seven bits are 0x2C, written as 0xAC with the top bit set; 300 >> 7
// leaves 2, written as 0x02. A value of 0 still takes one byte.
void ByteWriter::Varint(std::uint64_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<char>(value));
}
void ByteWriter::Text(const std::string& text) {
  U64(text.size());
  bytes_ += text;
}

const char* ByteReader::Take(std::size_t bytes) {
  // at_ never passes size_, so the difference cannot wrap, as at_ + bytes could for a huge
  // request. The position moves only when the bytes are there.
  if (bytes > size_ - at_) throw ByteFault("the data ends early");
  const char* taken = data_ + at_;
  at_ += bytes;
  return taken;
}

std::uint8_t ByteReader::U8() { return static_cast<std::uint8_t>(*Take(1)); }
std::int32_t ByteReader::I32() { return Get<std::int32_t>(Take(4)); }
std::int64_t ByteReader::I64() { return Get<std::int64_t>(Take(8)); }
std::uint64_t ByteReader::U64() { return Get<std::uint64_t>(Take(8)); }
float ByteReader::F32() { return Get<float>(Take(4)); }
double ByteReader::F64() { return Get<double>(Take(8)); }
void ByteReader::F32s(float* values, std::size_t count) {
  // Checked by division before the product below is formed: a huge count could wrap count *
  // sizeof(float) to a small number that Take would accept.
  if (count > (size_ - at_) / sizeof(float)) throw ByteFault("the data ends early");
  GetAll(Take(count * sizeof(float)), values, count);
}
void ByteReader::U64s(std::uint64_t* values, std::size_t count) {
  if (count > (size_ - at_) / sizeof(std::uint64_t)) throw ByteFault("the data ends early");
  GetAll(Take(count * sizeof(std::uint64_t)), values, count);
}

std::uint64_t ByteReader::Varint() {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint64_t group = static_cast<unsigned char>(*Take(1));
    // The tenth group has room for bit 63 alone. A group above 1 either has more value bits or its
    // top bit set for an eleventh group; both end in the fault below.
    if (shift == 63 && group > 1) break;
    value |= (group & 0x7F) << shift;
    if ((group & 0x80) == 0) return value;
  }
  throw ByteFault("a number does not fit in 64 bits");
}
std::string ByteReader::Text() {
  const std::size_t length = Count(1);
  return std::string(Take(length), length);
}

std::size_t ByteReader::Count(std::size_t item_bytes) {
  const std::uint64_t count = U64();
  // `item_bytes` is a divisor and must not be 0. It is the least an item can take, so passing this
  // check does not promise that longer items fit; their own reads check that.
  if (count > (size_ - at_) / item_bytes) throw ByteFault("a count exceeds the data");
  return static_cast<std::size_t>(count);
}

// Order counts: the same instance with its columns renumbered hashes differently, as it should,
// since written nodes name columns by their numbers.
std::uint64_t InstanceHash(const CoverInstance& instance) {
  std::uint64_t hash = kHashStart;
  Mix(&hash, static_cast<std::uint64_t>(instance.num_rows()));
  Mix(&hash, static_cast<std::uint64_t>(instance.num_cols()));
  for (long long cost : instance.costs) Mix(&hash, static_cast<std::uint64_t>(cost));
  for (std::size_t start : instance.matrix.cols.start) Mix(&hash, start);
  for (int row : instance.matrix.cols.entries) Mix(&hash, static_cast<std::uint64_t>(row));
  return hash;
}

namespace {

// A signed change as an unsigned number, small for small changes either
// way: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
std::uint64_t ZigZag(std::int64_t change) {
  // The right shift gives all ones for a negative change and 0 otherwise. For -2: the left shift
  // gives -4, and flipping all its bits gives 3.
  return (static_cast<std::uint64_t>(change) << 1) ^ static_cast<std::uint64_t>(change >> 63);
}
std::int64_t UnZigZag(std::uint64_t value) {
  // Undoes ZigZag: 3 has its low bit set, so 1 is flipped by all ones to -2.
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// The frame's parts, after the blocks: a block count, then per block its
// father (0: none, else its number + 1) and its decisions; then the node.
void WriteBlock(const DecisionBlock& block, std::uint64_t father, ByteWriter* out) {
  out->Varint(father);
  out->Varint(block.decisions.size());
  // Changes start again from 0 in each block, so a block is read without knowing its father's
  // columns.
  std::int64_t previous = 0;
  for (const Decision& decision : block.decisions) {
    const std::int64_t column = decision.col().value();
    // The lowest bit holds `taken`, the rest the change. Column 5 taken, then column 3 not taken:
    // 5 becomes 10, then 21; the change of -2 becomes 3, then 6.
    out->Varint(ZigZag(column - previous) << 1 | (decision.taken ? 1 : 0));
    previous = column;
  }
}

}  // namespace

void NodeWriter::Write(const OpenNode& node, ByteWriter* out) {
  frame_.bytes().clear();
  unwritten_.clear();
  // The walk up can stop at the first block already numbered, because a block is numbered only
  // after its ancestors. Blocks are known by their addresses and not kept alive here, so those
  // written must outlive the use of this writer.
  for (const DecisionBlock* block = node.path.get();
       block != nullptr && numbers_.find(block) == numbers_.end(); block = block->parent.get()) {
    unwritten_.push_back(block);
  }
  frame_.Varint(unwritten_.size());
  // The walk gathered sons before fathers; going backwards writes the father first, so its number
  // exists when at() looks it up.
  for (auto block = unwritten_.rbegin(); block != unwritten_.rend(); ++block) {
    const DecisionBlock* father = (*block)->parent.get();
    WriteBlock(**block, father == nullptr ? 0 : numbers_.at(father) + 1, &frame_);
    // Numbers run 0, 1, 2, ... in writing order, which is the index the block gets in NodeReader's
    // blocks_.
    const std::uint64_t number = numbers_.size();
    numbers_.emplace(*block, number);
  }
  frame_.Varint(node.path == nullptr ? 0 : numbers_.at(node.path.get()) + 1);
  frame_.F64(node.bound);
  frame_.Varint(static_cast<std::uint64_t>(node.depth));
  frame_.Varint(static_cast<std::uint64_t>(node.id));
  // Shifted by one so that 0 can stand for no branching column: column 7 is written as 8.
  frame_.Varint(static_cast<std::uint64_t>(node.branch.value() + 1));
  frame_.U8(node.symmetric ? 1 : 0);
  frame_.Varint(node.orbit.size());
  for (CoreCol column : node.orbit) frame_.Varint(static_cast<std::uint64_t>(column.value()));
  const PackedMultipliers& u = node.multipliers;
  frame_.Varint(static_cast<std::uint64_t>(u.rows()));
  frame_.Varint(u.values().size());
  // With no values the bit words are left out too; the reader then keeps its words at 0.
  if (!u.values().empty()) {
    frame_.U64s(u.nonzero().data(), u.nonzero().size());
    frame_.F32s(u.values().data(), u.values().size());
  }
  // The length comes first and takes a varying number of bytes, which is why the frame is gathered
  // apart before it is appended.
  out->Varint(frame_.bytes().size());
  out->Append(frame_.bytes().data(), frame_.bytes().size());
}

NodeReader::NodeReader(int core_rows, int core_cols)
    : core_rows_(core_rows),
      core_cols_(core_cols),
      decided_(static_cast<std::size_t>(core_cols), 0) {}

std::size_t NodeReader::FrameLength(ByteReader* in) {
  const std::uint64_t length = in->Varint();
  // Only rules out lengths no buffer can have. Whether the bytes are present is checked when the
  // frame is taken.
  if (length > static_cast<std::uint64_t>(PTRDIFF_MAX)) throw ByteFault("a frame exceeds the data");
  return static_cast<std::size_t>(length);
}

CoreCol NodeReader::Column(std::uint64_t value) const {
  // Compared in 64 bits before the narrowing to int, which could turn a huge number into a valid
  // column.
  if (value >= static_cast<std::uint64_t>(core_cols_)) {
    throw ByteFault("a column is not one of the core's");
  }
  return CoreCol(static_cast<int>(value));
}

std::unique_ptr<OpenNode> NodeReader::Read(ByteReader* in) {
  // Sizes are checked against the bytes left before anything is made for
  // them, so that a damaged count cannot take memory.
  const auto count = [in](std::size_t least_bytes) {
    const std::uint64_t value = in->Varint();
    if (value > (in->size() - in->at()) / least_bytes) throw ByteFault("a count exceeds the data");
    return static_cast<std::size_t>(value);
  };
  // A block takes at least two bytes: its father and its count of decisions.
  const std::size_t new_blocks = count(2);
  for (std::size_t k = 0; k < new_blocks; k++) {
    const std::uint64_t father = in->Varint();
    if (father > blocks_.size()) throw ByteFault("a block's father is not in the stream yet");
    std::vector<Decision> decisions(count(1));
    std::int64_t previous = 0;
    for (Decision& decision : decisions) {
      const std::uint64_t value = in->Varint();
      // Cannot overflow: after the shift the change is within 2^62 either way, and `previous` is a
      // column of the core.
      const std::int64_t column = previous + UnZigZag(value >> 1);
      if (column < 0 || column >= core_cols_) throw ByteFault("a column is not one of the core's");
      decision = Decision(CoreCol(static_cast<int>(column)), (value & 1) != 0);
      previous = column;
    }
    // Stored at once, since the next block of this same frame may name it as its father.
    blocks_.push_back(DecisionPath::Make(
        father == 0 ? DecisionPath() : blocks_[father - 1], std::move(decisions)));
  }
  auto node = std::make_unique<OpenNode>();
  const std::uint64_t own = in->Varint();
  if (own > blocks_.size()) throw ByteFault("a node's block is not in the stream");
  if (own > 0) node->path = blocks_[own - 1];
  // Each column is decided once on a path; a node that decides one twice
  // would throw the making of its subproblem off.
  bool twice = false;
  const auto mark = [this, &node, &twice](unsigned char value) {
    for (const DecisionBlock* block = node->path.get(); block != nullptr;
         block = block->parent.get()) {
      for (const Decision& decision : block->decisions) {
        unsigned char& decided = decided_[decision.col().value()];
        // The clearing pass writes 0 and must not report the marks it meets as repeats.
        if (value != 0 && decided != 0) twice = true;
        decided = value;
      }
    }
  };
  mark(1);
  // Clears along the path, not over all the core's columns, and before the throw, so decided_ is
  // all 0 again for the next node even when this one is refused.
  mark(0);
  if (twice) throw ByteFault("a node decides a column twice");
  node->bound = in->F64();
  // Numbers too large for the field are cut to its maximum here, not refused.
  node->depth = static_cast<int>(std::min<std::uint64_t>(in->Varint(), INT_MAX));
  node->id = static_cast<long long>(std::min<std::uint64_t>(in->Varint(), LLONG_MAX));
  const std::uint64_t branch = in->Varint();
  node->branch = branch == 0 ? CoreCol() : Column(branch - 1);
  node->symmetric = in->U8() != 0;
  node->orbit.resize(count(1));
  for (CoreCol& column : node->orbit) column = Column(in->Varint());
  const std::uint64_t rows = in->Varint();
  if (rows != static_cast<std::uint64_t>(core_rows_)) {
    throw ByteFault("a node's multipliers are not one per row of the core");
  }
  const std::size_t values = count(4);
  // One bit a row, rounded up to whole words: 65 rows take two. `rows` equals core_rows_ by now,
  // so the data cannot inflate this size.
  std::vector<std::uint64_t> nonzero((rows + 63) / 64, 0);
  std::vector<float> value(values);
  if (values > 0) {
    in->U64s(nonzero.data(), nonzero.size());
    in->F32s(value.data(), value.size());
  }
  if (!node->multipliers.Assign(core_rows_, std::move(nonzero), std::move(value))) {
    throw ByteFault("a node's multipliers do not match their rows");
  }
  return node;
}

std::unique_ptr<OpenNode> NodeReader::ReadFramed(ByteReader* in) {
  const std::size_t length = FrameLength(in);
  // A reader of its own over the frame keeps the counts inside from being checked against, or
  // reading into, the frames that follow.
  ByteReader frame(in->Bytes(length), length);
  std::unique_ptr<OpenNode> node = Read(&frame);
  if (!frame.AtEnd()) throw ByteFault("bytes follow a node in its frame");
  return node;
}

std::unique_ptr<OpenNode> DecodeFirstLayoutNode(ByteReader* in, int core_rows, int core_cols) {
  const auto column = [core_cols](std::int32_t value) {
    if (value < 0 || value >= core_cols) throw ByteFault("a column is not one of the core's");
    return CoreCol(static_cast<int>(value));
  };
  auto node = std::make_unique<OpenNode>();
  node->bound = in->F64();
  node->depth = in->I32();
  node->id = in->I64();
  const std::int32_t branch = in->I32();
  node->branch = branch < 0 ? CoreCol() : column(branch);
  node->symmetric = in->U8() != 0;
  const std::size_t orbit = in->Count(4);
  for (std::size_t k = 0; k < orbit; k++) node->orbit.push_back(column(in->I32()));
  // Five bytes a decision: four for the column, one for whether it is taken.
  const std::size_t count = in->Count(5);
  std::vector<Decision> decisions;
  decisions.reserve(count);
  for (std::size_t k = 0; k < count; k++) {
    const CoreCol decided = column(in->I32());
    decisions.push_back({decided, in->U8() != 0});
  }
  // Each column is decided once on a path; a node that decides one twice
  // would throw the making of its subproblem off.
  std::vector<CoreCol> columns;
  // Sorted in a copy, because the decisions must keep their order from the root.
  for (const Decision& decision : decisions) columns.push_back(decision.col());
  std::sort(columns.begin(), columns.end());
  if (std::adjacent_find(columns.begin(), columns.end()) != columns.end()) {
    throw ByteFault("a node decides a column twice");
  }
  node->path = DecisionPath::Make(DecisionPath(), std::move(decisions));
  const std::size_t multipliers = in->Count(4);
  if (multipliers != static_cast<std::size_t>(core_rows)) {
    throw ByteFault("a node's multipliers are not one per row of the core");
  }
  std::vector<float> dense(multipliers);
  // This layout holds the zeros as well; packing the dense row of multipliers afterwards gives the
  // node the same form as one from NodeReader.
  for (float& u : dense) u = in->F32();
  node->multipliers = PackedMultipliers(dense);
  return node;
}

}  // namespace covsolve::internal
