/*
 * Turns a canvas's instructions into sorted elements, draw batches and finished vertex and index
 * data. ScheduleCanvasBuild chains the steps as jobs, or runs them in place without a job system:
 * fill elements per range, combine the ranges, sort by depth, cut batches, write geometry. A
 * CanvasBuildState travels along that chain; a step frees the arrays it has used up and the
 * geometry job frees the state itself. The geometry bytes and records stay behind in the
 * CanvasBatchState, so RefreshCanvasColors can later rewrite colours alone. When it returns false,
 * it has changed nothing and a full build is needed.
 */
#include "Runtime/UI/CanvasBuild.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/ChannelLayout.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CanvasBuildDetail
{
// Used both for the channel layout and for the vertex declaration in EnsureCanvasBuffers. The
// layout it yields has to agree with the byte offsets that WriteRecords uses.
constexpr UInt32 kCanvasChannelMask = 0x9F;
constexpr int kMinInstructionsPerFillJob = 1024;

// What the jobs of one build share; made when the build is scheduled, freed by the geometry job.
struct CanvasBuildState
{
    // Sums over the visible elements, filled in by the combine job. The totals the caller passed
    // in are kept apart, in CanvasGeometryJobData, and may differ.
    UInt32 vertexCount = 0;
    UInt32 indexCount = 0;
    UInt32 elementCount = 0;
    UInt32 instructionCount = 0;
    // Has kCanvasMaxSubMeshes slots per instruction; the sort job frees it once the sorted copy
    // exists.
    CanvasElement* elements = nullptr;
    // Allocated by the sort job and freed by the batch job.
    CanvasElement* sortedElements = nullptr;
    // Points into the retained records of the batch state, so it is not freed with the build.
    CanvasGeometryRecord* geometryRecords = nullptr;
    MinMaxAABB bounds;
};

// Shared by the fill jobs of one build. A job writes its results at its own range index, so no
// locking is needed; the combine job adds them up and frees the struct.
struct CanvasElementFillData
{
    BlockRange ranges[kMaxJobsPerLoop];
    UInt32 visibleCount[kMaxJobsPerLoop];
    UInt32 vertexSum[kMaxJobsPerLoop];
    UInt32 indexSum[kMaxJobsPerLoop];
    MinMaxAABB bounds[kMaxJobsPerLoop];
    int rangeCount;
    bool cullEmptyRects;
    CanvasBuildState* build;
    // Borrowed from the caller, so the array must stay alive and unchanged until the fill jobs are
    // done.
    const CanvasInstruction* instructions;
};

struct CanvasDepthSortData
{
    CanvasBuildState* build;
    CanvasSortSettings settings;
};

struct CanvasBatchBuildData
{
    UInt8 tint[4];
    CanvasBuildState* build;
    CanvasBatchState* batch;
};

// The device writes the output (its first field) before the job runs.
struct CanvasGeometryJobData
{
    GeometryJobOutput output;
    JobFence batchFence;
    CanvasBuildState* build;
    CanvasBatchState* batch;
    // The caller's totals, stored after the build so that a colour refresh can tell whether the
    // canvas still has the same size.
    SInt32 vertexTotal;
    SInt32 indexTotal;
    UInt8 tintAlpha;
    bool linearColorSpace;
};

// A colour refresh: the device's mapping of the vertex range the retained bytes are copied into.
struct CanvasVertexUploadData
{
    GeometryJobOutput output;
    // Points into the batch state. The next build waits for the upload before it touches these
    // bytes.
    const CanvasRetainedBuild* retained;
};

// Job data is allocated when scheduling and deleted by the job that uses it last: fill data by the
// combine job, sort, batch and upload data by their own jobs, geometry data and the build state by
// the geometry job.
template<typename T>
T* NewJobData()
{
    return ORVEX_NEW_ALIGNED(T, kMemTempJobAlloc, 16)();
}

template<typename T>
void DeleteJobData(T* data)
{
    ORVEX_DELETE(data, kMemTempJobAlloc);
}

// Returns null for a count of zero. Items are constructed in place, but FreeJobArray releases the
// block without running destructors, so an item type must not depend on its destructor.
template<typename T>
T* AllocateJobArray(UInt32 count)
{
    if (count == 0)
        return nullptr;
    void* block = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T) * count, 16);
    T* items = static_cast<T*>(block);
    for (UInt32 i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

void FreeJobArray(void* items)
{
    if (items != nullptr)
        ORVEX_FREE(kMemTempJobAlloc, items);
}

// Handles one range of instructions. Its output goes to a slice of the element array that no other
// range uses, with the visible elements packed at the front.
void CanvasElementFillJob(void* userData, UInt32 rangeIndex)
{
    CanvasElementFillData& data = *static_cast<CanvasElementFillData*>(userData);
    const BlockRange& range = data.ranges[rangeIndex];
    // The slice starts where the range's first instruction would put its first submesh:
    // instruction 1024 maps to slot 1024 * kCanvasMaxSubMeshes.
    CanvasElement* slots = data.build->elements + size_t(range.startIndex) * kCanvasMaxSubMeshes;
    UInt32 visible = 0;
    UInt32 vertices = 0;
    UInt32 indices = 0;
    MinMaxAABB bounds;
    for (int j = 0; j < range.rangeSize; ++j)
    {
        const CanvasInstruction& instruction = data.instructions[range.startIndex + j];
        // At least one pass, so an instruction without submeshes, such as a nested canvas, still
        // gets its element. For an ordinary one that pass yields an invisible element.
        const int subMeshes = std::max(instruction.count, 1);
        for (int k = 0; k < subMeshes; ++k)
        {
            // An invisible element's slot is taken by the next one.
            CanvasElement& element = slots[visible];
            FillCanvasElement(element, instruction, k, data.cullEmptyRects);
            // Counts within this range for now; the combine job renumbers over the whole array.
            element.elementIndex = SInt32(visible);
            element.sourceInstruction = UInt32(range.startIndex + j);
            if (!element.visible)
                continue;
            ++visible;
            vertices += element.subMesh.vertexCount;
            indices += element.subMesh.indexCount;
            bounds.Encapsulate(element.canvasBounds);
            // The geometry job gives this reference back.
            if (element.meshData != nullptr && !element.nestedCanvas)
                element.meshData->Retain();
        }
    }
    data.visibleCount[rangeIndex] = visible;
    data.vertexSum[rangeIndex] = vertices;
    data.indexSum[rangeIndex] = indices;
    data.bounds[rangeIndex] = bounds;
}

// Runs after the last fill job and closes the gaps between the slices, keeping the instruction
// order. With ranges starting at 0 and 1024 and 3 and 2 visible elements, the second range moves
// to slots 3 and 4 and the count becomes 5.
void CanvasElementCombineJob(void* userData)
{
    CanvasElementFillData* data = static_cast<CanvasElementFillData*>(userData);
    CanvasBuildState& build = *data->build;
    UInt32 count = 0;
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const CanvasElement* source = build.elements + size_t(data->ranges[r].startIndex) * kCanvasMaxSubMeshes;
        // Nothing to move when the slice is already in place, as for the first range. Otherwise
        // the two areas may overlap, which is why this is a memmove and not a memcpy.
        if (source != build.elements + count)
            std::memmove(static_cast<void*>(build.elements + count), source,
                         sizeof(CanvasElement) * data->visibleCount[r]);
        count += data->visibleCount[r];
        build.vertexCount += data->vertexSum[r];
        build.indexCount += data->indexSum[r];
        build.bounds.Encapsulate(data->bounds[r]);
    }
    build.elementCount = count;
    for (UInt32 i = 0; i < count; ++i)
        build.elements[i].elementIndex = SInt32(i);
    DeleteJobData(data);
}

