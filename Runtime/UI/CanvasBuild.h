#pragma once
// Starting the build of a canvas's batches from its instruction list: elements are filled from the
// instructions (invisible ones dropped), depth-sorted and cut into draw groups and draw calls in
// the canvas's CanvasBatchState.
//
//   ScheduleCanvasBuild(state, count, instructions, alpha, vertexTotal, indexTotal, settings);
//   SyncFence(state.batchFence);   // before reading the state

#include "Runtime/UI/CanvasBatchRecords.h"

// Main thread, before a build: records in each instruction which of its materials are live.
void MarkLiveCanvasMaterials(CanvasInstruction* instructions, UInt32 count);

// Fills one element from sub-mesh k of the instruction and decides whether it is drawn; a material
// counts as live only as MarkLiveCanvasMaterials recorded it.
void FillCanvasElement(CanvasElement& element, const CanvasInstruction& instruction, int subMesh, bool cullEmptyRects);

// Resets the state and builds its batches; nothing is built (the canvas draws nothing) unless the
// instruction count and both totals are non-zero. The alpha (0 to 1) becomes the tint's alpha byte.
void ScheduleCanvasBuild(CanvasBatchState& state, UInt32 instructionCount, CanvasInstruction* instructions, float alpha,
                         SInt32 vertexCount, SInt32 indexCount, const CanvasSortSettings& settings);
