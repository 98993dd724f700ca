/*
 * Turns lights and render settings into the values the GI kit takes, and into 128-bit keys that
 * tell whether those values changed. For lights, GetGILightValues takes a snapshot,
 * ComputeLightKey hashes it, and UpdateGILight queues a kit command that carries the key as the
 * light's identifier. For the environment, ComputeEnvironmentKey and CaptureGIEnvironment choose
 * between skybox, three colours and flat colour by the same tests, so a change to one choice must
 * be made in both. Colours are scaled by intensity in gamma space first and converted to linear
 * afterwards.
 */
#include "Runtime/GI/Enlighten/GIInputs.h"

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/Core/Hashing/SpookyHash.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GI/Enlighten/GIMetaPassRendering.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const float kGIPi = 3.1415927F;
const SInt32 kEnvironmentKeyConstant = 0xc02c18a;
const int kLinearColorSpace = 1;

SInt32 ColorSpaceFlag()
{
    return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
}

Hash128 QuantizedHash(const float* values, int count)
{
    // Room for a 4x4 matrix, the largest input; count must not exceed 16.
    SInt32 quantized[16];
    // Rounding to thousandths keeps tiny jitter in a transform from changing the key: 0.5001 and
    // 0.5004 give 500.6 and 500.9, both stored as 500.
    for (int i = 0; i < count; ++i)
        quantized[i] = SInt32(values[i] * 1000.0F + 0.5F);
    Hash128 key;
    MixKey(key, quantized, size_t(count) * sizeof(SInt32));
    return key;
}

ColorRGBA LinearTimesIntensity(const ColorRGBA& color, float intensity)
{
    return ColorRGBA(GammaToLinear(color.r * intensity), GammaToLinear(color.g * intensity),
                     GammaToLinear(color.b * intensity), color.a * intensity);
}

// The engine's attenuation: 1 / (1 + 25 d), fading to 0 from d = 0.64 to 1.
float EngineAttenuation(float d)
{
    const float a = 1.0F / (1.0F + 25.0F * d);
    if (d < 0.64F)
        return a;
    // At d = 0.82 the fade factor is 1 - 0.18 / 0.36 = 0.5, so the result is half of 1 / 21.5,
    // about 0.023. The factor is 1 at 0.64 and 0 at 1, so the curve has no jump at either end.
    if (d <= 1.0F)
        return a * (1.0F - (d - 0.64F) / 0.36F);
    return 0.0F;
}
}

float GammaToLinear(float x)
{
    // Negative input also takes this straight segment and stays negative; LinearToGamma instead
    // returns 0 for it.
    if (x <= 0.04045F)
        return x / 12.92F;
    if (x < 1.0F)
        return std::pow((x + 0.055F) / 1.055F, 2.4F);
    if (x == 1.0F)
        return 1.0F;
    // Intensities above 1 arrive here unclamped, so bright lights keep their strength: 2 becomes
    // about 4.59.
    return std::pow(x, 2.2F);
}

float LinearToGamma(float x)
{
    if (x <= 0.0F)
        return 0.0F;
    if (x <= 0.0031308F)
        return 12.92F * x;
    if (x < 1.0F)
        return 1.055F * std::pow(x, 1.0F / 2.4F) - 0.055F;
    if (x == 1.0F)
        return 1.0F;
    return std::pow(x, 1.0F / 2.2F);
}

void MixKey(Hash128& key, const void* bytes, size_t size)
{
    // The old key seeds the hash, so the result depends on the order of the calls as well as on
    // the bytes. Reordering the calls in a key function changes its keys.
    UInt64 hash1 = key.GetWord(0), hash2 = key.GetWord(1);
    SpookyHash::Hash128(bytes, size, &hash1, &hash2);
    // Written out lowest byte first by shifts, so the key's bytes do not depend on the machine's
    // byte order at this step.
    for (int i = 0; i < 8; ++i)
    {
        key.bytes[i] = UInt8(hash1 >> (8 * i));
        key.bytes[8 + i] = UInt8(hash2 >> (8 * i));
    }
}