void CanvasDepthSortJob(void* userData, UInt32)
{
    CanvasDepthSortData* data = static_cast<CanvasDepthSortData*>(userData);
    CanvasBuildState& build = *data->build;
    // Allocated here and not when scheduling, because the number of visible elements is known only
    // after combining.
    build.sortedElements = AllocateJobArray<CanvasElement>(build.elementCount);
    if (build.elementCount != 0)
        SortCanvasElements(build.elements, build.elementCount, build.sortedElements,
                           ComputeCanvasSortCellSize(data->settings, build.bounds.m_Min, build.bounds.m_Max));
    FreeJobArray(build.elements);
    build.elements = nullptr;
    DeleteJobData(data);
}

// Turns the sorted elements into groups and draw calls in the batch state, and into one geometry
// record per element that tells the geometry job what to write.
void CanvasBatchBuildJob(void* userData, UInt32)
{
    CanvasBatchBuildData* data = static_cast<CanvasBatchBuildData*>(userData);
    CanvasBuildState& build = *data->build;
    // Zeroed records: those a draw group does not fill stay inactive. They are kept after the
    // build for colour refreshes.
    dynamic_array<CanvasGeometryRecord>& records = data->batch->retained.records;
    records.resize_uninitialized(build.elementCount);
    if (!records.empty())
        std::memset(static_cast<void*>(records.data()), 0, sizeof(CanvasGeometryRecord) * records.size());
    // Holds until the geometry job has read the records; resizing the array before then would
    // leave this pointer dangling.
    build.geometryRecords = records.empty() ? nullptr : records.data();
    BuildCanvasBatches(*data->batch, build.sortedElements, build.geometryRecords, build.elementCount,
                       data->tint[0] / 255.0F, data->tint[1] / 255.0F, data->tint[2] / 255.0F, data->tint[3] / 255.0F);
    FreeJobArray(build.sortedElements);
    build.sortedElements = nullptr;
    DeleteJobData(data);
}

