#pragma once
// A list of shader variants to draw once ahead of their first real use, so that the driver has
// compiled and linked their programs before a frame needs them: per shader, the pass light modes
// and keyword sets its materials will draw with.
//
//   ShaderVariantCollection collection;
//   collection.Add(*tileShader, kLightModeAlways, ShaderKeywordSet());
//   collection.WarmUp(GetShaderPassContext());
//
// Warming up draws each variant's pass once on a degenerate triangle (three vertices at the
// origin) under a full-screen orthographic projection, inside a device frame (begun for it when
// none is open). Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <vector>

class Shader;
struct ShaderPassContext;

class ShaderVariantCollection
{
public:
    struct Variant
    {
        int lightMode;
        ShaderKeywordSet keywords;
    };

    // The shader is kept by instance ID: one destroyed before the warm-up is passed over.
    void Add(Shader& shader, int lightMode, const ShaderKeywordSet& keywords);
    bool IsEmpty() const { return m_Variants.empty(); }
    bool IsWarmedUp() const { return m_WarmedUp; }
    const std::map<SInt32, std::vector<Variant>>& GetVariants() const { return m_Variants; }

    // The first call draws every listed variant whose light mode is 0 to 11 with the first
    // sub-shader (with passes, within the global maximum level of detail) that has a pass of that
    // light mode, when that pass is a normal one; later calls do nothing. The pass context's
    // keywords and the device's matrices are as before afterwards. Nothing is drawn without a
    // device, or when a frame would have to be begun on a device that cannot render now.
    void WarmUp(ShaderPassContext& context);

private:
    std::map<SInt32, std::vector<Variant>> m_Variants;
    bool m_WarmedUp = false;
};
