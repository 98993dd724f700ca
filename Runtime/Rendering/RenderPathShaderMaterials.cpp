/*
 * Brings a cached material into line with the shader that a graphics setting names, touching the
 * slot only once that shader has passed the pass-count test.
 */
#include "Runtime/Rendering/RenderPathShaderMaterials.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"

void EnsureRenderPathMaterial(const BuiltinShaderSettings& setting, PPtr<Orvex::Material>& slot, int minimumPasses)
{
    Object* resolved = setting.m_Shader.Resolve();
    Shader* shader = resolved != nullptr ? static_cast<Shader*>(resolved) : nullptr;
    if (shader == nullptr)
        return;
    const Fragmatic::RuntimeShader* runtime = shader->GetRuntimeShader();
    const int active = shader->ActiveSubShaderIndex();
    // The index is checked on both sides before GetSubShader uses it. With minimumPasses 2, a
    // sub-shader of one pass fails here, as does a shader without a runtime part.
    const bool enoughPasses = runtime != nullptr && runtime->GetSubShaderCount() > 0 && active >= 0 &&
                              active < runtime->GetSubShaderCount() &&
                              runtime->GetSubShader(active).GetPassCount() >= minimumPasses;
    if (!enoughPasses)
    {
        ErrorStringObject(
            FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str(),
            shader);
        return;
    }
    // A slot that no longer yields a material counts as empty and gets a new one; SetShader is
    // skipped when the shader already matches.
    Orvex::Material* material = slot.Dereference();
    if (material == nullptr)
    {
        material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
        slot = material;
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
}
