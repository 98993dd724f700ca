#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

namespace
{
constexpr ManagerTable MakeEmptyManagerTable()
{
    ManagerTable table{};
    for (SInt32& classID : table.expectedClassIDs)
        classID = -1;
    return table;
}

ManagerTable s_ManagerTable = MakeEmptyManagerTable();

// Slots 0-22 hold the global managers, 23-26 the managers of the active scene.
const char* const kManagerTableSlotClassNames[kManagerTableSlotCount] = {
    "PlayerSettings",      "InputManager",          "TagManager",
    "AudioManager",        "ScriptMapper",          "MonoManager",
    "GraphicsSettings",    "TimeManager",           "DelayedCallManager",
    "PhysicsManager",      "BuildSettings",         "QualitySettings",
    "ResourceManager",     "NetworkManager",        "MasterServerInterface",
    "NavMeshAreas",        "Physics2DSettings",     "OrvexAdsSettings",
    "ClusterInputManager", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager",
    "OrvexAnalyticsManager", "OrvexConnectSettings", "SceneSettings",
    "RenderSettings",      "LightmapSettings",      "NavMeshSettings",
};
} // namespace

ManagerTable& GetManagerTable()
{
    return s_ManagerTable;
}

Object* GetManagerFromTable(int slot)
{
    return s_ManagerTable.managers[slot];
}

Object* PeekManagerTable(int slot)
{
    return s_ManagerTable.managers[slot];
}

bool HasManagerInTable(int slot)
{
    return s_ManagerTable.managers[slot] != nullptr;
}

void SetManagerInTable(int slot, Object* manager)
{
    s_ManagerTable.managers[slot] = manager;
}

const char* GetManagerTableSlotClassName(int slot)
{
    return kManagerTableSlotClassNames[slot];
}

void InitializeManagerTableClassIDs()
{
    for (SInt32& classID : s_ManagerTable.expectedClassIDs)
        classID = -1;
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
        s_ManagerTable.expectedClassIDs[slot] = GetClassRegistry().StringToClassID(kManagerTableSlotClassNames[slot]);
}
