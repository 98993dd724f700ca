/*
 * Hashes the bytes of a bundle download while passing them to an asynchronous load operation, and
 * lets the load finish only when the digest matches the caller's hash. Feed and FinishFeeding both
 * go through Admit first, so a load that was never fed is checked too. Refusals and failures are
 * kept as the operation's result, from which GetErrorText takes its message. The free functions
 * create such loads and answer whether a whole cache entry exists; InstallObjectModelBundleLoads
 * registers both with the web layer.
 */
#include "Runtime/Platform/iPhone/WebRequest/ObjectModelBundleLoad.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace ObjectModelBundleLoadDetail
{
AssetBundleStreamLoad* Create(const char* url)
{
    return new ObjectModelBundleLoad(url);
}

const size_t kHashBytes = 16;

// The content hash's words as the bytes of the digest prefix they stand for.
void HashBytes(const UInt32 hash[4], UInt8 bytes[kHashBytes])
{
    // The most significant byte of each word comes first: a first word of 0x01020304 gives the
    // bytes 01 02 03 04, and i = 5 takes word 1 shifted right by 16.
    for (size_t i = 0; i < kHashBytes; ++i)
        bytes[i] = UInt8(hash[i / 4] >> (24 - 8 * (i % 4)));
}

// Sixteen zero bytes count as "no hash given", both in Admit and in IsCached.
bool IsZero(const UInt8 bytes[kHashBytes])
{
    for (size_t i = 0; i < kHashBytes; ++i)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

std::string Hex(const UInt8* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += FormatString("%02x", bytes[i]);
    return text;
}

bool IsSecureURL(const std::string& url)
{
    const char scheme[] = "https://";
    if (url.size() < sizeof(scheme) - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof(scheme); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

// A whole entry of the current cache under the URL's and hash's name. Only a verified download
// ever became one.
bool IsCached(const char* url, const UInt32 hash[4])
{
    UInt8 bytes[kHashBytes];
    HashBytes(hash, bytes);
    // The same two conditions as in Admit, so a request that would be refused as a download is not
    // announced as cached either.
    if (!IsSecureURL(url) || IsZero(bytes))
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    std::vector<std::string> names;
    // The entry must list exactly one file, "__data"; an additional or missing name makes it count
    // as not cached.
    return Cache::ReadEntryInfo(cache.GetPath(cache.GetEntryName(url, bytes), false), nullptr, &names) &&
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
    // Null for a load that was never admitted, which EVP_MD_CTX_free accepts.
    EVP_MD_CTX_free(m_Digest);
    m_Operation->Release();
}

void ObjectModelBundleLoad::SetExpectedHash(const UInt32 hash[4])
{
    AssetBundleStreamLoad::SetExpectedHash(hash);
    // SetCacheLocation builds the cache key from these bytes, so the hash has to be set before the
    // location.
    ObjectModelBundleLoadDetail::HashBytes(hash, m_HashBytes);
}

bool ObjectModelBundleLoad::Admit()
{
    using namespace ObjectModelBundleLoadDetail;
    if (m_Admitted)
        return true;
    // An earlier refusal or failure stands: its message is kept and no second digest context is
    // allocated.
    if (m_Operation->GetResult() != kAssetBundleLoadNone)
        return false;
    if (!IsSecureURL(m_URL))
    {
        m_Operation->SetResult(
            kAssetBundleLoadReadFailure,
            FormatString("Will not load AssetBundle '%s': asset bundles load only over https.", m_URL.c_str()).c_str());
        return false;
    }
    if (IsZero(m_HashBytes))
    {
        m_Operation->SetResult(
            kAssetBundleLoadReadFailure,
            FormatString("Will not load AssetBundle '%s': no content hash was given for it.", m_URL.c_str()).c_str());
        return false;
    }
    // If the initialisation fails, the context stays in m_Digest for the destructor to free.
    m_Digest = EVP_MD_CTX_new();
    if (m_Digest == nullptr || EVP_DigestInit_ex(m_Digest, EVP_sha256(), nullptr) != 1)
    {
        m_Operation->SetResult(kAssetBundleLoadReadFailure);
        return false;
    }
    m_Admitted = true;
    return true;
}

// Finalises the digest, so it can run only once per load, after the last byte was fed. SHA-256
// yields 32 bytes, of which the first 16 are compared.
bool ObjectModelBundleLoad::MatchesExpectedHash()
{
    UInt8 digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_Digest, digest, &length) != 1 || length < ObjectModelBundleLoadDetail::kHashBytes)
    {
        m_Operation->SetResult(kAssetBundleLoadReadFailure);
        return false;
    }
    if (std::memcmp(digest, m_HashBytes, ObjectModelBundleLoadDetail::kHashBytes) == 0)
        return true;
    m_Operation->SetResult(
        kAssetBundleLoadInvalidCRC,
        FormatString("Hash Mismatch. Provided %s, calculated %s from data. Will not load AssetBundle '%s'",
                     ObjectModelBundleLoadDetail::Hex(m_HashBytes, ObjectModelBundleLoadDetail::kHashBytes).c_str(),
                     ObjectModelBundleLoadDetail::Hex(digest, ObjectModelBundleLoadDetail::kHashBytes).c_str(),
                     m_URL.c_str())
            .c_str());
    return false;
}

void ObjectModelBundleLoad::SetCacheLocation(const std::string& path)
{
    AssetBundleStreamLoad::SetCacheLocation(path);
    if (path.empty())
    {
        m_Operation->SetCacheKey(std::string());
        return;
    }
    // The key comes from the URL and the hash, not from the path; the path only decides whether
    // there is a key.
    m_Operation->SetCacheKey(GetCachingManager().GetCurrentCache().GetEntryName(m_URL, m_HashBytes));
}

void ObjectModelBundleLoad::SetExpectedCRC(UInt32 crc)
{
    AssetBundleStreamLoad::SetExpectedCRC(crc);
    m_Operation->SetExpectedCRC(crc);
}

bool ObjectModelBundleLoad::Feed(const void* bytes, size_t length)
{
    // Set even for an empty piece or a refused load: it tells FinishFeeding that this was a
    // transfer and not a cache hit.
    m_Fed = true;
    if (!Admit())
        return false;
    // Empty pieces skip the digest but still reach the operation.
    if (bytes != nullptr && length != 0 && EVP_DigestUpdate(m_Digest, bytes, length) != 1)
    {
        m_Operation->SetResult(kAssetBundleLoadReadFailure);
        return false;
    }
    return m_Operation->FeedData(bytes, length);
}

bool ObjectModelBundleLoad::FinishFeeding()
{
    if (!Admit())
        return false;
    // Nothing arrived: a request served from the cache.
    if (!m_Fed && !m_Operation->GetCacheKey().empty())
        return m_Operation->OpenCachedEntry(m_Operation->GetCacheKey()) || FailFromCache();
    // The whole download against the caller's hash, before it can enter the cache.
    if (!MatchesExpectedHash())
        return false;
    // Runs only after the hash matched, since this step may store the data in the cache.
    if (!m_Operation->FinishData())
        return false;
    // The web layer asks whether the download was cached by the location it gave.
    if (!m_Operation->IsDataCached())
        m_CacheLocation.clear();
    return true;
}

bool ObjectModelBundleLoad::FailFromCache()
{
    // Keeps a more precise result if opening the entry already set one. The return value is false
    // in either case, so FinishFeeding can use it directly as its answer.
    if (m_Operation->GetResult() == kAssetBundleLoadNone)
        m_Operation->SetResult(kAssetBundleLoadReadFailure);
    return false;
}

bool ObjectModelBundleLoad::FinishOnMainThread()
{
    m_Operation->IntegrateMainThread();
    // Both are needed: no failure recorded, and a bundle object that really exists.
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
