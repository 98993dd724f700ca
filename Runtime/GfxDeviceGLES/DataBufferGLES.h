#pragma once
// The GL buffer objects of the OpenGL ES device, the pool that recycles them, and the device's
// uniform-buffer set.
//
// Every buffer comes from the process-wide pool and goes back to it. A released buffer is reused
// only once the GPU has finished the frame in which a draw last used it (a fence per frame tells),
// so the CPU never overwrites data the GPU may still read; free buffers that stay idle are deleted,
// large ones sooner than small ones.
//
//   DataBufferGLES* buffer = DataBufferPoolGLES::Get().Acquire(1024, kDataBufferVertexDynamic, false);
//   buffer->Upload(0, 1024, vertices);
//   buffer->RecordUse();          // a draw reads it this frame
//   buffer->Release();            // waits for the GPU, then free for the next Acquire
//   DataBufferPoolGLES::Get().NextFrame();   // once per frame, at the device's frame end
//
// Everything here runs on the GL thread, through the current GL wrapper (GetCurrentGLWrapper).

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <cstddef>
#include <deque>
#include <map>

class GLWrapperGLES;
class DataBufferPoolGLES;

// What a buffer holds; chooses the GL usage hint and the target it is created and updated on.
enum DataBufferUsageGLES : int
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferCopy = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferStaticDraw = 7,
    kDataBufferUniform = 8,
    kDataBufferCompute = 9,
    kDataBufferTransformFeedback = 10,
    kDataBufferUsageCount = 11
};

// The generic target (GLBufferTargetGLES) a usage's buffer is created on; 0xDEADDEAD for a usage
// outside 0-10.
int DataBufferTargetForUsage(int usage);

class DataBufferGLES
{
public:
    // With zero, the storage is allocated at once and cleared to zero.
    DataBufferGLES(DataBufferPoolGLES& pool, size_t size, int usage, bool zero);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Gives the GL buffer storage of the size (creating the GL buffer on first use).
    void Allocate(size_t size, const void* data);
    // Allocates when there is no storage yet or less than the size.
    void EnsureSize(size_t size);
    // A whole-buffer upload into a buffer without storage allocates with the data at once.
    void Upload(size_t offset, size_t size, const void* data);
    void* Map(size_t offset, size_t length, GLbitfield access);
    void FlushMapped(size_t offset, size_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, size_t sourceOffset, size_t offset, size_t size);
    void MarkModified();
    // A draw or dispatch of the current frame reads the buffer.
    void RecordUse();
    // Hands the buffer back to its pool; the caller must not touch it afterwards.
    void Release();

    // Used by a frame the GPU may not have finished.
    bool IsInUse() const;
    GLuint GetBuffer() const { return m_Buffer; }
    size_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool IsAllocated() const { return m_Allocated; }
    UInt32 GetLastUseFrame() const { return m_UsedFrame; }
    UInt32 GetModifiedFrame() const { return m_ModifiedFrame; }

private:
    friend class DataBufferPoolGLES;

    DataBufferPoolGLES* m_Pool;
    GLuint m_Buffer;
    size_t m_Size;
    int m_Usage;
    int m_Target;
    GLenum m_Hint;
    bool m_Allocated;
    bool m_ReadOnlyMap;
    UInt32 m_AllocatedFrame;
    UInt32 m_ModifiedFrame;
    UInt32 m_UsedFrame;
};

class DataBufferPoolGLES
{
public:
    // The pool, created on first use.
    static DataBufferPoolGLES& Get();
    static bool Exists();
    // Deletes every pooled buffer with its GL object, then the pool. Buffers still held by their
    // owners stay theirs to delete.
    static void Destroy();

    // Made only through Get.
    DataBufferPoolGLES();
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    // The smallest free buffer of the usage that is at least the size and less than half again as
    // large, else a new buffer of the size.
    DataBufferGLES* Acquire(size_t size, int usage, bool zero);
    // Once per frame: polls the frame fences, starts the next frame, frees released buffers the
    // GPU is done with, and every tenth frame deletes buffers that stayed idle.
    void NextFrame();
    // After the GL objects were lost with their context: forgets every pooled buffer and fence
    // without a GL call.
    void AbandonAll();

    UInt32 GetFrame() const { return m_Frame; }
    // The newest frame the GPU is known to have finished.
    UInt32 GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetFreeCount(int usage) const { return m_Free[usage].size(); }
    size_t GetWaitingCount() const { return m_Waiting.size(); }
    size_t GetFenceCount() const { return m_Fences.size(); }

private:
    friend class DataBufferGLES;
    struct Fence
    {
        GLsync sync;
        UInt32 frame;
    };
    typedef std::multimap<size_t, DataBufferGLES*, std::less<size_t>,
                          LabelledAllocator<std::pair<const size_t, DataBufferGLES*>, kMemGfxDevice>>
        FreeList;

    void Release(DataBufferGLES* buffer);
    void CollectGarbage();
    void DeleteAll(bool withGLObjects);

    UInt32 m_Frame;
    UInt32 m_CompletedFrame;
    dynamic_array<DataBufferGLES*> m_Waiting;
    FreeList m_Free[kDataBufferUsageCount];
    std::deque<Fence, LabelledAllocator<Fence, kMemGfxDevice>> m_Fences;
};

// The device's uniform buffers: a CPU shadow per buffer, compared on every write, so that only
// changed contents are uploaded; a buffer still read by the GPU is swapped for a fresh one first.
class ConstantBufferSetGLES
{
public:
    ConstantBufferSetGLES() = default;
    ~ConstantBufferSetGLES() { Clear(); }
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    // Nothing when a buffer of that name and size exists.
    void Register(int nameID, int size);
    // Stores the binding point when it is 0 or more; the buffer's index, -1 when there is none.
    int SetBinding(int nameID, int bindingPoint, int size);
    // Writes that fall outside the buffer are cut to it.
    void SetData(int index, int offset, const void* source, int length);
    // Before a draw: uploads changed buffers and binds every buffer that has a binding point.
    void Update(GLWrapperGLES& gl);
    // After a draw.
    void MarkUsed();
    void Clear();

    int GetCount() const { return int(m_Keys.size()); }
    const DataBufferGLES* GetBuffer(int index) const { return m_Records[index].buffer; }
    bool IsDirty(int index) const { return m_Records[index].dirty; }

private:
    struct Record
    {
        UInt8* shadow;
        int size;
        DataBufferGLES* buffer;
        SInt16 bindingPoint;
        bool dirty;
    };
    int Find(int nameID, int size) const;

    dynamic_array<UInt32> m_Keys{kMemGfxDevice};
    dynamic_array<Record> m_Records{kMemGfxDevice};
};
