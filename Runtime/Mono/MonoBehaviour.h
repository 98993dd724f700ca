#pragma once
// MonoBehaviour (class 114): the engine object behind every script component and script-made
// asset object. It refers to its script asset (m_Script), owns the script instance of the script's
// class (the object's script wrapper) and serializes its own fields followed by the instance's
// serialized fields, through every backend.
//
// A component read from a file is bound to its script's class before its data is read
// (SetScriptBeforeRead, from the persistent manager), so that the stored fields are read with that
// class's layout; a read that brings another script reference binds the class of that script.

#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"

#include <string>

struct MonoScriptCache;

class MonoBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    ORVEX_DECLARE_SERIALIZE

    explicit MonoBehaviour(MemoryLabel label);

    // The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // The stored layout follows the script class.
    bool HasInstanceSpecificLayout() const override { return true; }
    // Lets the script instance go and releases the class's cache.
    void PrepareForDestroy() override;

    // The script instance (the object's wrapper); null without a usable script class.
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    ScriptingClassPtr GetClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    PPtr<MonoScript> GetScript() const { return m_Script; }

    // Binds the behaviour to the script: the instance is rebuilt when the script's class differs
    // from the current one. The script is dereferenced (and so loaded when needed).
    void SetScript(PPtr<MonoScript> script);
    // Binds the behaviour to a class without a script asset (the script reference is left alone).
    void SetScriptClass(ScriptingClassPtr klass);
    // The persistent manager's binding before the data is read: the reference and the class of the
    // script it found among the loaded and loading objects (none when null).
    void SetScriptBeforeRead(SInt32 scriptInstanceID, Object* script);

    // "Namespace.Class" of the script class (the name alone without a namespace): from the script
    // asset when it is loaded, else from the bound class; "" without either.
    std::string GetScriptFullClassName() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The behaviour's own fields, then, with an instance, the instance's through the backend's entry.
    template<typename TransferFunction, typename ScriptFields>
    void TransferWithScriptFields(TransferFunction& transfer, ScriptFields scriptFields);
    // A new instance of the class (its parameterless constructor run) replaces the current one;
    // none for a null class or one that cannot be a script component or scriptable object.
    void RebuildMonoInstance(ScriptingClassPtr klass);
    // After a read brought the script reference: binds the class of the new script when it changed.
    void BindScriptAfterRead(PPtr<MonoScript> previous, UInt32 transferFlags);

    PPtr<MonoScript> m_Script;
    CoreString m_Name;
    MonoScriptCache* m_ScriptCache;
};
