#pragma once
// The global state every pass draws with: the globally enabled keywords, the global shader
// properties and whether passes may set their own stencil state. One instance lives from runtime
// start-up to shutdown (GetShaderPassContext); render passes that run as jobs take a copy.
//
//   GetShaderPassContext().keywords.Enable(kKeywordFogLinear);
//   GetShaderPassContext().properties.SetVector(fogColorID, color, kPropertyGammaColor);

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct ShaderPassContext
{
    ShaderPassContext() : properties(kMemShader) {}
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // Copies the first word, the keywords and the properties; the stencil flag stays as it is.
    void CopyFrom(const ShaderPassContext& other)
    {
        word = other.word;
        keywords = other.keywords;
        properties.CopyFrom(other.properties);
    }

    UInt32 word = 0; // interpreted by the render code that sets it
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    // Set: an applied pass sets its whole stencil state; clear: only its stencil reference (render
    // paths that use the stencil buffer themselves clear it around their passes).
    bool setStencilState = true;
};

// The global context; exists between runtime start-up and shutdown (a null dereference outside).
ShaderPassContext& GetShaderPassContext();
bool HasShaderPassContext();
