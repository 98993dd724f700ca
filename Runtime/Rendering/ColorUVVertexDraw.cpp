/*
 * Prepares draws of 24-byte vertices with a colour and one texture coordinate: it picks a vertex
 * declaration for the channels a pass reads, converts colour bytes and finds the shader.
 * GetColorUVDeclaration describes the stream once, then goes through the mesh format service or,
 * without one, straight to the device. ColorUVIdentityViewWorld has to stay in scope while
 * drawing, because its destructor puts the earlier matrices back.
 */
#include "Runtime/Rendering/ColorUVVertexDraw.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormatService.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"

#include <cstring>

namespace ColorUVVertexDrawDetail
{
VertexChannelsLayout ColorUVVertexLayout()
{
    VertexChannelsLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    // The offsets leave no gaps: three floats fill bytes 0 to 11, the colour 12 to 15 and two
    // floats 16 to 23. A vertex struct streamed with this layout has to match them.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
    return layout;
}
} // namespace ColorUVVertexDrawDetail

VertexDeclaration* GetColorUVDeclaration(GfxDevice& device, UInt32 requestedChannels)
{
    static const VertexChannelsLayout s_Layout = ColorUVVertexDrawDetail::ColorUVVertexLayout();
    if (const MeshVertexFormatService* service = GetMeshVertexFormatService())
    {
        static MeshVertexFormat* s_Format = nullptr;
        if (s_Format == nullptr)
            s_Format = service->createFormat(s_Layout, kMemGfxDevice);
        return service->getVertexDeclaration(s_Format, device, requestedChannels);
    }
    VertexChannelsLayout layout = s_Layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // An unrequested channel gets the same all-zero entry that the memset leaves for channels
        // the stream lacks.
        if ((requestedChannels & (1U << c)) == 0)
            layout.channels[c] = ChannelInfo{0, 0, 0, 0};
    }
    return device.GetVertexDeclaration(layout);
}

UInt8 ColorUVChannelToByte(float c)
{
    // NaN fails every comparison, so the negated test catches it here; converting it to an integer
    // below would be undefined.
    if (!(c > 0.0F))
        return 0;
    if (c > 1.0F)
        return 255;
    // The cast truncates, so adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1
    // gives 255.5, cut to 255.
    return UInt8(c * 255.0F + 0.5F);
}

void ColorUVBytesToLinear(ColorRGBA32& color)
{
    color.r = ColorUVChannelToByte(GammaToLinearSpace(float(color.r) / 255.0F));
    color.g = ColorUVChannelToByte(GammaToLinearSpace(float(color.g) / 255.0F));
    color.b = ColorUVChannelToByte(GammaToLinearSpace(float(color.b) / 255.0F));
}

Shader* FindColorUVShader(const char* shaderName, const char* builtinFile)
{
    if (ScriptMapper* mapper = GetScriptMapperPointer())
    {
        if (Shader* shader = mapper->LookupShaderByName(shaderName))
            return shader;
    }
    return GetBuiltinResource<Shader>(builtinFile);
}

ColorUVIdentityViewWorld::ColorUVIdentityViewWorld(GfxDevice& device) : m_Device(device)
{
    std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

ColorUVIdentityViewWorld::~ColorUVIdentityViewWorld()
{
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}
