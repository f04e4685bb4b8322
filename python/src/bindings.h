// What the _covsolve extension binds, one file per concern, each function
// called once from module.cpp when Python imports the module.
#pragma once

#include <pybind11/pybind11.h>

// covsolve::Error as OSError (an I/O fault) or ValueError (anything else).
void BindErrors(pybind11::module_& module);
// Instance, read, check_cover and the .sol files.
void BindInstance(pybind11::module_& module);
// Result, Progress and solve.
void BindSolve(pybind11::module_& module);
// Option and OPTIONS, the library's option table.
void BindOptions(pybind11::module_& module);
