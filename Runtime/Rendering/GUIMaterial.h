#pragma once
// GUIMaterial: a shader with property values of its own, applied pass by pass: what the GUI's
// screen-space drawing needs of a material (its texture, its colour, its passes). The GUI textures
// and the immediate-mode GUI draw through it.
//
//   GUIMaterial* material = GUIMaterial::CreateFromBuiltinShader("Internal-GUITexture.shader");
//   material->SetTexture(mainTexID, texture, Vector2f(1, 1));
//   for (int pass = 0; pass < material->GetPassCount(); ++pass)
//       if (const VertexInputBindings* channels = material->ApplyPass(pass, GetShaderPassContext())) ... draw
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Shader;
class Texture;
struct ShaderPassContext;
struct VertexInputBindings;

class GUIMaterial
{
public:
    // The shader's default values as the material's own.
    explicit GUIMaterial(Shader* shader);
    GUIMaterial(const GUIMaterial&) = delete;
    GUIMaterial& operator=(const GUIMaterial&) = delete;

    // A material of the built-in shader resource of that name; null (the resource's error logged)
    // when there is none.
    static GUIMaterial* CreateFromBuiltinShader(const char* name);
    static void Destroy(GUIMaterial* material);

    Shader* GetShader() const;
    ShaderPropertySheet& GetProperties() { return m_Properties; }
    // Binds the texture (null: none) with its scale and offset (0, 0).
    void SetTexture(int nameID, Texture* texture, const Vector2f& scale);
    void SetColor(int nameID, const ColorRGBA& color);
    bool HasProperty(int nameID) const { return m_Properties.HasProperty(nameID); }

    // The active sub-shader's passes; 0 without a runtime shader.
    int GetPassCount() const;
    // The pass's programs and render state with these values; the vertex channels it reads, null
    // when the pass did not activate.
    const VertexInputBindings* ApplyPass(int pass, ShaderPassContext& context);

private:
    PPtr<Shader> m_Shader;
    ShaderPropertySheet m_Properties;
};

// Where CreateFromBuiltinShader finds its shaders: the built-in resources, unless a lookup is set
// (tools and tests hand over shaders they built themselves). Null restores the built-in resources.
typedef Shader* (*GUIShaderLookup)(const char* name);
void SetGUIShaderLookup(GUIShaderLookup lookup);

// What a shader sheet reads of a texture.
ShaderTextureDescription DescribeTextureForShader(const Texture& texture);
