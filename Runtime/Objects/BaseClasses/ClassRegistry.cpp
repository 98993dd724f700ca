/*
 * Keeps the engine's class records, found by ID or by name, and a table of start-up and shutdown
 * callbacks indexed by class ID. The register callbacks run first; the base chains of the records
 * are then flattened into a bit matrix of which class derives from which. The init, post-init and
 * cleanup passes walk the same callback table, and cleanup frees it. The free functions at the end
 * forward to one shared registry.
 */
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

namespace
{
// Null before CreateClassRegistry and after DestroyClassRegistry. Registration, the callback
// passes, FindDerivedClasses and GetClassRegistry need it to exist; the other lookups test for
// null.
ClassRegistry* s_ClassRegistry = nullptr;

// The words of the kClassIDSlotCount x kClassIDSlotCount bit matrix.
constexpr size_t kMatrixBitCount = size_t(kClassIDSlotCount) * kClassIDSlotCount;
// Rounded up to whole words: 327 x 327 is 106929 bits, which takes 3342 words, with 17 bits used
// in the last.
constexpr size_t kMatrixWordCount = (kMatrixBitCount + 31) / 32;
} // namespace

ClassRegistry::ClassRegistry() : m_Registration(kMemBaseObject), m_DerivationMatrix(kMemBaseObject) {}

ClassRegistry::~ClassRegistry() = default;

// The first registration of an ID wins and later ones are ignored. The base has to be registered
// before the derived class: its record is looked up once, here, and an unknown base leaves the
// chain ending at this class.
void ClassRegistry::RegisterClassType(int classID, int baseClassID, const char* name, int size,
                                      ObjectFactoryFunction factory, bool isAbstract)
{
    if (m_Classes.find(classID) != m_Classes.end())
        return;
    ClassTypeRecord record;
    record.base = FindClassTypeRecord(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.name = name;
    record.size = size;
    record.isAbstract = isAbstract;
    // Other records point to this one as their base, so the container must not move its elements.
    m_Classes.emplace(classID, record);
    m_Names.emplace(name, classID);
}

void ClassRegistry::UnregisterClassType(int classID)
{
    auto found = m_Classes.find(classID);
    if (found == m_Classes.end())
        return;
    // The name goes first, because its key is read from the record that the next line destroys.
    m_Names.erase(found->second.name);
    m_Classes.erase(found);
}

// A negative ID is ignored. An ID already in use is reported, and the new callbacks still replace
// the old ones.
void ClassRegistry::RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass,
                                           ClassCallbackFunction initialize, ClassCallbackFunction postInitialize,
                                           ClassCallbackFunction cleanup)
{
    if (classID < 0)
        return;
    if (size_t(classID) >= m_Registration.size())
        m_Registration.resize(size_t(classID) + 1);

    // The reference is taken after the resize, which may move the entries.
    ClassRegistrationEntry& entry = m_Registration[classID];
    // An entry with four null callbacks counts as free.
    if (entry.registerClass || entry.initialize || entry.postInitialize || entry.cleanup)
    {
        // Logged as an error with the fatal and out-of-memory style bits, as the start-up reports it.
        LogEntryToConsole(
            FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID).c_str(), 0,
            __FILE__, __LINE__, kError | kFatal | 0x8000);
    }
    entry.registerClass = registerClass;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

// The member pointer selects which of the four callbacks to run. They run in ascending class ID,
// not in order of registration or inheritance. If the callback of ID 5 adds the IDs 3 and 9, 9
// still gets its turn in this pass and 3 does not.
void ClassRegistry::CallEachCallback(ClassCallbackFunction ClassRegistrationEntry::*which)
{
    // A callback may register further classes: the size is read again after every call.
    for (size_t i = 0; i < m_Registration.size(); ++i)
    {
        if (ClassCallbackFunction callback = m_Registration[i].*which)
            callback();
    }
}

void ClassRegistry::CallRegisterCallbacks()
{
    CallEachCallback(&ClassRegistrationEntry::registerClass);
    // The matrix needs the complete base chains, so it is built after the last register callback.
    BuildDerivationMatrix();
}

void ClassRegistry::CallInitCallbacks()
{
    CallEachCallback(&ClassRegistrationEntry::initialize);
}

void ClassRegistry::CallPostInitCallbacks()
{
    CallEachCallback(&ClassRegistrationEntry::postInitialize);
}

void ClassRegistry::CallCleanupCallbacks()
{
    CallEachCallback(&ClassRegistrationEntry::cleanup);
    // After this, FindRegistrationEntry returns null for every ID, while the class records remain.
    m_Registration.clear_dealloc();
}

