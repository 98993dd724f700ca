/*
 * Takes a bundle apart from the outside in: registry entry, serialized files, archive, stored
 * data, and the bundle object last, because the earlier steps still read its file list, archive
 * and data path.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleUnload.h"

#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include <set>

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().UnregisterAssetBundle(bundle);
    PersistentManager* persistent = GetPersistentManager();
    const SInt32 bundleID = bundle->GetInstanceID();
    for (const std::string& file : bundle->GetSerializedFiles())
    {
        if (persistent == nullptr)
            break;
        if (unloadAllLoadedObjects)
        {
            // The IDs are gathered first and looked up one by one, since destroying one object may
            // already have removed another.
            std::set<SInt32> loaded;
            persistent->CollectLoadedObjectsOfFile(file, loaded);
            for (SInt32 instanceID : loaded)
            {
                Object* object = Object::IDToPointer(instanceID);
                // The bundle itself may be among the loaded objects; it is spared here because it
                // is used until the last line.
                if (object != nullptr && instanceID != bundleID)
                    DestroySingleObject(object);
            }
        }
        persistent->UnloadFile(file, true);
    }
    // The archive is taken out of the bundle, so the reference is released here.
    ArchiveStorageReader* archive = bundle->TakeArchive();
    if (archive != nullptr)
    {
        GetAssetBundleFileSystem().UnmountArchive(archive);
        archive->Release();
    }
    if (!bundle->GetDataPath().empty())
    {
        if (bundle->IsDataCached())
            GetCachingManager().UnlockEntry(bundle->GetDataPath());
        else
            DeleteFileOrDirectory(bundle->GetDataPath());
    }
    bundle->SetArchive(nullptr, std::string(), false);
    DestroySingleObject(bundle);
}
