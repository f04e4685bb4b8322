#pragma once

#include "classic/instance_lists.h"

// Loads the instance file at `path` into GS for the batch, which must find
// GS empty. The file is read in list form first; an instance is turned down
// before any dense array is made for it when its costs are outside the range
// that the method solves exactly, or when its problem record would need more
// memory than the budget (problem/memory_budget.h) allows. Returns 1 when GS
// holds the instance. Returns 0 when the file is to be skipped: one message
// has said why, GS is empty and nothing stays allocated.
int LoadInstance(const char* path);

// The same for an instance already read into `instance` (which is only
// read): its costs' range and its memory budget checked, its record built.
// `name` is the file as the messages show it.
int LoadInstanceLists(const char* name, const TInstanceLists& instance);
