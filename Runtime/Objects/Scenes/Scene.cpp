/*
 * Keeps a scene's roots in an intrusive list: the node lives in the transform, so a transform is
 * in at most one root list, and linking it also sets its scene.
 */
#include "Runtime/Objects/Scenes/Scene.h"

#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

Scene::Scene(SInt32 handle, const char* path, const char* sharedAssetsPath, const GUID& guid, SInt32 buildIndex)
    : m_Handle(handle), m_Path(path), m_Name(DeletePathNameExtension(GetLastPathNameComponent(path)).c_str()),
      m_SharedAssetsPath(sharedAssetsPath), m_GUID(guid), m_BuildIndex(buildIndex),
      m_LoadState(kSceneNotLoaded), m_Managers{}
{
}

Scene::~Scene() = default;

void Scene::AddRoot(Transform& transform)
{
    ListNode<Transform>& node = transform.GetSceneRootNode();
    if (node.IsInList())
        return;
    m_Roots.PushBack(node);
    transform.SetScene(this);
}

void Scene::RemoveRoot(Transform& transform)
{
    transform.LeaveSceneRoots();
}

void Scene::TakeRootsFrom(Scene& other)
{
    while (!other.m_Roots.IsEmpty())
    {
        // Takes the front each time, as unlinking shortens the other list; roots A, B arrive in
        // that order behind those already here.
        Transform& root = *other.m_Roots.begin();
        root.GetSceneRootNode().RemoveFromList();
        m_Roots.PushBack(root.GetSceneRootNode());
        root.SetScene(this);
    }
}
