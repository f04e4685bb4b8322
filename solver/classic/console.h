#pragma once

// Waits for one key: shows everything printed so far, then reads one
// character from standard input and discards it (end of input does not
// block). The solver pauses so after some error messages and after each
// instance's report.
void WaitForKey();
