#pragma once

#include <string>

#include "covsolve/covsolve.h"

// What the solver mode shows of a search while it runs, on standard error,
// from the search's progress reports (covsolve::Options::on_progress, about
// once a second and once more at the end):
//  - a status line, redrawn in place and cleared at the end, when standard
//    error is a terminal:
//      scp41.txt  12.0 s  1234 nodes  56 open  cover 429  bound 425  gap 0.93%
//  - log lines, one per report, with --log (terminal or not):
//      log seconds=12.003 nodes=1234 open=56 cover=429 bound=425 gap=0.93% file=scp41.txt
//    cover and gap are "-" while there is no cover (bound too, should the
//    search have none); the file comes last, so that a name with blanks in
//    it is still the rest of the line;
//  - nothing with --quiet, or when standard error is not a terminal and
//    --log is not given.

enum class ProgressMode {
  kNone,
  kStatusLine,
  kLogLines,
};

struct ProgressDisplay {
  ProgressMode mode = ProgressMode::kNone;
  std::string file;       // the instance file being solved, as shown
  int width = 0;          // the terminal's width, for the status line
  int drawn_length = 0;   // characters of the status line now on the screen
};

// The mode for the options, and for standard error being a terminal or
// not.
ProgressMode ChooseProgressMode(bool quiet, bool log);

// Readies `display` for one instance.
void StartProgress(ProgressDisplay* display, ProgressMode mode, const char* file);

// Shows one progress report.
void ShowProgress(ProgressDisplay* display, const covsolve::Progress& progress);

// Clears the status line, so that what is printed next starts clean.
void EndProgress(ProgressDisplay* display);
