#pragma once

// The instance reader and the batch's loader say what is wrong with a file
// on standard output, as the batch always had them do. In the solver mode
// standard output holds the result blocks alone, for scripts to read, so
// what they print while a file is read is taken aside and put on standard
// error once the read is over, one line per message, empty lines left out
// and a line end added where a message has none ("il file non c'è").

struct TReaderMessages {
  int SavedStdout;  // descriptor of the real standard output; -1: not diverted
  int ReadEnd;      // where the messages wait
};

// From here on, standard output goes aside. When that cannot be done
// (no descriptor left), it stays as it is, and the messages go there.
void BeginReaderMessages(TReaderMessages* messages);

// Gives standard output back and copies the messages to standard error.
void EndReaderMessages(TReaderMessages* messages);
