#pragma once
// A camera's shadow maps within one render, by light key: the passes that need a light's shadow
// map (forward base and additional passes, the second eye) render it once and reuse it. Clearing
// hands every map back to the temporary render-texture pool.
//
//   ShadowMapCache* cache = ShadowMapCache::Create();
//   if (const ShadowMapCacheEntry* hit = cache->Find(record.key)) ... else cache->Insert(entry, record.key);
//   cache->Clear();   // when the camera's render ends
//   ShadowMapCache::Destroy(cache);
//
// A camera's culling results own one for the camera's render (LightCullResults), cleared when they
// are released.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <map>

class RenderTexture;

struct ShadowMapCacheEntry
{
    // The light's shadow map, taken from the temporary pool; may be null.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    // Centre and squared radius of each cascade's sphere.
    Vector4f splitSpheres[4];
    int cascadeCount = 0;
    // The light's shadow type, and whether the map is the screen-space resolve of a directional
    // light's map (receivers read one texel a pixel).
    int shadowType = 1;
    bool screenSpace = false;
};

class ShadowMapCache
{
public:
    // How a cleared map goes back to its pool (the temporary pool unless a test says otherwise).
    typedef void ReleaseFunction(RenderTexture* shadowMap);

    explicit ShadowMapCache(ReleaseFunction* release = nullptr) : m_Release(release) {}
    // A new empty cache, and its destruction (entries freed, textures not released; null ignored).
    static ShadowMapCache* Create(ReleaseFunction* release = nullptr);
    static void Destroy(ShadowMapCache* cache);
    ~ShadowMapCache() = default; // frees the entries, not their textures
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    const ShadowMapCacheEntry* Find(SInt32 lightKey) const;
    ShadowMapCacheEntry* FindForWriting(SInt32 lightKey);
    // A key already present keeps its entry; the new one is discarded.
    void Insert(const ShadowMapCacheEntry& entry, SInt32 lightKey);
    // Releases every non-null map in key order, then forgets every entry.
    void Clear();

    bool IsEmpty() const { return m_Entries.empty(); }
    // Keys in ascending signed order.
    template<typename F>
    void ForEachKey(F f) const
    {
        for (const auto& item : m_Entries)
            f(item.first);
    }

private:
    std::map<SInt32, ShadowMapCacheEntry> m_Entries;
    ReleaseFunction* m_Release;
};
