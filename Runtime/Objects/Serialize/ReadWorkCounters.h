#pragma once
// The work the readers of stored data did on the calling thread, counted so that tests can check
// that it stays in proportion to what a file holds, whatever it holds:
//   convertingReadSteps: stored fields compared by name or stepped over one by one, and array
//                        counts read, by the converting read;
//   storedNamesRead:     field names taken from type trees (every search of a tree by field name
//                        takes them, whoever searches);
//   internComparisons:   names compared while type-tree names are interned.
//   const ReadWorkCounters before = GetReadWorkCounters();
//   ... read ...
//   UInt64 steps = GetReadWorkCounters().convertingReadSteps - before.convertingReadSteps;

#include "Runtime/Core/Kernel/BaseTypes.h"

struct ReadWorkCounters
{
    UInt64 convertingReadSteps = 0;
    UInt64 storedNamesRead = 0;
    UInt64 internComparisons = 0;
};

ReadWorkCounters& GetReadWorkCounters();
