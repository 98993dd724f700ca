#include "Runtime/Objects/BaseClasses/PPtr.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

namespace
{
IPersistentManager* s_PersistentManager = nullptr;

// The lookups of threads other than the main thread: the map under the object-registry mutex,
// then what the persistent manager answers.
Object* FindForLoadingThread(SInt32 instanceID, Object* (IPersistentManager::*fromManager)(SInt32))
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointerLocked(instanceID))
        return object;
    return s_PersistentManager ? (s_PersistentManager->*fromManager)(instanceID) : nullptr;
}
} // namespace

IPersistentManager* GetIPersistentManager()
{
    return s_PersistentManager;
}

void SetIPersistentManager(IPersistentManager* manager)
{
    s_PersistentManager = manager;
}

Object* ReadObjectByInstanceID(SInt32 instanceID)
{
    // Runtime objects (negative IDs) that are not in the map are gone for good.
    if (instanceID <= 0)
        return nullptr;
    IPersistentManager* manager = GetIPersistentManager();
    return manager ? manager->LoadObject(instanceID) : nullptr;
}

Object* DereferenceInstanceID(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectByInstanceID(instanceID);
}

SInt32 LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    IPersistentManager* manager = GetIPersistentManager();
    return manager ? manager->LocalToInstanceID(identifier) : 0;
}

LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(SInt32 instanceID)
{
    IPersistentManager* manager = GetIPersistentManager();
    if (manager == nullptr || instanceID == 0)
        return LocalSerializedObjectIdentifier();
    return manager->InstanceIDToLocal(instanceID);
}

Object* ResolveInstanceIDForTransfer(SInt32 instanceID, bool loading)
{
    if (!loading)
        return DereferenceInstanceID(instanceID);
    return FindForLoadingThread(instanceID, &IPersistentManager::GetOrProduceObject);
}

void ReportReferenceOfWrongClass(const Object& target, int expectedClassID, const char* fieldName)
{
    IPersistentManager* manager = GetIPersistentManager();
    std::string reader = manager != nullptr ? manager->DescribeObjectBeingRead() : std::string();
    if (reader.empty())
        reader = "an object";
    ErrorString(FormatString("The reference %s of %s names a %s, which is not a %s; it reads as null.", fieldName,
                             reader.c_str(), target.GetClassName(), ClassIDToString(expectedClassID)));
}

Object* FindObjectFromInstanceIDNoLoad(SInt32 instanceID, bool lookAmongLoading)
{
    if (!lookAmongLoading)
        return DereferenceInstanceID(instanceID);
    return FindForLoadingThread(instanceID, &IPersistentManager::FindPending);
}
