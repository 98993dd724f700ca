#pragma once
// The engine side of a request for assets of a loaded bundle: the bundle, whether the bundle's main
// asset was asked for, the container entries whose path matched the requested name (in container
// order) and the requested script type, which the script face filters the results by (it is opaque
// here). Results exist only once the request is done.
//   AssetBundleRequestOperation* request =
//       ORVEX_NEW(AssetBundleRequestOperation, kMemNewDelete)(*bundle, "assets/tile.png", false, type);
//   request->Complete();

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Loading/AsyncOperation.h"

class AssetBundle;

class AssetBundleRequestOperation : public AsyncOperation
{
public:
    AssetBundleRequestOperation(AssetBundle& bundle, const char* path, bool mainAsset, void* requestedType);

    bool IsDone() const override { return m_Done.load(); }
    float GetProgress() const override { return m_Done.load() ? 1.0f : 0.0f; }
    void Complete() { m_Done.store(true); }

    bool IsMainAssetRequest() const { return m_MainAsset; }
    void* GetRequestedType() const { return m_RequestedType; }
    // The candidates in order, nothing before the request is done: the main asset alone (null when
    // it cannot be loaded) for a main-asset request, else the matched entries that exist.
    void GetLoadedAssets(dynamic_array<Object*>& objects) const;

private:
    PPtr<Object> m_Main;
    dynamic_array<PPtr<Object>> m_Entries;
    bool m_MainAsset;
    void* m_RequestedType;
    std::atomic<bool> m_Done;
};