// Last step of a build: writes the geometry, gives back the mesh references and prepares the
// lookup that colour refreshes use.
void CanvasGeometryJob(void* userData, UInt32)
{
    CanvasGeometryJobData* data = static_cast<CanvasGeometryJobData*>(userData);
    // The vertex sums and records below are results of the batch chain, so it must have finished
    // before they are read.
    SyncFence(data->batchFence);
    CanvasBuildState* build = data->build;
    CanvasRetainedBuild& retained = data->batch->retained;
    const GeometryJobOutput& output = data->output;
    // The geometry is written into the retained bytes first, then copied into the mapped buffers.
    retained.vertices.resize_uninitialized(size_t(build->vertexCount) * kCanvasVertexStride);
    retained.indices.resize_uninitialized(build->indexCount);
    if (build->elementCount != 0)
        WriteCanvasGeometry(build->geometryRecords, build->elementCount, retained.vertices.data(),
                            retained.indices.data(), data->linearColorSpace);
    // Both are null when there is no device; the geometry is then kept in the retained arrays
    // alone.
    if (output.vertexData != nullptr && output.indexData != nullptr)
    {
        // The mapped size comes from the caller's totals and the retained size from the visible
        // elements, so the copy takes the smaller of the two.
        std::memcpy(output.vertexData, retained.vertices.data(),
                    std::min<size_t>(retained.vertices.size(), output.vertexSize));
        std::memcpy(output.indexData, retained.indices.data(),
                    std::min<size_t>(retained.indices.size() * 2, output.indexSize));
    }
    retained.firstRecord.resize_uninitialized(build->instructionCount);
    std::fill(retained.firstRecord.begin(), retained.firstRecord.end(), -1);
    retained.nextRecord.resize_uninitialized(build->elementCount);
    // Builds one linked list of records per instruction, with -1 as its end. Walking backwards and
    // inserting at the head leaves each list in rising order: if records 0 and 2 come from
    // instruction 5, record 2 becomes the head first, then record 0 with 2 as its successor. The
    // condition also copes with a count of zero.
    for (UInt32 i = build->elementCount; i-- > 0;)
    {
        CanvasGeometryRecord& record = build->geometryRecords[i];
        retained.nextRecord[i] = -1;
        if (!record.active)
            continue;
        // Comes after the geometry is written, which reads the mesh. The pointer remains in the
        // record without a reference, and RefreshCanvasColors compares it with the instruction's
        // mesh before using it.
        if (record.meshData != nullptr)
            ThreadSharedObject::Release(record.meshData, kMemVertexData);
        if (record.sourceInstruction < build->instructionCount)
        {
            retained.nextRecord[i] = retained.firstRecord[record.sourceInstruction];
            retained.firstRecord[record.sourceInstruction] = SInt32(i);
        }
    }
    retained.instructionCount = build->instructionCount;
    retained.vertexTotal = data->vertexTotal;
    retained.indexTotal = data->indexTotal;
    retained.tintAlpha = data->tintAlpha;
    retained.linear = data->linearColorSpace;
    // Set after the lists and totals are complete, since RefreshCanvasColors takes it as leave to
    // use them.
    retained.valid = true;
    DeleteJobData(build);
    DeleteJobData(data);
}

void CanvasVertexUploadJob(void* userData, UInt32)
{
    CanvasVertexUploadData* data = static_cast<CanvasVertexUploadData*>(userData);
    if (data->output.vertexData != nullptr)
        std::memcpy(data->output.vertexData, data->retained->vertices.data(),
                    std::min<size_t>(data->retained->vertices.size(), data->output.vertexSize));
    DeleteJobData(data);
}

// Clamps to the range 0 to 1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 and so 128,
// while a negative value gives 0.
UInt8 PackColorChannel(float value)
{
    if (value > 1.0F)
        return 255;
    return UInt8(std::max(value, 0.0F) * 255.0F + 0.5F);
}

// Converts the mesh byte before multiplying, because the factor was already computed for the
// active colour space. Alpha, channel 3, is left as it is. With a factor of 1, byte 128 stays 128
// in gamma space and becomes 55 in linear space.
UInt8 ConvertColorChannel(UInt8 byte, float factor, bool linear, int channel)
{
    float value = byte / 255.0F;
    if (linear && channel < 3)
        value = CanvasGammaToLinear(value);
    return PackColorChannel(value * factor);
}

