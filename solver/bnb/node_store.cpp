/*
 * Implements the parts of an open node that take memory: the counted chain of decision blocks, the
 * packed multipliers and the estimate of a node's bytes. Packing and Assign both leave one value
 * per set bit in row order, which Unpack relies on to walk bits and values together.
 */
#include "bnb/node_store.h"

#include <utility>

namespace covsolve::internal {

DecisionPath DecisionPath::Make(DecisionPath father, std::vector<Decision> own) {
  DecisionPath path;
  path.block_ = new DecisionBlock{std::move(father), std::move(own)};
  return path;
}

DecisionPath::DecisionPath(const DecisionPath& other) noexcept : block_(other.block_) {
  // Relaxed is enough: `other` already has a hold, so the count cannot reach 0 meanwhile.
  if (block_ != nullptr) block_->holders.fetch_add(1, std::memory_order_relaxed);
}

void DecisionPath::Release(DecisionBlock* block) noexcept {
  // The holder that lets go last frees the block and then lets go of its
  // father the same way; acquire-release so that whatever the other holders
  // did with the block happened before it is freed.
  while (block != nullptr && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    DecisionBlock* father = block->parent.block_;
    // Cleared so that the delete does not release the father through its destructor, which would
    // recurse and drop the hold twice. If the father has two holders, its count falls to 1 and the
    // loop ends.
    block->parent.block_ = nullptr;
    delete block;
    block = father;
  }
}

PackedMultipliers::PackedMultipliers(const std::vector<float>& dense)
    : rows_(static_cast<int>(dense.size())), nonzero_((dense.size() + 63) / 64, 0) {
  std::size_t count = 0;
  for (float u : dense) count += u != 0.0f;
  values_.reserve(count);
  for (std::size_t i = 0; i < dense.size(); i++) {
    if (dense[i] == 0.0f) continue;
    nonzero_[i / 64] |= std::uint64_t{1} << (i % 64);
    values_.push_back(dense[i]);
  }
}

bool PackedMultipliers::Assign(int rows, std::vector<std::uint64_t> nonzero,
                               std::vector<float> values) {
  if (rows < 0 || nonzero.size() != (static_cast<std::size_t>(rows) + 63) / 64) return false;
  std::size_t count = 0;
  for (std::uint64_t word : nonzero) count += static_cast<std::size_t>(__builtin_popcountll(word));
  const int tail = rows % 64;
  // With 70 rows there are two words and the tail is 6, so bits 6 and up of the second must be 0.
  // A tail of 0 skips this, which also avoids back() on an empty vector.
  if (tail != 0 && (nonzero.back() >> tail) != 0) return false;
  // Unpack reads one value per set bit without checking, so the counts must match before anything
  // is stored.
  if (count != values.size()) return false;
  rows_ = rows;
  nonzero_ = std::move(nonzero);
  values_ = std::move(values);
  return true;
}

void PackedMultipliers::Unpack(std::vector<float>* dense) const {
  dense->assign(static_cast<std::size_t>(rows_), 0.0f);
  std::size_t next = 0;
  for (std::size_t word = 0; word < nonzero_.size(); word++) {
    // Each turn clears the lowest set bit: bits 1 and 3 of word 1 give rows 65 and 67, in that
    // order.
    for (std::uint64_t bits = nonzero_[word]; bits != 0; bits &= bits - 1) {
      (*dense)[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))] = values_[next++];
    }
  }
}

std::size_t NodeBytes(const OpenNode& node) {
  // glibc's malloc adds a word to each allocation and rounds it to 16.
  const auto allocated = [](std::size_t bytes) {
    // With an eight-byte word, 24 bytes count as 32 and 25 as 48; an empty vector counts nothing.
    return bytes == 0 ? 0 : (bytes + sizeof(std::size_t) + 15) / 16 * 16;
  };
  std::size_t bytes = allocated(sizeof(OpenNode)) +
                      allocated(node.multipliers.nonzero().capacity() * sizeof(std::uint64_t)) +
                      allocated(node.multipliers.values().capacity() * sizeof(float)) +
                      allocated(node.orbit.capacity() * sizeof(CoreCol));
  if (const DecisionBlock* own = node.path.get()) {
    bytes += allocated(sizeof(DecisionBlock)) + allocated(own->decisions.capacity() * sizeof(Decision));
  }
  return bytes;
}

}  // namespace covsolve::internal
