/*
 * Sampler changes flow one way: a setter stores the value, PushSamplerSettings gathers it with
 * what the subclass reports, and GLTextureSettings sends it to the current device with the
 * anisotropy bounded by the global limits. Process-wide settings are stored first and then applied
 * by walking the live textures, either pushing their samplers again or dropping and re-creating
 * their GPU copies. The ID map and the device services exist between InitializeClass and
 * CleanupClass, and lookups tolerate a missing map. All of this state is unsynchronized and
 * belongs to the main thread.
 */
#include "Runtime/TextureAssets/Texture.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/TextureDeviceServices.h"

#include <algorithm>
#include <map>

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Texture, Texture, &Texture::InitializeClass, nullptr, &Texture::CleanupClass)

namespace TextureDetail
{
typedef std::map<TextureID, Texture*> TextureIdMap;
// Null until first use and again after CleanupClass. Only GetTextureIdMap creates the map; lookup
// and removal check for null.
TextureIdMap* s_TextureIdMap = nullptr;

int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
// Mode 1 matches the limits 1 and 16 above. The three must agree, since an unforced
// SetAnisotropicFiltering(1) at startup returns without setting any limits.
int s_AnisotropicMode = 1;
const int kForcedMinimumAniso = 9;
const int kAnisoLimitMaximum = 16;
int s_GlobalMipLimit = 0;
// A single slot: installing a listener replaces the previous one, and null turns the notification
// off.
Texture::TextureSettingsListener s_SettingsListener = nullptr;

TextureIdMap& GetTextureIdMap()
{
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap = ORVEX_NEW(TextureIdMap, kMemTexture)();
    return *s_TextureIdMap;
}

// Every live texture (class Texture and derived).
void CollectTextures(dynamic_array<Object*>& textures, bool sortByInstanceID)
{
    FindObjectsOfType(ClassID(Texture), textures, sortByInstanceID);
}
} // namespace TextureDetail

void GLTextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0F;
    m_WrapMode = kTexWrapRepeat;
}

// A filter mode of 7 becomes 2 and -1 becomes 0. The anisotropy can stay unclamped because
// GetEffectiveAniso bounds it on each use.
void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, int(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, 0, int(kTexWrapClamp));
}

// Under mode 2 the limits are 9 and 16, so stored levels 1, 12 and 32 give 9, 12 and 16; under
// mode 0 both limits are 1 and each of them gives 1.
int GLTextureSettings::GetEffectiveAniso() const
{
    using namespace TextureDetail;
    // Tested before the minimum, or a texture that opted out with 0 would be raised to 9 under
    // mode 2.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    return std::min(m_Aniso, s_UserMaxAniso);
}

void GLTextureSettings::ApplyToDevice(GfxDevice& device, TextureID texture, int dimension, bool hasMips, int colorSpace,
                                      int shadowSamplingMode) const
{
    device.SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), m_MipBias, hasMips,
                            colorSpace, shadowSamplingMode);
}

void GLTextureSettings::ApplyToDevice(TextureID texture, int dimension, bool hasMips, int colorSpace,
                                      int shadowSamplingMode) const
{
    if (GfxDevice* device = GetGfxDevice())
        ApplyToDevice(*device, texture, dimension, hasMips, colorSpace, shadowSamplingMode);
}

// Only reserves an ID; no map entry is made here. The mip count of 1 makes HasMipLevels answer
// false until a subclass changes it.
Texture::Texture(MemoryLabel label)
    : NamedObject(label), m_LightmapFormat(0), m_ColorSpace(0), m_TexelSizeX(1.0F), m_TexelSizeY(1.0F), m_MipCount(1)
{
    GfxDevice* device = GetRealGfxDevice();
    m_TexID = device != nullptr ? device->CreateTextureID() : CreateTextureIDWithoutDevice();
}

Texture::~Texture() = default;

void Texture::PrepareForDestroy()
{
    // The entry goes before the ID is given back. Registration keeps an existing entry, so a stale
    // one would hide the next texture to receive the same ID.
    UnregisterTextureIdMapping(m_TexID);
    if (GfxDevice* device = GetRealGfxDevice())
        device->FreeTextureID(m_TexID);
    m_TexID = 0;
}

void Texture::InitializeDefaults()
{
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetUploadColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

// Asks virtual methods for dimension, mips and shadow mode, and SerializedDimension is pure here,
// so this must not run from the constructor or destructor of Texture.
void Texture::PushSamplerSettings()
{
    m_TextureSettings.ApplyToDevice(m_TexID, SerializedDimension(), HasMipLevels(), GetUploadColorSpace(),
                                    ShadowSamplingMode());
}

// The value is stored before the push because the push reads it from the settings. A value written
// through GetSettingsForWriting already counts as set, so the setter then returns early and the
// writer has to call PushSamplerSettings itself.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    PushSamplerSettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    PushSamplerSettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    PushSamplerSettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    PushSamplerSettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    PushSamplerSettings();
}

// Only stores the limits; samplers already on the device keep their level until their texture
// pushes again.
void Texture::SetAnisoLimits(int minimum, int maximum)
{
    TextureDetail::s_UserMinAniso = minimum;
    TextureDetail::s_UserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = TextureDetail::s_UserMinAniso;
    maximum = TextureDetail::s_UserMaxAniso;
}