// Rewrites only the colour bytes of one record's vertices from its mesh's colours and its factor.
void WriteRecordColors(const CanvasGeometryRecord& record, UInt8* vertices, bool linear)
{
    const VertexData& source = record.meshData->vertexData;
    const bool hasColor = source.HasChannel(kShaderChannelColor);
    const VertexData::Cursor color =
        hasColor ? source.ChannelCursor(kShaderChannelColor, record.firstVertex) : VertexData::Cursor{nullptr, 0};
    for (UInt32 n = 0; n < record.vertexCount; ++n)
    {
        // White when the mesh has no colours, the same default as in WriteRecords, so a refresh
        // gives the bytes a full build would.
        UInt8 bytes[4] = {255, 255, 255, 255};
        if (color.pointer != nullptr)
            std::memcpy(bytes, color.pointer + size_t(n) * color.stride, sizeof(bytes));
        // The colour sits 24 bytes into a vertex, after position and normal; WriteRecords uses the
        // same offset.
        UInt8* out = vertices + size_t(record.outputFirstVertex + n) * kCanvasVertexStride + 24;
        for (int c = 0; c < 4; ++c)
            out[c] = ConvertColorChannel(bytes[c], record.color[c], linear, c);
    }
}

// Writes the active records one after another, with two running totals for the next free vertex
// and index. Skipped records do not advance them, so the output has no gaps.
template<bool kLinear>
void WriteRecords(const CanvasGeometryRecord* records, UInt32 count, UInt8* vertices, UInt16* indices)
{
    UInt32 v = 0;
    UInt32 i = 0;
    for (UInt32 r = 0; r < count; ++r)
    {
        const CanvasGeometryRecord& record = records[r];
        if (!record.active || record.meshData == nullptr)
            continue;
        const VertexData& source = record.meshData->vertexData;
        // A missing channel gives a null cursor, and the vertex loop then keeps the default value
        // it has set up.
        const auto cursor = [&](int channel) {
            return source.HasChannel(channel) ? source.ChannelCursor(channel, record.firstVertex)
                                              : VertexData::Cursor{nullptr, 0};
        };
        VertexData::Cursor position = cursor(kShaderChannelVertex);
        VertexData::Cursor normal = cursor(kShaderChannelNormal);
        VertexData::Cursor color = cursor(kShaderChannelColor);
        VertexData::Cursor uv0 = cursor(kShaderChannelTexCoord0);
        VertexData::Cursor uv1 = cursor(kShaderChannelTexCoord1);
        VertexData::Cursor tangent = cursor(kShaderChannelTangent);
        const Matrix4x4f& m = record.matrix;
        // The length of the matrix's first column is its scale along x. Dividing by it keeps
        // normals and tangents at unit length under uniform scaling: a scale of 2 gives a factor
        // of 0.5. A length near zero falls back to 1 and avoids the division.
        const float length =
            std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
        const float scale = length > 1e-6F ? 1.0F / length : 1.0F;
        // Applies the rotation and scale part without the translation, since normals and tangents
        // are directions.
        const auto normalTransform = [&](const float in[3], float out[3]) {
            for (int row = 0; row < 3; ++row)
                out[row] = (m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2]) * scale;
        };
        for (UInt32 n = 0; n < record.vertexCount; ++n)
        {
            float out[15] = {};
            float p[3] = {0, 0, 0};
            if (position.pointer != nullptr)
                std::memcpy(p, position.pointer + size_t(n) * position.stride, sizeof(p));
            for (int row = 0; row < 3; ++row)
                out[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);
            // The default normal points along negative z, out of the canvas plane, and is
            // transformed like one from the mesh.
            float nrm[3] = {0.0F, 0.0F, -1.0F};
            if (normal.pointer != nullptr)
                std::memcpy(nrm, normal.pointer + size_t(n) * normal.stride, sizeof(nrm));
            normalTransform(nrm, out + 3);
            UInt8 bytes[4] = {255, 255, 255, 255};
            if (color.pointer != nullptr)
                std::memcpy(bytes, color.pointer + size_t(n) * color.stride, sizeof(bytes));
            UInt8 packed[4];
            for (int c = 0; c < 4; ++c)
                packed[c] = ConvertColorChannel(bytes[c], record.color[c], kLinear, c);
            float t0[2] = {0, 0};
            float t1[2] = {0, 0};
            if (uv0.pointer != nullptr)
                std::memcpy(t0, uv0.pointer + size_t(n) * uv0.stride, sizeof(t0));
            if (uv1.pointer != nullptr)
                std::memcpy(t1, uv1.pointer + size_t(n) * uv1.stride, sizeof(t1));
            float tan[4] = {1.0F, 0.0F, 0.0F, -1.0F};
            if (tangent.pointer != nullptr)
                std::memcpy(tan, tangent.pointer + size_t(n) * tangent.stride, sizeof(tan));
            // The three direction components are transformed; the fourth, which holds the sign, is
            // copied through unchanged further down.
            float tanOut[3];
            normalTransform(tan, tanOut);

            // The interleaved layout: position at 0, normal at 12, colour at 24, the two texture
            // coordinates at 28 and 36, tangent at 44 with its sign at 56. It fills 60 bytes, and
            // changing it means changing the vertex declaration and WriteRecordColors too.
            UInt8* vertex = vertices + size_t(v + n) * kCanvasVertexStride;
            std::memcpy(vertex + 0, out, 12);
            std::memcpy(vertex + 12, out + 3, 12);
            std::memcpy(vertex + 24, packed, 4);
            std::memcpy(vertex + 28, t0, 8);
            std::memcpy(vertex + 36, t1, 8);
            std::memcpy(vertex + 44, tanOut, 12);
            std::memcpy(vertex + 56, &tan[3], 4);
        }
        const UInt8* sourceIndices = record.meshData->indexBuffer.data() + record.firstIndexByte;
        const size_t available = record.meshData->indexBuffer.size();
        for (UInt32 n = 0; n < record.indexCount; ++n)
        {
            UInt16 index = 0;
            // An index range past the mesh's indices reads nothing outside them.
            if (record.firstIndexByte + size_t(n) * 2 + 2 <= available)
                std::memcpy(&index, sourceIndices + size_t(n) * 2, 2);
            // Rebases a mesh index to the start of its draw call, because the call adds its base
            // vertex when drawing. Mesh index 9 in a submesh starting at vertex 8, written at
            // output vertex 8 in a call that starts at 4, becomes 9 - 8 - 4 + 8 = 5, and 4 + 5 is
            // output vertex 9. An intermediate value below zero wraps in unsigned arithmetic and
            // comes back with the last addition.
            indices[i + n] = UInt16(UInt32(index) - record.firstVertex - record.drawCallFirstVertex + v);
        }
        v += record.vertexCount;
        i += record.indexCount;
    }
}
// Hands the device the job that writes the build's geometry into the state's buffers.
void ScheduleCanvasGeometryJob(CanvasBatchState& state, CanvasBuildState* build, UInt32 vertexCount, UInt32 indexCount,
                               UInt8 tintAlpha)
{
    CanvasGeometryJobData* geometry = NewJobData<CanvasGeometryJobData>();
    geometry->batchFence = state.batchFence;
    geometry->build = build;
    geometry->batch = &state;
    geometry->vertexTotal = SInt32(vertexCount);
    geometry->indexTotal = SInt32(indexCount);
    geometry->tintAlpha = tintAlpha;
    // Read when the build is scheduled and carried along, so the written colours and the value
    // stored for later refreshes agree.
    geometry->linearColorSpace = GetActiveColorSpace() == kLinearColorSpace;
    GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevice() : nullptr;
    if (device != nullptr)
    {
        // Kept in the state so that the next build can wait for this job.
        state.geometryJob = device->m_GeometryJobFences.Allocate();
        GeometryJobRecord record = GeometryJobRecord();
        record.fence = state.geometryJob;
        // No other pointer to the job data is handed over, so the job finds its data through this
        // address. The output must therefore stay the first field.
        record.output = &geometry->output;
        record.dependency = state.batchFence;
        record.vertexStride = kCanvasVertexStride;
        record.vertexCount = vertexCount;
        record.indexCount = indexCount;
        record.vertexBuffer = state.vertexBuffer;
        record.vertexBytes = vertexCount * kCanvasVertexStride;
        record.indexBuffer = state.indexBuffer;
        record.indexBytes = indexCount * 2;
        device->ScheduleGeometryJobs(&CanvasGeometryJob, &record, 1);
    }
    else
    {
        // No device to write into (batch mode, tests): the job still gives the references and the
        // memory back, and is waited for here, since nothing would wait for it later.
        geometry->output = GeometryJobOutput{nullptr, nullptr, 0, 0};
        JobFence released;
        if (GetJobQueue() != nullptr)
            ScheduleJobDepends(released, &CanvasGeometryJob, geometry, state.batchFence);
        else
            CanvasGeometryJob(geometry, 0);
        SyncFence(released);
    }
}

