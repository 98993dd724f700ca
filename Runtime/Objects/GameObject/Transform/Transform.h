#pragma once
// Transform: the component that places a game object in space and in the scene tree. It keeps its
// local rotation, position and scale relative to its father, the ordered list of its children and
// a lazily filled cache of its local-to-world matrix; world values walk up the fathers. Every
// change is announced to the transform and its whole subtree (NotifyTransformChanged) with a
// TransformChangeMask: "OnTransformChanged" goes to game objects that have a component handling it
// (the receivers flag), and a parent change also re-evaluates activation and sends
// "OnTransformParentChanged".
//
//   transform.SetLocalPosition(Vector3f(1, 2, 3));      // notifies 0x1, descendants 0x101
//   Matrix4x4f m; transform.GetLocalToWorldMatrix(m);  // fills the caches up the chain
//   child.SetParent(&father, Transform::kWorldValuesStay);
//
// Scene membership: a transform without a father that is not persistent is a root of one scene.
// It joins the scene that receives new roots when it is post-loaded or loses its father, and
// leaves its root list when it gets a father or is destroyed. The scene layer sits above the
// object model: it installs the hook that finds that scene (SetTransformJoinSceneRootsHook); while
// none is installed a new root joins no scene.
//
// Hierarchies are as deep as their data makes them: walks over fathers and subtrees never recurse.
// Links read from data may loop until CheckConsistency has repaired them: every walk is bounded
// (TransformWalkBound), and the repair of a loaded transform mends the links of its whole subtree
// before anything announces a change to it.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/Objects/GameObject/Transform/TransformChildList.h"

class Matrix3x3f;
class Scene;
class TransformSubtreeFlush;
namespace Orvex
{
class GameObject;
}

// The bits of every change notification and of the "OnTransformChanged" message.
enum TransformChangeMask : UInt32
{
    kTransformPositionChanged = 0x1,
    kTransformRotationChanged = 0x2,
    kTransformScaleChanged = 0x8,
    kTransformParentChanged = 0x20,
    kTransformLoaded = 0x40,
    kTransformSiblingOrderChanged = 0x80,
    // Only an ancestor changed.
    kTransformInheritedChange = 0x100,
    kTransformValuesChanged = kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged,
};

