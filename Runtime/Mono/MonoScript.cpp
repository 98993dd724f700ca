/*
 * Turns the names stored in a script asset into a class and holds a reference to that class's
 * shared cache. ResolveClass looks the class up and hands it to SetClass, which swaps the cache;
 * PrepareForDestroy gives the reference back. The names have to be in place before the class is
 * resolved, as CreateMonoScriptForClass shows. The free functions search and fill the scripting
 * manager's set of scripts.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstring>

ORVEX_IMPLEMENT_CLASS(MonoScript, MonoScript, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MonoScript)

MonoScript::MonoScript(MemoryLabel label) : TextAsset(label) {}

void MonoScript::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    if ((mode & 2) == 0)
        ResolveClass();
}

void MonoScript::PostLoadOnLoadingThread()
{
    ResolveClass();
}

void MonoScript::PrepareForDestroy()
{
    // Clearing the pointer makes a second call harmless and lets GetClass answer null from here
    // on.
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

// Leaves the cache alone: after a change of names, GetClass still answers for the old class until
// ResolveClass runs. Without a MonoManager the script is simply not entered in a set.
void MonoScript::Init(const CoreString& scriptText, const CoreString& className, const CoreString& namespaceName,
                      const CoreString& assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText, 0);
    m_ClassName = className;
    m_Namespace = namespaceName;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = PeekMonoManager())
        AddMonoScript(manager->GetScripts(), *this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    // The runtime names its images by file name; an image name without the extension gets it.
    CoreString assembly = ScriptingClassGetAssemblyName(klass);
    const size_t length = assembly.size();
    // "Game" becomes "Game.dll" and "Game.dll" stays. The length test comes first because length -
    // 4 would wrap around for a shorter name.
    if (length < 4 || assembly.compare(length - 4, 4, ".dll") != 0)
        assembly += ".dll";
    Init(CoreString(), ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), assembly, false);
}

// A class that is not found is passed on as null, so the script still gets a cache, the one of
// kind missing, and no longer counts as not initialized.
void MonoScript::ResolveClass()
{
    SetClass(GetScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MonoScript::SetClass(ScriptingClassPtr klass)
{
    MonoScriptCache* previous = m_ScriptCache;
    // The new cache is taken before the old one is released. When both are the same cache, the old
    // reference keeps it alive in between.
    m_ScriptCache = GetOrCreateMonoScriptCache(klass, this);
    if (previous != nullptr)
        previous->Release();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->kind : kScriptKindNotInitialized;
}

CoreString MonoScript::GetFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// The two special identifiers also overwrite the namespace; other identifiers keep the one already
// read. For example, "CSharp" gives "Assembly - CSharp.dll".
void MonoScript::UpgradeAssemblyIdentifier(const CoreString& identifier)
{
    if (identifier == "Orvex Engine Special")
    {
        m_AssemblyName = "OrvexEngine.dll";
        m_Namespace = "OrvexEngine";
    }
    else if (identifier == "Orvex Editor Special")
    {
        m_AssemblyName = "OrvexEditor.dll";
        m_Namespace = "OrvexEditor";
    }
    else
    {
        m_AssemblyName = "Assembly - " + identifier + ".dll";
    }
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    auto* script =
        static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->InitializeDefaults();
    script->InitFromClass(klass);
    // Runs last because it resolves the class from the names InitFromClass has just stored.
    script->PostLoad(kPostLoadCreatedFromCode);
    return script;
}

namespace mono_script_detail
{
// Visits the set in instance-ID order until the predicate holds; entries whose script is gone are
// dropped on the way.
template<typename Predicate>
MonoScript* FindInScriptSet(MonoManager::ScriptSet& scripts, Predicate&& matches)
{
    for (auto entry = scripts.begin(); entry != scripts.end();)
    {
        MonoScript* script = entry->Dereference();
        if (script == nullptr)
        {
            // Erasing yields the next entry, so the loop must not advance again. Entries after a
            // match are not visited and may still be stale.
            entry = scripts.erase(entry);
            continue;
        }
        if (matches(*script))
            return script;
        ++entry;
    }
    return nullptr;
}
} // namespace mono_script_detail

MonoScript* FindMonoScriptForClass(MonoManager::ScriptSet& scripts, ScriptingClassPtr klass)
{
    // Without this test, null would match the first script whose class is missing, since its
    // GetClass is null too.
    if (klass == nullptr)
        return nullptr;
    return mono_script_detail::FindInScriptSet(scripts,
                                               [klass](MonoScript& script) { return script.GetClass() == klass; });
}

// The namespace is not compared. When two scripts share a class name, the one with the lower
// instance ID is returned.
MonoScript* FindMonoScriptByClassName(MonoManager::ScriptSet& scripts, const char* className)
{
    if (className == nullptr)
        return nullptr;
    return mono_script_detail::FindInScriptSet(scripts, [className](MonoScript& script) {
        return std::strcmp(script.GetScriptClassName().c_str(), className) == 0;
    });
}

void AddMonoScript(MonoManager::ScriptSet& scripts, MonoScript& script)
{
    scripts.insert(PPtr<MonoScript>(&script));
}