Hash128 HashMatrixQuantized(const Matrix4x4f& matrix)
{
    return QuantizedHash(matrix.m_Data, 16);
}

Hash128 HashVectorQuantized(const Vector3f& vector)
{
    const float values[3] = {vector.x, vector.y, vector.z};
    return QuantizedHash(values, 3);
}

// The GI multiplier is not read from the light and keeps its default of 1. The rotation stays the
// identity when the light has no game object or transform, while position and matrix come from the
// light's record.
GILightValues GetGILightValues(const Light& light)
{
    GILightValues values;
    values.type = light.GetType();
    values.color = light.GetColor();
    values.intensity = light.GetIntensity();
    values.range = light.GetRange();
    values.spotAngle = light.GetSpotAngle();
    const LightRecord& record = light.GetRecord();
    values.worldMatrix = record.localToWorld;
    values.position = record.GetPosition();
    values.instanceID = light.GetInstanceID();
    if (Orvex::GameObject* gameObject = light.GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            values.rotation = transform->GetRotation();
    return values;
}

Hash128 ComputeLightKey(const GILightValues& light)
{
    Hash128 key;
    MixKeyValue(key, SInt32(light.type));
    Matrix4x4f matrix = light.worldMatrix;
    // A directional light shines the same from anywhere, so its translation is cleared; moving it
    // then keeps the key, and turning it still changes the key.
    if (light.type == 1)
    {
        matrix.Get(0, 3) = 0.0F;
        matrix.Get(1, 3) = 0.0F;
        matrix.Get(2, 3) = 0.0F;
        matrix.Get(3, 3) = 1.0F;
    }
    MixKeyValue(key, HashMatrixQuantized(matrix));
    // Unlike the matrix, these values are hashed by their exact bits, so the smallest change in
    // range, angle, colour or intensity gives a new key.
    MixKeyValue(key, light.range);
    MixKeyValue(key, light.spotAngle);
    MixKeyValue(key, light.color);
    MixKeyValue(key, light.intensity);
    MixKeyValue(key, light.giMultiplier);
    // The further light setting that shapes GI: its type again stands for its kind of falloff.
    MixKeyValue(key, SInt32(light.type));
    const UInt8 zeros[16] = {};
    // Zero bytes still change the running hash, and three calls are not the same as one call with
    // 16 bytes. Dropping or merging them would change the key of every light.
    MixKey(key, zeros, 4);
    MixKey(key, zeros, 4);
    MixKey(key, zeros, 8);
    return key;
}

ColorRGBA GetLightLinearColor(const GILightValues& light)
{
    return LinearTimesIntensity(light.color, light.intensity * light.giMultiplier);
}

void GetLightForward(const GILightValues& light, float forward[4])
{
    // A point light has no direction, so the vector is zeroed in full rather than left unset.
    if (light.type == 2)
    {
        forward[0] = forward[1] = forward[2] = forward[3] = 0.0F;
        return;
    }
    const Quaternionf& q = light.rotation;
    // This is the third column of the rotation matrix and expects a unit quaternion. A quarter
    // turn about Y, (0, 0.7071, 0, 0.7071), gives (1, 0, 0).
    forward[0] = 2.0F * (q.x * q.z + q.w * q.y);
    forward[1] = 2.0F * (q.y * q.z - q.w * q.x);
    forward[2] = 1.0F - 2.0F * (q.x * q.x + q.y * q.y);
    forward[3] = 0.0F;
}

// The outer angle is the full spot angle in radians, and the inner one scales the tangent of the
// half angle by 0.71875. For 30 degrees the outer is about 0.524 and the inner 2 x atan(0.71875 x
// 0.268), about 0.381.
void GetSpotCone(float spotAngle, float& outer, float& inner)
{
    outer = spotAngle / 360.0F * 2.0F * kGIPi;
    inner = float(2.0 * std::atan(0.71875 * std::tan(double(spotAngle) * 0.5 / 360.0 * 2.0 * double(kGIPi))));
}

bool UpdateGILight(const Hash128& key, const GILightValues& light, const float* falloffTable,
                   Enlighten::MultithreadCpuUpdateManager* manager)
{
    // A multiplier of 0 takes the light out of GI, so nothing is queued; a false result tells the
    // caller that no command was sent.
    if (manager == nullptr || light.giMultiplier == 0.0F || light.type < 0 || light.type > 2)
        return false;
    const ColorRGBA color = GetLightLinearColor(light);
    float forward[4];
    GetLightForward(light, forward);
    Enlighten::LightUpdateValues values;
    // The key becomes the light's identifier in the kit, so a light whose key changed is sent
    // under a new identifier. The caller has to keep the old key if it wants to refer to the
    // earlier one.
    std::memcpy(&values.guid, key.bytes, sizeof(values.guid));
    values.directional = light.type == 1 ? 1 : 0;
    const float colour[4] = {color.r, color.g, color.b, color.a};
    // A directional light carries neither position nor range, and the falloff table is not used
    // for it.
    if (light.type == 1)
    {
        Enlighten::DirectionalLight description;
        std::memcpy(description.direction, forward, sizeof(forward));
        std::memcpy(description.colour, colour, sizeof(colour));
        manager->Enqueue(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(description, values));
    }
    else if (light.type == 2)
    {
        Enlighten::PointLight description;
        const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0F};
        std::memcpy(description.position, position, sizeof(position));
        std::memcpy(description.colour, colour, sizeof(colour));
        description.range = light.range;
        // The pointer is handed over as it is, without a copy of the table being made here.
        description.falloffTable = falloffTable;
        manager->Enqueue(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(description, values));
    }
    else
    {
        Enlighten::Spotlight description;
        const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0F};
        std::memcpy(description.position, position, sizeof(position));
        std::memcpy(description.direction, forward, sizeof(forward));
        std::memcpy(description.colour, colour, sizeof(colour));
        description.range = light.range;
        GetSpotCone(light.spotAngle, description.outerAngle, description.innerAngle);
        description.falloffTable = falloffTable;
        manager->Enqueue(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(description, values));
    }
    return true;
}