class Transform : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Component)
    ORVEX_DECLARE_SERIALIZE

    typedef TransformChildList TransformList;

    // Options of SetParent. Any value without these bits (scripts pass 2) keeps the local values.
    enum SetParentOptions : int
    {
        kWorldValuesStay = 0x1,
        kLocalValuesStay = 0x2,
        // The links change and nothing else: no message, no adjustment, no activation change.
        kLinksOnly = 0x8,
    };

    // The supported-message bit a transform answers when its game object handles
    // "OnTransformChanged".
    enum : UInt32
    {
        kTransformChangeReceiversMessageBit = 8
    };

    explicit Transform(MemoryLabel label);
    // Frees the children list. A transform destroyed through the object model was unlinked by
    // PrepareForDestroy; one deleted without it (never registered) still leaves its father and
    // lets its children go.
    ~Transform() override;

    // Identity values; announced (0xB) when attached to a game object.
    void InitializeDefaults() override;
    // With mode 0 the caches are invalidated and 0x4B announced; then a root that is in no scene
    // joins one.
    void PostLoad(int mode) override;
    // After loading: non-finite values become 0, the rotation is normalized, then the links of this
    // transform and of every transform below it are repaired, before the component's own check
    // (which may announce the transform to its subtree): the father lists the transform, the
    // children list keeps only the transform's own children once each (each repair logged), and a
    // father chain that comes back to itself is broken, with an error naming the game objects of
    // the cycle, by making its first transform met a root. Each transform's links are repaired once
    // per load, in time linear in the number of children.
    void CheckConsistency() override;
    // Leaves its scene's roots and its links: a transform destroyed with its whole subtree (see
    // SetDestroyedWithSubtree) touches no other transform; one destroyed alone leaves its father
    // and lets its children go.
    void PrepareForDestroy() override;
    // Set when the transform goes with its whole subtree: the other transforms of the subtree go
    // too and may be freed on another thread first, and its father has let it go already.
    void SetDestroyedWithSubtree() { m_DestroyedWithSubtree = true; }
    // kTransformChangeReceiversMessageBit when a component of the game object handles
    // "OnTransformChanged".
    UInt32 GetSupportedMessages() override;
    void SupportedMessagesDidChange(UInt32 mask) override;

    // Local values relative to the father. The setters compare exactly and announce only a change.
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    // Normalizes first (a length below 1e-5 gives the identity).
    void SetLocalRotationNormalized(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Copies the local values and scale class; announces nothing.
    static void CopyLocalTRS(Transform& destination, const Transform& source);
    // Stores all three, marks them changed and reclassifies the scale; announces nothing.
    void SetLocalValues(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale);

    // Pending setters: store without announcing (a change beyond 1e-5 adds a pending bit);
    // FlushPendingChanges then announces each changed transform of the subtree once.
    void SetLocalPositionPending(const Vector3f& position);
    void SetLocalRotationPending(const Quaternionf& rotation);
    void SetLocalScalePending(const Vector3f& scale);
    // Store and mark the value changed whatever it was, announcing nothing (the animator's
    // write-back, announced afterwards by FlushPendingChanges).
    void StoreLocalPositionPending(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_PendingChanges |= kTransformPositionChanged;
    }
    void StoreLocalRotationPending(const Quaternionf& rotation)
    {
        m_LocalRotation = rotation;
        m_PendingChanges |= kTransformRotationChanged;
    }
    void StoreLocalScalePending(const Vector3f& scale)
    {
        m_LocalScale = scale;
        m_PendingChanges |= kTransformScaleChanged;
        UpdateScaleClass();
    }
    void FlushPendingChanges();
    // FlushPendingChanges for a subtree where the announcement runs no code: when no transform it
    // would announce to has receivers of "OnTransformChanged" and only value changes are pending,
    // it clears their pending bits and matrix caches and returns true. It allocates nothing and
    // reads and writes only the subtree, so the job that wrote the subtree may run it; a transform
    // below this one that has receivers but is not announced is walked into only when mayEnter
    // (given) says so (another job may own what lies below it). Otherwise, or for a subtree deeper
    // than its walk holds, it changes nothing and returns false, and FlushPendingChanges must run
    // on the main thread.
    bool FlushPendingChangesQuietly(bool (*mayEnter)(const Transform&) = nullptr);
    // Hints for a write of many transforms' local values, which would wait on each transform in
    // turn: it starts loading (for writing) the lines that a write of the one value and the
    // announcement after it touch, and no other: the value's bytes, and the children list's version
    // (the pending bits lie in one of those lines). It changes nothing.
    enum LocalValue
    {
        kLocalPositionValue,
        kLocalRotationValue,
        kLocalScaleValue
    };
    void PrefetchLocalValue(LocalValue value) const
    {
        const char* field = value == kLocalPositionValue   ? reinterpret_cast<const char*>(&m_LocalPosition)
                            : value == kLocalRotationValue ? reinterpret_cast<const char*>(&m_LocalRotation)
                                                           : reinterpret_cast<const char*>(&m_LocalScale);
        __builtin_prefetch(field, 1);
        // The position and the rotation start on a 16-byte boundary and do not cross a line.
        if (value == kLocalScaleValue)
            __builtin_prefetch(field + sizeof(Vector3f) - 1, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_Children) + sizeof(UInt32) - 1, 1);
    }

    // World values and conversions.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    // Announces 0x3 whatever changed.
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // The same conversions, stored without comparing and without announcing.
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void SetRotationSilently(const Quaternionf& rotation);
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // Axis in world space, angle in radians; announces 0x2.
    void RotateAround(const Vector3f& axis, float radians);

    // Matrices. The local-to-world matrix is cached per transform (see the .cpp).
    TransformType GetLocalToWorldMatrix(Matrix4x4f& out);
    void GetWorldToLocalMatrix(Matrix4x4f& out) const;
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const;
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const;
    // Rotation times scale down the chain (scale always applied).
    void GetWorldRotationAndScale(Matrix3x3f& out) const;
    void GetWorldScaleMatrix(Matrix3x3f& out) const;
    Vector3f GetLossyScale() const;
    // Translation, rotation and (unless the scale class is 0) scale; returns the scale class.
    int GetLocalTRSMatrix(Matrix4x4f& out) const;
    // The type of a matrix one transform further down the chain: 0x1 and 0x2 or-ed (0x2 clears
    // 0x1), 0x4 the parity of the mirrored transforms.
    static UInt32 CombineTransformType(UInt32 type, UInt32 scaleClass);
    // Fills only this transform's cache, walking up to the nearest cached father however far.
    void ComputeLocalToWorldMatrixUnbounded();

    // Announces the change to this transform and its subtree (see the .cpp).
    void NotifyTransformChanged(UInt32 mask);
    void InvalidateCacheRecursive();

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    int GetChildCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[size_t(index)]; }
    // The transform's index among its father's children; -1 for a root.
    int GetSiblingIndex() const { return m_Father != nullptr ? m_Father->m_Children.IndexOf(this) : -1; }
    // Moves the transform under the new father (null: a root), as its last child. True when it is
    // there afterwards; false, changing nothing, when a game object involved is being destroyed,
    // a game object is being activated or deactivated (logged), or the new father lies in this
    // transform's subtree.
    bool SetParent(Transform* newFather, int options);
    // Links a transform made just now (a clone) as the last child, without checks or messages: it
    // has no father and no scene yet.
    void AddFreshChild(Transform& child);
    // Leaves the father for destruction (or survives a father's destruction as a root). With
    // notify the subtree hears "OnBeforeTransformParentChanged" first, then 0x20, and the father
    // "OnTransformChildrenChanged".
    void RemoveFromParent(bool notify);
    // Moves the transform among its siblings (an index past the end means the last place).
    void SetSiblingIndex(int index, bool notify);
    // True when the ancestor is this transform or one of its fathers.
    bool IsChildOf(const Transform& ancestor) const { return ancestor.IsSelfOrAncestorOf(*this); }
    // True when this transform is the other one or one of its ancestors. A father chain that
    // loops (data not yet checked) answers true.
    bool IsSelfOrAncestorOf(const Transform& other) const;
    // The transform a "/"-separated path of names leads to from here ("" is this transform, ".."
    // the father, a leading "/" searches from the scene's roots); null when none. With onlyActive
    // the first level considers only children active in the hierarchy.
    Transform* FindChildByPath(const char* path, bool onlyActive);
    // The names from below the ancestor down to this transform, joined by "/".
    CoreString GetPathRelativeTo(const Transform* ancestor) const;
    // "OnBeforeTransformParentChanged" to the game objects of the subtree.
    void SendBeforeParentChange();
    // The message to this transform's game object and then, depth first in sibling order, to every
    // descendant's; transforms without a game object are skipped, their children still visited.
    void SendMessageToHierarchy(const MessageDescriptor& message, MessageData& data);

    // True when some component of the game object handles "OnTransformChanged".
    bool HasChangeReceivers() const { return m_HasChangeReceivers; }
    void SetHasChangeReceivers(bool receivers) { m_HasChangeReceivers = receivers; }
    UInt8 GetPendingChanges() const { return m_PendingChanges; }
    // 0 unit scale, 1 uniform, 2 non-uniform, 6 mirrored.
    UInt8 GetScaleClass() const { return m_ScaleClass; }
    void UpdateScaleClass();
    bool IsMatrixCacheValid() const { return m_CacheValid; }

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

    // The transforms alive now, in every hierarchy (see TransformWalkBound).
    static size_t GetLiveCount();

