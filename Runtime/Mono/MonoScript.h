#pragma once
// MonoScript (class 115): the script asset that names a script class by assembly, namespace and
// class name. Script components refer to it through their m_Script; the class it names gives a
// component its script instance and the layout of its serialized script fields.

#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"

#include <atomic>
#include <string>

class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    ORVEX_DECLARE_SERIALIZE

    explicit MonoScript(MemoryLabel label);

    // Sets the names that identify the class; the class is looked up again on next use.
    void SetClassNames(const char* className, const char* namespaceName, const char* assemblyName);
    const CoreString& GetScriptClassName() const { return m_ClassName; }
    const CoreString& GetNamespace() const { return m_Namespace; }
    const CoreString& GetAssemblyName() const { return m_AssemblyName; }
    // "Namespace.Class", or the class name alone without a namespace.
    std::string GetScriptFullClassName() const;
    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(SInt32 order) { m_ExecutionOrder = order; }

    // The class the names give among the loaded script assemblies; null when there is none. Looked
    // up on first use after the names changed, on whichever thread asks (the loading thread binds
    // script components to it before reading them).
    ScriptingClassPtr GetClass();

    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void InvalidateClass() { m_ClassResolved.store(false, std::memory_order_release); }

    SInt32 m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    CoreString m_ClassName;
    CoreString m_Namespace;
    CoreString m_AssemblyName;
    bool m_IsEditorScript;
    std::atomic<ScriptingClassPtr> m_Class{nullptr};
    std::atomic<bool> m_ClassResolved{false};
};
