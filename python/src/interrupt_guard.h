// Ctrl-C for a call that runs without the GIL. Python's own SIGINT handler
// only notes the signal for Python code to act on, and no Python code runs
// while the library searches or reads; so, for the duration of such a
// call, a handler of our own sets the call's stop flag instead.
//
// Only a call on the main thread takes SIGINT over, as Python only ever
// handles signals there: a call on another thread leaves Ctrl-C to the
// main thread (where it raises KeyboardInterrupt as usual). Calls on
// several threads at once therefore share nothing; the one global below
// is the flag pointer that the handler needs, set and reset only by the
// main thread. A handler that is SIG_IGN or SIG_DFL (Python was told to
// ignore Ctrl-C, or to let it end the process) is left alone.
#pragma once

#include <signal.h>

#include <atomic>

class InterruptGuard {
 public:
  // Takes SIGINT over when on the main thread; the caller holds the GIL.
  // `stop` must outlive the guard.
  explicit InterruptGuard(std::atomic<bool>* stop);
  // Gives SIGINT back to the handler found before (with or without the GIL).
  ~InterruptGuard();

  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  bool installed_ = false;
  struct sigaction previous_action_ = {};
  std::atomic<bool>* previous_stop_ = nullptr;
};
