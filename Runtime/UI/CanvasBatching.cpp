/*
 * Turns a canvas's gathered elements into draw calls in two passes. The sort looks up each flat
 * element in a grid of earlier rectangles to find the lowest depth that keeps painting order, then
 * brings elements of equal depth and material side by side. The build walks the sorted array once,
 * from groups to calls to geometry records, with running vertex and index totals in a context that
 * places each piece behind the previous one. The state's pool of draw calls outlives a build and
 * is refilled from the front, so the state must be reset before each build and released at the
 * end.
 */
#include "Runtime/UI/CanvasBatching.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CanvasBatchingDetail
{
// Cell sizes stay well inside int range whatever the content's coordinates.
constexpr float kGridCoordinateLimit = 1073741824.0F;

// Compares value by value. Closeness within a tolerance is not transitive, so BuildCanvasDrawCall
// compares with the call's first element, whose rectangle the call uses, and small differences
// cannot add up along a run.
bool SameClipRect(const CanvasElement& a, const CanvasElement& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a.clipRect[i] - b.clipRect[i]) > kCanvasClipRectTolerance)
            return false;
    }
    return true;
}

// Whether the later element joins a draw call begun by the first one (vertex limit aside).
bool MatchesDrawCall(const CanvasElement& first, const CanvasElement& later)
{
    // Flatness is not tested here, unlike in CanBatchCanvasElements: the order is already fixed
    // and only neighbours in it are joined, so nothing is drawn out of turn.
    if (later.nestedCanvas || later.materialID != first.materialID || later.clipEnabled != first.clipEnabled ||
        later.textureID != first.textureID || later.alphaOnlyTexture != first.alphaOnlyTexture)
        return false;
    return !first.clipEnabled || SameClipRect(first, later);
}

// Rounds to the nearest of 256 levels, halves upwards: 0.5 gives floor(128.0) / 255, about 0.502.
// Clamping first keeps the result within 0 to 1.
float QuantizeToByte(float value)
{
    const float clamped = std::clamp(value, 0.0F, 1.0F);
    return std::floor(clamped * 255.0F + 0.5F) / 255.0F;
}

// Overlapping elements share a depth only if they can batch, so they have equal material and
// texture and fall through to the element index, which keeps the later one on top. The index is
// unique, which also makes the result of the unstable std::sort deterministic.
bool SortRecordLess(const CanvasSortRecord& a, const CanvasSortRecord& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return a.textureID < b.textureID;
    return a.elementIndex < b.elementIndex;
}
} // namespace CanvasBatchingDetail

const CanvasDrawCallPropertyIDs& GetCanvasDrawCallPropertyIDs()
{
    // The initialisers are matched to the struct's four ints by position, so their order must
    // follow the declaration. A function-local static is initialised once even when several
    // workers arrive together.
    static const CanvasDrawCallPropertyIDs s_IDs = {
        FastPropertyName::AssignID("_MainTex"), FastPropertyName::AssignID("_TextureSampleAdd"),
        FastPropertyName::AssignID("_UseClipRect"), FastPropertyName::AssignID("_ClipRect")};
    return s_IDs;
}

// Used while depths are assigned, when the final neighbours are not yet known. The vertex limit
// plays no part: BuildCanvasDrawCall may still split elements accepted here, and the split keeps
// their order.
int CanBatchCanvasElements(const CanvasElement& earlier, const CanvasElement& later)
{
    if (&earlier == &later)
        return 0;
    if (!later.flat || later.nestedCanvas || later.materialID != earlier.materialID ||
        later.clipEnabled != earlier.clipEnabled || later.textureID != earlier.textureID ||
        later.alphaOnlyTexture != earlier.alphaOnlyTexture)
        return 1;
    if (!later.clipEnabled)
        return 0;
    return CanvasBatchingDetail::SameClipRect(earlier, later) ? 0 : 1;
}

