#pragma once

// The solver's batch: solves the instance files named by the first five
// entries of `nomefile`, one after the other, shows each result and writes
// one statistics record per instance to "out.txt" and to the console.
// A file that cannot be read is skipped. Returns 0 when the run report was
// written in full, 1 when it could not be created or written.
int Algoritmo(char** nomefile);

// Self-test of the tick counter: prints its frequency, one reading and the
// time between two readings in a row. The batch does not call it.
void provatempo();
