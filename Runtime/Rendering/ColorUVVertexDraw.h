#pragma once
// What the streamed draws of 24-byte vertices (position, 8-bit colour, one texture coordinate: the
// flares, the halos and the GUI textures) set up alike: the vertex declaration for the channels a
// pass reads, colour bytes in the active colour space, the internal shader, and the identity view
// and world they are drawn under.
//   const ColorUVIdentityViewWorld identity(*device);
//   vbo.DrawChunk(chunk, *channels, mask, GetColorUVDeclaration(*device, channels->channelMask), &range, 1);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"

class GfxDevice;
class Shader;
class VertexDeclaration;

// The declaration on the device for the channels a pass reads, through the mesh layer's vertex
// formats when they are installed (so channels the stream lacks are fed as for meshes).
VertexDeclaration* GetColorUVDeclaration(GfxDevice& device, UInt32 requestedChannels);

// 0 for c <= 0 (and NaN), 255 above 1, else c * 255 rounded.
UInt8 ColorUVChannelToByte(float c);
// r, g and b of gamma-space bytes as linear-space bytes; alpha stays.
void ColorUVBytesToLinear(ColorRGBA32& color);

// By its shader name among the build's shaders, else the engine's built-in shader file.
Shader* FindColorUVShader(const char* shaderName, const char* builtinFile);

// Sets the device's view and world matrices to the identity; restores the view, then the world,
// when it goes.
class ColorUVIdentityViewWorld
{
public:
    explicit ColorUVIdentityViewWorld(GfxDevice& device);
    ~ColorUVIdentityViewWorld();
    ColorUVIdentityViewWorld(const ColorUVIdentityViewWorld&) = delete;
    ColorUVIdentityViewWorld& operator=(const ColorUVIdentityViewWorld&) = delete;

private:
    GfxDevice& m_Device;
    float m_World[16];
    float m_View[16];
};
