/*
 * Reads and writes the build's settings through one Transfer and answers lookups in them. What is
 * not stored is derived: PostLoad makes the level names and the packed version number from the
 * scenes and the version text, so it has to follow a read before either is used. The two hash
 * tables share one binary search, which relies on the order the data was stored in.
 */
#include "Runtime/Objects/Managers/BuildSettings.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/VersionString.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstring>

ORVEX_IMPLEMENT_CLASS(BuildSettings, BuildSettings, nullptr, nullptr, nullptr)

namespace BuildSettingsDetail
{
const char* const kDefaultVersion = "1.6.0";

// A vector of pairs kept sorted by their first members, stored as a "map" (the data is stored
// sorted, so it is read straight into the vector).
template<typename Pairs>
struct SortedPairsField
{
    Pairs& pairs;

    static const char* GetTypeString() { return "map"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(pairs);
    }
};

// The build's authentication token: the player never keeps it. A read takes it into a temporary
// that is wiped before it is freed; a write stores it empty.
template<typename TransferFunction>
void TransferAuthToken(TransferFunction& transfer)
{
    CoreString token;
    transfer.Transfer(token, "m_AuthToken");
    // The wipe is compiled in only for reading transfers. A plain memset on memory about to be
    // freed may be optimized away; explicit_bzero is not.
    if constexpr (TransferFunction::IsReading())
        explicit_bzero(token.data(), token.size());
}

template<typename Pairs, typename Key>
auto FindSortedPair(const Pairs& pairs, const Key& key)
{
    auto found =
        std::lower_bound(pairs.begin(), pairs.end(), key,
                         [](const typename Pairs::value_type& entry, const Key& value) { return entry.first < value; });
    // lower_bound stops at the first key not below the wanted one, so equality still has to be
    // tested. With class IDs 1, 4 and 114, asking for 2 stops at 4; 2 < 4 holds, so the result is
    // the default hash.
    return found != pairs.end() && !(key < found->first) ? found->second : Hash128();
}
} // namespace BuildSettingsDetail

// Number and text come from the same constant, so they agree even on settings that are never
// loaded.
BuildSettings::BuildSettings(MemoryLabel label)
    : GlobalGameManager(label), m_Scenes(label), m_LevelNames(label), m_PreloadedPlugins(label),
      m_RuntimeClassHashes(label), m_ScriptHashes(label), m_EnableDynamicBatching(true), m_IsDebugBuild(true),
      m_UsesOnMouseEvents(true), m_HasClusterRendering(false),
      m_VersionNumber(ParseVersionString(BuildSettingsDetail::kDefaultVersion)),
      m_Version(BuildSettingsDetail::kDefaultVersion), m_GraphicsAPIs(kMemDynamicArray)
{
}

void BuildSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Sized from the scenes read, so a second PostLoad replaces the names instead of adding to
    // them.
    m_LevelNames.resize(m_Scenes.size());
    for (size_t i = 0; i < m_LevelNames.size(); ++i)
        m_LevelNames[i] = FormatString("level%d", int(i)).c_str();
    m_VersionNumber = ParseVersionString(m_Version.c_str());
}

CoreString BuildSettings::GetScenePathAtIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_Scenes.size())
        return CoreString();
    return m_Scenes[index];
}

Hash128 BuildSettings::GetRuntimeClassHash(int classID) const
{
    return BuildSettingsDetail::FindSortedPair(m_RuntimeClassHashes, SInt32(classID));
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    return BuildSettingsDetail::FindSortedPair(m_ScriptHashes, script);
}

template<typename TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // No references: the remapper has nothing to visit.
    if constexpr (!TransferFunction::IsRemapping())
    {
        // The order of the calls below is the order of the stored bytes, so moving or inserting a
        // field changes the format.
        transfer.SetVersion(2);
        transfer.Transfer(m_Scenes, "scenes");
        transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
        transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
        transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
        transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        BuildSettingsDetail::TransferAuthToken(transfer);
        // The wrapper only holds a reference: reading into this local fills the member itself.
        BuildSettingsDetail::SortedPairsField<ClassHashes> classHashes{m_RuntimeClassHashes};
        transfer.Transfer(classHashes, "runtimeClassHashes");
        BuildSettingsDetail::SortedPairsField<ScriptHashes> scriptHashes{m_ScriptHashes};
        transfer.Transfer(scriptHashes, "scriptHashes");
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    }
}

ORVEX_IMPLEMENT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerFromTable(BuildSettings::kManagerTableSlot));
}

BuildSettings* GetBuildSettingsIfExists()
{
    return static_cast<BuildSettings*>(PeekManagerTable(BuildSettings::kManagerTableSlot));
}
