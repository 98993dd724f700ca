#pragma once
// Test support of the scripting bridge: the image that test script classes are registered in, and
// a MonoManager in manager-table slot 5 for the length of a test, loaded as at start-up.

#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Runtime.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include <initializer_list>

namespace MonoTest
{
constexpr const char kTestImage[] = "MonoTests.dll";

class ScopedMonoManager
{
public:
    explicit ScopedMonoManager(std::initializer_list<const char*> assemblyNames)
    {
        m_Manager =
            static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
        MonoManager::AssemblyNames names(kMemTempAlloc);
        for (const char* name : assemblyNames)
            names.emplace_back(name);
        m_Manager->SetAssemblyNames(names);
        // As the start-up loading does: the manager is read and post-loaded before its slot is set.
        m_Manager->PostLoad(kPostLoadFromFile);
        SetManagerInTable(kMonoManagerSlot, m_Manager);
    }
    ~ScopedMonoManager()
    {
        // The script objects the test let go of are collected and finalised here, so that what
        // they hold outside the script heap (database connections, native records) goes back
        // before the next test and before the program ends, whenever the collector would have
        // come round to them; what their finalisers hand to the main thread runs too.
        if (Kestro::IsInitialized())
        {
            Kestro::GCCollect();
            Kestro::GCRunPendingFinalizers();
            if (MainThreadCallQueue* calls = GetMainThreadCallQueue())
                RunMainThreadCalls(*calls);
        }
        DestroySingleObject(m_Manager);
    }
    ScopedMonoManager(const ScopedMonoManager&) = delete;
    ScopedMonoManager& operator=(const ScopedMonoManager&) = delete;

    MonoManager& operator*() const { return *m_Manager; }
    MonoManager* operator->() const { return m_Manager; }

private:
    MonoManager* m_Manager;
};
} // namespace MonoTest
