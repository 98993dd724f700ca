#pragma once
// Scene: the runtime record of one scene of the running player. A scene is known by its handle (a
// runtime instance ID no object shares); it has the path the build settings list, the serialized
// file of its shared assets, a build index, a load state, its four per-scene managers (manager-
// table slots 23 to 26) and the list of its root transforms. The RuntimeSceneManager owns the
// records; transforms link and unlink themselves as roots.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Utilities/GUID.h"

class Transform;

enum SceneLoadState : SInt32
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

class Scene
{
public:
    enum
    {
        kSceneManagerCount = 4,
        // Manager-table slot of the first per-scene manager ("SceneSettings", "RenderSettings",
        // "LightmapSettings", "NavMeshSettings").
        kFirstSceneManagerSlot = 23,
    };

    // The name is the path's last component without its extension.
    Scene(SInt32 handle, const char* path, const char* sharedAssetsPath, const GUID& guid, SInt32 buildIndex);
    // Unlinks the roots that are left.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SInt32 GetHandle() const { return m_Handle; }
    const CoreString& GetPath() const { return m_Path; }
    const CoreString& GetName() const { return m_Name; }
    const CoreString& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_GUID; }
    SInt32 GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(SceneLoadState state) { m_LoadState = state; }
    bool IsLoaded() const { return m_LoadState == kSceneLoaded; }

    // The instance ID of the manager of slot kFirstSceneManagerSlot + index; 0 when absent.
    SInt32 GetManagerID(int index) const { return m_Managers[index]; }
    void SetManagerID(int index, SInt32 instanceID) { m_Managers[index] = instanceID; }

    // Appends the transform to the roots and makes this its scene, unless it already is in a root
    // list (of any scene).
    void AddRoot(Transform& transform);
    // Unlinks the transform from the root list it is in, if any; its scene is left as it was.
    static void RemoveRoot(Transform& transform);
    // Appends every root of the other scene to this one's, which becomes their scene.
    void TakeRootsFrom(Scene& other);
    // Unlinks every root without destroying it.
    void ClearRoots() { m_Roots.Clear(); }
    List<Transform>& GetRoots() { return m_Roots; }
    bool HasRoots() const { return !m_Roots.IsEmpty(); }

private:
    SInt32 m_Handle;
    CoreString m_Path;
    CoreString m_Name;
    CoreString m_SharedAssetsPath;
    GUID m_GUID;
    SInt32 m_BuildIndex;
    SceneLoadState m_LoadState;
    SInt32 m_Managers[kSceneManagerCount];
    List<Transform> m_Roots;
};
