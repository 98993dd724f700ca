/*
 * Looks up assets by path and brings them into memory together with the objects recorded as their
 * dependencies. LoadResource takes the entries for a path from FindResource and, for each in turn,
 * loads the object, preloads its dependencies and tests its class. The preload walks
 * m_DependentAssets and finds each record by binary search, so it relies on the sort by instance
 * ID that Transfer does after a read.
 */
#include "Runtime/Objects/Managers/ResourceManager.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <set>

ORVEX_IMPLEMENT_CLASS(ResourceManager, ResourceManager, nullptr, nullptr, nullptr)

namespace ResourceManagerDetail
{
typedef std::set<SInt32, std::less<>, LabelledAllocator<SInt32, kMemTempAlloc>> VisitedSet;

// The class of a dependency: its object's when loaded, else the one its file records.
int ClassIDOfDependency(SInt32 instanceID)
{
    // Neither branch loads the object, so the script pass can pass over a dependency without
    // bringing it into memory.
    if (Object* object = Object::IDToPointer(instanceID))
        return object->GetClassID();
    IPersistentManager* manager = GetIPersistentManager();
    return manager != nullptr ? manager->GetClassIDOfInstanceID(instanceID) : -1;
}
} // namespace ResourceManagerDetail

ResourceManager::ResourceManager(MemoryLabel label) : GlobalGameManager(label), m_DependentAssets(label) {}

ResourceManager::range ResourceManager::FindResource(const char* path) const
{
    // A null path is looked up as the empty one. Backslashes stay as they are here; LoadResource
    // converts them before it calls.
    CoreString key(path != nullptr ? path : "");
    ToLowerASCIIInPlace(key);
    return m_Container.equal_range(key);
}

int ResourceManager::FindDependencyRecord(SInt32 instanceID) const
{
    // The search stops at the first record whose ID is not less than the one sought, so equality
    // has to be checked afterwards. With records for 4, 6 and 8, a search for 5 stops at 6 and
    // gives -1.
    auto found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& record, SInt32 id) { return record.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return -1;
    return int(found - m_DependentAssets.begin());
}

void ResourceManager::PreloadDependencies(SInt32 instanceID)
{
    PreloadDependenciesPass(instanceID, kLoadScripts);
    PreloadDependenciesPass(instanceID, kLoadAll);
}

// A depth-first walk of the dependency records from the resource: each dependency is handled, then
// its own record is walked, before the next one. A resource is walked once per pass, which also
// ends cycles. The walk keeps its own stack, as stored records may chain deeply.
void ResourceManager::PreloadDependenciesPass(SInt32 instanceID, DependencyPass pass)
{
    struct Frame
    {
        int record;
        size_t next;
    };
    // Holds only IDs that have a record. A dependency without one is never entered, so it is
    // dereferenced again wherever another record lists it.
    ResourceManagerDetail::VisitedSet visited;
    dynamic_array<Frame> stack(kMemTempAlloc);
    auto enter = [&](SInt32 id) {
        if (visited.count(id) != 0)
            return;
        const int record = FindDependencyRecord(id);
        if (record < 0)
            return;
        visited.insert(id);
        stack.push_back(Frame{record, 0});
    };

    enter(instanceID);
    while (!stack.empty())
    {
        const dynamic_array<PPtr<Object>>& dependencies = m_DependentAssets[stack.back().record].m_Dependencies;
        // An empty dependency list ends here at once, as next starts at 0.
        if (stack.back().next == dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The position is advanced before enter runs, because enter may push a frame and make
        // another one the back of the stack. When that frame is popped, this one goes on with the
        // following dependency.
        const SInt32 dependency = dependencies[stack.back().next++].GetInstanceID();
        if (pass == kLoadAll || ResourceManagerDetail::ClassIDOfDependency(dependency) == ClassID(MonoScript))
            DereferenceInstanceID(dependency);
        // Entered in both passes, even when the object was not loaded, so that the script pass
        // reaches scripts that lie behind other kinds of object.
        enter(dependency);
    }
}

Object* ResourceManager::LoadResource(const char* path, int classID)
{
    CoreString normalized(path != nullptr ? path : "");
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    const range found = FindResource(normalized.c_str());
    for (iterator it = found.first; it != found.second; ++it)
    {
        const SInt32 instanceID = it->second.GetInstanceID();
        // An entry whose object can't be loaded is passed over, and the next entry under the same
        // path gets its turn.
        if (DereferenceInstanceID(instanceID) == nullptr)
            continue;
        PreloadDependencies(instanceID);
        // Resolved again after the preload instead of keeping a pointer across the loading of
        // other objects.
        Object* object = DereferenceInstanceID(instanceID);
        if (object == nullptr)
            continue;
        if (IsDerivedFromClassID(object->GetClassID(), classID))
            return object;
        // Reached by a game object only when the class asked for is not its own or a base of it.
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
        {
            if (Orvex::Component* component = gameObject->QueryComponentDerived(classID))
                return component;
        }
    }
    return nullptr;
}

template<typename TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
    {
        // FindDependencyRecord needs this order, and stored data may come in another.
        std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                  [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                      return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                  });
    }
}

ORVEX_IMPLEMENT_SERIALIZE(ResourceManager)

ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetManagerFromTable(ResourceManager::kManagerTableSlot));
}
