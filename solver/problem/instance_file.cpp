// Stand-in until the reader of every format lands: the row format only.
#include "problem/instance_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace covsolve {

const char* FileFormatName(FileFormat format) {
  switch (format) {
    case FileFormat::kRow: return "row";
    case FileFormat::kRail: return "rail";
    case FileFormat::kSteiner: return "steiner";
    case FileFormat::kAuto: break;
  }
  return "auto";
}

bool ParseFileFormat(const std::string& name, FileFormat* format) {
  for (FileFormat f : {FileFormat::kAuto, FileFormat::kRow, FileFormat::kRail, FileFormat::kSteiner}) {
    if (name == FileFormatName(f)) {
      *format = f;
      return true;
    }
  }
  return false;
}

FileFault::FileFault(FileFaultKind kind, std::string path, long long line, std::string text,
                     int system_error)
    : std::runtime_error(path + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : "") + text),
      kind_(kind), path_(std::move(path)), line_(line), text_(std::move(text)), system_error_(system_error) {}

InstanceLists ReadInstanceFile(const std::string& path, FileFormat, const ReadControl&) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    const int error = errno;
    throw FileFault(FileFaultKind::kCannotOpen, path, 0,
                    std::string("the file cannot be opened: ") + std::strerror(error), error);
  }
  InstanceLists lists;
  auto next = [&](int* value) {
    if (std::fscanf(file, "%d", value) != 1) {
      std::fclose(file);
      throw FileFault(FileFaultKind::kMalformed, path, 0, "malformed");
    }
  };
  next(&lists.num_rows);
  next(&lists.num_cols);
  lists.costs.resize(static_cast<std::size_t>(lists.num_cols));
  for (int& cost : lists.costs) next(&cost);
  lists.row_start.push_back(0);
  for (int r = 0; r < lists.num_rows; r++) {
    int count = 0;
    next(&count);
    for (int k = 0; k < count; k++) {
      int col = 0;
      next(&col);
      lists.row_cols.push_back(col - 1);
    }
    lists.row_start.push_back(lists.row_cols.size());
  }
  std::fclose(file);
  return lists;
}

}  // namespace covsolve
