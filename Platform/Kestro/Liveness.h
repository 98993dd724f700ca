#pragma once
// The reachability pass over the script heap: reports every object reachable from the given roots
// (through reference fields, array and list elements, nested value types, delegate targets and
// every word of a delegate lambda's captures that points into a script object) whose class is the filter
// class or derives from it (every object without a filter). An object is reported at most once per
// pass, cycles included. Reports come in batches of at most the pass's capacity: whenever the
// batch is full, and at the end of each traversal.
//   LivenessPass* pass = LivenessBegin(wrapperClass, 1024, &Report, &collector, nullptr, nullptr);
//   LivenessFromRoot(instance, pass); LivenessFromStatics(pass);
//   LivenessEnd(pass);
// The pass does not stop other threads: the caller runs it while no other thread changes script
// objects, and the two world callbacks (either may be null) run at its begin and end.

#include "Platform/Kestro/KestroTypes.h"

namespace Kestro
{
class LivenessPass;

typedef void (*LivenessReportFunction)(Object** objects, int count, void* userData);
typedef void (*LivenessWorldFunction)();

LivenessPass* LivenessBegin(Class* filter, int capacity, LivenessReportFunction report, void* userData,
                            LivenessWorldFunction stopWorld, LivenessWorldFunction restartWorld);
// Traverses from one object (null is ignored).
void LivenessFromRoot(Object* root, LivenessPass* pass);
// Traverses from the static fields of every class.
void LivenessFromStatics(LivenessPass* pass);
void LivenessEnd(LivenessPass* pass);
} // namespace Kestro
