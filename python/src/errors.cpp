// covsolve::Error raised in Python: a fault of the input is a ValueError
// with the library's whole message; a fault of the system (an errno, from
// opening or reading a file) is an OSError carrying that errno and the
// file name, so that Python picks the subclass (FileNotFoundError,
// PermissionError, ...) as it does for its own file functions.
// std::bad_alloc needs nothing here: pybind11 raises MemoryError for it.
#include <exception>
#include <string>

#include "bindings.h"
#include "covsolve/covsolve.h"

namespace py = pybind11;

namespace {

void RaiseOsError(const covsolve::Error& error) {
  std::string reason = error.fault();
  if (error.line() > 0) reason = "line " + std::to_string(error.line()) + ": " + reason;
  // OSError(errno, strerror, filename) returns the errno's subclass.
  const py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError);
  try {
    const py::object raised = os_error(error.system_error(), reason, error.file());
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
  } catch (py::error_already_set& failure) {
    failure.restore();  // the OSError could not even be made (no memory): raise that
  }
}

void Translate(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const covsolve::Error& error) {
    if (error.system_error() != 0) {
      RaiseOsError(error);
    } else {
      PyErr_SetString(PyExc_ValueError, error.what());
    }
  }
}

}  // namespace

void BindErrors(py::module_&) { py::register_exception_translator(&Translate); }
