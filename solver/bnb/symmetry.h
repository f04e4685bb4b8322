#pragma once

#include <vector>

#include "bnb/subproblem.h"
#include "covsolve/types.h"
#include "problem/stop_token.h"

// Symmetry of a node's subproblem, for orbital branching. Many instances
// (Steiner triple covering above all: unit costs, every column alike) have
// columns that a permutation of the rows and columns maps onto each other
// while keeping the rows and the costs. Below a node, a cover that takes
// one column of such an orbit is as cheap as one that takes any other, so
// the node's sons can be "its branching column taken" and "its whole orbit
// left out", where plain branching would search every member of the orbit
// in turn. The permutations are those of the subproblem itself (its rows
// and its free columns with their costs): each maps the covers below the
// node onto covers below it of the same cost, whatever the rest of the
// instance, which is what makes the rule exact.

namespace bliss {
class Stats;
}

namespace covsolve::internal {

class SubproblemSymmetry {
 public:
  // With the limits of `advanced`: a search for automorphisms is costly
  // past costly_symmetry_nodes search nodes and costly_symmetry_nodes_per_vertex
  // a vertex (a small graph's search is cheap whatever its shape), and
  // abandoned once its search nodes times the graph's size pass
  // most_symmetry_work.
  explicit SubproblemSymmetry(const Advanced& advanced = Advanced{});

  // Finds the automorphisms of `sub` less the columns in `excluded` (per
  // sub column, non-zero: not free) and the rows in `covered` (per sub row,
  // non-zero: no longer to cover). The search for them is abandoned, with
  // the automorphisms found so far (whose orbits are then parts of the
  // true ones, and as exact to branch on), once its work outgrows
  // its limit or `stop` holds (null: never). Both
  // are looked at as bliss reports each automorphism it finds.
  void Compute(const Subproblem& sub, const std::vector<unsigned char>& excluded,
               const std::vector<unsigned char>& covered, StopToken* stop = nullptr);
  // True when some automorphism moves a column.
  bool Moves() const { return moves_; }
  // True when finding them took a search long beside the graph's size,
  // or was abandoned: below such a node none is looked for.
  bool Costly() const { return costly_; }
  // True when the search was abandoned.
  bool Abandoned() const { return abandoned_; }
  // The orbit of free sub column `column`: the sub columns that some
  // automorphism maps it onto, itself included, ascending.
  std::vector<int> Orbit(int column);

 private:
  std::vector<int> vertex_of_col_;  // sub column -> graph vertex, or -1
  bool moves_ = false;
  bool costly_ = false;
  bool abandoned_ = false;
  std::vector<int> parent_;  // union-find over the graph's vertices
  // While a search runs: its statistics, the graph's size (vertices and
  // edges) and what may stop it.
  const bliss::Stats* stats_ = nullptr;
  double graph_size_ = 0.0;
  StopToken* stop_ = nullptr;
  double costly_nodes_per_vertex_;
  double costly_nodes_;
  double most_work_;
  int Find(int vertex);
  static void OnGenerator(void* self, unsigned int count, const unsigned int* image);
};

}  // namespace covsolve::internal
