#include "driver/interrupt_signal.h"

#include <signal.h>

#include <cstring>
#include <ctime>

std::atomic<bool> InterruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores to the flag");

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores to it");

// When the first signal of each kind arrived (CLOCK_MONOTONIC's
// nanoseconds), 0 before it has.
std::atomic<long long> first_arrival[kSignalCount];
static_assert(std::atomic<long long>::is_always_lock_free, "a signal handler stores to it");

// clock_gettime is safe in a handler.
long long MonotonicNanoseconds() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Only lock-free atomics, clock_gettime, sigaction and raise, all safe in
// a handler; everything else happens when the search sees the flag. A
// later signal of a kind already seen takes its default action: the
// handler is let go and the signal raised again, to arrive once this
// returns.
extern "C" void OnInterrupt(int signal_number) {
  const long long now = MonotonicNanoseconds();
  int none = 0;
  first_signal.compare_exchange_strong(none, signal_number);
  InterruptRequested.store(true);
  int kind = 0;
  while (kind < kSignalCount && kSignals[kind] != signal_number) kind++;
  if (kind == kSignalCount) return;
  long long first = 0;
  if (first_arrival[kind].compare_exchange_strong(first, now)) return;
  if (now - first < static_cast<long long>(kRepeatedSignalSeconds * 1e9)) return;
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal_number, &by_default, nullptr);
  raise(signal_number);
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
    // rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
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
