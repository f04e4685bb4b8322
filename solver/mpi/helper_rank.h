#pragma once

// A helper rank of covsolve-mpi (every rank but 0): reads each file that
// rank 0 takes up, says whether it could, answers the search's messages
// with the node expansions of covsolve::SearchHelper, and returns at the
// end of the run. It prints nothing: rank 0 says what there is to say.
void ServeAsHelper();
