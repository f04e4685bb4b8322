/*
 * Frees an instance's arrays, then zeroes it so repeated calls free nothing.
 */
#include "classic/instance_lists.h"

#include <cstdlib>

void FreeInstanceLists(TInstanceLists* instance) {
  std::free(instance->Cost);
  std::free(instance->RowStart);
  std::free(instance->RowColumn);
  *instance = TInstanceLists{};
}