// Classes registered or removed later do not change the matrix until it is built again.
void ClassRegistry::BuildDerivationMatrix()
{
    // Each record is looked up once, so the nested loops below compare pointers instead of
    // searching; null marks an ID without a class.
    const ClassTypeRecord* records[kClassIDSlotCount];
    for (int classID = 0; classID < kClassIDSlotCount; ++classID)
        records[classID] = FindClassTypeRecord(classID);

    // Unused bits of the last word stay 0.
    m_DerivationMatrix.clear();
    m_DerivationMatrix.resize(kMatrixWordCount, 0);
    for (int derived = 0; derived < kClassIDSlotCount; ++derived)
    {
        if (records[derived] == nullptr)
            continue;
        for (int base = 0; base < kClassIDSlotCount; ++base)
        {
            if (records[base] == nullptr)
                continue;
            // The walk starts at the class itself, so every registered class in range counts as
            // derived from itself.
            for (const ClassTypeRecord* walk = records[derived]; walk != nullptr; walk = walk->base)
            {
                if (walk == records[base])
                {
                    // One row per derived class, one column per base. Derived 2 with base 1 is bit
                    // 2 * 327 + 1 = 655, which is bit 15 of word 20.
                    const size_t bit = size_t(derived) * kClassIDSlotCount + size_t(base);
                    m_DerivationMatrix[bit >> 5] |= UInt32(1) << (bit & 31);
                    break;
                }
            }
        }
    }
}

const ClassTypeRecord* ClassRegistry::FindClassTypeRecord(int classID) const
{
    auto found = m_Classes.find(classID);
    return found == m_Classes.end() ? nullptr : &found->second;
}

// The pointer leads into the callback table, so it lasts only until the table grows or is freed.
const ClassRegistrationEntry* ClassRegistry::FindRegistrationEntry(int classID) const
{
    if (classID < 0 || size_t(classID) >= m_Registration.size())
        return nullptr;
    return &m_Registration[classID];
}

const char* ClassRegistry::ClassIDToString(int classID) const
{
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    return record ? record->name : "";
}

int ClassRegistry::StringToClassID(const char* name) const
{
    if (name == nullptr)
        return -1;
    auto found = m_Names.find(name);
    return found == m_Names.end() ? -1 : found->second;
}

// 0 stands both for an unknown class and for a class without a base.
int ClassRegistry::GetBaseClassID(int classID) const
{
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    return record && record->base ? record->base->classID : 0;
}

// Matches are appended; what the list already holds stays.
void ClassRegistry::FindDerivedClasses(int baseClassID, dynamic_array<int>& result, bool onlyConcrete) const
{
    for (const ClassEntry& entry : m_Classes)
    {
        if (IsDerivedFrom(entry.first, baseClassID) && !(onlyConcrete && entry.second.isAbstract))
            result.push_back(entry.first);
    }
}

ClassRegistry& GetClassRegistry()
{
    return *s_ClassRegistry;
}

void CreateClassRegistry()
{
    if (s_ClassRegistry == nullptr)
        s_ClassRegistry = ORVEX_NEW(ClassRegistry, kMemBaseObject)();
}

void DestroyClassRegistry()
{
    ORVEX_DELETE(s_ClassRegistry, kMemBaseObject);
    // Clearing the pointer returns the guarded lookups to their defaults and lets a new registry
    // be created.
    s_ClassRegistry = nullptr;
}

void RegisterClassType(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction factory,
                       bool isAbstract)
{
    s_ClassRegistry->RegisterClassType(classID, baseClassID, name, size, factory, isAbstract);
}

void RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    s_ClassRegistry->RegisterClassCallbacks(classID, registerClass, initialize, postInitialize, cleanup);
}

void CallClassRegisterCallbacks()
{
    s_ClassRegistry->CallRegisterCallbacks();
}

void CallClassInitCallbacks()
{
    s_ClassRegistry->CallInitCallbacks();
}

void CallClassPostInitCallbacks()
{
    s_ClassRegistry->CallPostInitCallbacks();
}

void CallClassCleanupCallbacks()
{
    s_ClassRegistry->CallCleanupCallbacks();
}

// Without a registry, this and the guarded lookups below answer as for an unknown class.
const ClassTypeRecord* FindClassTypeRecord(int classID)
{
    return s_ClassRegistry ? s_ClassRegistry->FindClassTypeRecord(classID) : nullptr;
}

const char* ClassIDToString(int classID)
{
    return s_ClassRegistry ? s_ClassRegistry->ClassIDToString(classID) : "";
}

int StringToClassID(const char* name)
{
    return s_ClassRegistry ? s_ClassRegistry->StringToClassID(name) : -1;
}

int StringToClassID(const CoreString& name)
{
    return StringToClassID(name.c_str());
}

int GetBaseClassID(int classID)
{
    return s_ClassRegistry ? s_ClassRegistry->GetBaseClassID(classID) : 0;
}

bool IsDerivedFromClassID(int derivedClassID, int baseClassID)
{
    return s_ClassRegistry != nullptr && s_ClassRegistry->IsDerivedFrom(derivedClassID, baseClassID);
}

void FindDerivedClasses(int baseClassID, dynamic_array<int>& result, bool onlyConcrete)
{
    s_ClassRegistry->FindDerivedClasses(baseClassID, result, onlyConcrete);
}
