#include "Runtime/Platform/iPhone/WebRequest/ObjectModelBundleLoad.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include <vector>

namespace ObjectModelBundleLoadDetail
{
AssetBundleStreamLoad* Create(const char* url)
{
    return new ObjectModelBundleLoad(url);
}

// A whole entry of the current cache under the URL's name.
bool IsCached(const char* url)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const UInt8 noHash[16] = {};
    std::vector<std::string> names;
    return Cache::ReadEntryInfo(cache.GetPath(cache.GetEntryName(url, noHash), false), nullptr, &names) &&
           names == std::vector<std::string>{"__data"};
}
} // namespace ObjectModelBundleLoadDetail

ObjectModelBundleLoad::ObjectModelBundleLoad(const char* url)
    : m_URL(url), m_Operation(ORVEX_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemNewDelete)(url))
{
    m_Operation->SetConverterOnOwnThread(true);
}

ObjectModelBundleLoad::~ObjectModelBundleLoad()
{
    m_Operation->Release();
}

void ObjectModelBundleLoad::SetCacheLocation(const std::string& path)
{
    AssetBundleStreamLoad::SetCacheLocation(path);
    if (path.empty())
    {
        m_Operation->SetCacheKey(std::string());
        return;
    }
    const UInt8 noHash[16] = {};
    m_Operation->SetCacheKey(GetCachingManager().GetCurrentCache().GetEntryName(m_URL, noHash));
}

void ObjectModelBundleLoad::SetExpectedCRC(UInt32 crc)
{
    AssetBundleStreamLoad::SetExpectedCRC(crc);
    m_Operation->SetExpectedCRC(crc);
}

bool ObjectModelBundleLoad::Feed(const void* bytes, size_t length)
{
    m_Fed = true;
    return m_Operation->FeedData(bytes, length);
}

bool ObjectModelBundleLoad::FinishFeeding()
{
    // Nothing arrived: a request served from the cache.
    if (!m_Fed && !m_Operation->GetCacheKey().empty())
        return m_Operation->OpenCachedEntry(m_Operation->GetCacheKey()) || FailFromCache();
    if (!m_Operation->FinishData())
        return false;
    // The web layer asks whether the download was cached by the location it gave.
    if (!m_Operation->IsDataCached())
        m_CacheLocation.clear();
    return true;
}

bool ObjectModelBundleLoad::FailFromCache()
{
    if (m_Operation->GetResult() == kAssetBundleLoadNone)
        m_Operation->SetResult(kAssetBundleLoadReadFailure);
    return false;
}

bool ObjectModelBundleLoad::FinishOnMainThread()
{
    m_Operation->IntegrateMainThread();
    return m_Operation->GetResult() == kAssetBundleLoadNone && m_Operation->GetResultBundle() != 0;
}

UInt64 ObjectModelBundleLoad::GetExpectedSize() const
{
    return m_Operation->GetDataSize();
}

void ObjectModelBundleLoad::SetPriority(int priority)
{
    m_Operation->SetPriority(priority);
}

std::string ObjectModelBundleLoad::GetErrorText() const
{
    return m_Operation->GetResultMessage();
}

void InstallObjectModelBundleLoads()
{
    SetAssetBundleStreamLoadFactory(&ObjectModelBundleLoadDetail::Create);
    SetCachedBundleProbe(&ObjectModelBundleLoadDetail::IsCached);
}
