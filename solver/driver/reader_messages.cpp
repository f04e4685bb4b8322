#include "driver/reader_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Copies `text` to standard error line by line, leaving out empty lines
// and ending the last one.
void WriteLines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      std::fwrite(text.data() + start, 1, end - start, stderr);
      std::fputc('\n', stderr);
    }
    start = end + 1;
  }
}

}  // namespace

void BeginReaderMessages(TReaderMessages* messages) {
  *messages = TReaderMessages{-1, -1};
  int ends[2];
  std::fflush(stdout);
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  // A message is a line or two, far below what a pipe holds; should the
  // pipe ever fill, a write that would wait fails instead, and only the
  // excess is lost.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const int saved = dup(STDOUT_FILENO);
  if (saved < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(ends[0]);
    close(ends[1]);
    return;
  }
  close(ends[1]);
  messages->SavedStdout = saved;
  messages->ReadEnd = ends[0];
}

void EndReaderMessages(TReaderMessages* messages) {
  if (messages->SavedStdout < 0) return;
  std::fflush(stdout);
  std::clearerr(stdout);
  // Standard output back in place closes the pipe's last write end, so the
  // reads below end at the messages' end.
  dup2(messages->SavedStdout, STDOUT_FILENO);
  close(messages->SavedStdout);
  std::string text;
  char chunk[512];
  for (;;) {
    const ssize_t got = read(messages->ReadEnd, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(messages->ReadEnd);
  *messages = TReaderMessages{-1, -1};
  WriteLines(text);
}
