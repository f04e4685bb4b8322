#include "driver/batch.h"

// covsolve takes no arguments: it solves the five instance files of the
// working directory and reports to "out.txt".
int main(int /*argc*/, char** /*argv*/) {
  static char names[5][10] = {"scp41.txt", "scp42.txt", "scp43.txt", "scp44.txt", "scp45.txt"};
  char* nomefile[5] = {names[0], names[1], names[2], names[3], names[4]};
  return Algoritmo(nomefile);
}