SInt32 CanvasDepthCell::FindDepth(const CanvasDepthCell& cell, const CanvasElement& element,
                                  const CanvasElement* elements)
{
    // Stored depths start at 0, so -1 means that no overlapping entry has been seen.
    SInt32 highest = -1;
    // The overlapping entries at the highest depth, as indices into the cell.
    dynamic_array<UInt32> atHighest(kMemTempAlloc);
    for (size_t i = 0; i < cell.records.size(); ++i)
    {
        const float* a = cell.rectangles[i].a;
        const float* b = element.rectB;
        // Tests later max > earlier min and, through the negated halves, later min < earlier max
        // on both axes. The comparisons are strict, so touching edges do not overlap: with one
        // rectangle ending at x = 10 and the next starting there, -10 > -10 fails.
        const bool overlaps = b[0] > a[0] && b[1] > a[1] && b[2] > a[2] && b[3] > a[3];
        if (!overlaps)
            continue;
        const SInt32 depth = cell.records[i].depth;
        if (depth > highest)
        {
            // Entries collected at a lower depth no longer matter, because the element will be
            // drawn above them whatever their material.
            highest = depth;
            atHighest.clear();
        }
        if (depth == highest)
            atHighest.push_back(UInt32(i));
    }
    if (highest < 0)
        return 0;
    // One incompatible entry is enough to push the element up. With A of material 1 at depth 0, B
    // of material 2 over A gets 1. C of material 2 over both finds highest 1, batches with B and
    // stays at 1.
    for (UInt32 index : atHighest)
    {
        if (CanBatchCanvasElements(elements[cell.records[index].elementIndex], element) != 0)
            return highest + 1;
    }
    return highest;
}

// Both arrays must grow together, since FindDepth uses one index for the rectangle and its record.
// The depth stored is relative, without the grid's base.
void CanvasDepthCell::Add(CanvasDepthCell& cell, const CanvasElement& element, SInt32 depth)
{
    Rectangles rectangles;
    std::copy(element.rectA, element.rectA + 4, rectangles.a);
    std::copy(element.rectB, element.rectB + 4, rectangles.b);
    cell.rectangles.push_back(rectangles);
    cell.records.push_back(
        CanvasSortRecord{element.elementIndex, depth, element.materialID, UInt32(element.textureID)});
}