// Entry 15 is not written, so the caller must have filled it beforehand.
void BuildLightFalloffTable(float table[16])
{
    static const float kAbscissae[13] = {0.6813852F, 0.5345225F, 0.4432026F, 0.3779645F, 0.3273268F, 0.2857143F, 0.25F,
                                         0.2182179F, 0.1889822F, 0.1611646F, 0.1336306F, 0.1048285F, 0.0714286F};
    table[0] = table[1] = 0.0F;
    // The abscissae fall as the index grows, so the entries rise: entry 2 is the attenuation at
    // 0.464, about 0.079, and entry 14 that at 0.0051, about 0.887. The largest squared value is
    // below 0.64, so the fade towards 1 is not reached here.
    for (int i = 2; i <= 14; ++i)
    {
        const float x = kAbscissae[i - 2];
        table[i] = EngineAttenuation(x * x);
    }
}

ColorRGBA GetLinearAmbientSkyColor(const RenderSettings& settings)
{
    return LinearTimesIntensity(settings.GetAmbientSkyColor(), settings.GetAmbientIntensity());
}

ColorRGBA GetLinearAmbientEquatorColor(const RenderSettings& settings)
{
    return LinearTimesIntensity(settings.GetAmbientEquatorColor(), settings.GetAmbientIntensity());
}

ColorRGBA GetLinearAmbientGroundColor(const RenderSettings& settings)
{
    return LinearTimesIntensity(settings.GetAmbientGroundColor(), settings.GetAmbientIntensity());
}

namespace
{
ColorRGBA Scaled(const ColorRGBA& c, float s)
{
    return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s);
}
}

