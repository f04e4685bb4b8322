/*
 * Answers a distributed search's messages from one HelperSearch, built with the SearchHelper and
 * kept between calls.
 */
#include "api/instance_data.h"
#include "bnb/distributed_search.h"
#include "covsolve/covsolve.h"

namespace covsolve {

struct SearchHelper::State {
  explicit State(const CoverInstance& instance) : search(instance) {}
  HelperSearch search;
};

SearchHelper::SearchHelper(const Instance& instance)
    : state_(std::make_unique<State>(instance.data().instance)) {}

// Defined here because destroying `state_` needs the complete State.
SearchHelper::~SearchHelper() = default;

std::string SearchHelper::Answer(const std::string& message) {
  return state_->search.Answer(message);
}

}  // namespace covsolve
