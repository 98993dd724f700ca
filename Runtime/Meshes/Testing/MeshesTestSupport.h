/*
 * Lets a test draw through a GenericDynamicVBO and then inspect what reached the device. The
 * buffer mode and minimum sizes given to the constructor are held until CreateDynamicVBO passes
 * them to the new VBO. Each DrawBuffers call appends one record, so draws keeps the order of the
 * calls.
 */
#pragma once
// Test support: a null device whose dynamic VBO is the generic one over its in-memory buffers and
// that records every draw with its streams, ranges and declaration layout.

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include <vector>

class GenericVBOTestDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        VertexChannelsLayout declaration;
    };

    GenericVBOTestDevice(int bufferMode, UInt32 minVertexBytes, UInt32 minIndexBytes)
        : m_Mode(bufferMode), m_MinVertexBytes(minVertexBytes), m_MinIndexBytes(minIndexBytes)
    {
    }

    DynamicVBO* CreateDynamicVBO() override
    {
        return ORVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, m_Mode, m_MinVertexBytes, m_MinIndexBytes);
    }

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexInputBindings* bindings) override
    {
        // Copies the streams and ranges, so the record stays valid once the caller's arrays are
        // gone. The buffers themselves are held only by pointer.
        Draw draw{indexBuffer, {streams, streams + streamCount}, {ranges, ranges + rangeCount}, {}};
        if (declaration != nullptr)
            draw.declaration = static_cast<NullVertexDeclaration*>(declaration)->layout;
        draws.push_back(draw);
    }

    // The cast relies on CreateDynamicVBO above making no other type.
    GenericDynamicVBO& VBO() { return static_cast<GenericDynamicVBO&>(GetDynamicVBO()); }
    static const dynamic_array<UInt8>& Bytes(GfxBuffer* buffer) { return static_cast<NullGfxBuffer*>(buffer)->data; }

    std::vector<Draw> draws;

private:
    int m_Mode;
    UInt32 m_MinVertexBytes;
    UInt32 m_MinIndexBytes;
};
