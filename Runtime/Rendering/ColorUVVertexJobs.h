#pragma once
// The vertex jobs of a streamed draw of many small items (flare elements, halos): items are added
// to records of up to kCapacity on the main thread; Run hands the records to the job workers, which
// write each item's kVerticesPerItem vertices with kWrite into one dynamic vertex buffer chunk, and
// waits for them.
//   HaloJobs jobs(*device, sizeof(HaloVertex));
//   jobs.Add(linearColors) = halo;
//   DynamicVBOChunkHandle chunk;
//   if (jobs.Run(kPrimitiveTriangleStrip, chunk)) ...draw the chunk...

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <type_traits>

template<typename Item, int kCapacity, typename Vertex, UInt32 kVerticesPerItem,
         void (*kWrite)(const Item& item, bool linearColors, Vertex* out)>
class ColorUVVertexJobs
{
public:
    ColorUVVertexJobs(GfxDevice& device, UInt32 vertexStride)
        : m_Device(device), m_VertexStride(vertexStride), m_Fence(device.m_GeometryJobFences.Allocate()),
          m_Records(kMemTempAlloc), m_Jobs(kMemTempAlloc), m_Open(nullptr)
    {
    }
    ColorUVVertexJobs(const ColorUVVertexJobs&) = delete;
    ColorUVVertexJobs& operator=(const ColorUVVertexJobs&) = delete;

    // The items in the record being filled; 0 when none is open.
    int OpenCount() const { return m_Open != nullptr ? m_Open->count : 0; }

    // The next item of the open record, which is new (in the colour space given) when none is open.
    Item& Add(bool linearColors)
    {
        if (m_Open == nullptr)
        {
            m_Open = ORVEX_NEW(Record, kMemTempJobAlloc)();
            m_Open->linearColors = linearColors;
            m_Open->count = 0;
        }
        return m_Open->items[m_Open->count++];
    }

    // Ends the open record: the next item goes into a new one.
    void Close()
    {
        if (m_Open == nullptr)
            return;
        GeometryJobRecord job = {};
        job.fence = m_Fence;
        job.output = &m_Open->output;
        job.vertexStride = m_VertexStride;
        job.vertexCount = UInt32(m_Open->count) * kVerticesPerItem;
        m_Jobs.push_back(job);
        m_Records.push_back(m_Open);
        m_Open = nullptr;
    }

    // Closes the open record, runs the jobs into a chunk of the topology and waits for them, then
    // frees the records. False, with the fence given back, when no item was added.
    bool Run(GfxPrimitiveType topology, DynamicVBOChunkHandle& chunk)
    {
        Close();
        if (m_Jobs.empty())
        {
            m_Device.m_GeometryJobFences.Release(m_Fence);
            return false;
        }
        m_Device.ScheduleDynamicVBOGeometryJobs(&WriteRecord, m_Jobs.data(), int(m_Jobs.size()), topology, &chunk);
        m_Device.SyncGeometryJob(m_Fence);
        for (Record* record : m_Records)
            ORVEX_DELETE(record, kMemTempJobAlloc);
        m_Records.clear();
        return true;
    }

private:
    struct Record
    {
        GeometryJobOutput output;
        bool linearColors;
        int count;
        Item items[kCapacity];
    };
    static_assert(std::is_standard_layout_v<Record>, "the job reaches its record through its output");

    static void WriteRecord(void* userData, UInt32)
    {
        Record* record = reinterpret_cast<Record*>(static_cast<GeometryJobOutput*>(userData));
        Vertex* vertices = static_cast<Vertex*>(record->output.vertexData);
        if (vertices == nullptr)
            return;
        for (int i = 0; i < record->count; ++i)
            kWrite(record->items[i], record->linearColors, vertices + size_t(i) * kVerticesPerItem);
    }

    GfxDevice& m_Device;
    UInt32 m_VertexStride;
    UInt32 m_Fence;
    dynamic_array<Record*> m_Records;
    dynamic_array<GeometryJobRecord> m_Jobs;
    Record* m_Open;
};
