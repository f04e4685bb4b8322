#pragma once

#include "driver/result_block.h"

// What the solver mode prints on standard output with --json, in place of
// the result blocks: JSON Lines for scripts, one object on one line for each
// instance file as it ends, then one for the run's total, also after a
// single file. Its layout is an interface, as the blocks' is:
//
//   {"type":"instance","file":"scp41.txt","rows":200,"columns":1000,
//    "nonzeros":3988,"status":"optimal","failure":null,"uncovered_row":null,
//    "cost":429,"cover":[3,17,...],"bound":429,"gap":0.0,"nodes":1,
//    "seconds":0.012,"solution":"not asked","solution_path":null,
//    "solution_fault":null}
//   {"type":"total","files":5,"optimal":4,"no_cover":1,"stopped":0,
//    "failed":0,"not_started":0,"seconds":1.234}
//
// (each object on one line here broken for the page). "type" comes first
// and tells the two kinds apart. Every line of a kind has the same keys in
// the same order; a value that does not apply is null, never a key left
// out. The figures are the block's: the status's words, with the failure's
// reason and the uncoverable row (from 1) in keys of their own; the cover's
// columns from 1, ascending; the gap in percent and the seconds rounded as
// the block rounds them (two and three decimals).
//
// Each line is ASCII: a byte sequence of a name that is not UTF-8 becomes
// U+FFFD (written \ufffd), other characters beyond ASCII and control
// characters are escaped as JSON allows (\u00e9, \n, \u001b), so a line
// always parses and no name can drive a terminal.

// The line of one instance file, flushed.
void PrintJsonOutcome(const FileOutcome& outcome);

// The total line, flushed.
void PrintJsonTotals(const RunTotals& totals);
