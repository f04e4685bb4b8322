#pragma once

#include "classic/instance_lists.h"
#include "problem/instance_file.h"

// The instance file holds whitespace-separated decimal integers: the number
// of rows m, the number of columns n, the n column costs, then for each row
// the number k of columns that cover it followed by those k column numbers
// (1 ... n). A file is read whole or not at all.

// Reads the instance file at `path` into `instance`, in list form only.
// Returns 1 when the file was read. Returns 0, with `instance` left empty
// and nothing allocated, when the file is missing ("il file non c'è" is
// printed, with no line end), cannot be opened for another reason (one line
// names the file and the system's reason; a folder is such a file), breaks
// the format (one line names the file and the fault), or cannot be held in
// memory (one line says so). Memory is taken only as the file's values
// arrive, so a header that announces more than the file holds costs nothing.
int ReadInstanceLists(const char* path, TInstanceLists* instance);

// The lists that the instance file reader read (in any of its formats),
// copied into `instance`'s arrays. False, with `instance` empty, when the
// memory cannot be had.
bool TakeLists(const covsolve::internal::InstanceLists& lists, TInstanceLists* instance);

// Reads the instance file at `path` into GS, which must be empty, and builds
// every derived structure and working list with all rows and columns active.
// Returns 1 when the instance was read; 0 when ReadInstanceLists turns the
// file down or the record's memory cannot be had (one line says so), and GS
// is then left empty with nothing allocated.
int Leggi(const char* path);

// Console dump of the instance held in GS; waits for a key twice on the way.
void ControllaDati();
