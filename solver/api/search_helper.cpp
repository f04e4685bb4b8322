#include "api/instance_data.h"
#include "bnb/distributed_search.h"
#include "covsolve/covsolve.h"
#include "covsolve/distributed.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;

struct SearchHelper::State {
  State(const CoverInstance& instance, const Advanced& advanced) : search(instance, advanced) {}
  HelperSearch search;
};

SearchHelper::SearchHelper(const Instance& instance, const Advanced& advanced)
    : state_(std::make_unique<State>(detail::InstanceAccess::Of(instance), advanced)) {}

// Defined here because destroying `state_` needs the complete State.
SearchHelper::~SearchHelper() = default;

std::string SearchHelper::Answer(const std::string& message) {
  return state_->search.Answer(message);
}

}  // namespace covsolve
