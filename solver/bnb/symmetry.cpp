#include "bnb/symmetry.h"

#include <bliss/graph.hh>

#include <algorithm>
#include <cassert>
#include <map>

namespace covsolve::internal {
namespace {

// Thrown from the generators' hook to abandon bliss's search.
struct SearchAbandoned {};

}  // namespace

int SubproblemSymmetry::Find(int vertex) {
  while (parent_[vertex] != vertex) {
    parent_[vertex] = parent_[parent_[vertex]];
    vertex = parent_[vertex];
  }
  return vertex;
}

// Each generator joins every vertex with its image: the orbits are the
// classes that all generators together make. Then the search is abandoned
// (by a throw, which Compute catches) when it is to stop or has outgrown
// its work's limit: bliss has no limit of its own, and on crew-scheduling
// instances its search could run for minutes, past any time limit.
SubproblemSymmetry::SubproblemSymmetry(const Advanced& advanced)
    : costly_nodes_per_vertex_(advanced.costly_symmetry_nodes_per_vertex),
      costly_nodes_(advanced.costly_symmetry_nodes),
      most_work_(advanced.most_symmetry_work) {}

void SubproblemSymmetry::OnGenerator(void* self, unsigned int count, const unsigned int* image) {
  SubproblemSymmetry* symmetry = static_cast<SubproblemSymmetry*>(self);
  for (unsigned int v = 0; v < count; v++) {
    const int a = symmetry->Find(static_cast<int>(v));
    const int b = symmetry->Find(static_cast<int>(image[v]));
    if (a != b) symmetry->parent_[std::max(a, b)] = std::min(a, b);
  }
  const double work = static_cast<double>(symmetry->stats_->get_nof_nodes()) * symmetry->graph_size_;
  if (work > symmetry->most_work_ ||
      (symmetry->stop_ != nullptr && symmetry->stop_->Stopped())) {
    throw SearchAbandoned{};
  }
}

void SubproblemSymmetry::Compute(const Subproblem& sub, const std::vector<unsigned char>& excluded,
                                 const std::vector<unsigned char>& covered, StopToken* stop) {
  // The graph: a vertex per free column, coloured by its cost (the
  // colours of the costs in ascending order, so that equal costs share
  // one), a vertex per row still to cover, in a colour of its own, and an
  // edge for each column's row.
  std::map<double, unsigned int> colour_of_cost;
  for (int j = 0; j < sub.num_cols(); j++) {
    if (!excluded[j]) colour_of_cost.emplace(sub.cost[SubCol(j)], 0);
  }
  unsigned int colours = 1;
  for (auto& entry : colour_of_cost) entry.second = colours++;
  std::vector<int>& vertex_of_col = vertex_of_col_;
  vertex_of_col.assign(static_cast<std::size_t>(sub.num_cols()), -1);
  std::vector<int> vertex_of_row(static_cast<std::size_t>(sub.num_rows()), -1);
  bliss::Graph graph;
  for (int j = 0; j < sub.num_cols(); j++) {
    if (!excluded[j]) {
      vertex_of_col[j] = static_cast<int>(graph.add_vertex(colour_of_cost[sub.cost[SubCol(j)]]));
    }
  }
  for (int i = 0; i < sub.num_rows(); i++) {
    if (!covered[i]) vertex_of_row[i] = static_cast<int>(graph.add_vertex(0));
  }
  std::size_t edges = 0;
  for (int j = 0; j < sub.num_cols(); j++) {
    if (excluded[j]) continue;
    for (const int* row = sub.cols.begin(j); row != sub.cols.end(j); ++row) {
      if (vertex_of_row[*row] >= 0) {
        edges++;
        graph.add_edge(static_cast<unsigned int>(vertex_of_col[j]),
                       static_cast<unsigned int>(vertex_of_row[*row]));
      }
    }
  }
  parent_.resize(graph.get_nof_vertices());
  for (std::size_t v = 0; v < parent_.size(); v++) parent_[v] = static_cast<int>(v);
  // bliss's component recursion stays off: the version Debian ships leaves
  // memory behind with it, and it pays on graphs of many components, which
  // the subproblems whose symmetries matter are not.
  graph.set_component_recursion(false);
  // Nor does its long pruning run: it keeps automorphisms in memory that
  // only the search's normal end frees, so an abandoned search would leave
  // it behind.
  graph.set_long_prune_activity(false);
  bliss::Stats stats;
  const double vertices = static_cast<double>(graph.get_nof_vertices());
  stats_ = &stats;
  graph_size_ = vertices + static_cast<double>(edges);
  stop_ = stop;
  abandoned_ = false;
  try {
    graph.find_automorphisms(stats, &SubproblemSymmetry::OnGenerator, this);
  } catch (const SearchAbandoned&) {
    abandoned_ = true;
  }
  stats_ = nullptr;
  const double search_nodes = static_cast<double>(stats.get_nof_nodes());
  costly_ = abandoned_ ||
            (search_nodes > costly_nodes_ && search_nodes > costly_nodes_per_vertex_ * vertices);
  // A column is moved when its orbit holds another column (rows, in a
  // colour of their own, never share an orbit with a column).
  std::vector<int> columns_in(parent_.size(), 0);
  moves_ = false;
  for (int vertex : vertex_of_col) {
    if (vertex >= 0 && ++columns_in[Find(vertex)] > 1) moves_ = true;
  }
}

std::vector<int> SubproblemSymmetry::Orbit(int column) {
  assert(vertex_of_col_[column] >= 0);
  std::vector<int> orbit;
  const int root = Find(vertex_of_col_[column]);
  for (std::size_t j = 0; j < vertex_of_col_.size(); j++) {
    if (vertex_of_col_[j] >= 0 && Find(vertex_of_col_[j]) == root) orbit.push_back(static_cast<int>(j));
  }
  return orbit;
}

}  // namespace covsolve::internal
