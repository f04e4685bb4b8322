#pragma once

#include <mpi.h>

#include <string>

#include "covsolve/types.h"

// What covsolve-mpi's ranks say to each other. Rank 0 runs the command
// line and the search; every other rank is a helper. For each file of the
// run rank 0 sends kFile (the format, the method's settings that are not
// the defaults, and the path: FileMessage); each helper reads it
// and answers kReady (empty when it has the instance, else why not); then
// kWork and kReply carry the search's messages, each after the file's
// serial number, so that a reply of a search that is over is known and
// dropped; kFileEnd ends the file, and kEnd the run.

namespace rank_messages {

enum Tag : int {
  kFile = 1,
  kReady = 2,
  kWork = 3,
  kReply = 4,
  kFileEnd = 5,
  kEnd = 6,
};

// How long a rank that waits for a message sleeps between looks: waiting
// in MPI itself would spin on a core that a searching rank may need.
constexpr double kNapSeconds = 0.0002;

// Sends `bytes` to `rank` with `tag`.
void Send(int rank, Tag tag, const std::string& bytes);

// Waits for the next message from `from` (MPI_ANY_SOURCE: any rank), up to
// `seconds` (below 0: for as long as it takes), napping between looks.
// True with its bytes, its tag and its sender.
bool Receive(int from, double seconds, std::string* bytes, int* tag, int* sender);

// The kFile message: the format's name, a line "NAME=VALUE" for each
// setting of `advanced` other than its default (as the option table,
// covsolve/option_table.h, writes and reads them), an empty line, then the
// path (which may hold any byte but NUL).
std::string FileMessage(const std::string& format, const covsolve::Advanced& advanced,
                        const std::string& path);
// The parts of a kFile message; false, with *fault why, for one that is
// damaged or names a setting this rank does not take.
bool ReadFileMessage(const std::string& message, std::string* format,
                     covsolve::Advanced* advanced, std::string* path, std::string* fault);

// The file's serial number before a search message, and taken off one.
std::string WithSerial(int serial, const std::string& bytes);
bool TakeSerial(std::string* bytes, int* serial);

}  // namespace rank_messages
