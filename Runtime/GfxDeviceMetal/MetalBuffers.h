#pragma once
// The Metal device's buffers. Every buffer lives in memory the CPU and the GPU share, so the
// device never writes bytes a command buffer still in flight may read: shader constants go into a
// ring of four large buffers (one per frame in flight) with a fresh block for every draw, and
// index and vertex buffers that change keep four copies that rotate once per frame. A copy the GPU
// may still be reading (its frame tag is newer than the last completed frame) is replaced by a new
// buffer instead of waited for. Writes into a buffer that changes go to memory of its own first and
// are copied into the frame's copy as they end: written straight into shared memory, whose lines
// the GPU's threads have read on other cores, every store would wait for those lines.
//
//   ring.NextFrame();                      // every frame start
//   ring.BeginBlock();                     // a program change
//   ring.ReserveStage(kShaderVertex, 64);
//   ring.EndBlockLayout();
//   ... write the stage's values at ring.GetStageRegion(kShaderVertex) ...
//   ring.AdvanceBlock();                   // after the draw: the next block starts as a copy

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <functional>
#include <memory>

// The frame bookkeeping the ring and the buffers read (the Metal context's, or a test's).
struct MetalFrameClock
{
    std::function<UInt32()> frame;         // the frame counter
    std::function<SInt32()> lastCompleted; // the newest frame whose commands completed
    // A buffer tagged with the frame may be in use by the GPU.
    bool InUse(UInt32 tag) const { return SInt32(tag - UInt32(lastCompleted())) > 0; }
};
// The Metal context's clock.
const MetalFrameClock& GetMetalFrameClock();

class MetalConstantRing
{
public:
    enum
    {
        kBufferCount = 4,
        kBufferSize = 0x80000,
        kAlignment = 256,
    };

    MetalConstantRing(MTLDevice* device, const MetalFrameClock& clock) : m_Device(device), m_Clock(clock) {}

    void Reset();
    void NextFrame();
    void BeginBlock();
    void ReserveStage(int stage, UInt32 bytes);
    // False when the block's regions together are larger than a buffer: the block then has no
    // regions (GetStageRegion answers null) until the next BeginBlock, and nothing is written.
    bool EndBlockLayout();
    // The stage's constants go to the encoder's buffer index 0 (vertex stage: vertex buffers,
    // others: fragment buffers).
    void BindStage(int stage, MTLRenderCommandEncoder& encoder) const;
    void AdvanceBlock();

    // The stage's region of the current block and its size (0 where none was reserved).
    UInt8* GetStageRegion(int stage) const;
    UInt32 GetStageSize(int stage) const;
    bool IsBlockRefused() const { return m_Refused; }
    UInt32 GetPosition() const { return m_Position; }
    UInt32 GetBlockSize() const { return m_Size; }
    UInt32 GetStageOffset(int stage) const { return m_Offsets[stage]; }
    int GetIndex() const { return m_Index; }
    const std::shared_ptr<MTLBuffer>& GetBuffer() const { return m_Buffers[m_Index]; }

private:
    void AcquireBuffer();

    MTLDevice* m_Device;
    const MetalFrameClock& m_Clock;
    UInt32 m_Position = 0;
    UInt32 m_Offsets[kShaderTypeCount] = {};
    UInt32 m_StageSizes[kShaderTypeCount] = {};
    UInt32 m_Size = 0;
    bool m_Refused = false;
    std::shared_ptr<MTLBuffer> m_Buffers[kBufferCount];
    UInt8* m_Contents = nullptr;
    int m_Index = 0;
    UInt32 m_FrameTags[kBufferCount] = {};
};

// An index or vertex buffer of the Metal device: four ring entries, of which a static buffer uses
// the first only.
template<typename Base>
class BufferMetalImpl : public Base
{
public:
    struct Entry
    {
        std::shared_ptr<MTLBuffer> buffer;
        SInt64 writeOffset = -1;
        SInt64 writeSize = -1;
        UInt32 frameTag = 0;
    };

    // Usage 0 static, 1 dynamic, 2 stream; data may be null (a buffer of that size, zeroed).
    void Update(MTLDevice& device, const MetalFrameClock& clock, int usage, int updateMode, size_t size,
                const void* data);
    // Where the range of this frame's copy is written (size 0: up to the buffer's end): the copy
    // itself for a static buffer, else the buffer's own staging memory, whose first bytesWritten
    // bytes EndWrite copies into the frame's copy. One write is open at a time.
    void* BeginWrite(MTLDevice& device, const MetalFrameClock& clock, size_t offset, size_t size);
    void EndWrite(size_t bytesWritten);

    const std::shared_ptr<MTLBuffer>& GetCurrent() const { return m_Entries[m_Index].buffer; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    int GetIndex() const { return m_Index; }
    size_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool IsDynamic() const { return m_Dynamic; }

private:
    Entry m_Entries[4];
    // The writes of a buffer that changes, at the offsets they have in the buffer.
    dynamic_array<UInt8> m_Staging{kMemGfxDevice};
    bool m_Dynamic = false;
    int m_Index = 0;
    UInt32 m_LastFrame = UInt32(-1);
    int m_Usage = -1;
    int m_UpdateMode = 0;
    size_t m_Size = 0;
};

typedef BufferMetalImpl<IndexBuffer> IndexBufferMetal;
typedef BufferMetalImpl<VertexBuffer> VertexBufferMetal;
