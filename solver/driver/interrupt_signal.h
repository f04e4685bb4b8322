#pragma once

#include <atomic>

// Ctrl-C for the solver mode. The first SIGINT only sets a flag, which the
// search reads as it goes (Options::stop): the instance in progress stops,
// is reported and its cover written, and the run ends. The handler is
// installed to take effect once (SA_RESETHAND), so a second SIGINT ends the
// program at once, as SIGINT does by default.

// True once SIGINT has arrived. A lock-free atomic, so that the handler may
// store to it.
extern std::atomic<bool> InterruptRequested;

// Installs the handler, unless SIGINT is ignored (then it stays so). False,
// with the system's reason in errno, when it cannot be installed; SIGINT
// then keeps its default action.
bool CatchInterrupt();
