#pragma once
// The object model's asset-bundle stream load behind a bundle download: the received bytes go to
// an AssetBundleLoadFromStreamAsyncOperation (its converter on a thread of its own), and once the
// last byte is in, the player's frame integrates it on the main thread (mounting the archive,
// loading its files, registering the bundle). A cached download is kept in the bundle disk cache
// under the entry name of its URL.
//   InstallObjectModelBundleLoads();   // every later bundle download loads a bundle

#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"

#include <string>

class AssetBundleLoadFromStreamAsyncOperation;

class ObjectModelBundleLoad : public AssetBundleStreamLoad
{
public:
    explicit ObjectModelBundleLoad(const char* url);
    ~ObjectModelBundleLoad() override;

    void SetCacheLocation(const std::string& path) override;
    void SetExpectedCRC(UInt32 crc) override;
    bool Feed(const void* bytes, size_t length) override;
    bool FinishFeeding() override;
    bool FinishOnMainThread() override;
    UInt64 GetExpectedSize() const override;
    void SetPriority(int priority) override;
    std::string GetErrorText() const override;

    AssetBundleLoadFromStreamAsyncOperation& GetOperation() { return *m_Operation; }

private:
    bool FailFromCache();

    std::string m_URL;
    bool m_Fed = false;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
};

// Installs the loader for every later bundle download, and serves cached bundle requests whose
// entry is whole from the cache without a transfer.
void InstallObjectModelBundleLoads();
