#pragma once

// Reads the instance file at `path` into GS, which must be empty, and builds
// every derived structure and working list with all rows and columns active.
// The file holds whitespace-separated decimal integers: the number of rows m,
// the number of columns n, the n column costs, then for each row the number
// k of columns that cover it followed by those k column numbers (1 ... n).
//
// Returns 1 when the instance was read. Returns 0 when the file cannot be
// opened ("il file non c'è" is printed) or breaks the format (one line names
// the file and the fault); GS is then left empty and nothing stays allocated.
int Leggi(const char* path);

// Console dump of the instance held in GS; waits for a key twice on the way.
void ControllaDati();
