#pragma once

#include "classic/search_node.h"

// One evaluation of the Lagrangian relaxation of the subproblem in GS
// (ActiveCols, ActiveRows) under the multipliers GS.Penalty:
//  - RedCost of every active unfixed column = Cost - the multipliers of the
//    active rows it covers; LagrCols takes those <= 0, PosCols the others;
//  - LBTMP = sum of the reduced costs <= 0 + (SommaPenalties + Fix), where
//    SommaPenalties is the caller's sum of the multipliers of ActiveRows.
// Only when LBTMP raises *LowerBoundValue (then *is_better = 1) is LagrCols
// completed greedily into a cover (SolCols), *UpperBoundValue lowered to its
// cost plus Fix when cheaper, and SensAnal run.
// Returns 1, or 0 when an active row that some column of the instance covers
// cannot be covered by the columns left: "errore  in lagrange lb" is printed
// and Delete set.
int LagrangeLB(float* UpperBoundValue, float* LowerBoundValue, float SommaPenalties,
               int* is_better);

// The subgradient loops call these around each bounding run. In between,
// the evaluations rely on what a run guarantees: it starts with every
// active column unfixed, ActiveCols stays as it is, ActiveRows only loses
// rows, IsFixed only goes from 0 to 1 (by SensAnal), and only the run's own
// steps move Penalty; so each evaluation looks only at the columns that the
// previous one found unfixed. Outside a run every evaluation looks at all
// of them.
void BeginBoundingRun();
void EndBoundingRun();

// 0 when no column of the instance covers `Row` (it needs none) or a column
// of SolCols does; 1 when the row still needs a column.
int IsNotCoveredRow(int Row);

// Moves the cheapest column of PosCols that covers the row (by plain cost,
// the first in PosCols order among equals) into
// SolCols. Returns the position it held in PosCols, or -1 when there is none.
int IndexMinCost(int IndexNotCoveredRow);

// Greedy cover seeded with the node's decided columns, completed from its
// free columns, over every row of the instance. Returns 0 with its cost
// (Fix not added) in *UpperBound, or 1 when some row cannot be covered.
int CalcolaUpperBound(float* UpperBound, TBrenchStruct* p);
