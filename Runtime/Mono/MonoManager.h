#pragma once
// MonoManager: the global manager (class 116, manager-table slot 5) that names the script
// assemblies, loads them when the global managers have been read, and owns the set of script
// assets. Its load sequence (PostLoad): LoadAssemblies, SetupCommonScriptingClasses,
// RebuildClassIDTable, then the log's stack-trace hook.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <set>

class MonoScript;

enum
{
    kMonoManagerSlot = ManagerSlotOf(ClassID(MonoManager))
};

class MonoManager : public ScriptingManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    // Script assets ordered by instance ID.
    struct ScriptOrder
    {
        bool operator()(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::set<PPtr<MonoScript>, ScriptOrder, LabelledAllocator<PPtr<MonoScript>, kMemScriptManager>> ScriptSet;
    typedef dynamic_array<CoreString> AssemblyNames;

    explicit MonoManager(MemoryLabel label);
    // Removes the log's stack-trace hook.
    ~MonoManager() override;

    // The load sequence.
    void PostLoad(int mode) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // One image per entry of the assembly names: the assembly of that file name, null where the
    // name is empty, is not a bare file name (refused with an error) or names no assembly. Then
    // lets the engine's script side install its unhandled-exception catcher.
    void LoadAssemblies();

    // The image at the index; null outside the list.
    ScriptingImagePtr GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return int(m_AssemblyImages.size()); }
    // The index of the image in the list; -1 when absent.
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    const dynamic_array<ScriptingImagePtr>& GetAssemblyImages() const { return m_AssemblyImages; }

    const AssemblyNames& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const AssemblyNames& names) { m_AssemblyNames = names; }
    const ScriptSet& GetScripts() const { return m_Scripts; }
    ScriptSet& GetScripts() { return m_Scripts; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

private:
    ScriptSet m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    AssemblyNames m_AssemblyNames;
    dynamic_array<ScriptingImagePtr> m_AssemblyImages;
};

template<typename TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// The manager of slot 5; the first form requires it, the second answers null when there is none.
MonoManager& GetMonoManager();
MonoManager* PeekMonoManager();

// The class of that namespace and name: the runtime's core library first, then each loaded
// assembly in the MonoManager's order; the first match wins, the assembly name is not consulted.
ScriptingClassPtr GetScriptingClass(const char* assemblyName, const char* namespaceName, const char* className);

// True when the image is one of the assemblies the MonoManager opened (the script classes of the
// game's own assemblies).
bool IsLoadedScriptAssembly(ScriptingImagePtr image);
