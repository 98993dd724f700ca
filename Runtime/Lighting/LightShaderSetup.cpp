// Light values, keywords and textures of lit passes.
#include "Runtime/Lighting/LightShaderSetup.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LightShaderSetupDetail
{
// Indices of the built-in vectors written below, except lightTexture0, which is a property name ID
// for the pass's texture properties. GetSlots fills the members by position, so both lists must
// keep the same order.
struct VectorSlots
{
    int worldSpaceLightPos0;
    int lightColor0;
    int vertexLightParams;
    int fourLightPosX0;
    int fourLightPosY0;
    int fourLightPosZ0;
    int fourLightAtten0;
    int lightTexture0;
};

int FindVectorSlot(const char* name)
{
    // Stays -1 if the lookup writes no index.
    int index = -1;
    BuiltinShaderParams::FindVector(name, &index);
    return index;
}

const VectorSlots& GetSlots()
{
    // A function-local static: the names are looked up on the first call and the indices reused
    // afterwards.
    static const VectorSlots slots = {
        FindVectorSlot("_WorldSpaceLightPos0"),    FindVectorSlot("_LightColor0"),
        FindVectorSlot("orvex_VertexLightParams"), FindVectorSlot("orvex_4LightPosX0"),
        FindVectorSlot("orvex_4LightPosY0"),       FindVectorSlot("orvex_4LightPosZ0"),
        FindVectorSlot("orvex_4LightAtten0"),      FastPropertyName("_LightTexture0").GetID(),
    };
    return slots;
}

// The keywords that exclude one another. Setup code turns all of them off before enabling one, so
// a new light kind keyword has to be added here or it would linger after the next light.
const int kLightKindKeywords[] = {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint,
                                  kKeywordPointCookie};

// The multiplier scales alpha along with the colour channels.
Vector4f ColorVector(const ColorRGBA& color, float multiplier)
{
    return Vector4f(color.r * multiplier, color.g * multiplier, color.b * multiplier, color.a * multiplier);
}

Texture* ResolveTexture(SInt32 instanceID)
{
    // Instance ID 0 stands for no texture.
    if (instanceID == 0)
        return nullptr;
    return PPtr<Texture>::FromInstanceID(instanceID);
}

void BindLightTexture(Texture* texture, int dimension, LightShaderState& state)
{
    // Without a texture the property is not touched, so an earlier binding of the same name
    // remains.
    if (texture == nullptr)
        return;
    state.pass.properties.SetTextureID(GetSlots().lightTexture0, texture->GetTextureID(), dimension);
}

void SetMatrix(BuiltinShaderParamValues& builtins, int index, const Matrix4x4f& matrix)
{
    std::memcpy(builtins.GetMatrix(index), matrix.GetPtr(), sizeof(float) * 16);
}

Matrix4x4f GetMatrix(const BuiltinShaderParamValues& builtins, int index)
{
    // Returns a copy, so later writes to the built-in values do not change it.
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), builtins.GetMatrix(index), sizeof(float) * 16);
    return matrix;
}
} // namespace LightShaderSetupDetail

// Falls off as 1 / (25x + 1), then fades linearly so that it reaches zero at x = 1 instead of
// stopping at 1/26. At x = 0 it is 1, and at 0.64 about 0.059. At 0.82 the curve gives 0.0465 and
// the fade 0.5, so the result is about 0.023.
float LightAttenuationFalloff(float x)
{
    const float fadeStart = 0.64000005F;
    const float a = 1.0F / (25.0F * x + 1.0F);
    if (x < fadeStart)
        return a;
    if (x > 1.0F)
        return 0.0F;
    // The divisor is fadeStart - 1, so the factor is 1 at fadeStart and 0 at x = 1; changing one
    // constant without the other leaves a step in the curve.
    return a * ((x - fadeStart) / -0.35999995F + 1.0F);
}

