// solve in Python: the search runs without the GIL, so that other Python
// threads (and other solves) run meanwhile; the callbacks take the GIL
// back while they run; Ctrl-C on the main thread stops the search through
// Options::stop (interrupt_guard.h).
#include <pybind11/stl.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "conversion.h"
#include "covsolve/covsolve.h"
#include "interrupt_guard.h"
#include "option_binding.h"

namespace py = pybind11;

namespace {

// Thrown through the search to end it at once when a Python callback has
// raised; the Python error itself waits in the CallbackRelay.
struct CallbackFailed {};

// The Python callbacks of one solve, and the first error one of them
// raised. The search copies the Options' std::function objects without
// the GIL, and copying a py::object needs it: so those functions hold only
// a pointer to this record, which lives (and dies, with the GIL held) in
// the solve's frame.
class CallbackRelay {
 public:
  CallbackRelay(py::object on_progress, py::object on_cover)
      : on_progress_(std::move(on_progress)), on_cover_(std::move(on_cover)) {}

  bool has_cover_callback() const { return !on_cover_.is_none(); }
  // The last progress seen: the library reports once more at the end of a
  // search, with what the result holds.
  const covsolve::Progress& last_progress() const { return last_progress_; }

  // Called on the solving thread without the GIL (is_none() only compares
  // pointers).
  void Progress(const covsolve::Progress& progress) {
    last_progress_ = progress;
    if (on_progress_.is_none()) return;
    py::gil_scoped_acquire locked;
    Call([&] { on_progress_(progress); });
  }

  void Cover(long long cost, const std::vector<int>& columns) {
    py::gil_scoped_acquire locked;
    Call([&] { on_cover_(cost, columns); });
  }

  // With the GIL held, after the search has ended by CallbackFailed.
  [[noreturn]] void RaiseFailure() { throw *failure_; }

 private:
  template <typename PythonCall>
  void Call(const PythonCall& call) {
    try {
      call();
    } catch (py::error_already_set& error) {
      failure_.emplace(std::move(error));
      throw CallbackFailed();
    }
  }

