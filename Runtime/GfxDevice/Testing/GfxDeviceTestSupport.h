#pragma once
// Test support: a null device that records what reaches it and can pose as any renderer, and a
// scope that publishes it as the current device.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include <vector>

class RecordingGfxDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        DrawBuffersRange range;
        std::vector<UInt8> vertices; // the stream's bytes at draw time
    };

    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererNull) { m_Renderer = renderer; }

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexInputBindings* bindings) override
    {
        for (int i = 0; i < rangeCount; ++i)
        {
            Draw draw{indexBuffer, streams[0].buffer, ranges[i], {}};
            const dynamic_array<UInt8>& bytes = static_cast<NullGfxBuffer*>(streams[0].buffer)->data;
            draw.vertices.assign(bytes.begin(), bytes.end());
            draws.push_back(draw);
        }
    }

    const dynamic_array<UInt8>& BufferBytes(GfxBuffer* buffer) const
    {
        return static_cast<NullGfxBuffer*>(buffer)->data;
    }

    std::vector<Draw> draws;
};

// Publishes the device as the current one for the scope.
class ScopedCurrentGfxDevice
{
public:
    explicit ScopedCurrentGfxDevice(GfxDevice* device) : m_Previous(GetGfxDevice()) { SetGfxDevice(device); }
    ~ScopedCurrentGfxDevice() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};

// Restores the process capabilities record after a test changed it.
class ScopedGraphicsCaps
{
public:
    ScopedGraphicsCaps() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedGraphicsCaps() { GetGraphicsCaps() = m_Saved; }

private:
    GraphicsCaps m_Saved;
};
