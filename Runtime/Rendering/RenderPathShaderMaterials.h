#pragma once
// The materials the deferred loops draw their lighting, reflection and final passes with: each
// loop keeps one process-wide material slot per graphics setting and, before each use, keeps it in
// step with the setting's shader, provided that shader has the passes the loop draws.
//
//   static PPtr<Orvex::Material> s_Deferred;
//   EnsureRenderPathMaterial(GetGraphicsSettings().GetBuiltinShaderSetting(GraphicsSettings::kDeferred),
//                            s_Deferred, 2);
//   if (Orvex::Material* material = s_Deferred.Dereference()) ...
//
// Main thread only.

#include "Runtime/Objects/BaseClasses/PPtr.h"

struct BuiltinShaderSettings;
namespace Orvex
{
class Material;
}

// Without a shader in the setting the slot is left alone. A shader whose active sub-shader has at
// least minimumPasses passes fills an empty slot with a new hidden material, or switches the
// slot's material to it; a shader with fewer logs "This custom render path shader needs to have at
// least %i passes." (on the shader) on every call and leaves the slot as it is.
void EnsureRenderPathMaterial(const BuiltinShaderSettings& setting, PPtr<Orvex::Material>& slot, int minimumPasses);
