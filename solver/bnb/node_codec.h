#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bnb/node_store.h"
#include "problem/cover_instance.h"

// Open nodes, and the search's state around them, as bytes: what a
// checkpoint file holds, what the open nodes kept on disk hold, and what
// travels between the processes of a distributed search. A node is written
// with all that it needs (its path's decisions, in core columns, and its
// multipliers), so that it can be bounded anywhere the same core is; the
// bytes are little-endian whatever the machine.

namespace covsolve::internal {

// Bytes written in order.
class ByteWriter {
 public:
  void U8(std::uint8_t value);
  void I32(std::int32_t value);
  void I64(std::int64_t value);
  void U64(std::uint64_t value);
  void F32(float value);
  void F64(double value);
  // An unsigned number in 7-bit groups, the lowest first, each but the
  // last with its top bit set: 1 byte below 128, 5 for any 32-bit value.
  void Varint(std::uint64_t value);
  // `count` values in a row, as many F32 or U64 would write them.
  void F32s(const float* values, std::size_t count);
  void U64s(const std::uint64_t* values, std::size_t count);
  void Text(const std::string& text);
  void Append(const char* data, std::size_t size) { bytes_.append(data, size); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// The CRC-32 of `size` bytes at `data` following the bytes whose CRC-32
// is `crc` (0 for none).
std::uint64_t Crc32(std::uint64_t crc, const char* data, std::size_t size);

// Bytes gathered and handed on to a file in pieces of at least `piece`
// bytes, with the CRC-32 of all handed on; Finish hands on the rest and
// then that CRC-32 (eight bytes, U64).
class PieceWriter {
 public:
  // Takes bytes on; false when it cannot.
  using Sink = std::function<bool(const char* bytes, std::size_t size)>;
  PieceWriter(std::size_t piece, Sink sink) : piece_(piece), sink_(std::move(sink)) {}
  ByteWriter& out() { return out_; }
  // Hands on what is gathered once it is a piece (`all`: whatever there
  // is); false when the sink could not take it.
  bool Flush(bool all);
  bool Finish();
  // The bytes handed on, the CRC-32 after them included.
  std::uint64_t written() const { return written_; }

 private:
  const std::size_t piece_;
  Sink sink_;
  ByteWriter out_;
  std::uint64_t crc_ = 0;
  std::uint64_t written_ = 0;
};

// A read past the end of the bytes, or a value out of range.
class ByteFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes read in the order they were written; every read checks that the
// bytes hold it (ByteFault otherwise).
class ByteReader {
 public:
  ByteReader(const char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8();
  std::int32_t I32();
  std::int64_t I64();
  std::uint64_t U64();
  float F32();
  double F64();
  std::uint64_t Varint();
  void F32s(float* values, std::size_t count);
  void U64s(std::uint64_t* values, std::size_t count);
  // `size` bytes, in place.
  const char* Bytes(std::size_t size) { return Take(size); }
  std::string Text();
  // A count of items of at least `item_bytes` each that the bytes left can
  // hold, so that a damaged count cannot make a reader take memory.
  std::size_t Count(std::size_t item_bytes);
  bool AtEnd() const { return at_ == size_; }
  std::size_t at() const { return at_; }
  std::size_t size() const { return size_; }

 private:
  const char* Take(std::size_t bytes);
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A 64-bit hash of the instance (its sizes, costs and columns' rows), to
// tell whether bytes were written for it.
std::uint64_t InstanceHash(const CoverInstance& instance);

// Open nodes as a stream of frames, one a node: the frame's length (a
// varint), the decision blocks of the node's path that the stream has not
// held yet, each once and fathers first, then the node, which names its
// own block by its number in the stream. Nodes of one tree so take about
// the bytes they take in memory: their shared blocks once, a decision in
// one to three bytes (the change of column from the one before), and only
// the multipliers that are not 0, after a bit per row.
class NodeWriter {
 public:
  // Appends `node`'s frame to `out`.
  void Write(const OpenNode& node, ByteWriter* out);

 private:
  std::unordered_map<const DecisionBlock*, std::uint64_t> numbers_;  // blocks written
  std::vector<const DecisionBlock*> unwritten_;                      // scratch
  ByteWriter frame_;                                                  // scratch
};

// Reads the frames that one NodeWriter wrote, in order, for a core of
// `core_rows` rows and `core_cols` columns. The nodes it makes share
// their blocks as the written ones did.
class NodeReader {
 public:
  NodeReader(int core_rows, int core_cols);
  // The length of the frame that starts at `in`, taken off it.
  static std::size_t FrameLength(ByteReader* in);
  // The node of the frame (what follows its length) in `frame`, which it
  // reads whole. ByteFault when the bytes do not hold one for such a core:
  // a count or a number past the data, a column outside the core, a block
  // not yet in the stream, a path that decides a column twice,
  // multipliers not one per row.
  std::unique_ptr<OpenNode> Read(ByteReader* frame);
  // Reads frame and node from `in`.
  std::unique_ptr<OpenNode> ReadFramed(ByteReader* in);

 private:
  CoreCol Column(std::uint64_t value) const;
  const int core_rows_;
  const int core_cols_;
  std::vector<DecisionPath> blocks_;            // by their numbers in the stream
  std::vector<unsigned char> decided_;          // scratch, per core column
};

// Reads a node of the first layout of checkpoints (each node whole: every
// decision of its path root first, in five bytes, and a multiplier per
// row), for a core of `core_rows` rows and `core_cols` columns; its
// decisions come as one block. ByteFault as NodeReader::Read.
std::unique_ptr<OpenNode> DecodeFirstLayoutNode(ByteReader* in, int core_rows, int core_cols);

}  // namespace covsolve::internal
