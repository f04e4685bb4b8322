#pragma once

// Tests of what the mode bits refuse run, when the tests run as root (who
// is refused nothing), in a child that becomes "nobody".

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The user id (and group id) of "nobody".
constexpr uid_t kNobody = 65534;

// Makes the calling process "nobody"; true when it is.
inline bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// True when a child can run `program` as a user whom the mode bits bind:
// the tests run as another user than root, or as root who can become
// "nobody", and that user may reach and run the program (a build inside a
// folder that shuts other users out is out of its reach).
inline bool NobodyCanRun(const std::string& program) {
  if (getuid() != 0) return true;
  const pid_t pid = fork();
  if (pid == 0) _exit(BecomeNobody() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int raw = 0;
  return pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}
