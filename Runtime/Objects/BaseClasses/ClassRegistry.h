#pragma once
// The class registry: for every engine class its ClassTypeRecord (base, factory, name, size,
// abstract flag), a map from names to class IDs, the derivation matrix that answers "is class A
// derived from class B" with one bit test, and the table of per-class start-up and shutdown
// callbacks.
//
// Start-up: every class's static registration function stores its callbacks
// (RegisterClassCallbacks); CallClassRegisterCallbacks then registers the class types, bases
// first, and builds the matrix. CallClassInitCallbacks and CallClassPostInitCallbacks follow in
// the engine's start-up phases, CallClassCleanupCallbacks at engine clean-up.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"

#include <cstring>
#include <map>

class ClassRegistry
{
public:
    ClassRegistry();
    ~ClassRegistry();
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // Registers a class once; a second registration of a class ID changes nothing. The base
    // record is looked up now (null when the base is not registered; Object passes -1).
    void RegisterClassType(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction factory,
                           bool isAbstract);

    // Removes a class that no other registered class derives from (test classes registered for the
    // length of a test); the derivation matrix must be rebuilt afterwards.
    void UnregisterClassType(int classID);

    // Stores the callbacks of a class, growing the table when needed. An entry that already holds
    // a callback is reported and overwritten.
    void RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                                ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);

    // Each calls its callback of every table entry in ascending class-ID order, reading the table
    // size again after every call. The register pass then builds the derivation matrix; the
    // cleanup pass then frees the table.
    void CallRegisterCallbacks();
    void CallInitCallbacks();
    void CallPostInitCallbacks();
    void CallCleanupCallbacks();

    // Rebuilds the matrix from the registered records.
    void BuildDerivationMatrix();

    const ClassTypeRecord* FindClassTypeRecord(int classID) const;
    const ClassRegistrationEntry* FindRegistrationEntry(int classID) const;
    const char* ClassIDToString(int classID) const;
    int StringToClassID(const char* name) const;
    int GetBaseClassID(int classID) const;

    // One bit of the matrix; false for IDs outside [0, kClassIDSlotCount).
    bool IsDerivedFrom(int derivedClassID, int baseClassID) const
    {
        if (static_cast<unsigned>(derivedClassID) >= unsigned(kClassIDSlotCount) ||
            static_cast<unsigned>(baseClassID) >= unsigned(kClassIDSlotCount) || m_DerivationMatrix.empty())
            return false;
        const UInt32 bit = UInt32(derivedClassID) * kClassIDSlotCount + UInt32(baseClassID);
        return (m_DerivationMatrix[bit >> 5] >> (bit & 31)) & 1;
    }

    // Every registered class derived from the base (the base included), ascending; with
    // onlyConcrete the abstract ones are left out.
    void FindDerivedClasses(int baseClassID, dynamic_array<int>& result, bool onlyConcrete) const;

    size_t GetRegisteredClassCount() const { return m_Classes.size(); }
    // The largest registered class ID, -1 when none.
    int GetLargestClassID() const { return m_Classes.empty() ? -1 : m_Classes.rbegin()->first; }

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    typedef std::pair<const int, ClassTypeRecord> ClassEntry;
    typedef std::pair<const char* const, int> NameEntry;

    void CallEachCallback(ClassCallbackFunction ClassRegistrationEntry::*which);

    std::map<int, ClassTypeRecord, std::less<int>, LabelledAllocator<ClassEntry, kMemPermanent>> m_Classes;
    std::map<const char*, int, NameLess, LabelledAllocator<NameEntry, kMemPermanent>> m_Names;
    dynamic_array<ClassRegistrationEntry> m_Registration;
    dynamic_array<UInt32> m_DerivationMatrix;
};

// The process's registry: exists from the runtime initialise registry to its cleanup.
ClassRegistry& GetClassRegistry();
void CreateClassRegistry();
void DestroyClassRegistry();
