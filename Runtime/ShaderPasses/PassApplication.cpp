/*
 * Sets up one shader pass for the draws that follow, and fills the device's built-in time and
 * colour-space vectors. ApplyPass splits on the pass kind: a normal pass goes to its PassState
 * together with the current device, while a grab pass gets a pooled render texture, copies the
 * camera's rectangle into it and sets it as a global texture. Grabs are remembered between calls
 * in two file-level variables, one ID for the unnamed grab and a list for the named ones.
 * ReleaseGrabPassTextures has to run while the pool still exists, because without a pool nothing
 * is given back. The time update shares none of this state.
 */
#include "Runtime/ShaderPasses/PassApplication.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace PassApplicationDetail
{
// Grab textures by instance ID: one destroyed behind the pass's back (the pool's clean-up) is
// simply gone.
SInt32 s_UnnamedGrab = 0;
// Pairs of property name ID and texture instance ID. A name is searched for before it is added, so
// it appears at most once.
std::vector<std::pair<int, SInt32>> s_NamedGrabs;

// ID 0 stands for no grab. Callers must expect null for other IDs too, as the texture may have
// gone since its ID was stored.
RenderTexture* TextureOfID(SInt32 instanceID)
{
    return instanceID != 0 ? CastObjectTo<RenderTexture>(Object::IDToPointer(instanceID)) : nullptr;
}

// Does nothing for ID 0, for a texture that no longer exists or when there is no pool. The stored
// ID is left as it is, so the caller must clear it or the same texture would be given back again
// later.
void GiveBack(SInt32 instanceID)
{
    TempBufferPool* pool = GetTempBufferPool();
    RenderTexture* texture = TextureOfID(instanceID);
    if (pool != nullptr && texture != nullptr)
        pool->ReleaseTempBuffer(texture);
}

RenderTexture* NewGrabTexture(int width, int height, bool hdr)
{
    TempBufferPool* pool = GetTempBufferPool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(
        width, height, kDepthFormat24, hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, kTempBufferSRGBWhenLinear, 1);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void Grab(RenderTexture& texture, const RectInt& rect)
{
    texture.GrabScreenRegion(rect.x, rect.y, rect.width, rect.height);
    GfxDevice* device = GetGfxDevice();
    // The flag is 1 only when there is a device and it inverts the projection matrix. It is set on
    // each grab, since a pooled texture may carry the sign of an earlier use.
    texture.FixTexelSizeSign(device != nullptr && device->GetInvertProjectionMatrix() ? 1 : 0);
}

void ApplyGrabPass(const Fragmatic::Pass& pass, ShaderPassContext& context)
{
    IRenderTargetServices* services = GetRenderTargetServices();
    // Without a current camera there is no rectangle to copy, so the pass ends here and the global
    // texture property keeps what it had.
    CurrentCameraInfo camera;
    if (services == nullptr || !services->GetCurrentCamera(camera))
        return;
    int width = camera.pixelRect.width;
    int height = camera.pixelRect.height;
    // A bound render texture decides the size of the grab texture: with a 200x100 camera and a
    // 64x32 target, the grab texture is 64x32.
    if (RenderTexture* target = RenderTexture::GetCurrentTarget())
    {
        width = target->GetWidth();
        height = target->GetHeight();
    }

    RenderTexture* texture = nullptr;
    const int name = pass.GetGrabTextureName();
    if (name == -1)
    {
        // The previous unnamed grab goes back before a new one is requested, so at most one is
        // held at a time. Its ID is cleared at once, because the request below can fail and would
        // otherwise leave the old ID behind.
        GiveBack(s_UnnamedGrab);
        s_UnnamedGrab = 0;
        texture = NewGrabTexture(width, height, camera.hdr);
        if (texture != nullptr)
        {
            s_UnnamedGrab = texture->GetInstanceID();
            Grab(*texture, camera.pixelRect);
        }
    }
    else
    {
        auto found = std::find_if(s_NamedGrabs.begin(), s_NamedGrabs.end(),
                                  [name](const std::pair<int, SInt32>& entry) { return entry.first == name; });
        // A known name takes its remembered texture and copies nothing, so later passes see the
        // screen as it was at the first grab.
        if (found != s_NamedGrabs.end())
            texture = TextureOfID(found->second);
        else
        {
            texture = NewGrabTexture(width, height, camera.hdr);
            if (texture != nullptr)
            {
                // Remembered only when a texture was obtained; after a failed request the next
                // pass of this name tries again.
                s_NamedGrabs.emplace_back(name, texture->GetInstanceID());
                Grab(*texture, camera.pixelRect);
            }
        }
    }
    // Null when the pool gave no texture or a remembered one has been destroyed; nothing is
    // published then.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(kTexFilterBilinear);
    static const FastPropertyName kGrabTexture("_GrabTexture");
    // Runs for reused named grabs as well, so the property is set again in the context of each
    // pass, even when no copy was made.
    SetGlobalTextureProperty(name == -1 ? kGrabTexture.GetID() : name, texture, context);
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    // A name that the built-in table does not know is skipped without a message.
    if (BuiltinShaderParams::FindVector(name, &index))
        values.vectors[index] = Vector4f(x, y, z, w);
}

// Delta times below 5 ms count as 5 ms, above 200 ms as 200 ms.
float ClampDeltaTime(float dt)
{
    // The lower bound also keeps the reciprocals finite: a delta of 0 becomes 0.005, and its
    // reciprocal 200.
    return std::clamp(dt, 0.005F, 0.2F);
}
} // namespace PassApplicationDetail

const VertexInputBindings* ApplyPass(Fragmatic::Pass& pass, UInt32 renderStateKey, const ShaderPropertySheet& sheet,
                                     ShaderPassContext& context, Fragmatic::ShaderOwner* owner)
{
    // Checked before the device, since a grab pass uses neither the render state key, the sheet
    // nor the owner.
    if (pass.GetKind() == Fragmatic::Pass::kGrabPass)
    {
        PassApplicationDetail::ApplyGrabPass(pass, context);
        return nullptr;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    return pass.GetState().Apply(*device, renderStateKey, sheet, context, owner);
}

void ReleaseGrabPassTextures()
{
    using namespace PassApplicationDetail;
    GiveBack(s_UnnamedGrab);
    s_UnnamedGrab = 0;
    for (const std::pair<int, SInt32>& entry : s_NamedGrabs)
        GiveBack(entry.second);
    s_NamedGrabs.clear();
}

// Touches neither the pool nor the textures, so it does not depend on either still existing.
void ResetGrabPassTextures()
{
    PassApplicationDetail::s_UnnamedGrab = 0;
    PassApplicationDetail::s_NamedGrabs.clear();
}

void UpdateBuiltinTimeShaderParams(float time)
{
    using namespace PassApplicationDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    TimeManager* timeManager = GetTimeManagerIfExists();
    float t = time;
    if (t < 0.0F)
        t = timeManager != nullptr ? float(timeManager->GetCurTime()) : 0.0F;
    // Deltas come from the time manager even when the caller passes its own time; without a
    // manager both count as 0 before clamping.
    const float dt = ClampDeltaTime(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0F);
    const float smoothDt = ClampDeltaTime(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0F);
    const float pi = 3.14159265358979F;

    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // For t = 10 this gives 0.5, 10, 20 and 30.
    SetBuiltinVector(values, "_Time", t / 20.0F, t, t * 2.0F, t * 3.0F);
    SetBuiltinVector(values, "_SinTime", std::sin(t / 8.0F), std::sin(t / 4.0F), std::sin(t / 2.0F), std::sin(t));
    SetBuiltinVector(values, "_CosTime", std::cos(t / 8.0F), std::cos(t / 4.0F), std::cos(t / 2.0F), std::cos(t));
    // Each multiple of t wraps at pi: t = 10 gives about 0.575 in x, which is 10 less three times
    // pi.
    SetBuiltinVector(values, "_PiTime", std::fmod(t, pi), std::fmod(2.0F * t, pi), std::fmod(3.0F * t, pi),
                     std::fmod(4.0F * t, pi));
    SetBuiltinVector(values, "orvex_DeltaTime", dt, 1.0F / dt, smoothDt, 1.0F / smoothDt);

    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const float grey = linear ? 0.21404114F : 0.5F;
    const float twice = linear ? 4.5947938F : 2.0F;
    const float spec = linear ? 0.039999984F : 0.2209163F;
    SetBuiltinVector(values, "orvex_ColorSpaceGrey", grey, grey, grey, 0.5F);
    SetBuiltinVector(values, "orvex_ColorSpaceDouble", twice, twice, twice, 2.0F);
    // The fourth component is what remains of 1 after the first three's value: about 0.96 in
    // linear space and 0.779 otherwise.
    SetBuiltinVector(values, "orvex_ColorSpaceDielectricSpec", spec, spec, spec, 1.0F - spec);
    // The fourth component differs too, 1 for linear and 0 otherwise, so it tells a shader which
    // set it received.
    if (linear)
        SetBuiltinVector(values, "orvex_ColorSpaceLuminance", 0.039681915F, 0.45802179F, 0.0060965396F, 1.0F);
    else
        SetBuiltinVector(values, "orvex_ColorSpaceLuminance", 0.22F, 0.707F, 0.071F, 0.0F);
}
