#include "classic/console.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Where the loader's messages go: null for the console.
std::string* collected_messages = nullptr;

}  // namespace

void WaitForKey() {
  // Many messages end without a line end; flush so the user sees the text
  // that the pause refers to before the program blocks on the read.
  std::fflush(stdout);
  (void)std::getchar();
}

void SayLoaderMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (collected_messages == nullptr) {
    std::vprintf(format, args);
  } else {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      std::vsnprintf(&text[0], text.size(), format, args);
      text.pop_back();
      collected_messages->append(text);
    }
  }
  va_end(args);
}

void CollectLoaderMessages(std::string* text) { collected_messages = text; }
