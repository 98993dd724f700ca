#pragma once
// Shader text to runtime shader: parses the text, then builds the default property values, the
// sub-shaders with their passes (use-passes taken from other shaders by name, deferred passes
// left out, render state converted, programs built from the compiled sub-program data), appends
// the fallback's sub-shaders, loads the dependencies and removes what the device cannot run.
//
//   ShaderErrors errors;
//   std::unique_ptr<Fragmatic::ParserShader> parsed;
//   Fragmatic::RuntimeShader* shader = Fragmatic::CreateShaderFromSource(
//       text.data(), text.size(), parsed, errors, device->GetRenderer(), &owner);
//   if (shader == nullptr) ... errors tell why (a syntax error, an error in the text, or nothing
//                                               left that the device can run) ...

#include "Runtime/Shaders/FragmaticParseObjects.h"
#include "Runtime/Shaders/FragmaticPrograms.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <memory>

namespace Fragmatic
{
// Null on a syntax error (parsed null too), when the text has errors (parsed kept), or when no
// sub-shader is left, then with the warning "Shader is not supported on this GPU (none of
// subshaders/fallbacks are suitable)" (a persistent or no owner) or "Shader is not supported. Are
// you creating a fixed function shader using Material(string) constructor?" unless the shader
// says "Fallback Off". owner may be null: no compiled data and no shader found by name.
RuntimeShader* CreateShaderFromSource(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed,
                                      ShaderErrors& errors, int renderer, ShaderBuildOwner* owner);

RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, ShaderErrors& errors, ShaderBuildOwner* owner);
}
