/*
 * Reads an instance file into the public Instance and maps format names both ways. Faults of the
 * reader leave as the public Error, with path, line and system error kept.
 */
#include <utility>

#include "api/instance_data.h"
#include "covsolve/covsolve.h"
#include "problem/instance_file.h"

namespace covsolve {

using namespace internal;

const char* FormatName(Format format) { return FileFormatName(format); }

Format ParseFormat(const std::string& name) {
  Format format = Format::kAuto;
  if (!ParseFileFormat(name, &format)) {
    throw Error("", 0, "\"" + name + "\" is not a format (auto, row, rail or steiner)");
  }
  return format;
}

Instance ReadInstance(const std::string& path, Format format, ReadReport* report,
                      const std::atomic<bool>* stop) {
  InstanceLists lists;
  // The caller's flag alone stops the read.
  StopToken token(stop, Clock::now(), -1.0, -1);
  try {
    ReadControl control;
    control.stop = &token;
    lists = ReadInstanceFile(path, format, control);
  } catch (const FileFault& fault) {
    throw Error(fault.path(), fault.line(), fault.text(), fault.system_error());
  }
  // Filled only after a read that succeeded, and before the lists are moved from below.
  if (report != nullptr) {
    report->format = lists.format;
    report->detection = lists.detection;
  }
  // Built while still writable, then handed over as a pointer to const.
  auto data = std::make_shared<detail::InstanceData>();
  data->instance = InstanceFromLists(std::move(lists));
  return detail::InstanceAccess::Make(std::move(data));
}

// Without a report or a stop flag, hence the two nulls.
Instance ReadInstance(const std::string& path, Format format) {
  return ReadInstance(path, format, nullptr, nullptr);
}

}  // namespace covsolve
