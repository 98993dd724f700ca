/*
 * Draws one full-screen quad for each chosen pass, with the source texture set on the material
 * only for the length of the call. The target is bound first, then the source's orientation and
 * used area are worked out, and then the passes are activated and drawn under one orthographic
 * projection. False is returned only before any drawing, when the device, the shader pass context
 * or the destination is not available.
 */
#include "Runtime/Materials/GraphicsBlit.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"

namespace GraphicsBlitDetail
{
// Textures whose data sits padded inside a larger GPU texture.
constexpr int kPaddedLightmapFormat = 6;

int MainTexID()
{
    // The static keeps the name's ID after the first call, so later blits skip the lookup.
    static const FastPropertyName s_MainTex("_MainTex");
    return s_MainTex.GetID();
}
} // namespace GraphicsBlitDetail

bool Graphics::Blit(Texture* source, RenderTexture* destination, Orvex::Material& material, int pass, bool setTarget,
                    int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    using namespace GraphicsBlitDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !HasShaderPassContext())
        return false;

    const RenderTexture* bound = RenderTexture::GetCurrentTarget();
    const bool boundMultiSampled = bound != nullptr && bound->GetAntiAliasing() > 1;
    if (setTarget || boundMultiSampled)
    {
        // Creation comes before the material is touched, so a failure leaves no source set on it.
        if (destination != nullptr && !destination->Create())
            return false;
        RenderTexture::BindTarget(destination, 0, cubeFace, boundMultiSampled ? kBindFlagBit1 : 0);
    }

    const int mainTex = MainTexID();
    bool setMainTex = false;
    bool flip = false;
    float uMax = 1.0F;
    float vMax = 1.0F;
    if (source != nullptr)
    {
        if (material.HasProperty(mainTex))
        {
            material.SetTexture(mainTex, source);
            material.SetTextureScaleOffset(mainTex, scale, offset);
            setMainTex = true;
        }
        flip = source->GetTexelSizeY() < 0.0F;
        if (source->GetLightmapFormat() == kPaddedLightmapFormat && source->GetGLWidth() > 0 &&
            source->GetGLHeight() > 0)
        {
            // Data 100 texels wide in a 128-wide texture gives 0.78125, which keeps the padding
            // out of the picture. Without the casts the integer division would give 0.
            uMax = float(source->GetDataWidth()) / float(source->GetGLWidth());
            vMax = float(source->GetDataHeight()) / float(source->GetGLHeight());
        }
    }

    const int passCount = material.CountPasses();
    if (pass < -1 || pass >= passCount)
    {
        // There is no early return here: the source must still be taken off the material below,
        // and the result is true.
        ErrorString(FormatString("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                                 material.GetName(), passCount));
    }
    else
    {
        ScopedFullScreenOrtho ortho(*device, -1.0F, 100.0F);
        Shader* shader = material.GetShader();
        const int subShader = shader != nullptr ? shader->ActiveSubShaderIndex() : -1;
        // The range is half-open: with two passes, -1 gives 0 to 2 and 1 gives 1 to 2. With no
        // passes, -1 draws nothing and logs nothing.
        const int first = pass == -1 ? 0 : pass;
        const int end = pass == -1 ? passCount : pass + 1;
        for (int index = first; index < end; ++index)
        {
            const VertexInputBindings* channels = material.ActivatePass(index, GetShaderPassContext(), subShader);
            DrawFullScreenQuad(*device, channels, flip, uMax, vMax);
        }
    }

    // Without a source the material keeps the texture it already held.
    if (setMainTex)
        material.SetTexture(mainTex, nullptr);
    return true;
}
