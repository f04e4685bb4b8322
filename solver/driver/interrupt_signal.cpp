#include "driver/interrupt_signal.h"

#include <signal.h>

std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores to the flag");

namespace {

// Only a store to a lock-free atomic is safe in a handler; everything
// else happens when the search sees the flag.
extern "C" void OnInterrupt(int) { InterruptRequested.store(true); }

}  // namespace

bool CatchInterrupt() {
  // A program started in the background by a shell without job control
  // finds SIGINT ignored, so that Ctrl-C meant for the foreground leaves it
  // alone; it stays ignored.
  struct sigaction current = {};
  if (sigaction(SIGINT, nullptr, &current) != 0) return false;
  if (current.sa_handler == SIG_IGN) return true;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a write or read under way when the signal comes goes on
  // rather than fail with EINTR. SA_RESETHAND: the next SIGINT is the
  // default one and ends the program.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  return sigaction(SIGINT, &action, nullptr) == 0;
}
