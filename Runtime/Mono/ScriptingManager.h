#pragma once
// The base of the MonoManager: the tables that bind engine class IDs to the script classes that
// wrap them, and back. RebuildClassIDTable fills them once the script assemblies are loaded.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"

#include <utility>

// Class IDs beyond the engine's for script classes that stand for message parameters.
enum : int
{
    kScriptingClassIDInt32 = 100000,
    kScriptingClassIDBoolean = 100001,
    kScriptingClassIDSingle = 100002,
    kScriptingClassIDCollision = 100004,
    kScriptingClassIDCollision2D = 100007,
};

class ScriptingManager : public GlobalGameManager
{
public:
    explicit ScriptingManager(MemoryLabel label);

    // The script class bound to the class ID: its own or its nearest bound base's; null when none
    // (also for IDs outside the table).
    ScriptingClassPtr GetClassForClassID(int classID) const;
    // The engine class ID (or special ID above) that the script class stands for; -1 when none.
    int GetClassIDForClass(ScriptingClassPtr klass) const;

    // Binds every engine class ID to the script class of the same name in "OrvexEngine.dll"
    // (namespaces OrvexEngine, OrvexEngine.Audio, OrvexEngine.Experimental.Director, in that
    // order), which must derive from OrvexEngine.Object; a class without one gets its nearest bound
    // base's. Adds the special IDs.
    virtual void RebuildClassIDTable();

private:
    dynamic_array<ScriptingClassPtr> m_ClassIDToClass;
    // Sorted by class, one entry per class.
    dynamic_array<std::pair<ScriptingClassPtr, int>> m_ClassToClassID;
};

// The MonoManager as its scripting manager (manager-table slot 5); null when there is none.
ScriptingManager* PeekScriptingManager();
