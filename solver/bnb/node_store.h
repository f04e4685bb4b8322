#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "problem/typed_index.h"

// What an open node of the search holds: its decisions, in blocks shared
// with its ancestors, and the multipliers its bounding ended with. A node
// keeps only what sets it apart from its father; its subproblem is rebuilt
// from the decisions when it is bounded (bnb/subproblem.h).

namespace covsolve::internal {

// A column of the core decided at a node: taken (decided to 1) or left out
// (decided to 0). Held in four bytes: the open nodes' blocks hold tens of
// millions of them, half of the nodes' memory on the NRG class, and a
// column is a non-negative int, of 31 bits.
struct Decision {
  Decision() = default;
  Decision(CoreCol decided, bool to_one)
      : column(static_cast<unsigned>(decided.value())), taken(to_one) {}
  CoreCol col() const { return CoreCol(static_cast<int>(column)); }
  unsigned column : 31;
  unsigned taken : 1;
};
static_assert(sizeof(Decision) == 4, "a decision is held in four bytes");

struct DecisionBlock;

// A hold on a block of decisions and so on the whole path up to the root.
// Blocks count their holders themselves so that a chain no one holds any
// more is freed one block after the other, not by recursion (a path may be
// as long as the core has columns), and so that threads that share a
// path's upper blocks release them safely.
class DecisionPath {
 public:
  DecisionPath() = default;
  // A new block below `father` holding the decisions `own`.
  static DecisionPath Make(DecisionPath father, std::vector<Decision> own);
  DecisionPath(const DecisionPath& other) noexcept;
  DecisionPath(DecisionPath&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  DecisionPath& operator=(DecisionPath other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~DecisionPath() { Release(block_); }

  const DecisionBlock* get() const { return block_; }
  bool operator==(std::nullptr_t) const { return block_ == nullptr; }
  bool operator!=(std::nullptr_t) const { return block_ != nullptr; }

 private:
  static void Release(DecisionBlock* block) noexcept;
  DecisionBlock* block_ = nullptr;
};

// The decisions made at one node: its branching decision and the columns
// its own bounding fixed. Each block points to its father's, and every
// descendant shares it.
struct DecisionBlock {
  DecisionPath parent;
  std::vector<Decision> decisions;
  mutable std::atomic<long> holders{1};
};

// Multipliers held compactly. Most of an open node's are 0: those of the
// rows its decisions cover, and those the steps took down to 0 (most of
// them on the NRG, NRH and Steiner classes). Only the others are held,
// with a bit per row saying which rows they are.
class PackedMultipliers {
 public:
  PackedMultipliers() = default;
  // Packs one multiplier per row.
  explicit PackedMultipliers(const std::vector<float>& dense);
  explicit PackedMultipliers(const IndexedVector<CoreRow, float>& dense)
      : PackedMultipliers(dense.plain()) {}
  // Packed from its parts: a bit per row (64 a word, row i at bit i % 64
  // of word i / 64) and the values of the rows whose bit is set, in the
  // rows' order. False, leaving it as it was, when they do not agree (a
  // bit past the last row, or a count of bits other than of values).
  bool Assign(int rows, std::vector<std::uint64_t> nonzero, std::vector<float> values);
  int rows() const { return rows_; }
  const std::vector<std::uint64_t>& nonzero() const { return nonzero_; }
  const std::vector<float>& values() const { return values_; }
  // The memory its parts take.
  std::size_t bytes() const {
    return nonzero_.capacity() * sizeof(std::uint64_t) + values_.capacity() * sizeof(float);
  }
  // One multiplier per row into *dense.
  void Unpack(std::vector<float>* dense) const;
  void Unpack(IndexedVector<CoreRow, float>* dense) const { Unpack(&dense->plain()); }

 private:
  int rows_ = 0;
  std::vector<std::uint64_t> nonzero_;  // bit i % 64 of word i / 64: row i's is not 0
  std::vector<float> values_;           // those rows' multipliers, in the rows' order
};

// A node bounded and neither pruned nor settled, waiting to be expanded.
struct OpenNode {
  double bound = 0.0;  // proven: every cover below it costs at least this
  DecisionPath path;   // its decisions, with its ancestors'
  PackedMultipliers multipliers;  // per core row: where its sons' runs start
  CoreCol branch;      // the core column its sons decide; none: it is to be made again
  // The branch's orbit under the symmetries of the node's subproblem
  // (bnb/symmetry.h), core columns, when it holds more than the branch:
  // the son that leaves the branch out leaves out the whole orbit.
  std::vector<CoreCol> orbit;
  // Its subproblem had symmetries, so its sons' may: they are looked for.
  bool symmetric = false;
  int maker = 0;       // the thread that made it, whose memory it is in
  int depth = 0;       // the root is 1
  long long id = 0;    // in the order the nodes were made
};

// The memory `node` takes: its parts, with the allocator's overhead of
// each, and its own block of decisions (the one below its father's, which
// its sons share; the blocks above it are counted with the nodes that made
// them).
std::size_t NodeBytes(const OpenNode& node);

}  // namespace covsolve::internal
