#pragma once

#include <memory>
#include <utility>

#include "covsolve/covsolve.h"
#include "problem/cover_instance.h"

// What a covsolve::Instance holds: the instance in the form the search
// works on. Shared by the copies of an Instance and never changed.
namespace covsolve::detail {

struct InstanceData {
  internal::CoverInstance instance;
};

// The way in and out of an Instance, for the library alone.
struct InstanceAccess {
  static const internal::CoverInstance& Of(const Instance& instance) {
    return instance.data_->instance;
  }
  static Instance Make(std::shared_ptr<const InstanceData> data) { return Instance(std::move(data)); }
};

}  // namespace covsolve::detail
