#include "Runtime/Mono/MonoManager.h"

#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <span>

ORVEX_IMPLEMENT_CLASS(MonoManager, MonoManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MonoManager)

namespace mono_manager_detail
{
// The stored names come with the game's data: only a bare file name may name an assembly, never a
// path, so that data cannot point the runtime at anything but its own assemblies.
bool IsBareAssemblyFileName(const CoreString& name)
{
    if (name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

// The manager whose assemblies are open. Class look-ups go through it rather than the manager
// table, because the manager loads its assemblies and binds classes while it is post-loaded, before
// the start-up loading stores it in its slot.
MonoManager* s_AssemblyOwner = nullptr;
} // namespace mono_manager_detail

MonoManager::MonoManager(MemoryLabel label)
    : ScriptingManager(label), m_AssemblyNames(kMemScriptManager), m_AssemblyImages(kMemScriptManager)
{
}

MonoManager::~MonoManager()
{
    if (mono_manager_detail::s_AssemblyOwner == this)
        mono_manager_detail::s_AssemblyOwner = nullptr;
    SetLogPreprocessCallback(nullptr);
}

void MonoManager::PostLoad(int mode)
{
    LoadAssemblies();
    SetupCommonScriptingClasses(m_CommonClasses);
    RebuildClassIDTable();
    SetLogPreprocessCallback(&ScriptingLogPreprocess);
}

void MonoManager::LoadAssemblies()
{
    mono_manager_detail::s_AssemblyOwner = this;
    m_AssemblyImages.clear();
    m_AssemblyImages.resize(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const CoreString& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        if (!mono_manager_detail::IsBareAssemblyFileName(name))
        {
            ErrorString(
                FormatString("The script assembly \"%s\" is not opened: only a file name is accepted.", name.c_str()));
            continue;
        }
        m_AssemblyImages[i] = Kestro::OpenAssembly(name);
    }

    // Called without arguments, so only a parameterless form will do.
    ScriptingMethodPtr registerCatcher = GetScriptingMethodOrError("OrvexEngine.dll", "OrvexEngine",
                                                                   "UnhandledExceptionHandler", "RegisterUECatcher", 0);
    if (registerCatcher != nullptr)
    {
        ScriptingInvocationNoArgs invocation(registerCatcher);
        invocation.Invoke(nullptr);
    }
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[size_t(index)] : nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    auto found = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    return found != m_AssemblyImages.end() && image != nullptr ? int(found - m_AssemblyImages.begin()) : -1;
}

MonoManager& GetMonoManager()
{
    return *PeekMonoManager();
}

MonoManager* PeekMonoManager()
{
    return CastObjectTo<MonoManager>(PeekManagerTable(kMonoManagerSlot));
}

ScriptingManager* PeekScriptingManager()
{
    return PeekMonoManager();
}

ScriptingManager& GetScriptingManager()
{
    return *PeekScriptingManager();
}

ScriptingClassPtr GetScriptingClass(const char* assemblyName, const char* namespaceName, const char* className)
{
    std::span<Kestro::Image* const> images;
    if (const MonoManager* manager = mono_manager_detail::s_AssemblyOwner)
        images =
            std::span<Kestro::Image* const>(manager->GetAssemblyImages().data(), manager->GetAssemblyImages().size());
    return Kestro::FindClass(images, namespaceName, className);
}

bool IsLoadedScriptAssembly(ScriptingImagePtr image)
{
    const MonoManager* manager = mono_manager_detail::s_AssemblyOwner;
    return image != nullptr && manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}
