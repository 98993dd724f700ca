#pragma once
// Where the GI kit's system outputs land: the systems of a scene share lightmap atlases (the
// scene mapping's m_SystemAtlases), and each atlas has one AtlasTextureSet of three textures
// (0 irradiance, 1 directional irradiance, 2 directionality). An AtlasedSystem hands the kit, for
// each output, a view into its block of the right atlas texture's CPU pixels; changed textures
// are uploaded by the owner's frame step, and a set no output uses any more is released there.
//
// GI texture types: 1 albedo, 2 emission, 3 irradiance (RGBM), 4 directionality, 7 input lighting
// points. Main thread, except the use counts (systems are destroyed by the kit).

#include "Platform/Enlighten/EnlightenSystem.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <map>
#include <set>

class Cubemap;
class EnlightenSceneMapping;
class GIDataStore;
class Texture2D;

enum GITextureType
{
    kGITextureAlbedo = 1,
    kGITextureEmission = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureInputLightingPoints = 7,
};

// An RGBA32 texture of the size, zeroed and uploaded: types 2 and 3 linear with lightmap format
// 2, others sRGB; types 0, 1, 2 and 7 point filtered. Null when creation fails.
Texture2D* CreateGIOutputTexture(int width, int height, int type, const char* name);
// "Orvex GI cubemap": six zeroed RGBA32 faces, trilinear, linear, lightmap format 2.
Cubemap* CreateGICubemap(int size, bool mipmaps);

struct AtlasTextureSet
{
    SInt32 textures[3] = {0, 0, 0};
    UInt8 changed[3] = {0, 0, 0};
    std::atomic<int> useCount{1};

    Texture2D* GetTexture(int index) const;
    // Destroys the textures when nothing uses the set; else logs "Attempting to release atlas
    // texture that is in use. Cannot release texture." and keeps them.
    void Release();
};

Hash128 GuidToHash(const Geo::GeoGuid& guid);
Geo::GeoGuid HashToGuid(const Hash128& hash);

// The largest atlas side the textures are made for.
constexpr int kMaxGIAtlasSize = 4096;

// What an AtlasedSystem asks its owner for.
class IGIOutputTextureSource
{
public:
    virtual ~IGIOutputTextureSource() = default;
    // The first texel of the system's block (blockWidth x blockHeight, its output size) in the atlas
    // texture of the output, the set in *set; null (and *set null) for a system the mapping does
    // not hold or whose atlas size is out of range. A block that does not lie wholly inside its
    // atlas (the mapping and the system's data are stale or damaged) gets the set but no pixels:
    // it is reported once and stays black.
    virtual UInt8* AcquireSystemOutputTextures(const Hash128& systemGuid, AtlasTextureSet*& set, int outputIndex,
                                               int blockWidth, int blockHeight) = 0;
    // Bytes of one row of the system's atlas at 4 bytes per texel; 0 outside the mapping.
    virtual int GetAtlasRowBytes(const Hash128& systemGuid) = 0;
};

// The atlas texture sets of the loaded scenes, by atlas hash.
class GIAtlasTextures : public IGIOutputTextureSource
{
public:
    GIAtlasTextures() = default;
    ~GIAtlasTextures() override;
    GIAtlasTextures(const GIAtlasTextures&) = delete;
    GIAtlasTextures& operator=(const GIAtlasTextures&) = delete;

    // The mapping the systems are found in and the store their directionality images are in; a
    // new pass of the mapping reports refused systems again.
    void SetSources(const EnlightenSceneMapping* mapping, GIDataStore* store)
    {
        m_Mapping = mapping;
        m_Store = store;
        m_Refused.clear();
    }

    UInt8* AcquireSystemOutputTextures(const Hash128& systemGuid, AtlasTextureSet*& set, int outputIndex,
                                       int blockWidth, int blockHeight) override;
    int GetAtlasRowBytes(const Hash128& systemGuid) override;

    AtlasTextureSet* FindSet(const Hash128& atlasHash);
    // Uploads every texture whose changed flag is set (clearing it); true when any flag was set.
    bool UploadChangedTextures();
    // Releases and forgets every set whose use count is 0.
    void ReleaseUnusedSets();
    // Releases and forgets every set.
    void ReleaseAll();
    size_t GetSetCount() const { return m_Sets.size(); }

private:
    struct HashLess
    {
        bool operator()(const Hash128& a, const Hash128& b) const { return a < b; }
    };

    // Logs the refusal of the system once (false when it was logged already).
    bool NoteRefused(const Hash128& systemGuid);

    const EnlightenSceneMapping* m_Mapping = nullptr;
    GIDataStore* m_Store = nullptr;
    std::map<Hash128, AtlasTextureSet*, HashLess> m_Sets;
    // Systems whose refusal was reported in this pass of the mapping.
    std::set<Hash128, HashLess> m_Refused;
};

// Every GI system the update manager makes: its outputs are blocks of its atlas's textures.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                  const Enlighten::VisibilityData* visibility, IGIOutputTextureSource& source);
    ~AtlasedSystem() override;

    Enlighten::IGpuTexture* CreateOutputTexture(int outputIndex, int format) override;
    void MarkOutputsUpdated() override;

    AtlasTextureSet* GetAtlasTextureSet() const { return m_AtlasTextureSet; }

private:
    IGIOutputTextureSource& m_Source;
    AtlasTextureSet* m_AtlasTextureSet = nullptr;
};
