// Python values turned into the library's paths and vectors. A path is
// taken as open() takes one (see FilePath). Each entry of a list must be
// a whole number (an int, a bool or a numpy integer: anything with
// __index__); a float or a string raises TypeError, a number beyond the
// library's types ValueError. Messages name the entry: `place` for one
// value, `name` with the entry's position in a list, e.g. "rows[2][0]".
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

// A str, bytes or os.PathLike path as the bytes the system takes: a str
// encoded as os.fsencode does, so that a name that is not UTF-8 (held as
// surrogate escapes, as os.listdir gives it) names its own file. Raises
// ValueError("embedded null byte") for a NUL byte, which would cut the
// name short, and TypeError for anything else, as open() does.
std::string FilePath(pybind11::handle path);

long long WholeNumber(pybind11::handle value, const std::string& place);
std::vector<long long> WholeNumbers(pybind11::handle values, const std::string& name);
// Row or column numbers: each within the range of int (the library
// checks them against the instance).
int Index(pybind11::handle value, const std::string& place);
std::vector<int> Indices(pybind11::handle values, const std::string& name);
std::vector<std::vector<int>> IndexLists(pybind11::handle lists, const std::string& name);
