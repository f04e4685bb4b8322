// Instance, read, check_cover and the .sol files in Python. An Instance is
// immutable and shares its data when copied, so Python holds its own copy
// of what the library returns.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "conversion.h"
#include "covsolve/covsolve.h"
#include "interrupt_guard.h"

namespace py = pybind11;

namespace {

// Instance(costs, rows=...) or Instance(costs, columns=..., num_rows=...).
covsolve::Instance MakeInstance(const py::object& costs, const py::object& rows,
                                const py::object& columns, const py::object& num_rows) {
  // The two flags are equal when neither or both were given, so one test rejects both cases and
  // exactly one form is left below.
  if (rows.is_none() == columns.is_none()) {
    throw py::value_error("give the matrix as rows=... or as columns=... (with num_rows), not " +
                          std::string(rows.is_none() ? "neither" : "both"));
  }
  if (!rows.is_none()) {
    // FromRows takes no row count, so a num_rows given here would otherwise be dropped without a
    // word.
    if (!num_rows.is_none()) {
      throw py::value_error("num_rows goes with columns=..., not with rows=...");
    }
    return covsolve::Instance::FromRows(WholeNumbers(costs, "costs"), IndexLists(rows, "rows"));
  }
  // The column lists cannot give the count themselves, since a row that no column covers appears
  // in none of them.
  if (num_rows.is_none()) throw py::value_error("columns=... needs num_rows, the number of rows");
  return covsolve::Instance::FromColumns(WholeNumbers(costs, "costs"),
                                         IndexLists(columns, "columns"),
                                         Index(num_rows, "num_rows"));
}

using IndexArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// For from_matrix, which has the matrix in compressed-column form: the
// rows of column j are rows[starts[j] .. starts[j + 1] - 1].
covsolve::Instance FromCompressedColumns(const py::object& costs, long long num_rows,
                                         const IndexArray& starts, const IndexArray& rows) {
  // Converted first, because the number of costs fixes how many starts there must be.
  const std::vector<long long> column_costs = WholeNumbers(costs, "costs");
  // Keeps the narrowing to int at the end exact, and with it that of each row number, which is
  // checked to be below num_rows.
  if (num_rows < 0 || num_rows > INT_MAX) {
    throw py::value_error("the number of rows is out of range");
  }
  // There is one start more than there are columns, the last one closing the last column: 3 costs
  // need 4 starts. Both arrays must have one dimension for the accessors below.
  if (starts.ndim() != 1 || rows.ndim() != 1 ||
      starts.shape(0) != static_cast<py::ssize_t>(column_costs.size()) + 1) {
    throw py::value_error("the column starts do not fit the costs");
  }
  // The argument type has already converted both arrays to 64-bit integers. These accessors check
  // no bounds, so the size test above and the range test in the loop are what keep the reads
  // inside the arrays.
  const auto start = starts.unchecked<1>();
  const auto row = rows.unchecked<1>();
  std::vector<std::vector<int>> columns(column_costs.size());
  for (std::size_t j = 0; j < columns.size(); j++) {
    const py::ssize_t first = start(j);
    const py::ssize_t end = start(j + 1);
    // Equal bounds are allowed and give a column with no rows. With starts 0, 2, 2, 3 and rows 0,
    // 1, 1, column 0 gets rows 0 and 1, column 1 none and column 2 row 1.
    if (first < 0 || first > end || end > rows.shape(0)) {
      throw py::value_error("the column starts are not ascending within the row numbers");
    }
    for (py::ssize_t k = first; k < end; k++) {
      // Compared as 64-bit values before the cast, so that a large number cannot wrap into a valid
      // row.
      if (row(k) < 0 || row(k) >= num_rows) {
        throw py::value_error("column " + std::to_string(j) + " lists row " +
                              std::to_string(row(k)) + ", outside 0 .. " +
                              std::to_string(num_rows - 1));
      }
      columns[j].push_back(static_cast<int>(row(k)));
    }
  }
  return covsolve::Instance::FromColumns(column_costs, std::move(columns),
                                         static_cast<int>(num_rows));
}

// Throws Python's IndexError unless the column is in range. A negative number is rejected too,
// rather than counted from the end as in a Python list: with 4 columns, -1 fails just as 4 does.
void CheckColumn(const covsolve::Instance& instance, int column) {
  if (column < 0 || column >= instance.num_columns()) {
    throw py::index_error("column " + std::to_string(column) +
                          " is not a column of the instance (0 .. " +
                          std::to_string(instance.num_columns() - 1) + ")");
  }
}

// Builds a new vector at each call, so changing the list in Python leaves the instance as it was.
// It serves both the costs property and the pickled state.
std::vector<long long> Costs(const covsolve::Instance& instance) {
  std::vector<long long> costs(static_cast<std::size_t>(instance.num_columns()));
  for (int j = 0; j < instance.num_columns(); j++) costs[j] = instance.cost(j);
  return costs;
}

// Copies the rows of each column in column order, the layout that FromColumns takes back when
// unpickling.
std::vector<std::vector<int>> ColumnLists(const covsolve::Instance& instance) {
  std::vector<std::vector<int>> columns(static_cast<std::size_t>(instance.num_columns()));
  for (int j = 0; j < instance.num_columns(); j++) columns[j] = instance.rows_of(j);
  return columns;
}

std::string Describe(const covsolve::Instance& instance) {
  return "<covsolve.Instance: " + std::to_string(instance.num_rows()) + " rows, " +
         std::to_string(instance.num_columns()) + " columns, " +
         std::to_string(instance.num_nonzeros()) + " non-zeros>";
}

// Pickled as its costs, its columns' rows and its number of rows.
py::tuple InstanceState(const covsolve::Instance& instance) {
  // InstanceFromState reads these three by position, so the order must stay the same in both. The
  // row count is stored because rows without a column would otherwise be lost.
  return py::make_tuple(Costs(instance), ColumnLists(instance), instance.num_rows());
}

covsolve::Instance InstanceFromState(const py::tuple& state) {
  // The size is checked before the items are read by position. The instance is then rebuilt
  // through FromColumns, as one given by columns=... is.
  if (state.size() != 3) throw py::value_error("not a pickled covsolve.Instance");
  return covsolve::Instance::FromColumns(state[0].cast<std::vector<long long>>(),
                                         state[1].cast<std::vector<std::vector<int>>>(),
                                         state[2].cast<int>());
}

// Reads without the GIL, so that other threads run meanwhile; Ctrl-C on
// the main thread stops the read and raises KeyboardInterrupt. `path` is
// anything open() takes (FilePath).
covsolve::Instance Read(const py::object& path, const std::string& format_name) {
  // The path is converted while the GIL is still held, as FilePath calls into Python.
  const std::string file = FilePath(path);
  const covsolve::Format format = covsolve::ParseFormat(format_name);
  // Declared outside the block because the guard's signal handler stores to it: it must outlive
  // the guard, and it is read once more afterwards.
  std::atomic<bool> stop{false};
  std::optional<covsolve::Instance> instance;
  {
    // The order of these two matters. The guard needs the GIL when it is made, so it comes before
    // the release; on leaving the block, by an exception too, the GIL is taken back first and then
    // SIGINT returns to Python's handler.
    InterruptGuard guard(&stop);
    py::gil_scoped_release unlocked;
    try {
      instance = covsolve::ReadInstance(file, format, nullptr, &stop);
    } catch (const covsolve::Error&) {
      if (!stop.load()) throw;  // a fault of the file; a stopped read says only that it stopped
    }
  }
  // Tested even when the read succeeded, as Ctrl-C may come after the reader's last look at the
  // flag and would otherwise be lost. It must also precede the use of the instance, which is empty
  // after a stopped read.
  if (stop.load()) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  // A value is certain here: a read that was not stopped either filled it or threw.
  return std::move(*instance);
}

// Returns the cost that the library works out for the columns, or raises its description of the
// fault as a ValueError.
long long CheckCover(const covsolve::Instance& instance, const py::object& columns) {
  long long cost = 0;
  std::string fault;
  if (!covsolve::CheckCover(instance, Indices(columns, "columns"), &cost, &fault)) {
    throw py::value_error(fault);
  }
  return cost;
}

// The .sol files, at paths that are anything open() takes (FilePath).
void WriteSolution(const py::object& path, const py::object& cost, const py::object& columns) {
  // All three arguments are converted before the library is called, so a bad one raises before the
  // file is touched.
  const std::string file = FilePath(path);
  const long long total = WholeNumber(cost, "cost");
  covsolve::WriteSolution(file, total, Indices(columns, "columns"));
}

// The pair reaches Python as a tuple of the cost and a list of columns.
std::pair<long long, std::vector<int>> ReadSolution(const py::object& path) {
  covsolve::Solution solution = covsolve::ReadSolution(FilePath(path));
  return {solution.cost, std::move(solution.columns)};
}

constexpr const char* kInstanceDoc =
    R"(A set-covering instance: a whole-number cost per column (of any sign)
and the rows each column covers. Rows and columns are numbered from 0.
Immutable; picklable.

Instance(costs, rows=[[0, 3], [3, 4], ...])
    rows[i] lists the columns that cover row i (repeats count once).
Instance(costs, columns=[[0, 1], [1], ...], num_rows=m)
    columns[j] lists the rows that column j covers, one list per cost.
Instance.from_matrix(A, costs)
    A is a rows x columns 0/1 numpy array or scipy.sparse matrix.
covsolve.read(path)
    from an instance file.

Raises ValueError for a row or column out of range, a negative num_rows,
a count of column lists other than the count of costs, or costs whose
magnitudes add up to more than 2**53; TypeError for entries that are not
whole numbers.)";

}  // namespace

