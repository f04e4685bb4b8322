// The library's option table in Python: how the module's keywords reach
// covsolve::Options (option_binding.cpp, which also binds the table as
// covsolve.OPTIONS).
#pragma once

#include <pybind11/pybind11.h>

#include "covsolve/covsolve.h"

// Sets each option of `values`, a dict of option names and values, into
// *options through its record of the table: the options set by value
// (time_limit, ...) or, with `advanced`, the fields of Options::advanced.
// A value is an int (anything with __index__ but a bool) or another real
// number (a float); the record checks it. Raises ValueError in the
// table's one form after the name ("time_limit -1 is not a number of
// seconds (a decimal number, 0 or more)"), or, for a name that is no such
// option, "advanced 'x' is not an advanced setting (covsolve.OPTIONS lists
// them)".
void SetOptions(pybind11::handle values, bool advanced, covsolve::Options* options);