// Copies the retained vertex bytes into the vertex buffer through one device geometry job (the
// index buffer is left as it is).
void ScheduleCanvasVertexUpload(CanvasBatchState& state)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevice() : nullptr;
    // Nothing to do without a device, a buffer or retained bytes. The refreshed colours then
    // remain in the retained array.
    if (device == nullptr || state.vertexBuffer == nullptr || state.retained.vertices.empty())
        return;
    CanvasVertexUploadData* upload = NewJobData<CanvasVertexUploadData>();
    upload->retained = &state.retained;
    // Replaces the stored job number, so a following build waits for this upload as it would for a
    // geometry job.
    state.geometryJob = device->m_GeometryJobFences.Allocate();
    GeometryJobRecord record = GeometryJobRecord();
    record.fence = state.geometryJob;
    record.output = &upload->output;
    record.vertexStride = kCanvasVertexStride;
    record.vertexCount = UInt32(state.retained.vertices.size() / kCanvasVertexStride);
    record.vertexBuffer = state.vertexBuffer;
    record.vertexBytes = UInt32(state.retained.vertices.size());
    device->ScheduleGeometryJobs(&CanvasVertexUploadJob, &record, 1);
}
} // namespace CanvasBuildDetail

// Decodes the sRGB curve: linear up to 0.04045, a power curve up to 1, so that 0.5 becomes about
// 0.214. Exactly 1 is returned unchanged, which keeps white free of rounding error. Values above 1
// follow a plain power of 2.2, so 2 becomes about 4.59.
float CanvasGammaToLinear(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value < 1.0F)
        return std::pow((value + 0.055F) / 1.055F, 2.4F);
    if (value == 1.0F)
        return 1.0F;
    return std::pow(value, 2.2F);
}