void CanvasDepthGrid::FitWindow(const CanvasElement* elements, UInt32 count, SInt32 givenCellSize)
{
    double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double high[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (UInt32 i = 0; i < count; ++i)
    {
        const CanvasElement& element = elements[i];
        // These elements never enter the grid, as SortCanvasElements handles them separately, so
        // their rectangles must not enlarge the cells.
        if (!element.flat || element.nestedCanvas)
            continue;
        for (int axis = 0; axis < 2; ++axis)
        {
            // Rectangle A holds min x, min y, -max x, -max y.
            for (const float value : {element.rectA[axis], -element.rectA[axis + 2]})
            {
                // One infinite side would make the extent and the cell size infinite.
                // ComputeElementDepth clamps such sides to the window instead.
                if (!std::isfinite(value))
                    continue;
                low[axis] = std::min(low[axis], double(value));
                high[axis] = std::max(high[axis], double(value));
            }
        }
    }
    double size = double(std::max<SInt32>(givenCellSize, 1));
    for (int axis = 0; axis < 2; ++axis)
    {
        // No finite coordinate was found on this axis, so the limits still hold their opposite
        // infinities. Zero gives a small valid window around the origin.
        if (low[axis] > high[axis])
            low[axis] = high[axis] = 0.0;
        // Limits how many cells a large element must visit. With a given size of 100 and a span of
        // 12800, 12800 / 64 = 200 becomes the cell size.
        size = std::max(size, (high[axis] - low[axis]) / double(kMaxCellsPerAxis));
        // Keeps the magnitude of coordinate / size to about 2^29, so that the cell numbers fit in
        // SInt32 even for small content far from the origin.
        size = std::max(size, std::max(std::fabs(low[axis]), std::fabs(high[axis])) / 536870912.0);
    }
    // The window below is computed from this rounded float, not from the double, because
    // ComputeElementDepth divides by the same value.
    cellSize = float(size);
    for (int axis = 0; axis < 2; ++axis)
    {
        windowBegin[axis] = SInt32(std::floor(low[axis] / double(cellSize))) - 1;
        windowEnd[axis] = SInt32(std::ceil(high[axis] / double(cellSize))) + 1;
    }
}

SInt32 ComputeElementDepth(CanvasDepthGrid& grid, const CanvasElement& element, const CanvasElement* elements,
                           SInt32 cellSize)
{
    // Cell numbers are comparable only if all elements in one grid were divided by the same size,
    // so a fitted size takes precedence over the parameter.
    const float size = grid.cellSize > 0.0F ? grid.cellSize : float(std::max<SInt32>(cellSize, 1));
    const auto toCell = [&grid](float quotient, int axis) {
        const double value = std::floor(double(quotient));
        // The clamp comes before the conversion because a quotient may be infinite or beyond the
        // range of SInt32.
        return SInt32(std::clamp(value, double(grid.windowBegin[axis]), double(grid.windowEnd[axis])));
    };
    // Rectangle A is (min x, min y, -max x, -max y): the floors of the last two are minus the
    // ceilings of max x and max y. A rectangle with NaN coordinates covers no cell; an infinite side
    // reaches the edge of the window.
    const float* a = element.rectA;
    SInt32 beginX = 0, endX = 0, beginY = 0, endY = 0;
    if (!(std::isnan(a[0]) || std::isnan(a[1]) || std::isnan(a[2]) || std::isnan(a[3])))
    {
        // The begin is inclusive and the end exclusive. With size 100 and x from 50 to 250, the
        // begin is floor(0.5) = 0 and the end is -floor(-2.5) = 3, which covers cells 0, 1 and 2.
        beginX = toCell(std::floor(a[0] / size), 0);
        beginY = toCell(std::floor(a[1] / size), 1);
        endX = toCell(-std::floor(a[2] / size), 0);
        endY = toCell(-std::floor(a[3] / size), 1);
    }
    // An element that covers no cell skips both loops and takes the base depth.
    SInt32 relative = 0;
    for (SInt32 x = beginX; x < endX; ++x)
    {
        for (SInt32 y = beginY; y < endY; ++y)
        {
            CanvasDepthCell& cell = grid.cells[std::make_pair(x, y)];
            relative = std::max(relative, CanvasDepthCell::FindDepth(cell, element, elements));
        }
    }
    // Adding waits until every covered cell has been read, because each cell must store the
    // maximum over all of them. A depth taken from one cell alone could be too low, and a later
    // element there would then be sorted beneath this one.
    for (SInt32 x = beginX; x < endX; ++x)
    {
        for (SInt32 y = beginY; y < endY; ++y)
            CanvasDepthCell::Add(grid.cells[std::make_pair(x, y)], element, relative);
    }
    return relative + grid.baseDepth;
}

// The element index must equal the position in the input array, since it is used to look up
// elements here and in FindDepth. The output needs its own storage because the input is still read
// while it is written.
void SortCanvasElements(const CanvasElement* elements, UInt32 count, CanvasElement* output, SInt32 cellSize)
{
    dynamic_array<CanvasSortRecord> records(kMemTempJobAlloc);
    records.reserve(count);
    CanvasDepthGrid grid;
    grid.FitWindow(elements, count, cellSize);
    // The highest depth handed out so far, including the grid's base.
    SInt32 top = 0;
    UInt32 i = 0;
    while (i < count)
    {
        const CanvasElement& element = elements[i];
        if (!element.flat || element.nestedCanvas)
        {
            // A run of elements that cannot share depths: each gets a depth of its own above
            // everything before, and what follows starts above the run on an empty grid.
            UInt32 length = 0;
            while (i + length < count && (!elements[i + length].flat || elements[i + length].nestedCanvas))
            {
                // Material and texture can be 0 because no other element receives this depth, so
                // the comparison never gets as far as those keys.
                records.push_back(CanvasSortRecord{elements[i + length].elementIndex, top + 1 + SInt32(length), 0, 0});
                ++length;
            }
            i += length;
            if (i < count)
            {
                grid.cells.clear();
                // With top at 2 and a run of two, the run takes depths 3 and 4 and the next flat
                // element starts from 2 + 1 + 2 = 5. Clearing the cells loses nothing, as
                // everything in them lies below the new base; the fitted window stays valid.
                grid.baseDepth = top + 1 + SInt32(length);
                top = grid.baseDepth;
            }
            else
            {
                top += SInt32(length);
            }
            continue;
        }
        const SInt32 depth = ComputeElementDepth(grid, element, elements, cellSize);
        records.push_back(CanvasSortRecord{element.elementIndex, depth, element.materialID, UInt32(element.textureID)});
        top = std::max(top, depth);
        ++i;
    }
    std::sort(records.begin(), records.end(), &CanvasBatchingDetail::SortRecordLess);
    for (UInt32 r = 0; r < records.size(); ++r)
        output[r] = elements[records[r].elementIndex];
}

// For content of 800 by 600 and a bucket fraction of 0.1 the cell is 80, or 100 if the minimum
// cell size is 100.
SInt32 ComputeCanvasSortCellSize(const CanvasSortSettings& settings, const Vector3f& boundsMin,
                                 const Vector3f& boundsMax)
{
    const float extent = std::max(boundsMax.x - boundsMin.x, boundsMax.y - boundsMin.y);
    const float scaled = settings.bucketSize * extent;
    // Empty or non-finite bounds leave the minimum.
    SInt32 fromExtent = 0;
    if (std::isfinite(scaled) && scaled > 0.0F)
        fromExtent = SInt32(std::min(scaled, CanvasBatchingDetail::kGridCoordinateLimit));
    return std::max({settings.minCellSize, fromExtent, SInt32(1)});
}

void FillCanvasGeometryRecord(const CanvasElement& element, CanvasBatchBuildContext& context,
                              UInt32 drawCallFirstVertex)
{
    CanvasGeometryRecord& record = context.records[context.recordCount];
    record.meshData = element.meshData;
    record.firstVertex = element.subMesh.firstVertex;
    record.vertexCount = element.subMesh.vertexCount;
    record.firstIndexByte = element.subMesh.firstByte;
    record.indexCount = element.subMesh.indexCount;
    record.matrix = element.matrix;
    // Must be read before the total advances below. For two elements of 4 vertices that open the
    // first draw call, the records get 0 and 4 here and 0 as the call's first vertex, so the
    // second element's vertices start at 4 within the call.
    record.outputFirstVertex = context.vertexTotal;
    record.sourceInstruction = element.sourceInstruction;
    context.vertexTotal += element.subMesh.vertexCount;
    context.indexTotal += element.subMesh.indexCount;
    record.color = ComputeCanvasRecordColor(context.tint, element.color, element.inheritedAlpha, context.linear != 0);
    record.drawCallFirstVertex = drawCallFirstVertex;
    record.active = 1;
    ++context.recordCount;
}

ColorRGBA ComputeCanvasRecordColor(const ColorRGBA& tint, const ColorRGBA& color, float inheritedAlpha, bool linear)
{
    using CanvasBatchingDetail::QuantizeToByte;
    // Only the tint is rounded; the element's colour and the inherited alpha keep their full
    // precision.
    const ColorRGBA quantized(QuantizeToByte(tint.r), QuantizeToByte(tint.g), QuantizeToByte(tint.b),
                              QuantizeToByte(tint.a));
    ColorRGBA result;
    for (int c = 0; c < 3; ++c)
    {
        if (linear)
            result[c] = GammaToLinearSpace(quantized[c]) * GammaToLinearSpace(color[c]);
        else
            result[c] = quantized[c] * color[c];
    }
    result.a = quantized.a * color.a * inheritedAlpha;
    return result;
}

UInt32 BuildCanvasDrawCall(const CanvasElement* first, const CanvasElement* end, CanvasBatchState& state,
                           CanvasBatchBuildContext& context)
{
    // The pool grows only when this build needs more calls than any before it since the last
    // release. The reference below is taken after push_back, which may move the array.
    if (state.usedDrawCalls == state.drawCalls.size())
    {
        CanvasDrawCall fresh;
        fresh.properties = ORVEX_NEW_ALIGNED(ShaderPropertySheet, kMemShader, 16)(kMemShader);
        state.drawCalls.push_back(fresh);
    }
    CanvasDrawCall& call = state.drawCalls[state.usedDrawCalls++];

    const CanvasDrawCallPropertyIDs& ids = GetCanvasDrawCallPropertyIDs();
    ShaderPropertySheet& sheet = *call.properties;
    // A reused sheet still holds the values of an earlier build.
    sheet.Clear(true);
    sheet.ReserveProperties(4);
    sheet.SetTextureWithTexelSize(ids.mainTex, TextureID(first->textureID), int(first->textureInfo[2]),
                                  int(first->textureInfo[3]), first->textureInfo[0], first->textureInfo[1]);
    sheet.SetVector(ids.textureSampleAdd,
                    first->alphaOnlyTexture ? Vector4f(1.0F, 1.0F, 1.0F, 0.0F) : Vector4f(0.0F, 0.0F, 0.0F, 0.0F));
    sheet.SetFloat(ids.useClipRect, first->clipEnabled ? 1.0F : 0.0F);
    const float infinity = std::numeric_limits<float>::infinity();
    // Converts x, y, width, height to minimum and maximum corners: (10, 20, 100, 50) becomes (10,
    // 20, 110, 70). Without clipping the rectangle is unbounded.
    sheet.SetVector(ids.clipRect, first->clipEnabled ? Vector4f(first->clipRect[0], first->clipRect[1],
                                                                first->clipRect[0] + first->clipRect[2],
                                                                first->clipRect[1] + first->clipRect[3])
                                                     : Vector4f(-infinity, -infinity, infinity, infinity));

    // Indices take 2 bytes each, so after 12 indices the call starts at byte 24. The range below
    // halves this again to get the call's own index count.
    const UInt32 firstIndexByte = 2 * context.indexTotal;
    const UInt32 firstVertex = context.vertexTotal;
    UInt32 taken = 0;
    UInt32 vertices = 0;
    for (const CanvasElement* element = first; element != end; ++element)
    {
        // The first element is taken without either test, so at least one is consumed and the
        // callers' loops always advance.
        if (taken > 0 && !CanvasBatchingDetail::MatchesDrawCall(*first, *element))
            break;
        if (taken > 0 && vertices + element->subMesh.vertexCount > kCanvasMaxDrawCallVertices)
            break;
        FillCanvasGeometryRecord(*element, context, firstVertex);
        context.bounds.Encapsulate(element->canvasBounds);
        vertices += element->subMesh.vertexCount;
        ++taken;
    }
    // The indices count from the call's first vertex: it is the base vertex of the draw.
    call.range = DrawBuffersRange{kPrimitiveTriangles,
                                  firstIndexByte,
                                  context.indexTotal - firstIndexByte / 2,
                                  firstVertex,
                                  0,
                                  context.vertexTotal - firstVertex,
                                  0};
    return taken;
}

UInt32 BuildCanvasDrawGroup(const CanvasElement* first, const CanvasElement* end, CanvasBatchState& state,
                            CanvasBatchBuildContext& context)
{
    state.drawGroups.push_back(CanvasDrawGroup());
    const size_t groupIndex = state.drawGroups.size() - 1;
    if (first->nestedCanvas)
    {
        state.drawGroups[groupIndex].nestedCanvas = 1;
        // The nested canvas still uses up a record, which keeps records and sorted elements at
        // matching positions. It adds no vertices, indices or bounds, and its group keeps a draw
        // call count of 0.
        CanvasGeometryRecord& record = context.records[context.recordCount++];
        record = CanvasGeometryRecord();
        record.active = 0;
        return 1;
    }
    const UInt32 material = UInt32(first->materialID);
    // Calls are taken from the pool in sequence, so this start and a count are enough to describe
    // the group.
    const UInt32 firstCall = state.usedDrawCalls;
    UInt32 calls = 0;
    const CanvasElement* next = first;
    while (next != end && !next->nestedCanvas && UInt32(next->materialID) == material)
    {
        next += BuildCanvasDrawCall(next, end, state, context);
        ++calls;
    }
    CanvasDrawGroup& group = state.drawGroups[groupIndex];
    group.materialID = material;
    group.firstDrawCall = firstCall;
    group.drawCallCount = calls;
    return UInt32(next - first);
}

void BuildCanvasBatches(CanvasBatchState& state, const CanvasElement* elements, CanvasGeometryRecord* records,
                        UInt32 count, float tintRed, float tintGreen, float tintBlue, float tintAlpha)
{
    CanvasBatchBuildContext context;
    context.linear = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
    context.tint = ColorRGBA(tintRed, tintGreen, tintBlue, tintAlpha);
    context.records = records;
    UInt32 consumed = 0;
    while (consumed < count)
        consumed += BuildCanvasDrawGroup(elements + consumed, elements + count, state, context);
    // The bounds cover the elements that were put into draw calls; nested canvases add nothing.
    state.bounds = context.bounds;
}

void ReleaseCanvasBatchState(CanvasBatchState& state)
{
    // The batch job writes the draw call array, so it has to finish before the array is walked.
    SyncFence(state.batchFence);
    // Walks the whole pool, not just the used calls, because the spare ones own property sheets
    // too.
    for (CanvasDrawCall& call : state.drawCalls)
    {
        ThreadSharedObject::Release(call.properties, kMemShader);
        call.properties = nullptr;
    }
    GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevice() : nullptr;
    if (device != nullptr)
    {
        // The geometry job must end before its buffers are deleted and before the retained build,
        // which it marks valid, is released.
        if (state.geometryJob != 0)
            device->SyncGeometryJob(state.geometryJob);
        if (state.vertexBuffer != nullptr)
            device->DeleteBuffer(state.vertexBuffer);
        if (state.indexBuffer != nullptr)
            device->DeleteBuffer(state.indexBuffer);
    }
    state.retained.Release();
    state.drawGroups.clear_dealloc();
    state.drawCalls.clear_dealloc();
    // Has to return to 0 along with the emptied pool, since BuildCanvasDrawCall adds a call only
    // when the two counts are equal.
    state.usedDrawCalls = 0;
    state.vertexDeclaration = nullptr;
    state.vertexBuffer = nullptr;
    state.indexBuffer = nullptr;
    state.geometryJob = 0;
    state.vertexBufferBytes = 0;
    state.indexBufferBytes = 0;
}
