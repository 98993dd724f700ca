#pragma once
// ResourceManager: the directory of the assets a project placed in its resource folders. It maps
// lower-case resource paths to object references (several may share a path, in stored order) and
// records, per resource, the objects that must be loaded with it.
//   ResourceManager::range found = GetResourceManager().FindResource("Textures/Logo");
//   for (auto it = found.first; it != found.second; ++it) ...

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <functional>
#include <map>
#include <utility>

// A resource and the objects to load with it.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies{kMemResource};

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(ResourceManager))
    };

    typedef std::multimap<CoreString, PPtr<Object>, std::less<>,
                          LabelledAllocator<std::pair<const CoreString, PPtr<Object>>, kMemResource>>
        Container;
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;
    // Sorted by the instance ID of m_Object after every read.
    typedef dynamic_array<ResourceManager_Dependency> Dependencies;

    explicit ResourceManager(MemoryLabel label);

    // The entries whose path equals the given one with A-Z lowered; empty when none.
    range FindResource(const char* path) const;

    // Loads the recorded dependencies of the resource, every script among them first, so that the
    // objects that use the scripts find their script classes when they load.
    void PreloadDependencies(SInt32 instanceID);

    // The first object stored under the path (backslashes taken as '/', letter case ignored) whose
    // class derives from the class, or, for a game object, its first component of that class.
    // Each candidate is loaded with its dependencies; null when none fits.
    Object* LoadResource(const char* path, int classID);

    const Container& GetContainer() const { return m_Container; }
    const Dependencies& GetDependentAssets() const { return m_DependentAssets; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    enum DependencyPass
    {
        kLoadScripts,
        kLoadAll,
    };
    void PreloadDependenciesPass(SInt32 instanceID, DependencyPass pass);
    // The index of the record of the resource, -1 when it has none.
    int FindDependencyRecord(SInt32 instanceID) const;

    Container m_Container;
    Dependencies m_DependentAssets;
};

// The manager of manager-table slot 12; it must be loaded.
ResourceManager& GetResourceManager();
