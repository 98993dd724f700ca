#pragma once
// Before every draw the OpenGL ES device points the GL vertex attributes at the mesh's streams.
// Three things decide what feeds which attribute: the bound program's vertex input bindings
// (which channel feeds which input slot, from the program's build), the mesh's vertex declaration
// (stream, offset, format and dimension of each channel) and the streams (buffer and stride).
//
// Input slots map to attribute locations as the GLSL programs bind them: slot 0 position at 0,
// slot 1 colour at 1 (normalised), slot 2 normal at 2, slots 4 to 11 texture coordinates at 3 to
// 10, slots 12 to 27 at 0 to 15 (normalised); slot 3 has no location. 32-bit integer channels are
// always integer attributes.
//
//   SetVertexInputGLES(device, gl, program bindings, *declaration, streams, 1, 0, -1);

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"

class GLWrapperGLES;

// A vertex declaration of the OpenGL ES device: the channel layout it was made for.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    VertexDeclarationGLES() : layout() {}
    explicit VertexDeclarationGLES(const VertexChannelsLayout& channels) : layout(channels) {}

    VertexChannelsLayout layout;
};

// The device's declarations, one per channel layout, made on first request.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The attribute location and kind (kGLAttribFloat, kGLAttribNormalized) of an input slot; false
// for slot 3 and slots outside 0 to 27.
bool GetVertexInputLocationGLES(int slot, int& location, int& kind);

// Channels whose stream number equals the stream count have no stream of their own: with
// defaultStreamVertices of 0 or more they read the device's default streams (made for at least that
// many vertices); with -1 they are left out. Attribute locations 1 and up that nothing fed are
// disabled; location 0 never is. Every call goes through the wrapper's cache.
void SetVertexInputGLES(GfxDevice& device, GLWrapperGLES& gl, const VertexInputBindings& bindings,
                        const VertexDeclarationGLES& declaration, const VertexStreamSource* streams, int streamCount,
                        int firstVertex, int defaultStreamVertices);
