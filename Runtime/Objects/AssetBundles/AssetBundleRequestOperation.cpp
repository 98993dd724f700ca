/*
 * Resolves a request's candidates when it is created: the constructor keeps references to the main
 * asset and to the container entries under the path, and GetLoadedAssets dereferences them once
 * the request is done.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleRequestOperation.h"

#include "Runtime/Objects/AssetBundles/AssetBundle.h"

AssetBundleRequestOperation::AssetBundleRequestOperation(AssetBundle& bundle, const char* path, bool mainAsset,
                                                         void* requestedType)
    : m_Entries(kMemDynamicArray), m_MainAsset(mainAsset), m_RequestedType(requestedType), m_Done(false)
{
    m_Main = bundle.GetMainAsset().asset;
    const auto range = bundle.GetContainer().equal_range(CoreString(path != nullptr ? path : ""));
    for (auto it = range.first; it != range.second; ++it)
        m_Entries.push_back(it->second.asset);
}

void AssetBundleRequestOperation::GetLoadedAssets(dynamic_array<Object*>& objects) const
{
    objects.clear();
    if (!IsDone())
        return;
    if (m_MainAsset)
    {
        objects.push_back(m_Main.Dereference());
        return;
    }
    for (const PPtr<Object>& entry : m_Entries)
    {
        // Entries that give no object are skipped, while a main-asset request passes its null on.
        if (Object* object = entry.Dereference())
            objects.push_back(object);
    }
}
