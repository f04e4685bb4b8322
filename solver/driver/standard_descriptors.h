#pragma once

// Makes sure that descriptors 0, 1 and 2 are open, opening /dev/null on each
// one that is closed, so that no file the program opens later takes the
// place of standard input, output or error: run as `covsolve >&-`, the run
// report would otherwise be opened on descriptor 1 and receive the console
// text. Call it first, before any file is opened. Returns false when a
// closed descriptor could not be filled; the program then opens nothing.
// *output_closed (when not null) tells whether standard output was closed.
bool OpenStandardDescriptors(bool* output_closed = nullptr);
