/*
 * Carries tagged byte strings between ranks and lays out what is inside them. Receive polls for a
 * message of any tag and leaves it to the caller to sort by tag; WithSerial and TakeSerial put a
 * file's number before the bytes and take it off again, and FileMessage and ReadFileMessage are
 * likewise a pair, so a change to one layout has to be made on both sides.
 */
#include "mpi/rank_messages.h"

#include "covsolve/option_table.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace rank_messages {

void Send(int rank, Tag tag, const std::string& bytes) {
  // MPI_Send takes its count as an int, so a longer message could not be described to it.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("a message of more than 2 GiB");
  }
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, rank, tag, MPI_COMM_WORLD);
}

bool Receive(int from, double seconds, std::string* bytes, int* tag, int* sender) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (;;) {
    int waiting = 0;
    MPI_Status status;
    // The probe tells the size before anything is received, so the buffer can be made to fit; the
    // receive then names the probed source and tag, not the wildcards, to get that same message.
    MPI_Iprobe(from, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
    if (waiting) {
      int size = 0;
      MPI_Get_count(&status, MPI_BYTE, &size);
      bytes->resize(static_cast<std::size_t>(size));
      MPI_Recv(&(*bytes)[0], size, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      *tag = status.MPI_TAG;
      *sender = status.MPI_SOURCE;
      return true;
    }
    // Tested only after a look, so `seconds` of 0 still takes a message that is already there.
    if (seconds >= 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= seconds) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kNapSeconds));
  }
}

// The number goes as four bytes, lowest first: serial 258 becomes 2, 1, 0, 0.
std::string WithSerial(int serial, const std::string& bytes) {
  std::string message(4, '\0');
  const std::uint32_t value = static_cast<std::uint32_t>(serial);
  for (int k = 0; k < 4; k++) message[k] = static_cast<char>((value >> (8 * k)) & 0xff);
  return message + bytes;
}

bool TakeSerial(std::string* bytes, int* serial) {
  if (bytes->size() < 4) return false;
  std::uint32_t value = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could extend its sign over the
  // higher bytes.
  for (int k = 0; k < 4; k++) value |= static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[k])) << (8 * k);
  *serial = static_cast<int>(value);
  bytes->erase(0, 4);
  return true;
}

std::string FileMessage(const std::string& format, const covsolve::Advanced& advanced,
                        const std::string& path) {
  covsolve::Options options;
  options.advanced = advanced;
  std::string message = format + '\n';
  for (const covsolve::OptionRecord& record : covsolve::OptionTable()) {
    if (!record.advanced) continue;
    const std::string value = covsolve::OptionValue(record, options);
    if (value != covsolve::OptionDefault(record)) message += record.name + ("=" + value) + '\n';
  }
  return message + '\n' + path;
}

bool ReadFileMessage(const std::string& message, std::string* format,
                     covsolve::Advanced* advanced, std::string* path, std::string* fault) {
  // Starts from the defaults, since the message names only the settings that differ from them.
  covsolve::Options options;
  std::size_t at = message.find('\n');
  if (at == std::string::npos) {
    *fault = "rank 0's message is damaged";
    return false;
  }
  *format = message.substr(0, at);
  // `at` stays on the newline before the next line. For "F\nA=1\n\np" it goes from 1 to 5, then
  // the empty line moves it to 6 and the path is all that follows, newlines included.
  for (;;) {
    const std::size_t end = message.find('\n', at + 1);
    if (end == std::string::npos) {
      *fault = "rank 0's message is damaged";
      return false;
    }
    const std::string line = message.substr(at + 1, end - at - 1);
    at = end;
    if (line.empty()) break;
    const std::size_t equals = line.find('=');
    const covsolve::OptionRecord* record =
        equals == std::string::npos ? nullptr : covsolve::FindOption(line.substr(0, equals));
    if (record == nullptr || !record->advanced ||
        !covsolve::SetOption(*record, line.substr(equals + 1), &options, fault)) {
      *fault = "rank 0's setting " + line + " is not one this rank takes";
      return false;
    }
  }
  *path = message.substr(at + 1);
  *advanced = options.advanced;
  return true;
}

}  // namespace rank_messages
