/*
 * Turns Python values into C++ integers, vectors and path strings, or throws an exception that
 * pybind11 raises in Python. The list functions walk an iterable through Entries and pass each
 * element, labelled by Place, to the function one level down, so labels nest as lists do.
 * Everything here calls the Python C API, so the caller must hold the GIL.
 */
#include "conversion.h"

#include <climits>

namespace py = pybind11;

namespace {

// A str is iterable, but never meant as a list of numbers.
py::iterator Entries(py::handle values, const std::string& name) {
  if (py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values) ||
      !py::isinstance<py::iterable>(values)) {
    throw py::type_error(name + " must be a sequence of whole numbers, not " +
                         py::repr(values).cast<std::string>());
  }
  return py::iter(values);
}

std::string Place(const std::string& name, std::size_t position) {
  return name + "[" + std::to_string(position) + "]";
}

}  // namespace

std::string FilePath(py::handle path) {
  PyObject* encoded = nullptr;
  if (PyUnicode_FSConverter(path.ptr(), &encoded) == 0) throw py::error_already_set();
  // The converter hands over a new reference to a bytes object; stealing it means it is released
  // once its bytes are in the string.
  return py::reinterpret_steal<py::bytes>(encoded);
}

long long WholeNumber(py::handle value, const std::string& place) {
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    // The failed conversion left a Python error set, which must be cleared before repr runs; the
    // TypeError thrown instead names the place.
    PyErr_Clear();
    throw py::type_error(place + " is not a whole number: " + py::repr(value).cast<std::string>());
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // An overflow is reported through this flag with no Python error set, so the number is printed
  // from the Python int.
  if (overflow != 0) {
    throw py::value_error(place + " is " + py::str(index).cast<std::string>() +
                          ", beyond a 64-bit integer");
  }
  // -1 is both a valid number and the error return; only the pending error tells them apart.
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

int Index(py::handle value, const std::string& place) {
  const long long number = WholeNumber(value, place);
  if (number < INT_MIN || number > INT_MAX) {
    throw py::value_error(place + " is " + std::to_string(number) +
                          ", beyond the numbers of rows and columns");
  }
  return static_cast<int>(number);
}

std::vector<long long> WholeNumbers(py::handle values, const std::string& name) {
  std::vector<long long> numbers;
  for (py::handle value : Entries(values, name)) {
    // The size before the push is this entry's position, counted from 0.
    numbers.push_back(WholeNumber(value, Place(name, numbers.size())));
  }
  return numbers;
}

std::vector<int> Indices(py::handle values, const std::string& name) {
  std::vector<int> indices;
  for (py::handle value : Entries(values, name)) {
    indices.push_back(Index(value, Place(name, indices.size())));
  }
  return indices;
}

std::vector<std::vector<int>> IndexLists(py::handle lists, const std::string& name) {
  std::vector<std::vector<int>> converted;
  for (py::handle list : Entries(lists, name)) {
    converted.push_back(Indices(list, Place(name, converted.size())));
  }
  return converted;
}
