#pragma once
// The Metal device's texture records: per texture id the Metal texture and the id's sampling
// parameters (the sampler key). Records come from a pool of blocks of 255; a free record keeps the
// index of the next free one of its block in its first byte, so a block never holds more. Blocks
// are appended as they are needed and released only with the pool, which the runtime makes at
// start-up and destroys at its cleanup (a first use before start-up makes it too).
//
//   MetalTextureTable table;                   // the device's ids
//   table.Get(id).texture = newTexture;        // a pool record under the id
//   if (MetalTextureRecord* record = table.Find(id)) ...
//   table.Erase(id);                           // the record goes back to its block

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceMetal/MetalStates.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

struct MetalTextureRecord
{
    std::shared_ptr<MTLTexture> texture;
    MetalSamplerKey sampler;
};

class MetalTextureRecordPool
{
public:
    enum
    {
        kRecordsPerBlock = 255
    };

    MetalTextureRecordPool() = default;
    ~MetalTextureRecordPool();
    MetalTextureRecordPool(const MetalTextureRecordPool&) = delete;
    MetalTextureRecordPool& operator=(const MetalTextureRecordPool&) = delete;

    // A record {no texture, zeros}: the first free one of the current allocation block, else of the
    // first block with one, else of a new block appended at the end of the chain.
    MetalTextureRecord* Allocate();
    // The record's texture is released and the record is its block's first free one again. A record
    // of no block of the pool is ignored.
    void Release(MetalTextureRecord* record);

    size_t GetBlockCount() const;
    size_t GetFreeCount() const;

    // The process's pool.
    static MetalTextureRecordPool& Get();
    static void Create(void*);
    static void Destroy(void*);

private:
    struct Block;
    Block* m_First = nullptr;
    Block* m_Allocation = nullptr;
    Block* m_Release = nullptr;

    Block* NewBlock();
};

// A device's texture ids and their pool records.
class MetalTextureTable
{
public:
    MetalTextureTable() = default;
    ~MetalTextureTable() { Clear(); }
    MetalTextureTable(const MetalTextureTable&) = delete;
    MetalTextureTable& operator=(const MetalTextureTable&) = delete;

    MetalTextureRecord* Find(TextureID id) const;
    // The id's record, made from the pool when it has none.
    MetalTextureRecord& Get(TextureID id);
    void Erase(TextureID id);
    void Clear();

private:
    std::unordered_map<TextureID, MetalTextureRecord*> m_Records;
};
