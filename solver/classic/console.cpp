#include "classic/console.h"

#include <cstdio>

void WaitForKey() {
  // Many messages end without a line end; flush so the user sees the text
  // that the pause refers to before the program blocks on the read.
  std::fflush(stdout);
  (void)std::getchar();
}