protected:
    // Copies the local values and marks them changed.
    virtual void TakeLocalValuesFrom(const Transform& source);
    // Stores the local position with its pending bit, for an announcement that follows.
    void StoreLocalPosition(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_PendingChanges |= kTransformPositionChanged;
    }
    // The announcement to this transform alone; returns the mask its children get.
    virtual UInt32 NotifySelf(UInt32 mask);

private:
    friend class TransformSubtreeFlush;

    // Links read from data start a new round of cycle checks and link repairs (see
    // BreakFatherCycle, RepairLinks).
    static void InvalidateHierarchyChecks();
    static UInt32 GetHierarchyGeneration();
    // Every change of a children list goes through these, so that a child's record of being listed
    // by its father (used by the repair) stays true.
    void ListChild(Transform& child);
    void InsertChild(size_t index, Transform& child);
    void RemoveChild(Transform& child);
    // Links a parentless, non-persistent transform into the scene that receives new roots.
    void JoinSceneRootsIfRoot();
    void RepairLoadedValues();
    // The links of this transform, once per generation of links read: its place in its father's
    // children list (the father's list repaired first), its own children list, a father chain that
    // loops.
    void RepairLinks(UInt32 generation);
    // Once per generation; marks every child kept as listed by its father.
    void RepairChildrenList(UInt32 generation);
    void BreakFatherCycle();
    // Local scale from a world rotation-and-scale matrix, under the current father.
    void SetLocalScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale);
    Transform* FindChildByPathNested(const char* path, bool onlyActive, void* failedSearches);

    // (PrefetchLocalValue counts on the rotation and the position starting on 16-byte boundaries.)
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    bool m_HasChangeReceivers;
    UInt8 m_CachedType;
    bool m_CacheValid;
    UInt8 m_PendingChanges;
    UInt8 m_ScaleClass;
    bool m_DestroyedWithSubtree;
    // Children references of the last read that found no object (reported by CheckConsistency).
    UInt16 m_UnloadedChildren;
    // Beside the values and flags above (the list's version first): a write of the local values
    // and the check of the subtree that follows (TransformSubtreeFlush) read one stretch of memory.
    TransformList m_Children;
    Matrix4x4f m_CachedMatrix;
    Transform* m_Father;
    ListNode<Transform> m_SceneRootNode;
    Scene* m_Scene;
    // When this transform's father chain was last found to end at a root (see BreakFatherCycle).
    UInt32 m_HierarchyCheckStamp;
    // Generations of links read (see RepairLinks): when this transform's links were repaired (and
    // with them those of its subtree), when its children list was repaired, and when it was last
    // known to be in its father's children list (a record kept by every change of a list).
    UInt32 m_LinksRepairedStamp;
    UInt32 m_ChildrenRepairedStamp;
    UInt32 m_ListedStamp;
    // Where the father's children list keeps this transform (the list checks it before use).
    UInt32 m_PlaceInFather;

    friend class TransformChildList;
};

