#pragma once
// Pushing lights into shaders before a lit pass: the built-in light values of the device, the
// light-kind keywords of the pass and the light's cookie or attenuation texture.
//
//   LightShaderState state = {context, device.GetBuiltinParamValues()};
//   SetupForwardBaseLights(block, state);                         // forward base pass
//   SetupPixelLight(*light->record, fade, state);                 // each forward additional pass
//   SetupCulledVertexLights(count, lights, state);                // vertex-lit passes

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class LightRecord;
struct BuiltinShaderParamValues;
struct CulledLight;
struct ForwardLightsBlock;
struct ShaderPassContext;

// Where a pass's light state goes: its keywords and properties, and the device's built-in values.
struct LightShaderState
{
    ShaderPassContext& pass;
    BuiltinShaderParamValues& builtins;
};

// One light of the eight-light vertex lighting: position (direction for a directional light),
// spot direction, colour, then range, quadratic term, spot angle and an int32 directional flag.
struct VertexLightRecord
{
    float position[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    float spotDirection[4] = {0.0F, 0.0F, 1.0F, 1.0F};
    float color[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    float range = 0.0F;
    float quadratic = 0.0F;
    float spotAngle = 0.0F;
    SInt32 directional = 1;
};

// One light of a pixel pass; the forward loop passes the block's pixel fade as the multiplier of a
// block's last pixel light and 1 for the others.
void SetupPixelLight(const LightRecord& record, float colorMultiplier, LightShaderState& state);
void SetLightColorAndCookie(const LightRecord& record, float colorMultiplier, LightShaderState& state);
void SetLightKeywords(const LightRecord& record, ShaderPassContext& pass);
// World to light-texture space; left as it is for a directional light without a cookie.
void ComputeLightMatrix(const LightRecord& record, Matrix4x4f& matrix);
// The main light and four vertex lights of a forward base pass.
void SetupForwardBaseLights(const ForwardLightsBlock& block, LightShaderState& state);
// The eight-light vertex lighting, in the view space of the built-in view matrix.
void SetupCulledVertexLights(int count, const CulledLight* const* lights, LightShaderState& state);
void SetupVertexLights(int count, const VertexLightRecord* lights, LightShaderState& state);

// The scissor rectangle of a light: the normalised rectangle in the viewport, rounded to pixels.
RectInt LightScissorRect(const Rectf& normalized, const Rectf& viewport, bool rectIsAbsolute);
void SetLightScissorRect(const Rectf& normalized, const Rectf& viewport, bool rectIsAbsolute, GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);

// Light falloff over the normalised squared distance x: 1 / (25x + 1), faded linearly to 0 between
// 0.64 and 1, 0 beyond.
float LightAttenuationFalloff(float x);