  py::object on_progress_;
  py::object on_cover_;
  covsolve::Progress last_progress_ = {};
  std::optional<py::error_already_set> failure_;
};

// The start cover. The library takes an empty start as none; here an
// empty list is a start like any other, and a cover only of no rows.
std::vector<int> StartCover(const covsolve::Instance& instance, py::handle start) {
  std::vector<int> columns = Indices(start, "start");
  std::string fault;
  if (columns.empty() && !covsolve::CheckCover(instance, columns, nullptr, &fault)) {
    throw covsolve::Error("", 0, "the start is not a cover: " + fault);
  }
  return columns;
}

// `settings` (time_limit, node_limit, threads) and `advanced` are dicts
// of the options given, which the option table checks and sets; the
// package's solve() leaves out those given as None and checks the rest of
// its arguments' types.
covsolve::Result Solve(const covsolve::Instance& instance, py::dict settings, py::dict advanced,
                       py::object start, py::object on_progress, py::object on_cover) {
  covsolve::Options options;
  SetOptions(settings, false, &options);
  SetOptions(advanced, true, &options);
  if (!start.is_none()) options.start = StartCover(instance, start);
  std::atomic<bool> stop{false};
  options.stop = &stop;
  CallbackRelay relay(std::move(on_progress), std::move(on_cover));
  options.on_progress = [&relay](const covsolve::Progress& progress) { relay.Progress(progress); };
  if (relay.has_cover_callback()) {
    options.on_cover = [&relay](long long cost, const std::vector<int>& columns) {
      relay.Cover(cost, columns);
    };
  }
  covsolve::Result result;
  bool callback_failed = false;
  {
    InterruptGuard guard(&stop);
    py::gil_scoped_release unlocked;
    try {
      result = covsolve::Solve(instance, options);
    } catch (const CallbackFailed&) {
      callback_failed = true;
    }
  }
  if (callback_failed) relay.RaiseFailure();
  return result;
}

py::object IntOrNone(bool present, long long value) {
  return present ? py::object(py::int_(value)) : py::object(py::none());
}

// 100 * (cost - bound) / max(|cost|, 1), as the command line shows it.
py::object Gap(const covsolve::Result& result) {
  if (!result.has_cover || !result.has_bound) return py::none();
  const long long magnitude = std::llabs(result.cost);
  const double scale = magnitude > 1 ? static_cast<double>(magnitude) : 1.0;
  return py::float_(100.0 * static_cast<double>(result.cost - result.bound) / scale);
}

std::string Text(const py::object& value) { return py::str(value).cast<std::string>(); }

std::string DescribeResult(const covsolve::Result& result) {
  return "<covsolve.Result: " + std::string(covsolve::StatusName(result.status)) + ", cost " +
         Text(IntOrNone(result.has_cover, result.cost)) + ", bound " +
         Text(IntOrNone(result.has_bound, result.bound)) + ", " +
         std::to_string(result.columns.size()) + " columns, " + std::to_string(result.nodes) +
         " nodes>";
}

std::string DescribeProgress(const covsolve::Progress& progress) {
  return "<covsolve.Progress: " + Text(py::float_(progress.seconds)) + " s, " +
         std::to_string(progress.nodes) + " nodes, " + std::to_string(progress.open_nodes) +
         " open, cover " + Text(IntOrNone(progress.has_cover, progress.cover_cost)) + ", bound " +
         Text(IntOrNone(progress.has_bound, progress.bound)) + ">";
}

void BindResult(py::module_& module) {
  using covsolve::Result;
  py::class_<Result>(module, "Result", "What solve() found; see the properties.")
      .def_property_readonly(
          "status", [](const Result& result) { return covsolve::StatusName(result.status); },
          "\"optimal\", \"no cover\", \"time limit\", \"node limit\", \"memory limit\", "
          "\"interrupted\" or \"out of memory\".")
      .def_property_readonly(
          "cost", [](const Result& result) { return IntOrNone(result.has_cover, result.cost); },
          "The cover's cost (int), or None when there is no cover.")
      .def_readonly("columns", &Result::columns,
                    "The cover's columns, from 0, ascending (a list; empty without a cover).")
      .def_property_readonly(
          "bound", [](const Result& result) { return IntOrNone(result.has_bound, result.bound); },
          "A proven lower bound on every cover's cost (int), equal to cost when optimal (a weaker "
          "one when the search stopped early); None when none is known: the instance has no "
          "cover, or the search stopped before its reduction knew anything.")
      .def_property_readonly("gap", &Gap,
                             "100 * (cost - bound) / max(|cost|, 1), or None without a cover "
                             "or a bound.")
      .def_readonly("nodes", &Result::nodes, "Nodes bounded, the root included.")
      .def_readonly("seconds", &Result::seconds, "Wall-clock seconds in the search.")
      .def_property_readonly(
          "uncovered_row",
          [](const Result& result) {
            return IntOrNone(result.uncovered_row >= 0, result.uncovered_row);
          },
          "With status \"no cover\": a row that no column covers; else None.")
      .def_readonly("threads", &Result::threads,
                    "The threads that searched: those asked for (4096 at most), or fewer when the "
                    "system would start no more; 0 when the search ended before it began.")
      .def_readonly("peak_memory", &Result::peak_memory,
                    "The most bytes the process held while the search ran (resident memory).")
      .def_readonly("peak_disk_nodes", &Result::peak_disk_nodes,
                    "The most open nodes kept on disk at once (memory_limit).")
      .def_readonly("peak_disk_bytes", &Result::peak_disk_bytes,
                    "The bytes those nodes took on disk.")
      .def("__repr__", &DescribeResult);
}

void BindProgress(py::module_& module) {
  using covsolve::Progress;
  py::class_<Progress>(module, "Progress", "What a running search shows of itself (on_progress).")
      .def_readonly("seconds", &Progress::seconds, "Seconds since solve() started.")
      .def_readonly("nodes", &Progress::nodes, "Nodes bounded so far, the root included.")
      .def_readonly("open_nodes", &Progress::open_nodes, "Nodes waiting to be expanded.")
      .def_readonly("memory", &Progress::memory, "Bytes the process holds (resident memory).")
      .def_readonly("disk_nodes", &Progress::disk_nodes,
                    "Of the open nodes, those kept on disk (memory_limit).")
      .def_property_readonly(
          "cover",
          [](const Progress& progress) {
            return IntOrNone(progress.has_cover, progress.cover_cost);
          },
          "The best cover's cost so far (int), or None.")
      .def_property_readonly(
          "bound",
          [](const Progress& progress) { return IntOrNone(progress.has_bound, progress.bound); },
          "The best proven lower bound so far (int), or None.")
      .def("__repr__", &DescribeProgress);
}

}  // namespace

void BindSolve(py::module_& module) {
  BindResult(module);
  BindProgress(module);
  module.def("solve", &Solve, py::arg("instance"), py::arg("settings"), py::arg("advanced"),
             py::arg("start"), py::arg("on_progress"), py::arg("on_cover"));
}