void WriteCanvasGeometry(const CanvasGeometryRecord* records, UInt32 count, UInt8* vertices, UInt16* indices,
                         bool linearColor)
{
    // One loop with the conversion and one without, chosen once.
    if (linearColor)
        CanvasBuildDetail::WriteRecords<true>(records, count, vertices, indices);
    else
        CanvasBuildDetail::WriteRecords<false>(records, count, vertices, indices);
}

// Stores one bit per submesh whose material exists, for FillCanvasElement to test. Live materials
// in slots 0 and 2 give binary 101, or 5. The byte is rebuilt from zero, so no bit from an earlier
// build survives.
void MarkLiveCanvasMaterials(CanvasInstruction* instructions, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        CanvasInstruction& instruction = instructions[i];
        UInt8 live = 0;
        for (int k = 0; k < instruction.count && k < kCanvasMaxSubMeshes; ++k)
        {
            const SInt32 id = instruction.materialIDs[k];
            if (id != 0 && Object::IDToPointer(id) != nullptr)
                live = UInt8(live | (1u << k));
        }
        instruction.liveMaterials = live;
    }
}

// Copies one submesh of an instruction into an element and decides whether it is drawn. It reads
// nothing but its arguments, so the fill jobs can call it side by side.
void FillCanvasElement(CanvasElement& element, const CanvasInstruction& instruction, int subMesh, bool cullEmptyRects)
{
    // Submesh 0 of an instruction with a count of 0 is out of range. It gets material 0 and an
    // empty submesh, which makes it invisible unless it is a nested canvas.
    const bool inRange = subMesh >= 0 && subMesh < instruction.count;
    element.nestedCanvas = instruction.nestedCanvas;
    element.materialID = inRange ? instruction.materialIDs[subMesh] : 0;
    element.subMesh = inRange ? instruction.subMeshes[subMesh] : SubMesh();
    if (!inRange)
        element.subMesh.localAABB = AABB(Vector3f::zero, Vector3f::zero);
    element.textureID = instruction.textureID;
    std::copy(instruction.textureInfo, instruction.textureInfo + 4, element.textureInfo);
    element.meshData = instruction.meshData;
    element.matrix = instruction.matrix;
    std::copy(instruction.rectA, instruction.rectA + 4, element.rectA);
    std::copy(instruction.rectB, instruction.rectB + 4, element.rectB);
    element.canvasBounds = instruction.canvasBounds;
    element.color = instruction.color;
    element.inheritedAlpha = instruction.inheritedAlpha;
    std::copy(instruction.clipRect, instruction.clipRect + 4, element.clipRect);
    element.alphaOnlyTexture = instruction.alphaOnlyTexture;
    element.clipEnabled = instruction.clipEnabled;
    element.flat = instruction.flat;
    element.culled = instruction.culled;
    element.visible = 1;
    // A nested canvas has to keep its place in the order even without material or geometry, so the
    // visibility tests below do not apply to it.
    if (element.nestedCanvas)
        return;
    bool visible = true;
    if (cullEmptyRects)
    {
        bool allAtLeast = true;
        // The rectangle counts as empty when no lane of rectA is below rectB. With the layout the
        // tests use, a point at (5, 5) gives equal lanes and is culled, while a flat line from (0,
        // 5) to (10, 5) still has 0 below 10 and is kept.
        for (int i = 0; i < 4; ++i)
            allAtLeast = allAtLeast && element.rectA[i] >= element.rectB[i];
        visible = !allAtLeast;
    }
    // The range test stands before the shift on purpose: the chain stops there, so a submesh
    // number outside the instruction is not used as a shift count.
    visible = visible && element.materialID != 0 && element.subMesh.indexCount != 0 &&
              element.subMesh.vertexCount != 0 && !element.culled && element.color.a > 0.0F &&
              element.inheritedAlpha > 0.0F && inRange && ((instruction.liveMaterials >> subMesh) & 1) != 0;
    element.visible = visible ? 1 : 0;
}

UInt8 ComputeCanvasTintAlpha(float alpha)
{
    const float scaled = alpha * 255.0F + 0.5F;
    return UInt8(int(scaled < 0.0F ? scaled - 0.99999994F : scaled));
}

