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

enum class TProgressMode {
  kNone,
  kStatusLine,
  kLogLines,
};

struct TProgressDisplay {
  TProgressMode Mode;
  std::string File;       // the instance file being solved, as shown
  int Width;              // the terminal's width, for the status line
  int DrawnLength;        // characters of the status line now on the screen
};

// The mode for the options, and for standard error being a terminal or
// not.
TProgressMode ChooseProgressMode(bool quiet, bool log);

// Readies `display` for one instance.
void StartProgress(TProgressDisplay* display, TProgressMode mode, const char* file);

// Shows one progress report.
void ShowProgress(TProgressDisplay* display, const covsolve::Progress& progress);

// Clears the status line, so that what is printed next starts clean.
void EndProgress(TProgressDisplay* display);
