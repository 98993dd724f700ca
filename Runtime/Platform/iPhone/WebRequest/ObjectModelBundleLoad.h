#pragma once
// The object model's asset-bundle stream load behind a bundle download: the received bytes go to
// an AssetBundleLoadFromStreamAsyncOperation (its converter on a thread of its own), and once the
// last byte is in, the player's frame integrates it on the main thread (mounting the archive,
// loading its files, registering the bundle). A cached download is kept in the bundle disk cache
// under the entry name of its URL and content hash.
//
// Downloaded bundles are untrusted: a bundle loads only from an https URL (the web layer verifies
// the server's certificate) and only when the caller gave its content hash (WWWBundleRequest::hash,
// a prefix of the SHA-256 of the file as served) and the received bytes match it. The bytes are
// hashed while they arrive; a mismatch ends the load before anything enters the cache.
//   InstallObjectModelBundleLoads();   // every later bundle download loads a bundle

#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"

#include <string>

class AssetBundleLoadFromStreamAsyncOperation;
struct evp_md_ctx_st;

class ObjectModelBundleLoad : public AssetBundleStreamLoad
{
public:
    explicit ObjectModelBundleLoad(const char* url);
    ~ObjectModelBundleLoad() override;

    void SetCacheLocation(const std::string& path) override;
    void SetExpectedCRC(UInt32 crc) override;
    void SetExpectedHash(const UInt32 hash[4]) override;
    bool Feed(const void* bytes, size_t length) override;
    bool FinishFeeding() override;
    bool FinishOnMainThread() override;
    UInt64 GetExpectedSize() const override;
    void SetPriority(int priority) override;
    std::string GetErrorText() const override;

    AssetBundleLoadFromStreamAsyncOperation& GetOperation() { return *m_Operation; }

private:
    bool FailFromCache();
    // False (with the load's result set) for a URL that is not https or a bundle without hash.
    bool Admit();
    bool MatchesExpectedHash();

    std::string m_URL;
    bool m_Fed = false;
    bool m_Admitted = false;
    UInt8 m_HashBytes[16] = {};
    evp_md_ctx_st* m_Digest = nullptr;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
};

// Installs the loader for every later bundle download, and serves cached bundle requests whose
// entry is whole from the cache without a transfer.
void InstallObjectModelBundleLoads();
