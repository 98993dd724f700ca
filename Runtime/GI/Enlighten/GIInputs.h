#pragma once
// What the GI runtime sends the kit besides albedo: the lights and the environment. Each is
// summed up in a 128-bit key (SpookyHash V2, every ingredient mixed in with the key so far as the
// seeds); a key that did not change is not sent again, a zero key means nothing to send.
//
//   Hash128 key = ComputeEnvironmentKey(PeekRenderSettings());
//   UpdateGILight(ComputeLightKey(values), values, falloffTable, manager);

#include "Platform/Enlighten/EnlightenLights.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/RasterImage.h"

class Light;
class RenderSettings;
namespace Orvex
{
class Material;
}
namespace Enlighten
{
class MultithreadCpuUpdateManager;
}

// The sRGB curves of the GI code: exactly 1 at 1 and the power 2.2 above 1.
float GammaToLinear(float x);
float LinearToGamma(float x);

// Mixes the bytes into the key.
void MixKey(Hash128& key, const void* bytes, size_t size);
template<typename T>
void MixKeyValue(Hash128& key, const T& value)
{
    MixKey(key, &value, sizeof(T));
}
// Entries truncated from value x 1000 + 0.5 to 32-bit integers, hashed from a zero key.
Hash128 HashMatrixQuantized(const Matrix4x4f& matrix);
Hash128 HashVectorQuantized(const Vector3f& vector);

// What a light gives GI.
struct GILightValues
{
    int type = 1; // 0 spot, 1 directional, 2 point
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    float intensity = 1.0F;
    float range = 10.0F;
    float spotAngle = 30.0F;
    float giMultiplier = 1.0F;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    SInt32 instanceID = 0;
};
GILightValues GetGILightValues(const Light& light);

Hash128 ComputeLightKey(const GILightValues& light);
// GammaToLinear of each channel times intensity and multiplier; alpha times both.
ColorRGBA GetLightLinearColor(const GILightValues& light);
// The rotation applied to (0, 0, 1); zero for a point light.
void GetLightForward(const GILightValues& light, float forward[4]);
// Hands the light to the kit under the key; false without a manager, with multiplier 0 or for
// types the kit does not take (above 2).
bool UpdateGILight(const Hash128& key, const GILightValues& light, const float* falloffTable,
                   Enlighten::MultithreadCpuUpdateManager* manager);
// Entries 0 and 1 are 0, 2 to 14 the engine's attenuation at x_i^2, 15 the kit's default.
void BuildLightFalloffTable(float table[16]);
// The outer and inner cone angles (radians) of a spot angle in degrees.
void GetSpotCone(float spotAngle, float& outer, float& inner);

// The render settings' ambient colours times the intensity, red, green and blue gamma-to-linear
// converted after the multiplication, alpha multiplied only; and the plainly scaled ones.
ColorRGBA GetLinearAmbientSkyColor(const RenderSettings& settings);
ColorRGBA GetLinearAmbientEquatorColor(const RenderSettings& settings);
ColorRGBA GetLinearAmbientGroundColor(const RenderSettings& settings);
ColorRGBA GetScaledAmbientSkyColor(const RenderSettings& settings);
ColorRGBA GetScaledAmbientEquatorColor(const RenderSettings& settings);
ColorRGBA GetScaledAmbientGroundColor(const RenderSettings& settings);

// The saved properties of the material (each name with its texture scale and offset, float or
// colour; textures themselves do not count), in an order-free way, then its lightmap flags and
// keywords; zero for no material.
Hash128 HashMaterialProperties(const Orvex::Material* material);
// (0, 0, -1) turned by the sun when the settings have one.
Vector3f GetGISunDirection(const RenderSettings& settings);
Hash128 HashSkyboxMaterialAndSun(const Orvex::Material* material, const RenderSettings& settings);
// The skybox material and sun's key with the colour space and the ambient intensity.
Hash128 ComputeSkyboxKey(const RenderSettings& settings);
Orvex::Material* ResolveSkyboxMaterial(const RenderSettings& settings);

// Zero without settings or with an intensity of 0 or less.
Hash128 ComputeEnvironmentKey(const RenderSettings* settings);
// Six faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x resolution linear float4 colours: the
// skybox rendered on the device, three colours as sky, equator and ground faces, or the flat sky
// colour everywhere; false without a buffer or settings, or when the skybox cannot be rendered.
bool CaptureGIEnvironment(const RenderSettings* settings, int resolution, float* buffer);
// An 8-bit ARGB face image into face f of the buffer: GammaToLinear (scale / 255 x channel), a 1.
void ConvertEnvironmentFace(float* buffer, float scale, const UInt8* argbPixels, int resolution, int face);
// A float ARGB face image (four floats a texel, A first) likewise: GammaToLinear (scale x channel),
// and in the linear colour space GammaToLinear (scale x LinearToGamma (channel)); a 1.
void ConvertEnvironmentFace(float* buffer, float scale, const float* argbPixels, int resolution, int face);
// A read-back face image of resolution x resolution (rows from the image's top) by its format:
// 8-bit ARGB and float ARGB are converted as above, any other format leaves the face alone.
void ConvertEnvironmentFace(float* buffer, float scale, const RasterView& image, int face);