// The class is registered before the functions, so that the signatures pybind11 generates for them
// show Instance by its Python name.
void BindInstance(py::module_& module) {
  py::class_<covsolve::Instance>(module, "Instance", kInstanceDoc)
      .def(py::init(&MakeInstance), py::arg("costs"), py::kw_only(), py::arg("rows") = py::none(),
           py::arg("columns") = py::none(), py::arg("num_rows") = py::none(),
           "Instance(costs, *, rows=None, columns=None, num_rows=None): see the class.")
      .def_static("_from_compressed_columns", &FromCompressedColumns, py::arg("costs"),
                  py::arg("num_rows"), py::arg("starts"), py::arg("rows"))
      .def_property_readonly("num_rows", &covsolve::Instance::num_rows, "The number of rows.")
      .def_property_readonly("num_columns", &covsolve::Instance::num_columns,
                             "The number of columns.")
      .def_property_readonly("num_nonzeros", &covsolve::Instance::num_nonzeros,
                             "The number of distinct (row, column) pairs covered.")
      .def_property_readonly("costs", &Costs, "The columns' costs, a new list.")
      .def(
          "cost",
          [](const covsolve::Instance& instance, int column) {
            // The check comes before the library call, so an invalid column never reaches it;
            // rows_of below does the same.
            CheckColumn(instance, column);
            return instance.cost(column);
          },
          py::arg("column"), "cost(column) -> int. Raises IndexError outside 0 .. num_columns - 1.")
      .def(
          "rows_of",
          [](const covsolve::Instance& instance, int column) {
            CheckColumn(instance, column);
            return instance.rows_of(column);
          },
          py::arg("column"),
          "rows_of(column) -> list[int]: the rows the column covers, ascending.\n"
          "Raises IndexError outside 0 .. num_columns - 1.")
      .def("__repr__", &Describe)
      .def(py::pickle(&InstanceState, &InstanceFromState));

  // The format has no default here, so the caller must name one; Read passes the name to
  // ParseFormat before it opens anything.
  module.def("read", &Read, py::arg("path"), py::arg("format"));
  module.def("check_cover", &CheckCover, py::arg("instance"), py::arg("columns"));
  module.def("write_solution", &WriteSolution, py::arg("path"), py::arg("cost"),
             py::arg("columns"));
  module.def("read_solution", &ReadSolution, py::arg("path"));
}
