/*
 * Turns a program's input bindings, a mesh's declaration and its streams into GL vertex attribute
 * calls. SetVertexInputGLES resolves each used slot to a channel, a buffer and a location and
 * passes them to the wrapper; a slot that fails a step is skipped without ending the call. Fed
 * locations are collected in a bit mask, from which the closing loop decides what to disable.
 */
#include "Runtime/GfxDeviceGLES/VertexInputGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>

namespace VertexInputGLESDetail
{
// The default stream a channel without data reads: normals and tangents have their own.
int DefaultStreamKind(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}
} // namespace VertexInputGLESDetail

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return ORVEX_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ORVEX_DELETE(declaration, kMemGfxDevice);
}

// Slots 12 and up reuse the low locations, so slots 1 and 13 both map to location 1. On false the
// outputs are left untouched.
bool GetVertexInputLocationGLES(int slot, int& location, int& kind)
{
    if (slot < 0 || slot >= kMaxVertexInputs || slot == 3)
        return false;
    if (slot < 3)
    {
        location = slot;
        kind = slot == 1 ? kGLAttribNormalized : kGLAttribFloat;
    }
    else if (slot < 12)
    {
        location = slot - 1;
        kind = kGLAttribFloat;
    }
    else
    {
        location = slot - 12;
        kind = kGLAttribNormalized;
    }
    return true;
}

void SetVertexInputGLES(GfxDevice& device, GLWrapperGLES& gl, const VertexInputBindings& bindings,
                        const VertexDeclarationGLES& declaration, const VertexStreamSource* streams, int streamCount,
                        int firstVertex, int defaultStreamVertices)
{
    using namespace VertexInputGLESDetail;
    const int maxAttribs = std::min<int>(GetGraphicsCaps().gles.maxVertexAttribs, kGLMaxVertexAttribs);
    UInt32 enabled = 0;
    const UInt32 slots = bindings.inputMask;
    // The shift ends the loop once no higher slot is in use. Slots run upwards, so where two share
    // a location the higher one sets it last.
    for (int slot = 0; slot < kMaxVertexInputs && (slots >> slot) != 0; ++slot)
    {
        if (((slots >> slot) & 1) == 0)
            continue;
        const int channel = bindings.inputChannel[slot];
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = declaration.layout.channels[channel];
        // With one stream, stream 0 is the mesh's own, 1 asks for the default stream and 2 or more
        // is skipped.
        if (info.dimension == 0 || info.stream > streamCount)
            continue;
        VertexStreamSource source = {nullptr, 0};
        if (info.stream == streamCount)
        {
            if (defaultStreamVertices < 0)
                continue;
            GetDefaultVertexStream(source, device, DefaultStreamKind(channel), defaultStreamVertices);
        }
        else
        {
            source = streams[info.stream];
        }
        const GLuint buffer = GetGLBufferName(source.buffer);
        if (buffer == 0)
            continue;

        int location = 0;
        int kind = kGLAttribFloat;
        if (!GetVertexInputLocationGLES(slot, location, kind))
        {
            PrintConsole("Warning: unspecified texcoord bound\n");
            continue;
        }
        // Must follow the slot lookup, whose kind it overrides.
        if (info.format == kChannelFormatUInt32)
            kind = kGLAttribInteger;
        if (location >= maxAttribs)
        {
            PrintConsole("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        const int components = info.format == kChannelFormatColor ? 4 : info.dimension;
        // The first vertex is folded into the offset: offset 12, stride 40 and first vertex 10
        // give 412.
        const intptr_t offset = intptr_t(info.offset) + intptr_t(source.stride) * intptr_t(firstVertex);
        gl.SetVertexAttrib(location, buffer, kind, components, info.format, int(source.stride), offset);
        enabled |= 1U << location;
    }
    for (int location = 1; location < maxAttribs; ++location)
    {
        // An attribute left enabled from an earlier draw would go on reading that draw's buffer.
        if ((enabled & (1U << location)) == 0)
            gl.DisableVertexAttrib(location);
    }
}
