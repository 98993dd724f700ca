/*
 * Couples a shader with its own property sheet and applies the passes of the shader's active
 * sub-shader with those values. The sheet starts from the shader's defaults, the setters overwrite
 * entries, and ApplyPass hands it to the pass code. The active sub-shader is looked up on each
 * call, so the pass count can change between calls.
 */
#include "Runtime/Rendering/GUIMaterial.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture.h"

namespace GUIMaterialDetail
{
GUIShaderLookup s_Lookup = nullptr;

// Null covers a missing shader, one without a runtime shader and an active index outside the
// sub-shader range; callers treat them alike, as having no passes.
const Fragmatic::SubShader* ActiveSubShader(const Shader* shader)
{
    const Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    const int active = runtime->GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime->GetSubShaderCount())
        return nullptr;
    return &runtime->GetSubShader(active);
}
} // namespace GUIMaterialDetail

// With no shader, or no runtime shader yet, the sheet starts without defaults; they are not
// fetched later.
GUIMaterial::GUIMaterial(Shader* shader) : m_Shader(shader), m_Properties(kMemMaterial)
{
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
        m_Properties.CopyFrom(shader->GetRuntimeShader()->GetDefaultProperties());
}

Shader* GUIMaterial::GetShader() const
{
    return m_Shader;
}

// The caller owns the result and releases it through Destroy, which frees with the same memory
// label.
GUIMaterial* GUIMaterial::CreateFromBuiltinShader(const char* name)
{
    Shader* shader =
        GUIMaterialDetail::s_Lookup != nullptr ? GUIMaterialDetail::s_Lookup(name) : GetBuiltinResource<Shader>(name);
    if (shader == nullptr)
        return nullptr;
    return ORVEX_NEW(GUIMaterial, kMemMaterial)(shader);
}

void GUIMaterial::Destroy(GUIMaterial* material)
{
    ORVEX_DELETE(material, kMemMaterial);
}

void GUIMaterial::SetTexture(int nameID, Texture* texture, const Vector2f& scale)
{
    if (texture == nullptr)
    {
        // The entry is still written, so a texture set earlier does not stay bound under this
        // name.
        m_Properties.SetTextureWithScaleOffset(nameID, nullptr, scale, Vector2f(0.0F, 0.0F));
        return;
    }
    const ShaderTextureDescription description = DescribeTextureForShader(*texture);
    m_Properties.SetTextureWithScaleOffset(nameID, &description, scale, Vector2f(0.0F, 0.0F));
}

void GUIMaterial::SetColor(int nameID, const ColorRGBA& color)
{
    m_Properties.SetVector(nameID, Vector4f(color.r, color.g, color.b, color.a), kPropertyGammaColor);
}

int GUIMaterial::GetPassCount() const
{
    const Fragmatic::SubShader* subShader = GUIMaterialDetail::ActiveSubShader(m_Shader);
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// Valid passes run from 0 to GetPassCount() - 1; others return null before touching the context.
const VertexInputBindings* GUIMaterial::ApplyPass(int pass, ShaderPassContext& context)
{
    Shader* shader = m_Shader;
    const Fragmatic::SubShader* subShader = GUIMaterialDetail::ActiveSubShader(shader);
    if (subShader == nullptr || pass < 0 || pass >= subShader->GetPassCount())
        return nullptr;
    // The leading :: selects the free function; without it the name would find this member.
    return ::ApplyPass(*subShader->GetPass(pass), 0, m_Properties, context, &shader->GetShaderOwner());
}

// A snapshot: if the texture's IDs or size change later, SetTexture has to be called again to pass
// them on.
ShaderTextureDescription DescribeTextureForShader(const Texture& texture)
{
    ShaderTextureDescription description = {};
    description.textureID = texture.GetTextureID();
    description.gpuTextureID = texture.GPUTextureID();
    description.dimension = texture.SerializedDimension();
    description.glWidth = texture.GetGLWidth();
    description.glHeight = texture.GetGLHeight();
    description.dataWidth = texture.GetDataWidth();
    description.dataHeight = texture.GetDataHeight();
    description.texelSizeX = texture.GetTexelSizeX();
    description.texelSizeY = texture.GetTexelSizeY();
    description.lightmapFormat = texture.GetLightmapFormat();
    description.colorSpace = texture.GetStoredColorSpace();
    return description;
}

// Affects later CreateFromBuiltinShader calls only; existing materials keep their shader.
void SetGUIShaderLookup(GUIShaderLookup lookup)
{
    GUIMaterialDetail::s_Lookup = lookup;
}
