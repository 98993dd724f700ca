#pragma once
// Applying one pass of a shader for the draws that follow: a normal pass sets its programs and
// render state (Fragmatic::PassState::Apply); a grab pass copies the current target into a
// temporary render texture and publishes it to later passes as a global texture ("_GrabTexture",
// or the pass's own name). Unnamed grab passes grab every time; a named one grabs once per camera
// render loop and is shared by every later pass of that name. The render loop gives the grab
// textures back to the pool when it ends (ReleaseGrabPassTextures).
//
//   const VertexInputBindings* channels = ApplyPass(*pass, material.GetRenderStateKey(), material.GetProperties(),
//                                                   GetShaderPassContext(), &shader->GetShaderOwner());
//
// Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"

class ShaderPropertySheet;
struct VertexInputBindings;
struct ShaderPassContext;

namespace Fragmatic
{
class Pass;
class ShaderOwner;
}

// The vertex variant's channel bindings of a normal pass; null for a grab pass, or without a
// device.
const VertexInputBindings* ApplyPass(Fragmatic::Pass& pass, UInt32 renderStateKey, const ShaderPropertySheet& sheet,
                                     ShaderPassContext& context, Fragmatic::ShaderOwner* owner);

// The end of a camera's render loop: every grab texture goes back to the temporary pool.
void ReleaseGrabPassTextures();
// Engine shutdown: forgets the grab textures without giving them back.
void ResetGrabPassTextures();

// Writes the built-in time values (_Time, _SinTime, _CosTime, _PiTime, orvex_DeltaTime) for the
// time in seconds (negative: the time manager's current time) and the colour-space constants of
// the active colour space into the current device's built-in values.
void UpdateBuiltinTimeShaderParams(float time);
