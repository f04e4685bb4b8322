#include "bnb/node_store.h"

#include <utility>

namespace covsolve {

DecisionPath DecisionPath::Make(DecisionPath father, std::vector<Decision> own) {
  DecisionPath path;
  path.block_ = new DecisionBlock{std::move(father), std::move(own)};
  return path;
}

DecisionPath::DecisionPath(const DecisionPath& other) noexcept : block_(other.block_) {
  if (block_ != nullptr) block_->holders.fetch_add(1, std::memory_order_relaxed);
}

void DecisionPath::Release(DecisionBlock* block) noexcept {
  // The holder that lets go last frees the block and then lets go of its
  // father the same way; acquire-release so that whatever the other holders
  // did with the block happened before it is freed.
  while (block != nullptr && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    DecisionBlock* father = block->parent.block_;
    block->parent.block_ = nullptr;
    delete block;
    block = father;
  }
}

}  // namespace covsolve
