#include "interrupt_guard.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// The stop flag of the main thread's innermost call, or null. A store to a
// flag through a lock-free atomic pointer is all a handler may do.
std::atomic<std::atomic<bool>*> interrupted_call{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "a signal handler reads it");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores to it");

extern "C" void OnInterrupt(int) {
  std::atomic<bool>* stop = interrupted_call.load();
  if (stop != nullptr) stop->store(true);
}

bool OnMainThread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Python installs a handler function for SIGINT unless told otherwise.
bool HandledByPython(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return true;
  return action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL;
}

}  // namespace

InterruptGuard::InterruptGuard(std::atomic<bool>* stop) {
  if (!OnMainThread()) return;
  struct sigaction current = {};
  if (sigaction(SIGINT, nullptr, &current) != 0 || !HandledByPython(current)) return;
  // The flag is published before the handler can run. A call made from a
  // callback of an outer call on the main thread takes Ctrl-C over from it
  // and gives it back when done.
  previous_stop_ = interrupted_call.exchange(stop);
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a read under way when the signal comes goes on rather than
  // fail with EINTR; the reader sees the flag at its next check.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, &previous_action_) != 0) {
    interrupted_call.store(previous_stop_);
    return;
  }
  installed_ = true;
}

InterruptGuard::~InterruptGuard() {
  if (!installed_) return;
  sigaction(SIGINT, &previous_action_, nullptr);
  interrupted_call.store(previous_stop_);
}
