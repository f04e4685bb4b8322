#include <utility>

#include "api/instance_data.h"
#include "covsolve/covsolve.h"
#include "problem/instance_file.h"

namespace covsolve {

// The library's own names, which this file maps to the public ones.
using namespace internal;
namespace {

FileFormat ToFileFormat(Format format) {
  switch (format) {
    case Format::kRow:
      return FileFormat::kRow;
    case Format::kRail:
      return FileFormat::kRail;
    case Format::kSteiner:
      return FileFormat::kSteiner;
    case Format::kAuto:
      break;
  }
  return FileFormat::kAuto;
}

Format FromFileFormat(FileFormat format) {
  switch (format) {
    case FileFormat::kRow:
      return Format::kRow;
    case FileFormat::kRail:
      return Format::kRail;
    case FileFormat::kSteiner:
      return Format::kSteiner;
    case FileFormat::kAuto:
      break;
  }
  return Format::kAuto;
}

}  // namespace

const char* FormatName(Format format) { return FileFormatName(ToFileFormat(format)); }

Format ParseFormat(const std::string& name) {
  FileFormat format = FileFormat::kAuto;
  if (!ParseFileFormat(name, &format)) {
    throw Error("", 0, "\"" + name + "\" is not a format (auto, row, rail or steiner)");
  }
  return FromFileFormat(format);
}

Instance ReadInstance(const std::string& path, Format format, ReadReport* report,
                      const std::atomic<bool>* stop) {
  InstanceLists lists;
  // The caller's flag alone stops the read.
  StopToken token(stop, Clock::now(), -1.0, -1);
  try {
    ReadControl control;
    control.stop = &token;
    lists = ReadInstanceFile(path, ToFileFormat(format), control);
  } catch (const FileFault& fault) {
    throw Error(fault.path(), fault.line(), fault.text(), fault.system_error());
  }
  if (report != nullptr) {
    report->format = FromFileFormat(lists.format);
    report->detection = lists.detection;
  }
  auto data = std::make_shared<detail::InstanceData>();
  data->instance = InstanceFromLists(std::move(lists));
  return detail::InstanceAccess::Make(std::move(data));
}

Instance ReadInstance(const std::string& path, Format format) {
  return ReadInstance(path, format, nullptr, nullptr);
}

}  // namespace covsolve
