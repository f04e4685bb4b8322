/*
 * Builds an Instance from costs and either row lists or column lists, and answers queries on it.
 * Both factories check the counts and costs and throw Error on the first fault, then pack the
 * lists into LineLists with each index checked. The matrix is made from row lists, so column lists
 * are transposed first. The data is filled while still private to the factory, then held through a
 * pointer to const that the accessors read.
 */
#include <climits>
#include <string>
#include <utility>

#include "api/instance_data.h"
#include "covsolve/covsolve.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;
namespace {

// Rows and columns are numbered by ints.
constexpr long long kMaxCount = INT_MAX;

// Lists given by the caller, checked as they are turned into the library's
// form: every entry within 0 .. bound - 1. `what` and `entry` name them in
// a fault ("row", "column").
LineLists CheckedLists(const std::vector<std::vector<int>>& lists, int bound, const char* what,
                       const char* entry) {
  LineLists checked;
  checked.start.reserve(lists.size() + 1);
  // List i fills entries from start[i] up to, not including, start[i + 1], hence one more start
  // than lists. The lists {0, 2}, {} and {1} give starts 0, 2, 2, 3 and entries 0, 2, 1; order and
  // repeats are kept here.
  checked.start.push_back(0);
  for (std::size_t i = 0; i < lists.size(); i++) {
    for (int value : lists[i]) {
      if (value < 0 || value >= bound) {
        throw Error("", 0,
                    std::string(what) + " " + std::to_string(i) + " lists " + entry + " " +
                        std::to_string(value) + ", outside 0 .. " + std::to_string(bound - 1));
      }
      checked.entries.push_back(value);
    }
    checked.start.push_back(checked.entries.size());
  }
  return checked;
}

void CheckCosts(const std::vector<long long>& costs) {
  const std::string fault = CostRangeFault(costs);
  if (!fault.empty()) throw Error("", 0, fault);
}

void CheckCount(std::size_t count, const char* what) {
  if (count > static_cast<std::size_t>(kMaxCount)) {
    throw Error("", 0, std::string("too many ") + what + " (" + std::to_string(count) +
                           "): at most " + std::to_string(kMaxCount));
  }
}

}  // namespace

Instance::Instance(std::shared_ptr<const detail::InstanceData> data) : data_(std::move(data)) {}

Instance Instance::FromRows(std::vector<long long> costs, std::vector<std::vector<int>> rows) {
  CheckCount(costs.size(), "columns");
  CheckCount(rows.size(), "rows");
  CheckCosts(costs);
  // The cast cannot overflow, since CheckCount has already bounded the size by INT_MAX.
  const int num_cols = static_cast<int>(costs.size());
  const LineLists row_lists = CheckedLists(rows, num_cols, "row", "column");
  // The entries are copied by now; dropping the nested lists before the matrix is built lowers
  // peak memory.
  rows = {};
  auto data = std::make_shared<detail::InstanceData>();
  data->instance.costs = std::move(costs);
  data->instance.matrix = MatrixFromRows(num_cols, row_lists);
  return detail::InstanceAccess::Make(std::move(data));
}

Instance Instance::FromColumns(std::vector<long long> costs, std::vector<std::vector<int>> columns,
                               int num_rows) {
  if (num_rows < 0) throw Error("", 0, "the number of rows is negative: " + std::to_string(num_rows));
  if (columns.size() != costs.size()) {
    throw Error("", 0, std::to_string(columns.size()) + " column lists for " +
                           std::to_string(costs.size()) + " costs: one list per column");
  }
  // The sizes are known to be equal here, so this one check bounds the column lists too.
  CheckCount(costs.size(), "columns");
  CheckCosts(costs);
  // Transposed twice, so that the columns come out ascending without
  // repeats whatever order they were given in.
  const LineLists column_lists = CheckedLists(columns, num_rows, "column", "row");
  columns = {};
  // With two rows, columns {1, 0} and {1} become rows {0} and {0, 1}.
  const LineLists row_lists = Transpose(column_lists, num_rows);
  auto data = std::make_shared<detail::InstanceData>();
  data->instance.costs = std::move(costs);
  // The column count comes from the stored costs because the parameter has been moved from.
  data->instance.matrix = MatrixFromRows(static_cast<int>(data->instance.costs.size()), row_lists);
  return detail::InstanceAccess::Make(std::move(data));
}

int Instance::num_rows() const { return data_->instance.num_rows(); }
int Instance::num_columns() const { return data_->instance.num_cols(); }
long long Instance::num_nonzeros() const {
  return static_cast<long long>(data_->instance.matrix.nonzeros());
}
// A negative column converts to a huge index, so at() throws std::out_of_range for it as well.
long long Instance::cost(int column) const { return data_->instance.costs.at(column); }
// The reference points into the shared data and is valid only while that data is alive.
const std::vector<long long>& Instance::costs() const { return data_->instance.costs; }
std::vector<int> Instance::rows_of(int column) const {
  const LineLists& cols = data_->instance.matrix.cols;
  if (column < 0 || column >= num_columns()) throw std::out_of_range("covsolve::Instance::rows_of");
  return std::vector<int>(cols.begin(column), cols.end(column));
}

}  // namespace covsolve
