#pragma once

#include <csignal>

// Ctrl-C for the solver mode. The first SIGINT only sets a flag, which the
// search reads between nodes (TSolveSettings::interrupted): the instance in
// progress stops, is reported and its cover written, and the run ends. The
// handler is installed to take effect once (SA_RESETHAND), so a second
// SIGINT ends the program at once, as SIGINT does by default.

// Non-zero once SIGINT has arrived.
extern volatile std::sig_atomic_t InterruptRequested;

// Installs the handler, unless SIGINT is ignored (then it stays so). False,
// with the system's reason in errno, when it cannot be installed; SIGINT
// then keeps its default action.
bool CatchInterrupt();