// Transform::FlushPendingChangesQuietly of one subtree, again and again, by the one job that writes
// it (an animator's write-back, every frame). It keeps the subtree's transforms in the walk's order,
// each with its children list's version: while none of those lists changed, a call reads the
// transforms themselves and not their lists. The answer and the effects are the transform's own
// call's. Like that call it runs beside other jobs; one caller at a time.
//   TransformSubtreeFlush flush(kMemAnimation);
//   bool quiet = flush.FlushPendingChangesQuietly(root, &MayEnter);
class TransformSubtreeFlush
{
public:
    explicit TransformSubtreeFlush(MemoryLabel label) : m_Entries(label), m_Announced(label) {}
    bool FlushPendingChangesQuietly(Transform& root, bool (*mayEnter)(const Transform&) = nullptr);
    // Lets the kept walk and its memory go.
    void Clear();

private:
    struct Entry
    {
        Transform* transform;
        UInt32 version; // of its children list when it was walked
        UInt32 parent;  // the entry of its father (the root's: 0)
    };
    // The subtree's transforms in the walk's order; false (keeping none) when the subtree is
    // deeper than the walk holds.
    bool Collect(Transform& root);
    // The kept walk, checked while it is read: -1 when a children list changed since it was
    // made, else whether the flush may go ahead quietly (the announced entries then marked).
    int Check(Transform& root, bool (*mayEnter)(const Transform&));

    dynamic_array<Entry> m_Entries;
    dynamic_array<UInt8> m_Announced;
};

// Bounds a walk over fathers or over a subtree. A hierarchy holds no more transforms than are
// alive, so a walk that has taken more steps has gone round a loop of links that the repair after
// loading has not reached yet (it reports them when it does): the walk stops there.
//   TransformWalkBound bound;
//   for (Transform* walk = this; walk != nullptr && bound.Step(); walk = walk->GetParent()) ...
class TransformWalkBound
{
public:
    TransformWalkBound() : m_Limit(Transform::GetLiveCount()) {}
    bool Step()
    {
        if (++m_Steps <= m_Limit)
            return true;
        // Transforms made during the walk may lengthen it; those destroyed do not shorten it.
        const size_t live = Transform::GetLiveCount();
        m_Limit = live > m_Limit ? live : m_Limit;
        return m_Steps <= m_Limit;
    }

private:
    size_t m_Steps = 0;
    size_t m_Limit;
};

// The transform of the active game object that a "/"-separated path of names leads to: the first
// name is a game object active in the hierarchy (a root when the path starts with "/"), the rest a
// path below it. A name matches a whole segment only. Null when none.
Transform* FindGameObjectByPath(const char* path);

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
