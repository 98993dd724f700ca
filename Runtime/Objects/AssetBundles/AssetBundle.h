#pragma once
// AssetBundle: the table of contents of a downloaded bundle archive. It names every asset the
// bundle offers (several paths may name one asset), the objects to load with each asset (its
// preload range in m_PreloadTable), the main asset, the bundles this one depends on and whether
// it carries scenes. The class is registered so that the persistent manager can load the bundle
// object stored in a bundle's main file; only the bundle loader makes new ones.
//
// The lookup tables (short names and instance IDs) are rebuilt at the end of every transfer and
// always mirror m_Container.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/BaseClasses/InstanceIDToObjectMap.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ArchiveStorageReader;

struct AssetInfo
{
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class AssetBundle : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    ORVEX_DECLARE_SERIALIZE

    typedef std::multimap<CoreString, AssetInfo> Container;
    typedef std::multimap<CoreString, AssetInfo> NameContainer;
    typedef dynamic_array<PPtr<Object>> PreloadTable;
    typedef std::vector<ConstantString> Dependencies;
    typedef google::dense_hash_map<SInt32, const AssetInfo*, InstanceIDHash, std::equal_to<SInt32>,
                                   LabelledAllocator<std::pair<const SInt32, const AssetInfo*>, kMemSTL>>
        AssetLookup;

    explicit AssetBundle(MemoryLabel label);
    ~AssetBundle() override;

    bool IsLeafForUnusedAssetScan() const override { return true; }

    // Appends the instance IDs of the asset's preload range; false (nothing appended) when the
    // bundle does not name the asset.
    bool GetPreloadDataForAsset(SInt32 instanceID, dynamic_array<SInt32>& instanceIDs) const;
    // One short name per container entry, in container order, for a bundle that carries scenes.
    void GetLevelNames(std::vector<CoreString>& names) const;
    // The container entry of an asset, the first in container order when several paths name it.
    const AssetInfo* FindAssetInfo(SInt32 instanceID) const;

    // Setters for the loader and for tests; every one rebuilds the lookup tables.
    void SetContents(const Container& container, const PreloadTable& preloadTable, const AssetInfo& mainAsset);
    void SetAssetBundleName(const char* name) { m_AssetBundleName.Create(name, kMemString); }
    void AddDependency(const char* name) { m_Dependencies.emplace_back(name, kMemString); }
    void SetIsStreamedSceneAssetBundle(bool value) { m_IsStreamedSceneAssetBundle = value; }
    void SetRuntimeCompatibility(UInt32 value) { m_RuntimeCompatibility = value; }

    const Container& GetContainer() const { return m_Container; }
    const NameContainer& GetNameContainer() const { return m_NameContainer; }
    const PreloadTable& GetPreloadTable() const { return m_PreloadTable; }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }
    UInt32 GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    const ConstantString& GetAssetBundleName() const { return m_AssetBundleName; }
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }

    // What the loader hands over: the archive (owned from then on), the folder that holds its
    // "__data" and whether that folder is a disk cache entry.
    void SetArchive(ArchiveStorageReader* archive, const std::string& dataPath, bool dataIsCached);
    ArchiveStorageReader* GetArchive() const { return m_ArchiveStorage; }
    // Gives the archive back to the caller (the unload routine), which then releases it.
    ArchiveStorageReader* TakeArchive();
    const std::string& GetDataPath() const { return m_DataPath; }
    // The serialized files the loader loaded for the bundle (under "archive:/").
    void SetSerializedFiles(const std::vector<std::string>& files) { m_SerializedFiles = files; }
    const std::vector<std::string>& GetSerializedFiles() const { return m_SerializedFiles; }
    bool IsDataCached() const { return m_DataIsCached; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The short name of a container path: its last component without the extension.
    static CoreString ShortName(const char* path);

private:
    template<typename TransferFunction>
    void TransferConverting(TransferFunction& transfer);
    void RebuildLookup();

    PreloadTable m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;
    UInt32 m_RuntimeCompatibility;
    ConstantString m_AssetBundleName;
    Dependencies m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

    NameContainer m_NameContainer;
    AssetLookup m_AssetLookup;
    ArchiveStorageReader* m_ArchiveStorage;
    std::string m_DataPath;
    bool m_DataIsCached;
    std::vector<std::string> m_SerializedFiles;
};
