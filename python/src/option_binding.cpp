// The option table (covsolve/option_table.h) in Python: covsolve.OPTIONS
// and its Option records, read-only, and the one way the module's keywords
// are checked and set into covsolve::Options.
#include "option_binding.h"

#include <string>

#include "bindings.h"
#include "conversion.h"
#include "covsolve/option_table.h"

namespace py = pybind11;

namespace {

// A record of the table, as Python sees it.
struct Option {
  const covsolve::OptionRecord* record;
};

const char* TypeName(covsolve::OptionType type) {
  switch (type) {
    case covsolve::OptionType::kInt:
    case covsolve::OptionType::kLongLong:
      return "int";
    case covsolve::OptionType::kDouble:
      return "float";
    case covsolve::OptionType::kBytes:
      return "size";
    case covsolve::OptionType::kPath:
      break;
  }
  return "path";
}

// The default as a Python value: an int, a float, or None for one that
// means none (or a value the library works out).
py::object Default(const Option& option) {
  const covsolve::OptionRecord& record = *option.record;
  if (record.none_by_default) return py::none();
  const std::string text = covsolve::OptionDefault(record);
  covsolve::Options options;
  switch (record.type) {
    case covsolve::OptionType::kInt:
    case covsolve::OptionType::kLongLong:
      return py::int_(std::stoll(text));
    case covsolve::OptionType::kDouble:
      return py::float_(std::stod(text));
    case covsolve::OptionType::kBytes:
      return py::int_(*static_cast<long long*>(record.field(&options)));
    case covsolve::OptionType::kPath:
      break;
  }
  return py::str(text);
}

std::string Describe(const Option& option) {
  return std::string("<covsolve.Option ") + option.record->name + ": " +
         covsolve::OptionRange(*option.record) + ", default " +
         covsolve::OptionDefault(*option.record) + ">";
}

// A Python value as the table takes a number: an int (anything with
// __index__ but a bool) as a whole number, a float or another real number
// as a real one. False for any other value, of the wrong kind for every
// option, and for an int beyond long long, outside every range.
bool ToNumber(py::handle value, covsolve::OptionNumber* number) {
  if (PyBool_Check(value.ptr())) return false;
  if (PyIndex_Check(value.ptr())) {
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    number->whole = true;
    number->integer = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (number->integer == -1 && PyErr_Occurred()) throw py::error_already_set();
    return overflow == 0;
  }
  const py::object real = py::module_::import("numbers").attr("Real");
  if (!py::isinstance(value, real)) return false;
  number->real = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
  return true;
}

}  // namespace

void SetOptions(py::handle values, bool advanced, covsolve::Options* options) {
  for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(values)) {
    const covsolve::OptionRecord* record =
        py::isinstance<py::str>(key) ? covsolve::FindOption(key.cast<std::string>()) : nullptr;
    if (record == nullptr || record->advanced != advanced) {
      throw py::value_error("advanced " + py::repr(key).cast<std::string>() +
                            " is not an advanced setting (covsolve.OPTIONS lists them)");
    }
    const std::string shown = py::repr(value).cast<std::string>();
    covsolve::OptionNumber number;
    std::string fault;
    // A name is taken as open() takes it; a size also as the command line
    // writes it.
    if (record->type == covsolve::OptionType::kPath) {
      if (covsolve::SetOption(*record, FilePath(value), options, &fault)) continue;
    } else if (record->type == covsolve::OptionType::kBytes && py::isinstance<py::str>(value)) {
      if (covsolve::SetOption(*record, value.cast<std::string>(), options, &fault)) continue;
    } else if (!ToNumber(value, &number)) {
      fault = covsolve::OptionFault(*record, shown);
    } else if (covsolve::SetOption(*record, number, shown, options, &fault)) {
      continue;
    }
    throw py::value_error(std::string(record->name) + " " + fault);
  }
}

void BindOptions(py::module_& module) {
  py::class_<Option>(module, "Option", "An option of the table (covsolve.OPTIONS), read-only.")
      .def_property_readonly(
          "name", [](const Option& option) { return option.record->name; },
          "Its name: a keyword of solve(), or with advanced a key of solve()'s advanced.")
      .def_property_readonly(
          "type", [](const Option& option) { return TypeName(option.record->type); },
          "\"int\", \"float\" or \"path\".")
      .def_property_readonly(
          "advanced", [](const Option& option) { return option.record->advanced; },
          "True for the method's settings, which solve() takes in its advanced dict.")
      .def_property_readonly("default", &Default,
                             "Its default: an int, a float, or None for none.")
      .def_property_readonly(
          "range", [](const Option& option) { return covsolve::OptionRange(*option.record); },
          "The values it takes, in words, e.g. \"a whole number from 1 to 10000000\".")
      .def_property_readonly(
          "help", [](const Option& option) { return option.record->help; }, "What it does.")
      .def("__repr__", &Describe);
  py::tuple options(covsolve::OptionTable().size);
  std::size_t at = 0;
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    options[at++] = py::cast(Option{&record});
  }
  module.attr("OPTIONS") = options;
}
