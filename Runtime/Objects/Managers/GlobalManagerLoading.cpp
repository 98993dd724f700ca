#include "Runtime/Objects/Managers/GlobalManagerLoading.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/Persistent/LoadProgress.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

namespace GlobalManagerLoadingDetail
{
// The managers the first start-up phase needs, in load order.
const int kStartupSlots[] = {0, 1, 10, 6, 11, 19};

std::string FailedToLoadText(int slot)
{
    return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                        "mismatching\r\neditor and platform support versions.",
                        GetManagerTableSlotClassName(slot), slot);
}

// The object at local identifier slot + 1 of the file, loaded when needed; null unless it is an
// object of a registered class.
Object* LoadManagerObject(const char* managersFile, int slot)
{
    const SInt32 instanceID = GetPersistentManager()->GetInstanceIDOfFileObject(managersFile, slot + 1);
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassID(Object)) ? object : nullptr;
}

bool IsOfExpectedClass(const Object* manager, int slot)
{
    return manager != nullptr && IsDerivedFromClassID(manager->GetClassID(), GetManagerTable().expectedClassIDs[slot]);
}
} // namespace GlobalManagerLoadingDetail

void LoadGlobalManagersNoGraphics(std::string& error, const char* managersFile)
{
    using namespace GlobalManagerLoadingDetail;
    for (int slot : kStartupSlots)
    {
        Object* manager = LoadManagerObject(managersFile, slot);
        // A manager of another class never enters its slot: code reaches it through a typed accessor.
        if (!IsOfExpectedClass(manager, slot))
        {
            SetManagerInTable(slot, nullptr);
            error = FailedToLoadText(slot);
            return;
        }
        SetManagerInTable(slot, manager);
    }
    error.clear();
}

void LoadGlobalManagersWithGraphics(std::string& error, const char* managersFile, const char* assetsFile,
                                    UInt32 slotMask)
{
    using namespace GlobalManagerLoadingDetail;
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if ((slotMask & (1u << slot)) == 0 || GetManagerTable().expectedClassIDs[slot] == -1)
            continue;
        // The start-up managers are found in memory again. A manager of another class is reported
        // and kept out of its slot, as in the first phase; an absent one leaves the slot empty.
        Object* manager = LoadManagerObject(managersFile, slot);
        if (manager != nullptr && !IsOfExpectedClass(manager, slot))
        {
            ErrorString(FailedToLoadText(slot));
            manager = nullptr;
        }
        SetManagerInTable(slot, manager);
    }

    PersistentManager& persistentManager = *GetPersistentManager();
    PreloadData* preloadData =
        CastObjectTo<PreloadData>(DereferenceInstanceID(persistentManager.GetInstanceIDOfFileObject(assetsFile, 1)));
    if (preloadData == nullptr)
    {
        error = "PreloadData is missing. It should always be there.";
        return;
    }
    dynamic_array<SInt32> assets(kMemTempAlloc);
    preloadData->CollectAssets(assets);
    LoadProgress progress;
    persistentManager.ReadObjectList(assets.data(), assets.size(), progress);
    persistentManager.IntegrateAll();

    if (persistentManager.LoadFile(assetsFile))
    {
        error = "PlayerInitEngineGraphics: Loading game manager assets failed";
        return;
    }
    persistentManager.RaiseIDFloor();
    error.clear();
}
