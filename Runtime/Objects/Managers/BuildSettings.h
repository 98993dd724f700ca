#pragma once
// BuildSettings: what the built player is: its scenes in build order, the plug-ins to preload, a
// few build switches, the engine version that built the data, the hashes of the run-time classes
// and scripts compiled into it and the graphics APIs to try, in order of preference.
//
// The data also carries an authentication token of the build; the player has no use for it, so it
// is read past and never kept, and written back empty.

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include <utility>

class BuildSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(BuildSettings))
    };

    typedef dynamic_array<CoreString> StringList;
    // Sorted by class ID.
    typedef dynamic_array<std::pair<SInt32, Hash128>> ClassHashes;
    // Sorted by the first hash.
    typedef dynamic_array<std::pair<Hash128, Hash128>> ScriptHashes;

    explicit BuildSettings(MemoryLabel label);

    // Names the scenes' data files ("level0", ...) and parses the version.
    void PostLoad(int mode) override;

    // The path of the scene with that build index; empty when there is none.
    CoreString GetScenePathAtIndex(int index) const;
    int GetSceneCount() const { return int(m_Scenes.size()); }
    // Entry i is the data file of scene i, "level<i>"; made by PostLoad.
    const StringList& GetLevelNames() const { return m_LevelNames; }
    const StringList& GetPreloadedPlugins() const { return m_PreloadedPlugins; }

    // All zero when the class or the script is not listed.
    Hash128 GetRuntimeClassHash(int classID) const;
    Hash128 GetScriptHash(const Hash128& script) const;

    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    void SetEnableDynamicBatching(bool enable) { m_EnableDynamicBatching = enable; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }

    // The version of the engine that built the data, as text and as its packed value.
    const CoreString& GetVersion() const { return m_Version; }
    UInt32 GetVersionNumber() const { return m_VersionNumber; }

    // Graphics API identifiers in order of preference (16 Metal, 11 OpenGL ES 3, 8 OpenGL ES 2).
    const dynamic_array<SInt32>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    // The renderers to try, in order (what a build made with another list would hold).
    void SetGraphicsAPIs(const SInt32* renderers, size_t count) { m_GraphicsAPIs.assign(renderers, renderers + count); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    StringList m_Scenes;
    StringList m_LevelNames;
    StringList m_PreloadedPlugins;
    ClassHashes m_RuntimeClassHashes;
    ScriptHashes m_ScriptHashes;
    bool m_EnableDynamicBatching;
    bool m_IsDebugBuild;
    bool m_UsesOnMouseEvents;
    bool m_HasClusterRendering;
    UInt32 m_VersionNumber;
    CoreString m_Version;
    dynamic_array<SInt32> m_GraphicsAPIs;
};

// The manager of manager-table slot 10; it must be loaded.
BuildSettings& GetBuildSettings();
// The same, or null before the managers are loaded.
BuildSettings* GetBuildSettingsIfExists();
