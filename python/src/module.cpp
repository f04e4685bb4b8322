// The compiled half of the Python package covsolve: the public C++
// interface (include/covsolve/covsolve.h) and nothing below it. The
// package's __init__.py wraps these functions with checked arguments,
// documentation and type hints; the names here are not meant to be used
// directly.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "covsolve/version.h"

PYBIND11_MODULE(_covsolve, module) {
  module.doc() = "The compiled part of covsolve: import covsolve, not this module.";
  // The version of the library this module was built from (the package's
  // __version__).
  module.attr("__version__") = COVSOLVE_VERSION;
  BindErrors(module);
  BindInstance(module);
  BindSolve(module);
  BindOptions(module);
}
