#pragma once

#include "classic/instance_lists.h"
#include "classic/problem_record.h"

// Building the problem record from an instance in list form: the costs as
// floats, the row lists, the dense matrix, the column lists and every
// working array, with all rows and columns active. This is where memory in
// proportion to rows times columns is taken.

// The bytes that BuildProblemRecord asks for, array by array (malloc's own
// overhead aside), counted without overflow: a count beyond 2^64 - 1 is
// given as UINT64_MAX.
unsigned long long ProblemRecordBytes(const TInstanceLists& instance);

// "<mebibytes> MiB (<bytes> bytes)" for a count of ProblemRecordBytes, for
// messages; a saturated count reads "more than ...".
struct TByteText {
  char Text[80];
};
TByteText DescribeBytes(unsigned long long bytes);

// Builds `*record` from `instance`, whose costs become floats as they are
// (the caller checks their range first). Returns 1 when done. Returns 0 when
// some allocation fails: then one line "\n<path>: ...\n" says how much the
// record needs, everything allocated on the way has been freed and
// `*record` is untouched. `instance` is only read.
int BuildProblemRecord(const char* path, const TInstanceLists& instance, TGlobalS* record);
