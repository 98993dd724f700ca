#pragma once
// MonoScript (class 115): the script asset that names a script class by assembly file name,
// namespace and class name, with the execution order of its behaviours. Script components refer
// to it; it resolves its class (on the loading thread when read from a file) into the class's
// shared MonoScriptCache.
//
// Serialized form, version 4: "m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName",
// "m_Namespace", "m_AssemblyName", "m_IsEditorScript" (the text asset's own fields are not
// stored for a script). Version-1 data named the assembly by an identifier instead
// ("m_AssemblyIdentifier"), which the converting read turns into the assembly file name.

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    ORVEX_DECLARE_SERIALIZE

    explicit MonoScript(MemoryLabel label);

    // Resolves the class, except after a read from a file (the loading thread did it then).
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    // Releases the class's cache.
    void PrepareForDestroy() override;
    // A script asset refers to nothing the unused-asset scan would follow.
    bool IsLeafForUnusedAssetScan() const override { return true; }
    const CoreString& GetScriptClassName() const override { return m_ClassName; }

    // Stores the names and the text, clears the properties hash and enters the script into the
    // scripting manager's set.
    void Init(const CoreString& scriptText, const CoreString& className, const CoreString& namespaceName,
              const CoreString& assemblyName, bool isEditorScript);
    // Init for the class, with empty text and the class's assembly file name.
    void InitFromClass(ScriptingClassPtr klass);

    // Looks the class up by assembly, namespace and name, and takes its cache.
    void ResolveClass();
    // Takes the cache of the class in place of the current one (null: the shared cache of missing
    // scripts).
    void SetClass(ScriptingClassPtr klass);
    // The resolved class, null when it is missing or not resolved yet.
    ScriptingClassPtr GetClass() const;
    // The cache's kind (ScriptKind); kScriptKindNotInitialized before the class is resolved.
    int GetScriptKind() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(SInt32 order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }
    const CoreString& GetNamespace() const { return m_Namespace; }
    const CoreString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    // "Namespace.Class", or the class name alone without a namespace.
    CoreString GetFullClassName() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The assembly file name of a version-1 assembly identifier, with the namespace it implies.
    void UpgradeAssemblyIdentifier(const CoreString& identifier);

    SInt32 m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    CoreString m_ClassName;
    CoreString m_Namespace;
    CoreString m_AssemblyName;
    bool m_IsEditorScript = false;
    MonoScriptCache* m_ScriptCache = nullptr;
};

template<typename TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's text and path stay out of a script's data.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    constexpr UInt32 kScriptNameMetaFlags = 0x10;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptNameMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptNameMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptNameMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptNameMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptNameMetaFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(1))
        {
            CoreString identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            UpgradeAssemblyIdentifier(identifier);
        }
    }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHiddenPartMetaFlag);
}

// A new script asset for the class (an instance ID given, defaults set, InitFromClass, then its
// post-load hook as for an object created from code); null for null.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);

// The scripting manager's set of script assets. The lookups visit it in instance-ID order, load
// scripts as needed and drop the entries whose script is gone.
// The script asset whose resolved class is the class; null when none.
MonoScript* FindMonoScriptForClass(MonoManager::ScriptSet& scripts, ScriptingClassPtr klass);
// The script asset whose class name is exactly the name (case counts); null when none.
MonoScript* FindMonoScriptByClassName(MonoManager::ScriptSet& scripts, const char* className);
// Adds the script when it is not in the set.
void AddMonoScript(MonoManager::ScriptSet& scripts, MonoScript& script);
