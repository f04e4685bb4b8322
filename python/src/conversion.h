// Python values turned into the library's vectors. Each entry must be a
// whole number (an int, a bool or a numpy integer: anything with
// __index__); a float or a string raises TypeError, a number beyond the
// library's types ValueError. Messages name the entry: `place` for one
// value, `name` with the entry's position in a list, e.g. "rows[2][0]".
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

long long WholeNumber(pybind11::handle value, const std::string& place);
std::vector<long long> WholeNumbers(pybind11::handle values, const std::string& name);
// Row or column numbers: each within the range of int (the library
// checks them against the instance).
int Index(pybind11::handle value, const std::string& place);
std::vector<int> Indices(pybind11::handle values, const std::string& name);
std::vector<std::vector<int>> IndexLists(pybind11::handle lists, const std::string& name);