void Texture::SetAnisotropicFiltering(int mode, bool force)
{
    using namespace TextureDetail;
    // Force is needed after a direct SetAnisoLimits call: the mode is unchanged then, but the
    // limits no longer match it.
    if (mode == s_AnisotropicMode && !force)
        return;
    s_AnisotropicMode = mode;
    if (mode == 2)
        SetAnisoLimits(kForcedMinimumAniso, kAnisoLimitMaximum);
    else if (mode == 0)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, kAnisoLimitMaximum);
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures, false);
    // Follows the limits because each push computes its effective level from them.
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->PushSamplerSettings();
}

int Texture::GetAnisotropicFiltering()
{
    return TextureDetail::s_AnisotropicMode;
}

void Texture::SetGlobalMipLimit(int limit, int reload)
{
    using namespace TextureDetail;
    // Comes before the reload test, so setting limit 1 with reload 0 and then again with reload 1
    // does nothing the second time. ReloadAllTextures(1, 1, false) applies a limit that is already
    // stored.
    if (limit == s_GlobalMipLimit)
        return;
    s_GlobalMipLimit = limit;
    if (reload != 1)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        texture->DropGPUCopy(false);
        texture->ReuploadToGPU();
    }
    if (s_SettingsListener != nullptr)
        s_SettingsListener(true, true);
}

void Texture::SetTextureSettingsListener(TextureSettingsListener listener)
{
    TextureDetail::s_SettingsListener = listener;
}

int Texture::GetGlobalMipLimit()
{
    return TextureDetail::s_GlobalMipLimit;
}

void Texture::ReloadAllTextures(int unload, int upload, bool dropArgument)
{
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    // Collects IDs and not pointers, so each texture is looked up again just before use and one
    // destroyed earlier in the loop is skipped.
    FindInstanceIDsOfType(ClassID(Texture), instanceIDs, true);
    for (SInt32 instanceID : instanceIDs)
    {
        // A reload of one texture may destroy another (a reload from disk integrates what it reads).
        Texture* texture = CastObjectTo<Texture>(Object::IDToPointer(instanceID));
        if (texture == nullptr)
            continue;
        if (unload == 1)
            texture->DropGPUCopy(dropArgument);
        if (upload == 1)
            texture->ReuploadToGPU();
    }
    if (unload == 1 && upload == 1 && TextureDetail::s_SettingsListener != nullptr)
        TextureDetail::s_SettingsListener(true, true);
}

namespace TextureDetail
{
// The built-in textures are made once the engine's graphics are up.
void MakeBuiltinTextures()
{
    InitializeBuiltinTextures();
}
} // namespace TextureDetail

void Texture::InitializeClass()
{
    TextureDetail::GetTextureIdMap();
    InstallTextureDeviceServices();
    // Deferred to the callback because class initialization comes before the engine's graphics are
    // up. CleanupClass has to unregister this same function.
    GetGlobalCallbacks().initializedEngineGraphics.Register(&TextureDetail::MakeBuiltinTextures);
}

void Texture::CleanupClass()
{
    GetGlobalCallbacks().initializedEngineGraphics.Unregister(&TextureDetail::MakeBuiltinTextures);
    // Destroyed with every other object by now, when the engine shuts down; made again by the
    // next start.
    CleanupBuiltinTextures();
    UninstallTextureDeviceServices();
    ORVEX_DELETE(TextureDetail::s_TextureIdMap, kMemTexture);
    // With the pointer cleared, a late lookup finds nothing instead of reading freed memory, and
    // the next start creates a new map.
    TextureDetail::s_TextureIdMap = nullptr;
}

void RegisterTextureIdMapping(TextureID texture, Texture* owner)
{
    // emplace leaves an existing entry alone, so passing an ID to another owner takes an
    // UnregisterTextureIdMapping first.
    TextureDetail::GetTextureIdMap().emplace(texture, owner);
}

bool UnregisterTextureIdMapping(TextureID texture)
{
    if (TextureDetail::s_TextureIdMap == nullptr)
        return false;
    return TextureDetail::s_TextureIdMap->erase(texture) != 0;
}

Texture* FindTextureByID(TextureID texture)
{
    if (TextureDetail::s_TextureIdMap == nullptr)
        return nullptr;
    auto found = TextureDetail::s_TextureIdMap->find(texture);
    return found != TextureDetail::s_TextureIdMap->end() ? found->second : nullptr;
}

int NextPowerOfTwo(int value)
{
    if (value <= 1)
        return 1;
    // Subtracting 1 keeps exact powers: 64 becomes 63, the shifts change nothing, and adding 1
    // gives 64 again. For 100, 99 fills up to 127 and the result is 128. Values above 1 << 30 have
    // no power of two that fits an int, so callers must stay at or below it.
    UInt32 v = UInt32(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

int ComputeGLTextureSize(int size, bool hasMips, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int block = GetTextureFormatBlockDimension(format);
    // Rounds up to whole blocks: 130 with a block of 4 gives 133 / 4 = 33 blocks, so 132.
    size = (size + block - 1) / block * block;
    if (IsCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.npotRestrictedExcludesCompressed)
        return NextPowerOfTwo(size);
    // That 132 stays as it is under support 2, or under support 1 without mips; with mips under
    // support 1 it becomes 256.
    const bool supported = IsPowerOfTwo(size) || (hasMips ? caps.npotSupport == 2 : caps.npotSupport > 0);
    return supported ? size : NextPowerOfTwo(size);
}
