#pragma once
// Building a canvas's batches on the job system from its instruction list: fill jobs turn the
// instructions into elements (invisible ones dropped) over ranges of instructions, a combine step
// compacts them, one job depth-sorts them, one cuts them into draw groups and draw calls in the
// canvas's CanvasBatchState, and the device's geometry job writes every element's transformed
// vertices and re-based indices straight into the canvas's vertex and index buffers.
//
//   ScheduleCanvasBuild(state, count, instructions, alpha, vertexTotal, indexTotal, settings);
//   SyncFence(state.batchFence);                  // groups, draw calls and bounds are valid
//   device->SyncGeometryJob(state.geometryJob);   // the buffers hold the geometry
//
// Without a graphics device the chain still runs and is waited for (it frees what it took) but
// writes no geometry.

#include "Runtime/UI/CanvasBatchRecords.h"

// Main thread, before a build: records in each instruction which of its materials are live.
void MarkLiveCanvasMaterials(CanvasInstruction* instructions, UInt32 count);

// Fills one element from sub-mesh k of the instruction and decides whether it is drawn; a material
// counts as live only as MarkLiveCanvasMaterials recorded it.
void FillCanvasElement(CanvasElement& element, const CanvasInstruction& instruction, int subMesh, bool cullEmptyRects);

// The tint's alpha byte of a canvas alpha (0 to 1): floor(alpha x 255 + 0.5).
UInt8 ComputeCanvasTintAlpha(float alpha);

// Makes the state's buffers hold the counts (60-byte vertices, 16-bit indices) and its vertex
// declaration exist; buffers never shrink. Needs a graphics device.
void EnsureCanvasBuffers(CanvasBatchState& state, UInt32 vertexCount, UInt32 indexCount);

// Resets the state and starts the build, returning at once; nothing is built (the canvas draws
// nothing) unless the instruction count and both totals are non-zero. The instructions must stay
// unchanged until the batch fence is reached.
void ScheduleCanvasBuild(CanvasBatchState& state, UInt32 instructionCount, CanvasInstruction* instructions, float alpha,
                         SInt32 vertexCount, SInt32 indexCount, const CanvasSortSettings& settings);

// A frame in which only colours changed (the instructions listed, with nothing else changed since
// the last build): rewrites the colour bytes of those instructions' elements in the retained
// geometry and hands the vertex bytes to the device again, leaving the depth order and the draw
// calls as they are. False, doing nothing, when the last build is not retained or differs in its
// instructions, totals, tint or colour space, or when an element would appear or disappear; the
// caller then starts a build. The canvas's jobs must be finished.
bool RefreshCanvasColors(CanvasBatchState& state, const CanvasInstruction* instructions, UInt32 instructionCount,
                         float alpha, SInt32 vertexCount, SInt32 indexCount, const SInt32* changed,
                         size_t changedCount);

// Writes the active records' vertices (60 bytes each) and indices (16-bit, counting from each
// draw call's first vertex) one after another from the start of both outputs. With linearColor,
// the vertex colours' red, green and blue bytes are linearised first (alpha never).
void WriteCanvasGeometry(const CanvasGeometryRecord* records, UInt32 count, UInt8* vertices, UInt16* indices,
                         bool linearColor);

// The sRGB-to-linear curve of a vertex colour channel.
float CanvasGammaToLinear(float value);
