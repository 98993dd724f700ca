#pragma once
// Depth sort and batch building of canvas elements (CanvasBatchRecords.h).
//
// The depth sort gives every flat element the depth just above the highest earlier element it
// overlaps, or that element's depth when the two could share a draw call; elements that are not
// flat (or stand for nested canvases) get depths of their own that nothing later sorts under. The
// elements are then ordered by (depth, material, texture, element index). The batch build walks
// that order and cuts it into draw groups (one material each, or one nested canvas) and draw calls
// (one texture, clip state and alpha-only flag each, at most 65535 vertices), writing one geometry
// record per element.
//
//   SortCanvasElements(elements, count, sorted, ComputeCanvasSortCellSize(settings, boundsMin, boundsMax));
//   state.ResetForBuild();
//   BuildCanvasBatches(state, sorted, records, count, 1, 1, 1, alpha);
//
// Both run on a job worker, one canvas per job chain, and touch only their arrays and the state.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/UI/CanvasBatchRecords.h"

#include <map>
#include <utility>

// The entries of one grid cell: rectangles A and B and sort records, appended in step.
struct CanvasDepthCell
{
    struct Rectangles
    {
        float a[4];
        float b[4];
    };
    dynamic_array<Rectangles> rectangles{kMemTempJobAlloc};
    dynamic_array<CanvasSortRecord> records{kMemTempJobAlloc};

    // The depth (relative to the grid's base) the element takes in this cell: 0 without an
    // overlapping entry; else the highest overlapping depth, plus 1 unless the element can batch
    // with every overlapping entry at that depth.
    static SInt32 FindDepth(const CanvasDepthCell& cell, const CanvasElement& element, const CanvasElement* elements);
    static void Add(CanvasDepthCell& cell, const CanvasElement& element, SInt32 depth);
};

// Cells by (x, y), x compared first.
struct CanvasDepthGrid
{
    std::map<std::pair<SInt32, SInt32>, CanvasDepthCell> cells;
    SInt32 baseDepth = 0;
    // Set by SortCanvasElements from all of its elements (else the cell size handed to
    // ComputeElementDepth and the whole coordinate range): the cell size in use, never below the one
    // asked for, and the cells an element may cover, [begin, end) on each axis. Every finite
    // coordinate lies inside the window with one cell to spare on each side, so clamping an infinite
    // side to it loses no overlap, and the window spans at most kMaxCellsPerAxis + 2 cells.
    static constexpr SInt32 kMaxCellsPerAxis = 64;
    float cellSize = 0.0F;
    SInt32 windowBegin[2] = {-1073741824, -1073741824};
    SInt32 windowEnd[2] = {1073741824, 1073741824};

    // Sizes the window to the flat elements' rectangles: the cell grows beyond the given size only
    // when their finite coordinates span more than kMaxCellsPerAxis cells (or lie too far out for
    // 32-bit cell numbers); depths do not depend on the cell size, only the work does.
    void FitWindow(const CanvasElement* elements, UInt32 count, SInt32 givenCellSize);
};

// 0 when the later element can share a draw call with the earlier one, 1 otherwise.
int CanBatchCanvasElements(const CanvasElement& earlier, const CanvasElement& later);

// The depth of one flat element; adds it to every cell it covers.
SInt32 ComputeElementDepth(CanvasDepthGrid& grid, const CanvasElement& element, const CanvasElement* elements,
                           SInt32 cellSize);

// Writes the elements into output in draw order. A cell size below 1 is taken as 1.
void SortCanvasElements(const CanvasElement* elements, UInt32 count, CanvasElement* output, SInt32 cellSize);

// The grid cell size for content spanning boundsMin..boundsMax: the bucket fraction of the larger
// extent (truncated), at least the minimum cell size, and never below 1 (a tiny world-space canvas
// gives 0 for both).
SInt32 ComputeCanvasSortCellSize(const CanvasSortSettings& settings, const Vector3f& boundsMin,
                                 const Vector3f& boundsMax);

// Builds the draw groups, draw calls and bounds of the state from the sorted elements and fills
// one geometry record per element. The caller has reset the state (ResetForBuild).
void BuildCanvasBatches(CanvasBatchState& state, const CanvasElement* elements, CanvasGeometryRecord* records,
                        UInt32 count, float tintRed, float tintGreen, float tintBlue, float tintAlpha);
// One draw group from first (before end); the number of elements consumed (at least 1).
UInt32 BuildCanvasDrawGroup(const CanvasElement* first, const CanvasElement* end, CanvasBatchState& state,
                            CanvasBatchBuildContext& context);
// One draw call from first (before end); the number of elements consumed.
UInt32 BuildCanvasDrawCall(const CanvasElement* first, const CanvasElement* end, CanvasBatchState& state,
                           CanvasBatchBuildContext& context);
void FillCanvasGeometryRecord(const CanvasElement& element, CanvasBatchBuildContext& context,
                              UInt32 drawCallFirstVertex);
// A geometry record's colour factor: the tint quantised to bytes times the element's colour (both
// linearised first in linear space), alpha times the inherited alpha and never converted.
ColorRGBA ComputeCanvasRecordColor(const ColorRGBA& tint, const ColorRGBA& color, float inheritedAlpha, bool linear);

// Drops a canvas's batch output: waits for its jobs, releases the pooled property sheets, deletes
// its device buffers and forgets the vertex declaration (made again on the next build).
void ReleaseCanvasBatchState(CanvasBatchState& state);

// The property ids the draw calls set.
struct CanvasDrawCallPropertyIDs
{
    int mainTex;
    int textureSampleAdd;
    int useClipRect;
    int clipRect;
};
const CanvasDrawCallPropertyIDs& GetCanvasDrawCallPropertyIDs();
