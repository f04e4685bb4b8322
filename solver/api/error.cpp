/*
 * Builds an Error's what() text once, at construction, leaving out an empty file name and a line
 * of 0 or less.
 */
#include <utility>

#include "covsolve/covsolve.h"

namespace covsolve {
namespace {

std::string Message(const std::string& file, long long line, const std::string& fault) {
  std::string message;
  if (!file.empty()) message = file + ": ";
  if (line > 0) message += "line " + std::to_string(line) + ": ";
  return message + fault;
}

}  // namespace

// The base is initialised first, so Message reads file and fault before they are moved from.
Error::Error(std::string file, long long line, std::string fault, int system_error)
    : std::runtime_error(Message(file, line, fault)),
      file_(std::move(file)),
      line_(line),
      fault_(std::move(fault)),
      system_error_(system_error) {}

}  // namespace covsolve