// The scaled variants stay in gamma space, because CaptureGIEnvironment packs them into 8-bit
// texels and converts those afterwards. Using the linear variants there would apply the curve
// twice.
ColorRGBA GetScaledAmbientSkyColor(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientSkyColor(), settings.GetAmbientIntensity());
}

ColorRGBA GetScaledAmbientEquatorColor(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientEquatorColor(), settings.GetAmbientIntensity());
}

ColorRGBA GetScaledAmbientGroundColor(const RenderSettings& settings)
{
    return Scaled(settings.GetAmbientGroundColor(), settings.GetAmbientIntensity());
}

Hash128 HashMaterialProperties(const Orvex::Material* material)
{
    Hash128 key;
    // No material gives the zero key. A material without saved properties still gets its flags and
    // keywords mixed in below.
    if (material == nullptr)
        return key;
    // One record per saved property, so that the key does not depend on the order of the maps.
    const Orvex::OrvexPropertySheet& sheet = material->GetSavedProperties();
    std::vector<Hash128> records;
    records.reserve(sheet.texEnvs.size() + sheet.floats.size() + sheet.colors.size());
    // Hashes the property's name text instead of its number, so the record does not depend on how
    // names were numbered.
    auto named = [](int id) {
        Hash128 record;
        const char* name = FastPropertyName::NameOf(id);
        MixKey(record, name, std::strlen(name));
        return record;
    };
    for (const auto& entry : sheet.texEnvs)
    {
        Hash128 record = named(entry.first);
        MixKeyValue(record, entry.second.scale);
        MixKeyValue(record, entry.second.offset);
        records.push_back(record);
    }
    for (const auto& entry : sheet.floats)
    {
        Hash128 record = named(entry.first);
        MixKeyValue(record, entry.second);
        records.push_back(record);
    }
    for (const auto& entry : sheet.colors)
    {
        Hash128 record = named(entry.first);
        MixKeyValue(record, entry.second);
        records.push_back(record);
    }
    // Sorting gives the records one fixed order before they are hashed together, since MixKey
    // depends on order. The sort must come after the last record is added.
    std::sort(records.begin(), records.end());
    if (!records.empty())
        MixKey(key, records.data(), records.size() * sizeof(Hash128));
    MixKeyValue(key, UInt32(material->GetLightmapFlags()));
    const CoreString& keywords = material->GetShaderKeywords();
    MixKey(key, keywords.c_str(), keywords.size());
    return key;
}

Vector3f GetGISunDirection(const RenderSettings& settings)
{
    RenderSettings::SunLight sun;
    // The vector points from the scene towards the sun, hence the negated forward. Without a sun
    // the result equals that of an unrotated one, whose forward is (0, 0, 1).
    if (settings.GetSun(sun))
        return Vector3f(-sun.forward.x, -sun.forward.y, -sun.forward.z);
    return Vector3f(0.0F, 0.0F, -1.0F);
}

Hash128 HashSkyboxMaterialAndSun(const Orvex::Material* material, const RenderSettings& settings)
{
    // A null material is accepted: the key then starts from zero and holds the sun direction
    // alone.
    Hash128 key = HashMaterialProperties(material);
    MixKeyValue(key, HashVectorQuantized(GetGISunDirection(settings)));
    return key;
}

Hash128 ComputeSkyboxKey(const RenderSettings& settings)
{
    Hash128 key = HashSkyboxMaterialAndSun(ResolveSkyboxMaterial(settings), settings);
    // The captured sky is converted differently in the linear colour space, so switching the
    // colour space has to give a new key.
    MixKeyValue(key, ColorSpaceFlag());
    MixKeyValue(key, settings.GetAmbientIntensity());
    return key;
}

Orvex::Material* ResolveSkyboxMaterial(const RenderSettings& settings)
{
    // Gives null both when the reference does not resolve and when it resolves to an object that
    // is not a material; callers then fall back to the flat colour.
    return dynamic_cast<Orvex::Material*>(settings.GetSkyboxMaterial().Resolve());
}

