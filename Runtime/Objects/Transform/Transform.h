#pragma once
// Transform: the component that places a game object in the hierarchy. This is the part the
// object model itself relies on: the father and the ordered children, the local rotation,
// position and scale, the change-receivers flag, the pending change bits, the scale class and the
// link into its scene's list of root transforms. Matrices, world-space values and change
// notification build on it.
//
// Scene membership: a transform without a father that is not persistent is a root of one scene.
// It joins the scene that receives new roots (RuntimeSceneManager::GetSceneForNewRoots) when it is
// post-loaded or loses its father, and leaves its root list when it gets a father or is destroyed.
// The scene layer sits above the object model: it installs the hook that finds that scene
// (SetTransformJoinSceneRootsHook); while none is installed a new root joins no scene.

#include "Runtime/Core/Containers/List.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject/Component.h"

class Scene;
namespace Orvex
{
class GameObject;
}

class Transform : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Component)
    ORVEX_DECLARE_SERIALIZE

    typedef dynamic_array<Transform*> TransformList;

    // Pending change bits (position, rotation, scale).
    enum : UInt8
    {
        kPositionChanged = 0x1,
        kRotationChanged = 0x2,
        kScaleChanged = 0x8,
        kValuesChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    };

    explicit Transform(MemoryLabel label);
    // Leaves the father and lets the children go.
    ~Transform() override;

    void InitializeDefaults() override;
    // Joins a scene's roots when it is a root that is in none yet.
    void PostLoad(int mode) override;
    // After loading: the children list and the fathers agree (a listed child that names another
    // father, or none, is dropped: a transform's own father decides), the father lists this
    // transform, and a father chain that comes back to itself is broken, with an error naming the
    // game objects of the cycle, by making its first transform met a root.
    void CheckConsistency() override;
    // Leaves its scene's roots.
    void PrepareForDestroy() override;

    Transform* GetParent() const { return m_Father; }
    int GetChildCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    // Moves the transform under the parent (null: a root), at the end of its children, and lets
    // the game object re-evaluate its activation. A parent inside its own subtree is refused.
    void SetParent(Transform* parent);
    // True when this transform is the other one or one of its ancestors. A father chain that
    // loops (data not yet checked) answers true.
    bool IsSelfOrAncestorOf(const Transform& other) const;
    // Leaves the father's children without joining a scene's roots or re-evaluating activation:
    // the first step of destroying the transform's game object.
    void DetachFromFather();

    // The local values relative to the father.
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    // Stores all three, marks them changed and reclassifies the scale; sends nothing.
    void SetLocalValues(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale);

    // True when some component of the game object handles "OnTransformChanged".
    bool HasChangeReceivers() const { return m_HasChangeReceivers; }
    void SetHasChangeReceivers(bool receivers) { m_HasChangeReceivers = receivers; }
    UInt8 GetPendingChanges() const { return m_PendingChanges; }
    // 0 unit scale, 1 uniform, 2 non-uniform, 6 mirrored.
    UInt8 GetScaleClass() const { return m_ScaleClass; }
    void UpdateScaleClass();

    // The local values, then (unless object links are ignored) the children and the father. The
    // scale class is recomputed after a read.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Takes over from a transform that the game object drops: its receivers flag, its place under
    // its father (when this one has none), its children and, with copyValues, its local values.
    void TakeOverFrom(Transform& dropped, bool copyValues);

    // The link of the root list it is in (the scene owns the list), and the scene it was last
    // linked into.
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }
    Scene* GetScene() const { return m_Scene; }
    void SetScene(Scene* scene) { m_Scene = scene; }
    // Unlinks the transform from the root list it is in, if any.
    void LeaveSceneRoots() { m_SceneRootNode.RemoveFromList(); }

protected:
    // Copies the local values and marks them changed.
    virtual void TakeLocalValuesFrom(const Transform& source);

private:
    void RemoveChild(Transform& child);
    // Links a parentless, non-persistent transform into the scene that receives new roots.
    void JoinSceneRootsIfRoot();
    void RepairChildrenList();
    void BreakFatherCycle();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    bool m_HasChangeReceivers;
    UInt8 m_PendingChanges;
    UInt8 m_ScaleClass;
    TransformList m_Children;
    Transform* m_Father;
    ListNode<Transform> m_SceneRootNode;
    Scene* m_Scene;
    // When this transform's father chain was last found to end at a root (see BreakFatherCycle).
    UInt32 m_HierarchyCheckStamp;
};

// Links a new root (a parentless, non-persistent transform in no root list) into the scene that
// receives new roots. Installed by the scene layer while it exists; null uninstalls.
typedef void (*TransformJoinSceneRootsHook)(Transform& root);
void SetTransformJoinSceneRootsHook(TransformJoinSceneRootsHook hook);

// One step of a walk over a hierarchy: a game object entered (before its children) or left (after
// them), and its depth below the walk's root.
struct HierarchyStep
{
    Orvex::GameObject* gameObject;
    int depth;
    bool leaving;
};

// The steps of a depth-first walk of the root's subtree, children in sibling order, without
// recursion (hierarchies are as deep as their data makes them). A game object met a second time
// (data whose children lists loop) is not entered again.
void ListHierarchy(Orvex::GameObject& root, dynamic_array<HierarchyStep>& steps);
