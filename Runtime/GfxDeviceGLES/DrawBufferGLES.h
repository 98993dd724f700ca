#pragma once
// The index and vertex buffers the OpenGL ES device hands out (GfxDevice::CreateIndexBuffer,
// CreateVertexBuffer): a pooled GL buffer (DataBufferGLES) holding the contents, swapped for a
// fresh one rather than waited on while the GPU still reads it, and a CPU shadow copy for writes
// where the driver cannot map buffer ranges.
//
//   GfxBuffer* vertices = device.CreateVertexBuffer();
//   device.UpdateBuffer(vertices, kGfxBufferUsageStatic, 0, bytes, data, 0);
//   GLuint name = GetGLBufferName(vertices);   // what the draw binds

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <cstddef>

class DataBufferGLES;

// The DataBufferGLES usage (DataBufferUsageGLES) of a buffer of the kind in a usage mode: vertex
// buffers take the mode for modes 0-3 and dynamic for higher ones; index buffers the mode + 4 for
// modes 0-2 and dynamic (5) for higher ones.
int DrawBufferUsageForMode(GfxBufferKind kind, int usageMode);

// What an index or a vertex buffer of the device holds besides its GfxBuffer base.
struct DrawBufferStateGLES
{
    DataBufferGLES* buffer = nullptr;
    int usage = 0; // DataBufferUsageGLES
    int usageMode = 0;
    int updateMode = 0;
    size_t size = 0;
    dynamic_array<UInt8> shadow{kMemDynamicArray};
    bool mapped = false;
    size_t writeOffset = 0;
    size_t writeSize = 0; // the range BeginBufferWrite handed out

    // A GL buffer of at least the size that the GPU is not reading: a smaller or busy one goes
    // back to the pool and a fresh one is taken.
    void EnsureStorage(size_t bytes);
    // Back to the pool, with the shadow copy freed.
    void Release();
};

template<typename Base>
class DrawBufferGLES : public Base
{
public:
    explicit DrawBufferGLES(int usage) { state.usage = usage; }
    ~DrawBufferGLES() override { state.Release(); }

    DrawBufferStateGLES state;
};

typedef DrawBufferGLES<IndexBuffer> IndexBufferGLES;
typedef DrawBufferGLES<VertexBuffer> VertexBufferGLES;

// The buffer's state, or null for no buffer.
DrawBufferStateGLES* GetDrawBufferState(GfxBuffer* buffer);
// The GL buffer holding the contents; 0 before the first update.
GLuint GetGLBufferName(GfxBuffer* buffer);
