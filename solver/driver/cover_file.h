#pragma once

#include <string>

// The cover file of an instance: the file NAME.sol in the folder of the
// --solutions option, for the instance file NAME.txt (or NAME, when the
// file's name does not end in ".txt"), written by covsolve::WriteSolution.

// The cover file's path for the instance file `instance_path` in `folder`.
std::string CoverFilePath(const char* folder, const char* instance_path);
