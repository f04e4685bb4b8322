#include "driver/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool OpenStandardDescriptors(bool* output_closed) {
  if (output_closed != nullptr) *output_closed = false;
  // open takes the lowest free descriptor, so filling them in ascending
  // order puts /dev/null exactly on the closed one.
  for (int descriptor = 0; descriptor <= 2; descriptor++) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (descriptor == 1 && output_closed != nullptr) *output_closed = true;
    const int opened = open("/dev/null", O_RDWR);
    if (opened != descriptor) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}
