#include "Runtime/Mono/ScriptingManager.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"

#include <algorithm>

namespace scripting_manager_detail
{
const char* const kEngineScriptNamespaces[] = {"OrvexEngine", "OrvexEngine.Audio", "OrvexEngine.Experimental.Director"};

// The engine assembly's class of that name deriving from OrvexEngine.Object; null when none.
ScriptingClassPtr FindEngineScriptClass(const char* name, ScriptingClassPtr objectClass)
{
    for (const char* namespaceName : kEngineScriptNamespaces)
    {
        ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", namespaceName, name);
        if (klass != nullptr && objectClass != nullptr && klass->IsSubclassOf(objectClass))
            return klass;
    }
    return nullptr;
}

// A special class found in the engine namespaces, whatever it derives from.
ScriptingClassPtr FindSpecialScriptClass(const char* name)
{
    for (const char* namespaceName : kEngineScriptNamespaces)
    {
        if (ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", namespaceName, name))
            return klass;
    }
    return nullptr;
}
} // namespace scripting_manager_detail

ScriptingManager::ScriptingManager(MemoryLabel label)
    : GlobalGameManager(label), m_ClassIDToClass(kMemScriptManager), m_ClassToClassID(kMemScriptManager)
{
}

ScriptingClassPtr ScriptingManager::GetClassForClassID(int classID) const
{
    if (classID < 0 || size_t(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[size_t(classID)];
}

int ScriptingManager::GetClassIDForClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                                  [](const std::pair<ScriptingClassPtr, int>& entry, ScriptingClassPtr key) {
                                      return std::less<ScriptingClassPtr>()(entry.first, key);
                                  });
    return found != m_ClassToClassID.end() && found->first == klass ? found->second : -1;
}

void ScriptingManager::RebuildClassIDTable()
{
    using namespace scripting_manager_detail;

    dynamic_array<int> classIDs(kMemTempAlloc);
    FindDerivedClasses(ClassID(Object), classIDs, false);
    m_ClassIDToClass.clear();
    m_ClassIDToClass.resize(classIDs.empty() ? 0 : size_t(classIDs.back()) + 1, nullptr);
    m_ClassToClassID.clear();

    const ScriptingClassPtr objectClass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object");
    for (int classID : classIDs)
    {
        for (int candidate = classID;; candidate = GetBaseClassID(candidate))
        {
            if (ScriptingClassPtr klass = FindEngineScriptClass(ClassIDToString(candidate), objectClass))
            {
                m_ClassIDToClass[size_t(classID)] = klass;
                if (candidate == classID)
                    m_ClassToClassID.emplace_back(klass, classID);
                break;
            }
            if (candidate == ClassID(Object))
                break;
        }
    }

    const std::pair<ScriptingClassPtr, int> specials[] = {
        {FindSpecialScriptClass("Collision"), kScriptingClassIDCollision},
        {FindSpecialScriptClass("Collision2D"), kScriptingClassIDCollision2D},
        {Kestro::FindCoreClass("System", "Boolean"), kScriptingClassIDBoolean},
        {Kestro::FindCoreClass("System", "Int32"), kScriptingClassIDInt32},
        {Kestro::FindCoreClass("System", "Single"), kScriptingClassIDSingle},
    };
    for (const auto& special : specials)
    {
        if (special.first != nullptr)
            m_ClassToClassID.push_back(special);
    }

    auto byClass = [](const std::pair<ScriptingClassPtr, int>& a, const std::pair<ScriptingClassPtr, int>& b) {
        return std::less<ScriptingClassPtr>()(a.first, b.first);
    };
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(), byClass);
    auto sameClass = [](const std::pair<ScriptingClassPtr, int>& a, const std::pair<ScriptingClassPtr, int>& b) {
        return a.first == b.first;
    };
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(), sameClass),
                           m_ClassToClassID.end());
}
