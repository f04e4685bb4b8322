// covsolve::Error raised in Python: a fault of the input is a ValueError
// with the library's whole message; a fault of the system (an errno, from
// opening or reading a file) is an OSError carrying that errno and the
// file name, so that Python picks the subclass (FileNotFoundError,
// PermissionError, ...) as it does for its own file functions. The file
// name and the message are decoded as os.fsdecode does: a name that is not
// UTF-8 comes back as the str that names it, not as a UnicodeDecodeError.
// std::bad_alloc needs nothing here: pybind11 raises MemoryError for it.
#include <exception>
#include <string>

#include "bindings.h"
#include "covsolve/covsolve.h"

namespace py = pybind11;

namespace {

// The library's text (a file name as the system has it, or a message that
// holds one) as a str, decoded with the file system's encoding and its
// surrogate escapes, which never fail.
py::object Decoded(const std::string& text) {
  PyObject* decoded =
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(decoded);
}

// Sets the OSError subclass of the errno, with the reason and the file.
void RaiseOsError(const covsolve::Error& error) {
  std::string reason = error.fault();
  if (error.line() > 0) reason = "line " + std::to_string(error.line()) + ": " + reason;
  // OSError(errno, strerror, filename) returns the errno's subclass.
  const py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError);
  const py::object raised = os_error(error.system_error(), Decoded(reason), Decoded(error.file()));
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
}

// Sets a ValueError with the library's whole message.
void RaiseValueError(const covsolve::Error& error) {
  PyErr_SetObject(PyExc_ValueError, Decoded(error.what()).ptr());
}

void Translate(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const covsolve::Error& error) {
    try {
      if (error.system_error() != 0) {
        RaiseOsError(error);
      } else {
        RaiseValueError(error);
      }
    } catch (py::error_already_set& failure) {
      failure.restore();  // the exception could not even be made (no memory): raise that
    }
  }
}

}  // namespace

void BindErrors(py::module_&) { py::register_exception_translator(&Translate); }
