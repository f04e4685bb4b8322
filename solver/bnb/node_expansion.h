#pragma once

#include <vector>

#include "bnb/node_store.h"
#include "bnb/search_state.h"

// Expanding a node: making its sons, each bounded, fixed by its bound and
// filed, offered as a cover, or dropped, as every thread of a search does
// and as a helper of a distributed search does on the nodes it is sent.
// Each is made in the worker's scratch and filed in its search's queue
// under the worker's slot.

namespace covsolve::internal {

// Files the node being made, whose decisions are `path` plus those made
// while making it, with `bound`, the multipliers `u` (per core row; null:
// those of its own bounding) and its branching (its column -1: a limit
// stopped its making, and it is to be made again).
void KeepOpen(Worker* w, const DecisionPath& path, int depth, double bound,
              const PackedMultipliers* u, Branching branching);

// Fixes what the bound of the node being made allows, and files the node
// with its branching, unless its columns decided to 1 then cover every
// row (that cover is offered) or no free column is left (nothing below it
// then covers). `look_for_symmetry`: the node's subproblem may have
// symmetries (its father's had, or it is the root).
void FixAndFile(Worker* w, const DecisionPath& path, int depth, double bound,
                bool look_for_symmetry);

// Expands `father`, unless the incumbent has beaten it since it was filed:
// its two sons, its column decided to 1 first, then left out (with its
// orbit). A node filed without a branching column (a limit stopped its
// making) is made again from its own decisions instead.
void ExpandNode(Worker* w, const OpenNode& father);

}  // namespace covsolve::internal
