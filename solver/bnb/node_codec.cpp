#include "bnb/node_codec.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace covsolve::internal {
namespace {

// The decisions of a node's path, root first.
std::vector<Decision> PathDecisions(const OpenNode& node) {
  std::vector<const DecisionBlock*> blocks;
  for (const DecisionBlock* block = node.path.get(); block != nullptr; block = block->parent.get()) {
    blocks.push_back(block);
  }
  std::vector<Decision> decisions;
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    decisions.insert(decisions.end(), (*block)->decisions.begin(), (*block)->decisions.end());
  }
  return decisions;
}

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
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[k])) << (8 * k);
  }
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr std::uint64_t kHashStart = 14695981039346656037ULL;  // FNV-1a
constexpr std::uint64_t kHashPrime = 1099511628211ULL;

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
void ByteWriter::F64(double value) { Put(&bytes_, value); }
void ByteWriter::Text(const std::string& text) {
  U64(text.size());
  bytes_ += text;
}

const char* ByteReader::Take(std::size_t bytes) {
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
std::string ByteReader::Text() {
  const std::size_t length = Count(1);
  return std::string(Take(length), length);
}

std::size_t ByteReader::Count(std::size_t item_bytes) {
  const std::uint64_t count = U64();
  if (count > (size_ - at_) / item_bytes) throw ByteFault("a count exceeds the data");
  return static_cast<std::size_t>(count);
}

std::uint64_t InstanceHash(const CoverInstance& instance) {
  std::uint64_t hash = kHashStart;
  Mix(&hash, static_cast<std::uint64_t>(instance.num_rows()));
  Mix(&hash, static_cast<std::uint64_t>(instance.num_cols()));
  for (long long cost : instance.costs) Mix(&hash, static_cast<std::uint64_t>(cost));
  for (std::size_t start : instance.matrix.cols.start) Mix(&hash, start);
  for (int row : instance.matrix.cols.entries) Mix(&hash, static_cast<std::uint64_t>(row));
  return hash;
}

void EncodeNode(const OpenNode& node, ByteWriter* out) {
  out->F64(node.bound);
  out->I32(node.depth);
  out->I64(node.id);
  out->I32(node.branch.value());
  out->U8(node.symmetric ? 1 : 0);
  out->U64(node.orbit.size());
  for (CoreCol column : node.orbit) out->I32(column.value());
  const std::vector<Decision> decisions = PathDecisions(node);
  out->U64(decisions.size());
  for (const Decision& decision : decisions) {
    out->I32(decision.col().value());
    out->U8(decision.taken ? 1 : 0);
  }
  std::vector<float> multipliers;
  node.multipliers.Unpack(&multipliers);
  out->U64(multipliers.size());
  for (float u : multipliers) out->F32(u);
}

std::unique_ptr<OpenNode> DecodeNode(ByteReader* in, int core_rows, int core_cols) {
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
  for (float& u : dense) u = in->F32();
  node->multipliers = PackedMultipliers(dense);
  return node;
}

}  // namespace covsolve::internal
