#include <cstdlib>

#include "classic/batch.h"
#include "driver/solver_run.h"
#include "driver/standard_descriptors.h"

// covsolve with no arguments is the batch: it solves the five instance files
// of the working directory and reports to "out.txt". With arguments it is
// the solver mode, `covsolve [options] FILE...` (driver/solver_run.h).
int main(int argc, char** argv) {
  // Nothing can be said when this fails: standard error may be what is
  // missing.
  bool output_closed = false;
  if (!OpenStandardDescriptors(&output_closed)) return EXIT_FAILURE;
  if (argc > 1) return SolverModeMain(argc, argv, output_closed);
  static char names[5][10] = {"scp41.txt", "scp42.txt", "scp43.txt", "scp44.txt", "scp45.txt"};
  char* nomefile[5] = {names[0], names[1], names[2], names[3], names[4]};
  return Algoritmo(nomefile);
}
