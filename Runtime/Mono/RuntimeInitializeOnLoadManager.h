#pragma once
// RuntimeInitializeOnLoadManager: the global manager (class 300, manager-table slot 19) that names
// the static script methods to run once when the first scene is integrated, before its objects get
// PostLoad and after. Engine-class methods run first at each moment, then the game's own.
//
// The tables come with the game's data. A method runs only when it is static, takes no parameters
// and carries OrvexEngine.RuntimeInitializeOnLoadMethodAttribute; any other is refused with an
// error, so the data cannot start arbitrary script code.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

class PostLoadQueue;

enum
{
    kRuntimeInitializeOnLoadManagerSlot = ManagerSlotOf(ClassID(RuntimeInitializeOnLoadManager))
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    struct ClassInfo
    {
        SInt32 m_AssemblyNameIndex = 0;
        SInt32 m_NamespaceIndex = 0;
        CoreString m_ClassName;
        // Carried, not consulted.
        SInt32 m_NumOfMethods = 0;
        SInt32 m_MethodIndex = 0;
        bool m_IsOrvexClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        SInt32 m_ClassIndex = 0;
        CoreString m_MethodName;
        // Carried, not consulted.
        SInt32 m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // Indices into m_ClassMethodInfos, run in list order.
    typedef dynamic_array<SInt32> MethodOrder;

    explicit RuntimeInitializeOnLoadManager(MemoryLabel label);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registered as the class's init and cleanup callbacks: put the two scene callbacks into the
    // global callbacks before and after a scene's PostLoad, and take them out again.
    static void InitializeClass();
    static void CleanupClass();
    // For load mode 2 (the first scene) and 4, the manager of slot 19 runs its "before" or "after"
    // lists; other modes and an empty slot do nothing.
    static void BeforeScenePostLoadCallback(int sceneHandle, PostLoadQueue& loadedObjects, int loadMode);
    static void AfterScenePostLoadCallback(int sceneHandle, PostLoadQueue& loadedObjects, int loadMode);

    // The engine-class list of the moment, then the game-class one, each from a copy.
    void ExecuteMethods(bool before);
    // Resolves and runs each method of the list in order. A class or method that cannot be found
    // is skipped silently; an index outside its table and a method that may not run are skipped
    // with an error; a script exception is logged by the invocation. None ends the list.
    void ExecuteMethodOrder(const MethodOrder& order);

    dynamic_array<CoreString> m_AssemblyNames;
    dynamic_array<CoreString> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    MethodOrder m_BeforeOrvexMethodExecutionOrders;
    MethodOrder m_AfterOrvexMethodExecutionOrders;
    MethodOrder m_BeforeMethodExecutionOrders;
    MethodOrder m_AfterMethodExecutionOrders;
};

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsOrvexClass, "m_IsOrvexClass");
    transfer.Align();
}

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

template<typename TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeOrvexMethodExecutionOrders, "m_BeforeOrvexMethodExecutionOrders");
    transfer.Transfer(m_AfterOrvexMethodExecutionOrders, "m_AfterOrvexMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}
