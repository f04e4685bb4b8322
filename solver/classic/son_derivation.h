#pragma once

#include "classic/search_node.h"

// Deriving a son from its father. A son made by AllocSon for branching
// column `coldel` still has its father's decided columns; the derivation
// works out the rows it has left to cover, decides the columns that became
// useless, lists the ones that stay free, adds the cost of a column fixed
// to 1, and loads the son's rows and free columns into GS for its bounding.

// Rows of the son with branch value 1: the father's rows, in the father's
// order, that `coldel` does not cover. They also go to GS's ActiveRows.
// Sets Allowable to 1 when no row is left (the son is a leaf). A row that
// counts as covered (IsCoveredRowf) is flagged in the son's RowCovered. The
// father must be as the search makes nodes: none of its rows is covered by
// one of its columns decided to 1 (debug builds check it).
void generateRows(int coldel, TBrenchStruct* p, TBrenchStruct* padre);

// What becomes of a son once derived: open (rows left to cover), a leaf (its
// columns decided to 1 cover every row), or rejected (some row has no
// candidate column left).
enum class TSonStatus { kOpen, kLeaf, kRejected };

// Makes the son of `padre` for branching column `coldel` with branch value
// `value` (1 or 0), the one place where sons are made: clears Allowable,
// makes the son (AllocSon), derives its rows (for value 1 the father's rows
// that `coldel` does not cover, generateRows; for value 0 the father's
// rows) and then its columns (generateCols), and loads both into GS for its
// bounding. The son is returned whatever the status and belongs to the
// caller, who frees a rejected one (the message saying why is printed).
// kLeaf when no row is left, Allowable being then 1.
TBrenchStruct* DeriveSon(TBrenchStruct* padre, int coldel, int value, TSonStatus* status);

// Columns of the son, whose Rows are already derived: `coldel` takes the
// branch value `fixedvalue`; every other free column of the father that
// covers none of the son's rows is decided to 0; the rest stay free, in the
// father's order, and go to GS's ActiveCols. Returns 1 when done. Returns 0,
// after a message, when a 0 decision leaves some row without any candidate
// column: the son is then of no use, and its caller frees it. A father that has decided some column must
// be as generateCols leaves a son: each of its free columns is undecided and
// covers one of its rows (debug builds check it).
int generateCols(TBrenchStruct* p, TBrenchStruct* padre, int coldel, int fixedvalue);

// Lowers the candidate counter of every row that `coldel` covers, the column
// having just been decided to 0 in `p`. Returns 0 at the first counter that
// reaches 0 or less (the later rows keep theirs), 1 otherwise.
int CanBeSolution(TBrenchStruct* p, int coldel);

// 1 when `Row` counts as covered in `p`: a column decided to 1 covers it, or
// no column of the instance covers it at all.
int IsCoveredRowf(int Row, TBrenchStruct* p);
