#include <mpi.h>

#include <cstdio>
#include <cstdlib>

#include "driver/solver_run.h"
#include "driver/standard_descriptors.h"
#include "mpi/helper_rank.h"
#include "mpi/rank_helpers.h"

// covsolve-mpi: `mpirun -np K covsolve-mpi [options] FILE...`. Rank 0 is
// the solver mode of covsolve (driver/solver_run.h), on one thread unless
// --threads says otherwise, and the other ranks help with its searches
// (mpi/helper_rank.h). What rank 0 returns is the run's exit status.
int main(int argc, char** argv) {
  bool output_closed = false;
  if (!OpenStandardDescriptors(&output_closed)) return EXIT_FAILURE;
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided) != MPI_SUCCESS) {
    std::fprintf(stderr, "covsolve-mpi: MPI cannot be started\n");
    return EXIT_FAILURE;
  }
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  // The search's helper thread carries rank 0's messages while its main
  // thread waits: one thread at a time, which MPI must allow.
  if (provided < MPI_THREAD_SERIALIZED) {
    if (rank == 0) {
      std::fprintf(stderr,
                   "covsolve-mpi: this MPI does not let a second thread send (it offers thread "
                   "level %d, not MPI_THREAD_SERIALIZED)\n",
                   provided);
    }
    MPI_Finalize();
    return EXIT_FAILURE;
  }
  int status = 0;
  if (rank == 0) {
    RankHelpers helpers(ranks);
    status = SolverModeMain(argc, argv, output_closed, ranks > 1 ? &helpers : nullptr,
                            Program::kCovsolveMpi);
    helpers.EndRun();
  } else {
    ServeAsHelper();
  }
  MPI_Finalize();
  return status;
}