// Creates the vertex declaration and buffers on first use and enlarges the buffers when needed.
// They are not shrunk here: after a build with 100 vertices, one with 60 reuses the same storage.
void EnsureCanvasBuffers(CanvasBatchState& state, UInt32 vertexCount, UInt32 indexCount)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetGfxDevice();
    if (state.vertexDeclaration == nullptr)
    {
        VertexChannelsLayout layout;
        state.vertexStride =
            BuildDefaultChannelLayout(CanvasBuildDetail::kCanvasChannelMask, kDefaultChannelFormats, layout);
        state.vertexDeclaration = GetMeshVertexFormatManager().GetFormatForLayout(layout)->GetVertexDeclaration(
            CanvasBuildDetail::kCanvasChannelMask);
    }
    if (state.vertexBuffer == nullptr)
        state.vertexBuffer = device.CreateVertexBuffer();
    if (state.indexBuffer == nullptr)
        state.indexBuffer = device.CreateIndexBuffer();
    const UInt32 vertexBytes = vertexCount * kCanvasVertexStride;
    const UInt32 indexBytes = indexCount * 2;
    if (state.vertexBufferBytes < vertexBytes)
    {
        NotePictureChange("canvas build");
        // Passes no data, just a size; the geometry job supplies the contents later.
        device.UpdateBuffer(state.vertexBuffer, 1, 0, vertexBytes, nullptr, 0);
        state.vertexBufferBytes = vertexBytes;
    }
    if (state.indexBufferBytes < indexBytes)
    {
        NotePictureChange("canvas build");
        device.UpdateBuffer(state.indexBuffer, 1, 0, indexBytes, nullptr, 0);
        state.indexBufferBytes = indexBytes;
    }
}

// Starts a full build of the canvas. With a job system it returns before the work is done, so the
// caller must keep the instructions alive until the fill jobs have read them. It also writes their
// liveMaterials.
void ScheduleCanvasBuild(CanvasBatchState& state, UInt32 instructionCount, CanvasInstruction* instructions, float alpha,
                         SInt32 vertexCount, SInt32 indexCount, const CanvasSortSettings& settings)
{
    using namespace CanvasBuildDetail;
    // A build still running for this state finishes first: the next one reuses its output.
    SyncFence(state.batchFence);
    // A job number of 0 means that none was scheduled. Both waits come before the reset, because
    // the earlier jobs write into this same state.
    if (state.geometryJob != 0 && IsGfxDeviceCreated())
        GetGfxDevice()->SyncGeometryJob(state.geometryJob);
    state.ResetForBuild();
    // Cleared before the early return below, so an empty canvas also refuses a colour refresh.
    state.retained.valid = false;
    ++state.buildCount;
    EnsureCanvasBuffers(state, UInt32(std::max(vertexCount, 0)), UInt32(std::max(indexCount, 0)));
    // An empty canvas ends here with a reset state and no job scheduled. Negative totals are
    // treated as empty.
    if (instructionCount == 0 || vertexCount <= 0 || indexCount <= 0)
        return;
    // Material liveness is decided here, on the main thread: the fill jobs never consult the
    // object registry while the main thread creates objects.
    MarkLiveCanvasMaterials(instructions, instructionCount);

    CanvasBuildState* build = NewJobData<CanvasBuildState>();
    build->instructionCount = instructionCount;
    // Room for the largest case, in which every instruction uses all its submeshes; what is
    // visible is known only after filling.
    build->elements = AllocateJobArray<CanvasElement>(instructionCount * kCanvasMaxSubMeshes);

    CanvasElementFillData* fill = NewJobData<CanvasElementFillData>();
    fill->rangeCount =
        ConfigureBlockRangesWithMinIndices(fill->ranges, int(instructionCount), kMinInstructionsPerFillJob);
    fill->cullEmptyRects = settings.cullEmptyRects;
    fill->build = build;
    fill->instructions = instructions;
    if (GetJobQueue() == nullptr)
    {
        // No job system (tools, tests): the chain runs here, in order.
        for (int r = 0; r < fill->rangeCount; ++r)
            CanvasElementFillJob(fill, UInt32(r));
        CanvasElementCombineJob(fill);
        CanvasDepthSortData* sort = NewJobData<CanvasDepthSortData>();
        sort->build = build;
        sort->settings = settings;
        CanvasDepthSortJob(sort, 0);
        CanvasBatchBuildData* batch = NewJobData<CanvasBatchBuildData>();
        // White with the canvas alpha, so the tint changes nothing but transparency.
        const UInt8 tint[4] = {255, 255, 255, ComputeCanvasTintAlpha(alpha)};
        std::copy(tint, tint + 4, batch->tint);
        batch->build = build;
        batch->batch = &state;
        CanvasBatchBuildJob(batch, 0);
        ScheduleCanvasGeometryJob(state, build, UInt32(vertexCount), UInt32(indexCount), tint[3]);
        return;
    }
    JobFence filled;
    // The combine job is attached as the completion step, so it runs once after all ranges are
    // filled.
    ScheduleJobForEach(filled, &CanvasElementFillJob, fill, fill->rangeCount, &CanvasElementCombineJob);

    CanvasDepthSortData* sort = NewJobData<CanvasDepthSortData>();
    sort->build = build;
    sort->settings = settings;
    JobFence sorted;
    ScheduleJobDepends(sorted, &CanvasDepthSortJob, sort, filled);

    CanvasBatchBuildData* batch = NewJobData<CanvasBatchBuildData>();
    const UInt8 tint[4] = {255, 255, 255, ComputeCanvasTintAlpha(alpha)};
    std::copy(tint, tint + 4, batch->tint);
    batch->build = build;
    batch->batch = &state;
    // This fence is kept in the state: it stands for the whole chain up to batching, and the
    // geometry job and the next build wait on it.
    ScheduleJobDepends(state.batchFence, &CanvasBatchBuildJob, batch, sorted);

    ScheduleCanvasGeometryJob(state, build, UInt32(vertexCount), UInt32(indexCount), tint[3]);
    // The batch fence already depends on these two, so they are dropped without waiting; syncing
    // here would hold up the calling thread.
    ClearFenceWithoutSync(filled);
    ClearFenceWithoutSync(sorted);
}