Hash128 ComputeEnvironmentKey(const RenderSettings* settings)
{
    Hash128 key;
    if (settings == nullptr || settings->GetAmbientIntensity() <= 0.0F)
        return key;
    const float intensity = settings->GetAmbientIntensity();
    // Skybox mode without a usable material goes to the other branch and ends at the flat sky
    // colour, as it does in CaptureGIEnvironment.
    if (settings->GetAmbientMode() == kAmbientSkybox && ResolveSkyboxMaterial(*settings) != nullptr)
    {
        key = ComputeSkyboxKey(*settings);
    }
    else
    {
        if (settings->GetAmbientMode() == kAmbientTrilight)
        {
            MixKeyValue(key, GetLinearAmbientSkyColor(*settings));
            MixKeyValue(key, GetLinearAmbientEquatorColor(*settings));
            MixKeyValue(key, GetLinearAmbientGroundColor(*settings));
            MixKeyValue(key, ColorSpaceFlag());
        }
        else
        {
            const ColorRGBA sky = GetLinearAmbientSkyColor(*settings);
            // A black sky adds no colour, and its alpha does not count, but the intensity and the
            // constant are still mixed in below. Black is therefore an environment to send, not
            // the zero key that means nothing to send.
            if (sky.r != 0.0F || sky.g != 0.0F || sky.b != 0.0F)
            {
                MixKeyValue(key, sky);
                MixKeyValue(key, ColorSpaceFlag());
            }
        }
        // ComputeSkyboxKey has already mixed in the intensity, so it is added here for the colour
        // modes alone.
        MixKeyValue(key, intensity);
    }
    MixKeyValue(key, kEnvironmentKeyConstant);
    return key;
}

namespace
{
void ConvertARGB32Texels(float* out, float scale, const UInt8* argbPixels, int count)
{
    for (int t = 0; t < count; ++t)
    {
        // Byte 0 is alpha and is skipped; the output is RGBA with alpha fixed at 1. The scale acts
        // before the curve: byte 128 gives about 0.216 at scale 1, and at scale 2 the input is
        // 1.004 and the result about 1.009.
        const UInt8* texel = argbPixels + t * 4;
        out[t * 4 + 0] = GammaToLinear(scale / 255.0F * texel[1]);
        out[t * 4 + 1] = GammaToLinear(scale / 255.0F * texel[2]);
        out[t * 4 + 2] = GammaToLinear(scale / 255.0F * texel[3]);
        out[t * 4 + 3] = 1.0F;
    }
}

// The texels hold what the sky shader wrote: in the linear colour space that is linear, so it is
// scaled in gamma space as an 8-bit image would be.
void ConvertARGBFloatTexels(float* out, float scale, const float* argbPixels, int count)
{
    const bool linear = ColorSpaceFlag() != 0;
    for (int t = 0; t < count; ++t)
    {
        const float* texel = argbPixels + t * 4;
        for (int c = 0; c < 3; ++c)
        {
            const float value = texel[c + 1];
            // In linear space a texel of 0.5 at scale 2 becomes 0.735 in gamma, 1.471 after
            // scaling and about 2.34 in linear. Values above 1 are not clamped, so a bright sky
            // stays bright.
            out[t * 4 + c] = GammaToLinear(scale * (linear ? LinearToGamma(value) : value));
        }
        out[t * 4 + 3] = 1.0F;
    }
}
} // namespace

void ConvertEnvironmentFace(float* buffer, float scale, const UInt8* argbPixels, int resolution, int face)
{
    // Faces lie one after another, four floats a texel: at resolution 8, face 2 starts at float 2
    // x 64 x 4 = 512. The size_t comes first so that the whole product is computed in that type.
    // The buffer must hold all six faces.
    ConvertARGB32Texels(buffer + size_t(face) * resolution * resolution * 4, scale, argbPixels,
                        resolution * resolution);
}

void ConvertEnvironmentFace(float* buffer, float scale, const float* argbPixels, int resolution, int face)
{
    ConvertARGBFloatTexels(buffer + size_t(face) * resolution * resolution * 4, scale, argbPixels,
                           resolution * resolution);
}

