#pragma once
// What the object model needs of the scripting bridge: the garbage-collector handles and fields of
// script wrappers, script classes named by scripts, script assets and the scripts' execution
// order. The bridge installs its implementation when the script runtime starts; while none is
// installed the object model has no script objects to deal with and skips these steps.

#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <string>

class Object;

class IScriptingObjectBridge
{
public:
    // A strong handle that keeps the wrapper alive, and its release.
    virtual ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr wrapper) = 0;
    virtual void ScriptingGCHandleFree(ScriptingGCHandle handle) = 0;

    // The engine fields inside a wrapper: the instance ID and the cached native pointer.
    virtual void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID) = 0;
    virtual void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object) = 0;

    // The object's wrapper, created when needed; null for null and for a script component
    // without a script instance.
    virtual ScriptingObjectPtr GetScriptingWrapper(Object* object) = 0;

    // The class a script type object denotes, null for none.
    virtual ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject) = 0;
    // True when the class is the script-side MonoBehaviour class or derives from it.
    virtual bool IsScriptComponentClass(ScriptingClassPtr klass) = 0;
    // The class's short name ("Camera", "MapBehaviour").
    virtual const char* ScriptingClassGetName(ScriptingClassPtr klass) = 0;

    // The script asset of a class from the scripting manager's set, or null; and a new one made at
    // run time for the class.
    virtual Object* FindMonoScriptForClass(ScriptingClassPtr klass) = 0;
    virtual Object* CreateMonoScriptForClass(ScriptingClassPtr klass) = 0;

    // The execution order of a script component's script; 0 without a script.
    virtual int GetScriptExecutionOrder(Object& scriptComponent) = 0;

    // The instance ID held by a script component's script reference (m_Script), 0 for none.
    virtual SInt32 GetScriptInstanceID(Object& scriptComponent) = 0;
    // Binds a script component produced from a file to its script before its data is read: the
    // script reference becomes the ID, and the component takes the class of the script (no class
    // when script is null), so that the stored fields are read with that class's layout.
    virtual void SetScriptBeforeRead(Object& scriptComponent, SInt32 scriptInstanceID, Object* script) = 0;
    // A script asset's class name with its namespace ("Namespace.Class"; the class name alone
    // without one).
    virtual std::string GetScriptFullClassName(Object& script) = 0;
    // Binds a new script component made as the copy of another to the other's script: its script
    // class when it has one, else its script reference.
    virtual void SetScriptFromSource(Object& scriptComponent, Object& source) = 0;

protected:
    ~IScriptingObjectBridge() = default;
};

IScriptingObjectBridge* GetIScriptingObjectBridge();
void SetIScriptingObjectBridge(IScriptingObjectBridge* bridge);