// Recomputes the colours of the changed instructions in the retained vertices and uploads them.
// The first loop checks every change before the second one writes, so a return of false leaves the
// retained data as it was. With no changes listed, the bytes are uploaded as they are and the
// result is true.
bool RefreshCanvasColors(CanvasBatchState& state, const CanvasInstruction* instructions, UInt32 instructionCount,
                         float alpha, SInt32 vertexCount, SInt32 indexCount, const SInt32* changed, size_t changedCount)
{
    using namespace CanvasBuildDetail;
    CanvasRetainedBuild& retained = state.retained;
    const UInt8 tintAlpha = ComputeCanvasTintAlpha(alpha);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Canvas alpha and colour space go into the colour of every record, so a change in either
    // affects more than the listed instructions.
    if (!retained.valid || retained.instructionCount != instructionCount || retained.vertexTotal != vertexCount ||
        retained.indexTotal != indexCount || retained.tintAlpha != tintAlpha || retained.linear != linear)
        return false;
    // Whether an element is drawn may change with its alpha: then the canvas is built again.
    for (size_t i = 0; i < changedCount; ++i)
    {
        const SInt32 index = changed[i];
        if (index < 0 || UInt32(index) >= instructionCount)
            return false;
        const CanvasInstruction& instruction = instructions[index];
        // The same alpha conditions as in FillCanvasElement; the two must stay in step, or a
        // refresh would keep an element that a build would drop.
        const bool drawable = instruction.color.a > 0.0F && instruction.inheritedAlpha > 0.0F;
        const SInt32 first = retained.firstRecord[index];
        // The last build drew nothing for this instruction. If its alpha now allows drawing, it
        // may need an element, which a refresh cannot add; if not, there is nothing to update.
        if (first < 0)
        {
            if (drawable && !instruction.nestedCanvas)
                return false;
            continue;
        }
        if (!drawable)
            return false;
        // One instruction can have several records, one per visible submesh. A different mesh may
        // bring other positions or indices, so rewriting colours would not be enough.
        for (SInt32 r = first; r >= 0; r = retained.nextRecord[r])
        {
            if (retained.records[r].meshData != instruction.meshData)
                return false;
        }
    }
    // Uses the rounded byte divided by 255, as the batch job does, so refreshed colours equal
    // those of a full build.
    const ColorRGBA tint(1.0F, 1.0F, 1.0F, tintAlpha / 255.0F);
    for (size_t i = 0; i < changedCount; ++i)
    {
        const CanvasInstruction& instruction = instructions[changed[i]];
        for (SInt32 r = retained.firstRecord[changed[i]]; r >= 0; r = retained.nextRecord[r])
        {
            CanvasGeometryRecord& record = retained.records[r];
            // Stored in the record first, because WriteRecordColors reads its factor from there.
            record.color = ComputeCanvasRecordColor(tint, instruction.color, instruction.inheritedAlpha, linear);
            // Leaves out a record whose vertices would reach past the retained bytes.
            if (record.meshData != nullptr &&
                size_t(record.outputFirstVertex + record.vertexCount) * kCanvasVertexStride <= retained.vertices.size())
                WriteRecordColors(record, retained.vertices.data(), linear);
        }
    }
    ++state.colorRefreshCount;
    ScheduleCanvasVertexUpload(state);
    return true;
}
