#pragma once

#include "classic/problem_record.h"

// Completes a record whose instance has been loaded (NumRow, NumCol, Cost,
// RowNumOnes, RowCols and a Matrix that agrees with RowCols): builds RowIds,
// ColIds and the column lists, and allocates the working arrays with all
// rows and all columns active, no list filled and nothing fixed. RedCost,
// SubGrad, Penalty and RowFixedCovered are left without contents; the root
// bounding run fills them first.
//
// Returns 1 when done, 0 when some allocation failed. The record is then
// half-built, with every array it did get in its field and the others null,
// and the caller releases it with ReleaseRecord.
int BuildDerivedStructures(TGlobalS* record);
