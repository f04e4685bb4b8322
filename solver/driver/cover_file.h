#pragma once

#include <string>

// The cover file of an instance: the file NAME.sol in the folder of the
// --solutions option, for the instance file NAME.txt (or NAME, when the
// file's name does not end in ".txt"). It holds two lines: the cover's
// cost, then its columns numbered from 1 as in the instance file,
// ascending, separated by single blanks (an empty line for an empty
// cover). A cover file is written whole or not at all: into a temporary
// file beside it, which is synced and then renamed over it.

// The cover file's path for the instance file `instance_path` in `folder`.
std::string CoverFilePath(const char* folder, const char* instance_path);

// Writes the cover `cols[0 .. num_cols)` (0-based, ascending) of cost `cost`
// to `path`. Returns true when the file is in place. Otherwise one line on
// standard error names the file and the system's reason (also left in
// *error), the temporary file is gone and whatever was at `path` before is
// untouched.
bool WriteCoverFile(const std::string& path, long long cost, const int* cols, int num_cols,
                    int* error);