void SetLightKeywords(const LightRecord& record, ShaderPassContext& pass)
{
    // Keywords persist in the pass from one light to the next, so the previous light's kind has to
    // go first. A type the switch does not handle ends with none of them enabled.
    for (int keyword : LightShaderSetupDetail::kLightKindKeywords)
        pass.keywords.Disable(keyword);
    switch (record.type)
    {
        case kLightSpot: pass.keywords.Enable(kKeywordSpot); break;
        case kLightDirectional:
            pass.keywords.Enable(record.hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
            break;
        case kLightPoint: pass.keywords.Enable(record.hasCookie ? kKeywordPointCookie : kKeywordPoint); break;
        default: break;
    }
}

// Builds the transform from world space to the light's texture space. A directional light without
// a cookie and an unhandled type return without writing, so callers pass in a matrix that already
// holds a meaningful value.
void ComputeLightMatrix(const LightRecord& record, Matrix4x4f& matrix)
{
    Matrix4x4f scale;
    switch (record.type)
    {
        case kLightDirectional:
        {
            if (!record.hasCookie)
                return;
            // A cookie size of 0 gives scale 0, which maps every position to the cookie's centre
            // instead of dividing by zero.
            const float inverse = record.cookieSize != 0.0F ? 1.0F / record.cookieSize : 0.0F;
            scale.SetScale(Vector3f(inverse, inverse, 0.0F));
            Matrix4x4f translate;
            // Moves the light's axis to the cookie's centre after scaling. With size 10, local x =
            // -5 becomes -0.5 + 0.5 = 0 and x = 5 becomes 1.
            translate.SetTranslate(Vector3f(0.5F, 0.5F, 0.0F));
            Matrix4x4f scaled;
            MultiplyMatrices4x4(scale, record.worldToLocal, scaled);
            MultiplyMatrices4x4(translate, scaled, matrix);
            return;
        }
        case kLightPoint:
        {
            // Scales by the range, so a point at exactly that distance from the light lands at
            // length 1.
            const float inverse = 1.0F / record.range;
            scale.SetScale(Vector3f(inverse, inverse, inverse));
            MultiplyMatrices4x4(scale, record.worldToLocal, matrix);
            return;
        }
        case kLightSpot:
        {
            const float inverse = 1.0F / record.range;
            scale.SetScale(Vector3f(inverse, inverse, inverse));
            Matrix4x4f projection = Matrix4x4f::identity;
            // w = 2z / cotangent: the cone maps onto the cookie's unit square.
            projection.Get(3, 2) = 2.0F / record.spotCotangent;
            // Clears the identity's 1 so that w depends on z alone. With cotangent 2 and scaled z
            // = 0.5, w is 0.5, and x = 0.25 on the cone's edge divides to 0.5.
            projection.Get(3, 3) = 0.0F;
            Matrix4x4f scaled;
            MultiplyMatrices4x4(scale, record.worldToLocal, scaled);
            MultiplyMatrices4x4(projection, scaled, matrix);
            return;
        }
        default: return;
    }
}

// Writes the light's colour and binds one texture to the shared light texture property. The
// dimension passed has to suit the chosen texture: cube for a point light's cookie, 2D for
// everything else.
void SetLightColorAndCookie(const LightRecord& record, float colorMultiplier, LightShaderState& state)
{
    using namespace LightShaderSetupDetail;
    state.builtins.GetVector(GetSlots().lightColor0) = ColorVector(record.finalColor, colorMultiplier);
    Texture* cookie = record.hasCookie ? ResolveTexture(record.cookieInstanceID) : nullptr;
    switch (record.type)
    {
        case kLightSpot:
        {
            // A spot light without its own cookie falls back to the one in the render settings. If
            // there are no settings or no such texture, nothing is bound.
            if (cookie == nullptr)
            {
                RenderSettings* settings = PeekRenderSettings();
                cookie = settings != nullptr ? ResolveTexture(settings->GetSpotCookieInstanceID()) : nullptr;
            }
            BindLightTexture(cookie, kTexDim2D, state);
            break;
        }
        case kLightDirectional: BindLightTexture(cookie, kTexDim2D, state); break;
        // The same property holds either a cube cookie or the 2D attenuation texture;
        // SetLightKeywords picks the matching variant from hasCookie.
        case kLightPoint:
            if (cookie != nullptr)
                BindLightTexture(cookie, kTexDimCube, state);
            else
                BindLightTexture(GetAttenuationTexture(), kTexDim2D, state);
            break;
        default: break;
    }
}

void SetupPixelLight(const LightRecord& record, float colorMultiplier, LightShaderState& state)
{
    using namespace LightShaderSetupDetail;
    // The w component tells the kinds apart: 0 marks a direction towards the light, hence the
    // negated forward axis, and 1 marks a position.
    state.builtins.GetVector(GetSlots().worldSpaceLightPos0) =
        record.type == kLightDirectional ? Vector4f(-record.GetForward(), 0.0F) : Vector4f(record.GetPosition(), 1.0F);
    // Starts from the current matrix because ComputeLightMatrix may leave it untouched; the
    // write-back then changes nothing.
    Matrix4x4f lightMatrix = GetMatrix(state.builtins, kShaderMatLightMatrix);
    ComputeLightMatrix(record, lightMatrix);
    SetMatrix(state.builtins, kShaderMatLightMatrix, lightMatrix);
    SetLightKeywords(record, state.pass);
    SetLightColorAndCookie(record, colorMultiplier, state);
}

// Fills the forward base pass: up to four vertex lights, then the main light. Both parts are
// written on every call, with neutral values where a light is absent, so the previous object's
// lights do not carry over.
void SetupForwardBaseLights(const ForwardLightsBlock& block, LightShaderState& state)
{
    using namespace LightShaderSetupDetail;
    const VectorSlots& slots = GetSlots();
    BuiltinShaderParamValues& builtins = state.builtins;
    // Stored by component: x of the four lights in one vector, y in the next. Light i is written
    // through (&posX.x)[i], which needs x, y, z and w to lie next to each other.
    Vector4f posX(0.0F, 0.0F, 0.0F, 0.0F);
    Vector4f posY = posX;
    Vector4f posZ = posX;
    Vector4f atten(1.0F, 1.0F, 1.0F, 1.0F);
    // Lights beyond the fourth are dropped, and the last kept light then takes vertexFade.
    const int count = std::min(block.vertexLightCount, 4);
    const CulledLight* const* vertexLights = block.GetVertexLights();
    for (int i = 0; i < 4; ++i)
    {
        // Unused slots stay black, which cancels their default position and attenuation.
        Vector4f color(0.0F, 0.0F, 0.0F, 0.0F);
        if (i < count)
        {
            const LightRecord& record = *vertexLights[i]->record;
            // The first light gets the share its pixel light has lost, the last one fades with
            // vertexFade. With three lights, pixelFade 0.25 and vertexFade 0.5 the weights are
            // 0.75, 1 and 0.5. A single light uses vertexFade only when pixelFade is 1.
            float weight = 1.0F;
            if (i == 0 && block.pixelFade != 1.0F)
                weight = 1.0F - block.pixelFade;
            else if (i == count - 1)
                weight = block.vertexFade;
            const Vector3f position = record.GetPosition();
            (&posX.x)[i] = position.x;
            (&posY.x)[i] = position.y;
            (&posZ.x)[i] = position.z;
            (&atten.x)[i] = 25.0F / (record.range * record.range);
            color = ColorVector(record.finalColor, weight);
        }
        builtins.GetVector(kShaderVecLightColor0 + i) = color;
    }
    builtins.GetVector(slots.fourLightPosX0) = posX;
    builtins.GetVector(slots.fourLightPosY0) = posY;
    builtins.GetVector(slots.fourLightPosZ0) = posZ;
    builtins.GetVector(slots.fourLightAtten0) = atten;
    // Set either way, since the keyword would otherwise survive from the previous object.
    if (count > 0)
        state.pass.keywords.Enable(kKeywordVertexLightOn);
    else
        state.pass.keywords.Disable(kKeywordVertexLightOn);

    // The main light is written as a direction whatever its type. Without one, only its colour is
    // cleared; the direction, matrix, kind keywords and texture keep their values.
    if (block.mainLight != nullptr)
    {
        const LightRecord& main = *block.mainLight->record;
        builtins.GetVector(slots.worldSpaceLightPos0) = Vector4f(-main.GetForward(), 0.0F);
        Matrix4x4f lightMatrix = GetMatrix(builtins, kShaderMatLightMatrix);
        ComputeLightMatrix(main, lightMatrix);
        SetMatrix(builtins, kShaderMatLightMatrix, lightMatrix);
        SetLightKeywords(main, state.pass);
        SetLightColorAndCookie(main, 1.0F, state);
    }
    else
        builtins.GetVector(slots.lightColor0) = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
}

// Repacks up to eight culled lights into plain records on the stack and hands them to
// SetupVertexLights. A negative count skips the loop and is clamped to zero there.
void SetupCulledVertexLights(int count, const CulledLight* const* lights, LightShaderState& state)
{
    VertexLightRecord records[8];
    const int used = std::min(count, 8);
    for (int i = 0; i < used; ++i)
    {
        const LightRecord& record = *lights[i]->record;
        VertexLightRecord& out = records[i];
        std::memcpy(out.position, &record.vertexPosition, sizeof(out.position));
        std::memcpy(out.spotDirection, &record.spotDirection, sizeof(out.spotDirection));
        // The culling fade is folded into the colour here, as the records have no field for it;
        // alpha is fixed at 1.
        const float fade = lights[i]->fade;
        out.color[0] = record.finalColor.r * fade;
        out.color[1] = record.finalColor.g * fade;
        out.color[2] = record.finalColor.b * fade;
        out.color[3] = 1.0F;
        out.range = record.rangeParameters.x;
        out.quadratic = record.rangeParameters.y;
        out.spotAngle = record.rangeParameters.z;
        // Copies the bits of w rather than converting its value, because the float slot carries a
        // flag that SetupVertexLights compares with 1.
        std::memcpy(&out.directional, &record.rangeParameters.w, sizeof(out.directional));
    }
    SetupVertexLights(used, records, state);
}

void SetupVertexLights(int count, const VertexLightRecord* lights, LightShaderState& state)
{
    using namespace LightShaderSetupDetail;
    BuiltinShaderParamValues& builtins = state.builtins;
    // Positions and directions are stored in view space, so the view matrix must already be in the
    // built-in values when this runs.
    const Matrix4x4f view = GetMatrix(builtins, kShaderMatView);
    count = std::clamp(count, 0, 8);
    bool anyLocal = false;
    bool anySpot = false;
    for (int i = 0; i < count; ++i)
    {
        const VertexLightRecord& light = lights[i];
        builtins.GetVector(kShaderVecLightColor0 + i) =
            Vector4f(light.color[0], light.color[1], light.color[2], light.color[3]);
        const Vector3f position(light.position[0], light.position[1], light.position[2]);
        // A directional light is only rotated into view space and negated to point towards the
        // light, with w = 0; other lights are transformed as points, with w = 1.
        if (light.directional == 1)
            builtins.GetVector(kShaderVecLightPosition0 + i) = Vector4f(-view.MultiplyVector3(position), 0.0F);
        else
        {
            builtins.GetVector(kShaderVecLightPosition0 + i) = Vector4f(view.MultiplyPoint3(position), 1.0F);
            anyLocal = true;
        }
        const float rangeSquared = light.range * light.range;
        if (light.spotAngle > 0.0F)
        {
            const Vector3f direction(light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]);
            builtins.GetVector(kShaderVecSpotDirection0 + i) = Vector4f(-view.MultiplyVector3(direction), 0.0F);
            // The full cone angle in radians; c1 is the cosine at the cone's edge and c2 at half
            // that way out. For 60 degrees, c1 = cos 30 = 0.866, c2 = cos 15 = 0.966 and the scale
            // is about 10, so (cosine - c1) * scale rises from 0 at the edge to 1 at 15 degrees.
            const float angle = light.spotAngle / 360.0F * 2.0F * 3.14159265358979F;
            const float c1 = std::cos(angle * 0.5F);
            const float c2 = std::cos(angle * 0.25F);
            // For a tiny angle both cosines can round to the same float; the scale is then 1
            // instead of a division by zero.
            builtins.GetVector(kShaderVecLightAtten0 + i) =
                Vector4f(c1, c2 != c1 ? 1.0F / (c2 - c1) : 1.0F, light.quadratic, rangeSquared);
            anySpot = true;
        }
        else
        {
            // No cosine lies below -1, so with these values the cone leaves out no direction.
            builtins.GetVector(kShaderVecSpotDirection0 + i) = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
            builtins.GetVector(kShaderVecLightAtten0 + i) = Vector4f(-1.0F, 1.0F, light.quadratic, rangeSquared);
        }
    }
    // Clears the slots left from an earlier call with more lights. Black removes their
    // contribution, and the position is a unit direction rather than a zero vector.
    for (int i = count; i < 8; ++i)
    {
        builtins.GetVector(kShaderVecLightPosition0 + i) = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
        builtins.GetVector(kShaderVecLightColor0 + i) = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
    }
    builtins.GetVector(GetSlots().vertexLightParams) = Vector4f(float(count), 0.0F, 1.0F, 0.0F);
    // One kind has to serve all lights together, so spot wins over point as soon as one light has
    // a cone. With directional lights alone, or none, all five stay off.
    for (int keyword : kLightKindKeywords)
        state.pass.keywords.Disable(keyword);
    if (anySpot)
        state.pass.keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        state.pass.keywords.Enable(kKeywordPoint);
}

