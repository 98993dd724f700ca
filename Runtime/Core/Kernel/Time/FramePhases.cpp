/*
 * Keeps one running tick total per phase, which grows until the clear zeroes them all.
 */
#include "Runtime/Core/Kernel/Time/FramePhases.h"

namespace FramePhasesDetail
{
UInt64 s_Ticks[kFramePhaseCount] = {};
// Indexed by FramePhase, so the names must stay in the enum's order.
const char* const kNames[kFramePhaseCount] = {"culling", "batching", "canvas", "gui", "render", "present"};
} // namespace FramePhasesDetail

const char* GetFramePhaseName(FramePhase phase)
{
    return phase >= 0 && phase < kFramePhaseCount ? FramePhasesDetail::kNames[phase] : "";
}

void AddFramePhaseTicks(FramePhase phase, UInt64 ticks)
{
    // kFramePhaseCount itself is outside the array and is ignored.
    if (phase >= 0 && phase < kFramePhaseCount)
        FramePhasesDetail::s_Ticks[phase] += ticks;
}

UInt64 GetFramePhaseTicks(FramePhase phase)
{
    return phase >= 0 && phase < kFramePhaseCount ? FramePhasesDetail::s_Ticks[phase] : 0;
}

void ClearFramePhaseTicks()
{
    for (UInt64& ticks : FramePhasesDetail::s_Ticks)
        ticks = 0;
}
