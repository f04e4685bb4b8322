#pragma once

#include <string>

// The batch's console: standard output, where it shows its progress and
// results and says why it skips a file.

// Waits for one key: shows everything printed so far, then reads one
// character from standard input and discards it (end of input does not
// block). The solver pauses so after some error messages and after each
// instance's report.
void WaitForKey();

// Says why the loader turns a file down: printf-style, on the console as
// the batch prints it; or, while CollectLoaderMessages has a text, appended
// to that text, for a caller that shows them its own way (covsolve
// --classic, on standard error).
void SayLoaderMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the loader's messages to `text` from now on; null: back to the
// console.
void CollectLoaderMessages(std::string* text);