// Turns a rectangle in fractions of the viewport into whole pixels. For (0.25, 0.5, 0.5, 0.25) in
// a viewport at (100, 50) of 800 x 600 the result is (300, 350, 400, 150); with rectIsAbsolute the
// origin is not added and it starts at (200, 300).
RectInt LightScissorRect(const Rectf& normalized, const Rectf& viewport, bool rectIsAbsolute)
{
    float x = normalized.x * viewport.width;
    float y = normalized.y * viewport.height;
    if (!rectIsAbsolute)
    {
        x += viewport.x;
        y += viewport.y;
    }
    RectInt rect;
    // Position and size are rounded separately, halves away from zero, so the far edge can be a
    // pixel off its own rounding: 10.4 + 10.4 ends at 20, not 21.
    rect.x = int(std::lround(x));
    rect.y = int(std::lround(y));
    rect.width = int(std::lround(normalized.width * viewport.width));
    rect.height = int(std::lround(normalized.height * viewport.height));
    return rect;
}

void SetLightScissorRect(const Rectf& normalized, const Rectf& viewport, bool rectIsAbsolute, GfxDevice& device)
{
    device.SetScissorRect(LightScissorRect(normalized, viewport, rectIsAbsolute));
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    // The scissor is device state that outlasts a draw, so the disabled case switches it off
    // explicitly; rect is ignored then.
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
