#pragma once

#include <atomic>

// Stopping the solver mode from outside: SIGINT (Ctrl-C), SIGTERM (what a
// job scheduler sends before it kills a job) and SIGHUP (a closed
// terminal). The first of them only sets a flag, which the reading and the
// search look at as they go (covsolve::Options::stop): the instance in
// progress stops, is reported and its cover written, and the run ends with
// status 128 + the signal's number. A second signal of the same kind ends
// the program at once, as by default, unless it comes within
// kRepeatedSignalSeconds of the first: a stop is often sent twice in a
// moment (GNU timeout signals the program and then its process group, a
// scheduler may signal the job and each of its processes), and that
// second one must not cost the report.

// How long after the first signal of a kind a second one is taken for
// the same stop, sent again.
constexpr double kRepeatedSignalSeconds = 1.0;

// True once one of the signals has arrived. A lock-free atomic, so that a
// handler may store to it.
extern std::atomic<bool> InterruptRequested;

// The number of the first signal that arrived, 0 before one has.
int InterruptSignal();

// Installs the handlers, leaving alone a signal that is ignored (a program
// started in the background by a shell without job control, or under
// nohup). False, with the system's reason in errno, when one cannot be
// installed; that signal then keeps its default action.
bool CatchInterrupts();

// Holds the signals back for the scope, so that writing a file is never
// cut short by a second signal's default action (which would leave its
// temporary file behind); they arrive when the scope ends.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack();
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

 private:
  unsigned char saved_[128];  // the sigset_t before, kept opaque here
};
