// A search spread over processes (covsolve-mpi's ranks, say): the
// master's link to its helpers, and a helper's side. Most users need
// neither: Solve searches on the threads of one process.
#pragma once

#include <memory>
#include <string>

#include "covsolve/covsolve.h"

namespace covsolve {

// A search spread over processes, such as covsolve-mpi's ranks. The
// master runs Solve with Options::helpers, a link to its helpers; each
// helper process reads the same instance, makes a SearchHelper of it, and
// answers every message the master sends it with what Answer returns. The
// master keeps the incumbent, the bound and the checkpoints; the helpers
// expand the nodes they are sent. How the bytes travel is the link's.
class HelperLink {
 public:
  virtual ~HelperLink() = default;
  // The helpers, numbered 0 .. helpers() - 1.
  virtual int helpers() const = 0;
  // Carries `message` to `helper`, whose SearchHelper answers it.
  virtual void Send(int helper, const std::string& message) = 0;
  // Waits up to `seconds` for an answer from any helper: true with it.
  virtual bool Receive(int* helper, std::string* message, double seconds) = 0;
  // `helper` cannot help with this search (`why`: its instance differs,
  // its memory ran out): it is sent nothing more, and its node is searched
  // by the others.
  virtual void Lost(int helper, const std::string& why) = 0;
};

// A helper's side of a search spread over processes, for one instance.
class SearchHelper {
 public:
  // `advanced`: the master's Options::advanced, whose reduction settings
  // must be the same for the helper to reduce the instance alike (a helper
  // whose core differs is left out of the search, which goes on).
  explicit SearchHelper(const Instance& instance, const Advanced& advanced = Advanced{});
  ~SearchHelper();
  SearchHelper(const SearchHelper&) = delete;
  SearchHelper& operator=(const SearchHelper&) = delete;
  // The answer to a message of the master, to be carried back to it: a
  // node expanded for a while, or why this helper cannot help.
  std::string Answer(const std::string& message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace covsolve
