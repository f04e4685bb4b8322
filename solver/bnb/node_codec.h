#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bnb/node_store.h"
#include "problem/cover_instance.h"

// Open nodes, and the search's state around them, as bytes: what a
// checkpoint file holds and what travels between the processes of a
// distributed search. A node is written whole (its decisions with its
// ancestors', in core columns, and its multipliers), so that it can be
// bounded anywhere the same core is; the bytes are little-endian whatever
// the machine.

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
  void Text(const std::string& text);
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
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
  std::string Text();
  // A count of items of at least `item_bytes` each that the bytes left can
  // hold, so that a damaged count cannot make a reader take memory.
  std::size_t Count(std::size_t item_bytes);
  bool AtEnd() const { return at_ == size_; }
  std::size_t at() const { return at_; }

 private:
  const char* Take(std::size_t bytes);
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A 64-bit hash of the instance (its sizes, costs and columns' rows), to
// tell whether bytes were written for it.
std::uint64_t InstanceHash(const CoverInstance& instance);

// Writes `node` (every decision of its path, root first).
void EncodeNode(const OpenNode& node, ByteWriter* out);

// Reads a node that EncodeNode wrote, for a core of `core_rows` rows and
// `core_cols` columns; its decisions come as one block. ByteFault when the
// bytes do not hold one for such a core.
std::unique_ptr<OpenNode> DecodeNode(ByteReader* in, int core_rows, int core_cols);

}  // namespace covsolve::internal
