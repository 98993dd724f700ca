// A camera's shadow maps by light key.
#include "Runtime/Lighting/ShadowMapCache.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

ShadowMapCache* ShadowMapCache::Create(ReleaseFunction* release)
{
    return ORVEX_NEW_ALIGNED(ShadowMapCache, kMemShadow, 16)(release);
}

void ShadowMapCache::Destroy(ShadowMapCache* cache)
{
    if (cache != nullptr)
        ORVEX_DELETE(cache, kMemShadow);
}

const ShadowMapCacheEntry* ShadowMapCache::Find(SInt32 lightKey) const
{
    const auto found = m_Entries.find(lightKey);
    return found != m_Entries.end() ? &found->second : nullptr;
}

// The pointer refers to the stored entry itself. Nodes of a std::map do not move, so it stays
// valid across later inserts, until Clear.
ShadowMapCacheEntry* ShadowMapCache::FindForWriting(SInt32 lightKey)
{
    const auto found = m_Entries.find(lightKey);
    return found != m_Entries.end() ? &found->second : nullptr;
}

void ShadowMapCache::Insert(const ShadowMapCacheEntry& entry, SInt32 lightKey)
{
    // With a duplicate key emplace changes nothing, and the map in the discarded entry is not
    // released here; it remains the caller's to hand back.
    m_Entries.emplace(lightKey, entry);
}

void ShadowMapCache::Clear()
{
    for (const auto& item : m_Entries)
    {
        RenderTexture* map = item.second.shadowMap;
        if (map == nullptr)
            continue;
        if (m_Release != nullptr)
            m_Release(map);
        else if (TempBufferPool* pool = GetTempBufferPool())
            pool->ReleaseTempBuffer(map);
    }
    // Emptied after the loop, so a second Clear finds nothing and no map is handed back twice.
    m_Entries.clear();
}