void ConvertEnvironmentFace(float* buffer, float scale, const RasterView& image, int face)
{
    const int resolution = image.GetWidth();
    const TextureFormat format = image.GetFormat();
    // An image that is empty, not square or in another format is dropped without a report, and the
    // face keeps what the buffer held before. The image's width sets the face offset, so it must
    // match the resolution the buffer was laid out for.
    if (resolution <= 0 || image.GetHeight() != resolution ||
        (format != kTexFormatARGB32 && format != kTexFormatARGBFloat))
        return;
    float* out = buffer + size_t(face) * resolution * resolution * 4;
    // A row at a time: the image's rows may be wider than its texels, and a float row is copied
    // out first, since a row need not start 4-byte aligned.
    std::vector<float> row(format == kTexFormatARGBFloat ? size_t(resolution) * 4 : 0);
    for (int y = 0; y < resolution; ++y)
    {
        float* rowOut = out + size_t(y) * resolution * 4;
        if (format == kTexFormatARGB32)
        {
            ConvertARGB32Texels(rowOut, scale, image.GetRow(y), resolution);
            continue;
        }
        std::memcpy(row.data(), image.GetRow(y), row.size() * sizeof(float));
        ConvertARGBFloatTexels(rowOut, scale, row.data(), resolution);
    }
}

bool CaptureGIEnvironment(const RenderSettings* settings, int resolution, float* buffer)
{
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return false;
    if (settings->GetAmbientMode() == kAmbientSkybox)
    {
        // A failed skybox capture is returned as it is; the flat colour steps in when there is no
        // material, not when rendering fails.
        if (Orvex::Material* skybox = ResolveSkyboxMaterial(*settings))
            return CaptureSkyboxEnvironment(*skybox, *settings, resolution, buffer);
    }
    if (settings->GetAmbientMode() == kAmbientTrilight)
    {
        const ColorRGBA sky = GetScaledAmbientSkyColor(*settings);
        const ColorRGBA equator = GetScaledAmbientEquatorColor(*settings);
        const ColorRGBA ground = GetScaledAmbientGroundColor(*settings);
        std::vector<UInt8> image(size_t(resolution) * resolution * 4);
        for (int face = 0; face < 6; ++face)
        {
            // Faces 2 and 3 are +Y and -Y, so they take the sky and ground colours; the four sides
            // take the equator colour.
            const ColorRGBA& c = face == 2 ? sky : (face == 3 ? ground : equator);
            // Alpha comes first to match the byte order the converter reads. Clamping limits a
            // scaled colour to 1, so 1.5 is stored as 255 and ends as linear 1.0, and rounding
            // stores 0.5 as 128, about 0.216 in linear.
            const UInt8 argb[4] = {
                UInt8(std::clamp(c.a, 0.0F, 1.0F) * 255.0F + 0.5F), UInt8(std::clamp(c.r, 0.0F, 1.0F) * 255.0F + 0.5F),
                UInt8(std::clamp(c.g, 0.0F, 1.0F) * 255.0F + 0.5F), UInt8(std::clamp(c.b, 0.0F, 1.0F) * 255.0F + 0.5F)};
            for (size_t t = 0; t < image.size(); t += 4)
                std::memcpy(&image[t], argb, 4);
            ConvertEnvironmentFace(buffer, 1.0F, image.data(), resolution, face);
        }
        return true;
    }
    // Already linear and written as floats, so this colour is neither clamped nor rounded to 8
    // bits. Its scaled alpha is stored too, whereas the converted faces have alpha 1.
    const ColorRGBA sky = GetLinearAmbientSkyColor(*settings);
    for (int t = 0; t < 6 * resolution * resolution; ++t)
    {
        buffer[t * 4 + 0] = sky.r;
        buffer[t * 4 + 1] = sky.g;
        buffer[t * 4 + 2] = sky.b;
        buffer[t * 4 + 3] = sky.a;
    }
    return true;
}
