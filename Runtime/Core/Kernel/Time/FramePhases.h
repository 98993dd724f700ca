#pragma once
// Where the main thread's frame goes: each phase adds the ticks it took to its own counter, and
// whoever reports on frames (the player's frame statistics) reads the counters once a frame and
// clears them. Phases may nest (culling and batching happen inside rendering), so the counters are
// not parts of one sum. Main thread only; a phase nobody reads costs two clock readings.
//
//   {
//       ScopedFramePhase phase(kFramePhaseCulling);
//       camera.Cull(results);
//   }
//   ...
//   const UInt64 culling = GetFramePhaseTicks(kFramePhaseCulling);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Time/Clock.h"

enum FramePhase
{
    kFramePhaseCulling,  // the cameras' culling, its jobs included
    kFramePhaseBatching, // drawing batches of draws: writing their vertices and drawing them
    kFramePhaseCanvas,   // the canvas stages: layout, geometry, batches and their draws
    kFramePhaseGUI,      // the immediate-mode GUI: events and repaints, its scripts included
    kFramePhaseRender,   // drawing the cameras and overlays (their culling, batching and draws)
    kFramePhasePresent,  // handing the frame to the display, which waits for the driver to finish it
    kFramePhaseCount
};

// The phase's name as frame reports print it ("culling", "batching", ...).
const char* GetFramePhaseName(FramePhase phase);

void AddFramePhaseTicks(FramePhase phase, UInt64 ticks);
UInt64 GetFramePhaseTicks(FramePhase phase);
void ClearFramePhaseTicks();

// Adds the ticks from construction to destruction to one phase.
class ScopedFramePhase
{
public:
    explicit ScopedFramePhase(FramePhase phase) : m_Phase(phase), m_Start(GetAbsoluteTicks()) {}
    ~ScopedFramePhase() { AddFramePhaseTicks(m_Phase, GetAbsoluteTicks() - m_Start); }
    ScopedFramePhase(const ScopedFramePhase&) = delete;
    ScopedFramePhase& operator=(const ScopedFramePhase&) = delete;

private:
    FramePhase m_Phase;
    UInt64 m_Start;
};
