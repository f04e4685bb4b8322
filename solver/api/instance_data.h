#pragma once

#include "problem/cover_instance.h"

// What a covsolve::Instance holds: the instance in the form the search
// works on. Shared by the copies of an Instance and never changed.
namespace covsolve::detail {

struct InstanceData {
  internal::CoverInstance instance;
};

}  // namespace covsolve::detail
