#pragma once

#include <string>

// A file's name as the command line shows it, wherever it shows one (the
// result block, messages, log and status lines): a name of printable ASCII
// without a backslash or a double quote stands for itself; any other is
// put in double quotes, with \xNN (two upper-case hex digits) for each byte
// outside blank .. tilde, \\ for a backslash and \" for a double quote. So
// a newline in a name cannot break the block's fixed layout, nor can an
// escape sequence reach the terminal.
std::string ShownName(const std::string& name);
