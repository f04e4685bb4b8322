#include "driver/interrupt_signal.h"

#include <signal.h>

#include <cstring>

std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores to the flag");

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores to it");

// Only stores to lock-free atomics are safe in a handler; everything else
// happens when the search sees the flag.
extern "C" void OnInterrupt(int signal_number) {
  int none = 0;
  first_signal.compare_exchange_strong(none, signal_number);
  InterruptRequested.store(true);
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

int InterruptSignal() { return first_signal.load(); }

bool CatchInterrupts() {
  bool all = true;
  for (int signal_number : kSignals) {
    struct sigaction current = {};
    if (sigaction(signal_number, nullptr, &current) != 0) {
      all = false;
      continue;
    }
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a write or read under way when the signal comes goes on
    // rather than fail with EINTR. SA_RESETHAND: the next one of the same
    // kind has its default action and ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    if (sigaction(signal_number, &action, nullptr) != 0) all = false;
  }
  return all;
}

InterruptsHeldBack::InterruptsHeldBack() {
  static_assert(sizeof(sigset_t) <= sizeof saved_, "room for a sigset_t");
  const sigset_t set = InterruptSet();
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &set, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

InterruptsHeldBack::~InterruptsHeldBack() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}
