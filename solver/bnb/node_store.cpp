#include "bnb/node_store.h"

#include <utility>

namespace covsolve {

DecisionBlock::DecisionBlock(std::shared_ptr<const DecisionBlock> father, std::vector<Decision> own)
    : parent(std::move(father)), decisions(std::move(own)) {}

DecisionBlock::~DecisionBlock() {
  // A use count of 1 is this block's own hold: nothing else can take the
  // father from it meanwhile, so it is freed here, after its own father is
  // taken out of it.
  std::shared_ptr<const DecisionBlock> father = std::move(parent);
  while (father != nullptr && father.use_count() == 1) {
    std::shared_ptr<const DecisionBlock> grandfather =
        std::move(const_cast<DecisionBlock&>(*father).parent);
    father = std::move(grandfather);
  }
}

}  // namespace covsolve
