/*
 * Copies a texture through a material made on demand, or, given a destination but no source, grabs
 * pixels of the bound target. The material is kept as an instance ID, not a pointer: a request
 * looks the ID up again and makes a new material when it no longer resolves. Forgetting zeroes the
 * ID and leaves the material object itself alone.
 */
#include "Runtime/Rendering/ImageFilterBlit.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/TextureAssets/RenderTexture.h"

namespace ImageFilterBlitDetail
{
SInt32 s_CopyMaterial = 0;
} // namespace ImageFilterBlitDetail

Orvex::Material* GetBlitCopyMaterial()
{
    using namespace ImageFilterBlitDetail;
    if (Orvex::Material* material = dynamic_cast<Orvex::Material*>(Object::IDToPointer(s_CopyMaterial)))
        return material;
    Shader* shader = FindColorUVShader("Hidden/BlitCopy", "Internal-BlitCopy.shader");
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Orvex::Material* material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
    // A failed creation stores 0, so the next request tries again from the shader lookup.
    s_CopyMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ForgetBlitCopyMaterial()
{
    ImageFilterBlitDetail::s_CopyMaterial = 0;
}

void BlitCopyOrGrab(Texture* source, RenderTexture* destination)
{
    // With both null there is nothing to grab into, so the call goes on to the blit path and asks
    // for the material.
    if (source == nullptr && destination != nullptr)
    {
        Rectf rect(0.0F, 0.0F, float(destination->GetGLWidth()), float(destination->GetGLHeight()));
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            if (Camera* camera = manager->GetCurrentCamera())
                rect = camera->GetScreenViewportRect();
        }
        const RectInt pixels = RoundRectToPixels(rect);
        destination->GrabScreenRegion(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    if (Orvex::Material* material = GetBlitCopyMaterial())
        Graphics::Blit(source, destination, *material, -1, true);
}
