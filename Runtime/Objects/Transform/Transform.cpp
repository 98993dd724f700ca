/*
 * Keeps the hierarchy as two halves that must agree, each transform's father pointer and the
 * father's ordered children list. SetParent and TakeOverFrom change both halves together and
 * refuse links that would close a loop. A read stores both halves as the data gives them, so
 * CheckConsistency has to run afterwards to reconcile them and cut father cycles. A transform left
 * without a father can be handed to the scene layer through one global hook. ListHierarchy walks
 * the children lists and does not rely on them being free of loops.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include "Runtime/Core/Containers/LabelledAllocator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

ORVEX_IMPLEMENT_CLASS(Transform, Transform, nullptr, nullptr, nullptr)

namespace TransformDetail
{
TransformJoinSceneRootsHook s_JoinSceneRootsHook = nullptr;

constexpr UInt32 kLocalValueMetaFlags = 0x800;
constexpr UInt32 kChildrenMetaFlags = 0x10041;
constexpr UInt32 kFatherMetaFlags = 0x10001;
// Game objects named in a cycle's message.
constexpr int kNamedCycleMembers = 8;

// Father chains found to end at a root are stamped with the current generation (verified), those
// being walked with the next odd value (on the path). Links read from data start a new generation,
// so every load is checked afresh while one load's checks share their work. Links are read on the
// loading thread, checked on the main thread.
std::atomic<UInt32> s_HierarchyGeneration{2};

// Steps by two so that the generation stays even and the odd value after it stays free as the
// on-path mark. Going from 2 to 4, old stamps of 2 or 3 match neither 4 nor 5, so those chains
// count as unchecked.
void InvalidateHierarchyChecks()
{
    s_HierarchyGeneration.fetch_add(2, std::memory_order_relaxed);
}

std::string DescribeTransform(const Transform& transform)
{
    const Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? FormatString("'%s'", gameObject->GetName())
                                 : FormatString("(transform %d without a game object)", transform.GetInstanceID());
}

// One entry of the children list, serialized as a "PPtr<Transform>".
struct ChildReference
{
    Transform* pointer = nullptr;

    static const char* GetTypeString() { return pptr_detail::ReferenceTypeString<Transform>(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ObjectPointerReference<Transform> reference(pointer, "m_Children");
        reference.Transfer(transfer);
    }
};
} // namespace TransformDetail

template<typename TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    using namespace TransformDetail;
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kLocalValueMetaFlags);
    // A read fills the scale directly rather than through SetLocalValues, so the class would go
    // stale without this. The pending change bits stay as they were.
    if constexpr (TransferFunction::IsReading())
        UpdateScaleClass();
    if (transfer.GetFlags() & kIgnoreObjectLinks)
        return;

    dynamic_array<ChildReference> children(kMemTempAlloc);
    children.resize(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i].pointer = m_Children[i];
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    // Reading replaces the list, and so does a remapping pass that writes back. Other passes only
    // visit the temporary copy and leave m_Children and the generation alone.
    bool storeChildren = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapping())
        storeChildren = transfer.IsWritingBack();
    if (storeChildren)
    {
        InvalidateHierarchyChecks();
        // Children that could not be resolved are dropped rather than kept as null entries.
        m_Children.clear();
        for (const ChildReference& child : children)
        {
            if (child.pointer != nullptr)
                m_Children.push_back(child.pointer);
        }
    }
    // This fills only the transform's own pointer. The father's list may still lack this transform
    // until CheckConsistency adds it.
    ObjectPointerReference<Transform> father(m_Father, "m_Father");
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
}

ORVEX_IMPLEMENT_SERIALIZE(Transform)

Transform::Transform(MemoryLabel label)
    : Component(label), m_LocalScale(1.0F, 1.0F, 1.0F), m_HasChangeReceivers(false), m_PendingChanges(kValuesChanged), m_ScaleClass(0),
      m_Children(label), m_Father(nullptr), m_SceneRootNode(this), m_Scene(nullptr), m_HierarchyCheckStamp(0)
{
}

// Clears the father of each listed child without testing that it was this transform, so children
// that have moved elsewhere must be off the list by then. The released children join no scene's
// roots here.
Transform::~Transform()
{
    if (m_Father != nullptr)
        m_Father->RemoveChild(*this);
    for (Transform* child : m_Children)
        child->m_Father = nullptr;
}

void Transform::InitializeDefaults()
{
    Super::InitializeDefaults();
    SetLocalValues(Quaternionf::identity, Vector3f::zero, Vector3f(1.0F, 1.0F, 1.0F));
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    JoinSceneRootsIfRoot();
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    RepairChildrenList();
    // Membership comes out the same whichever of the two is checked first: a father checked later
    // keeps this entry, because RepairChildrenList finds that the child names it.
    if (m_Father != nullptr && std::find(m_Father->m_Children.begin(), m_Father->m_Children.end(), this) ==
                                   m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);
    BreakFatherCycle();
}

// Compacts the list in place, and the first occurrence of a child keeps its place among the
// siblings. For the list a, null, b, a, where a names this father and b another, only the first a
// stays. The b and the second a lead to one error together, while a null is skipped silently.
void Transform::RepairChildrenList()
{
    size_t kept = 0;
    bool dropped = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr || child == this ||
            std::find(m_Children.begin(), m_Children.begin() + kept, child) != m_Children.begin() + kept)
        {
            dropped |= child != nullptr;
            continue;
        }
        // The child's own father decides: taking a child in could close a loop behind the checks.
        if (child->m_Father != this)
        {
            dropped = true;
            continue;
        }
        m_Children[kept++] = child;
    }
    m_Children.resize(kept);
    if (dropped)
        ErrorStringObject(FormatString("The transform of %s lists children that are not its own. Removing them!",
                                       TransformDetail::DescribeTransform(*this).c_str()),
                          this);
}

// Follows the fathers and marks each transform as on the path; meeting a marked one again means a
// cycle. If A's father is B, B's is C and C's is B, the walk from A comes back to B, so B becomes
// the root and A, which only hangs below the cycle, keeps its father.
void Transform::BreakFatherCycle()
{
    using namespace TransformDetail;
    const UInt32 verified = s_HierarchyGeneration.load(std::memory_order_relaxed);
    const UInt32 onPath = verified + 1;
    dynamic_array<Transform*> path(kMemTempAlloc);
    Transform* cycleStart = nullptr;
    for (Transform* walk = this; walk != nullptr; walk = walk->m_Father)
    {
        // The rest of this chain is already known to end at a root in this generation, so shared
        // ancestors are walked once.
        if (walk->m_HierarchyCheckStamp == verified)
            break;
        if (walk->m_HierarchyCheckStamp == onPath)
        {
            cycleStart = walk;
            break;
        }
        walk->m_HierarchyCheckStamp = onPath;
        path.push_back(walk);
    }
    if (cycleStart != nullptr)
    {
        std::string names = DescribeTransform(*cycleStart);
        int named = 1;
        // Names at most eight members: a cycle of eight is listed in full, a longer one ends in
        // dots. A transform that is its own father gives a single name, as the loop does not run.
        for (Transform* walk = cycleStart->m_Father; walk != cycleStart; walk = walk->m_Father)
        {
            if (named++ == kNamedCycleMembers)
            {
                names += " ...";
                break;
            }
            names += ", " + DescribeTransform(*walk);
        }
        ErrorStringObject(FormatString("The hierarchy has a cycle: the transforms of %s are each other's ancestors. "
                                       "Making %s a root!",
                                       names.c_str(), DescribeTransform(*cycleStart).c_str()),
                          cycleStart);
        cycleStart->m_Father->RemoveChild(*cycleStart);
        cycleStart->m_Father = nullptr;
    }
    // With the cycle cut, each walked transform now reaches a root. Leaving the on-path mark in
    // place would make the next check in this generation report a false cycle.
    for (Transform* walk : path)
        walk->m_HierarchyCheckStamp = verified;
}

bool Transform::IsSelfOrAncestorOf(const Transform& other) const
{
    // Two cursors at one and two steps: they meet when the chain loops.
    const Transform* slow = &other;
    const Transform* fast = &other;
    for (;;)
    {
        if (slow == this)
            return true;
        slow = slow->m_Father;
        for (int step = 0; step < 2 && fast != nullptr; ++step)
        {
            fast = fast->m_Father;
            if (fast == this)
                return true;
        }
        // Slow compared the starting transform and fast each father it stepped to, so reaching the
        // end proves that this transform is not in the chain.
        if (slow == nullptr || fast == nullptr)
            return false;
        // A looping chain answers true so that SetParent and TakeOverFrom refuse to link into it.
        if (slow == fast)
            return true;
    }
}

void Transform::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    LeaveSceneRoots();
}

void SetTransformJoinSceneRootsHook(TransformJoinSceneRootsHook hook)
{
    TransformDetail::s_JoinSceneRootsHook = hook;
}

void Transform::JoinSceneRootsIfRoot()
{
    // The list test makes repeated calls harmless: a transform already in a root list stays where
    // it is.
    if (m_Father != nullptr || IsPersistent() || m_SceneRootNode.IsInList())
        return;
    if (TransformJoinSceneRootsHook hook = TransformDetail::s_JoinSceneRootsHook)
        hook(*this);
}

// Changes the list only, so the caller must also clear or replace the child's father. A child that
// is not listed is ignored, which half-linked data can bring about.
void Transform::RemoveChild(Transform& child)
{
    auto found = std::find(m_Children.begin(), m_Children.end(), &child);
    if (found != m_Children.end())
        m_Children.erase(found);
}

void Transform::DetachFromFather()
{
    if (m_Father == nullptr)
        return;
    m_Father->RemoveChild(*this);
    m_Father = nullptr;
}

// Setting the present father again changes nothing, not even the order among siblings. The local
// values are kept, so they now count relative to the new father.
void Transform::SetParent(Transform* parent)
{
    // A transform never becomes its own ancestor.
    if (parent == m_Father || (parent != nullptr && IsSelfOrAncestorOf(*parent)))
        return;
    if (m_Father != nullptr)
        m_Father->RemoveChild(*this);
    m_Father = parent;
    if (parent != nullptr)
    {
        parent->m_Children.push_back(this);
        LeaveSceneRoots();
    }
    else
        JoinSceneRootsIfRoot();
    // Comes last because the activation is to be evaluated with the new links in place.
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshActivation();
}

void Transform::SetLocalValues(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale)
{
    m_LocalRotation = rotation;
    m_LocalPosition = position;
    m_LocalScale = scale;
    m_PendingChanges |= kValuesChanged;
    UpdateScaleClass();
}

void Transform::UpdateScaleClass()
{
    const float x = m_LocalScale.x;
    const float y = m_LocalScale.y;
    const float z = m_LocalScale.z;
    // A mirrored scale has a negative product, so two negative axes cancel out: (-1, -2, 1) gives
    // 2 and class 2, while (-1, 2, 1) gives -2 and class 6. Differences up to 1e-4 between
    // neighbouring axes still count as uniform.
    if (std::fabs(x - y) > 1e-4F || std::fabs(y - z) > 1e-4F)
        m_ScaleClass = x * y * z < 0.0F ? 6 : 2;
    else if (std::fabs(x - 1.0F) <= 1e-4F)
        m_ScaleClass = 0;
    else
        m_ScaleClass = x < 0.0F ? 6 : 1;
}

void Transform::TakeLocalValuesFrom(const Transform& source)
{
    SetLocalValues(source.m_LocalRotation, source.m_LocalPosition, source.m_LocalScale);
}

void Transform::TakeOverFrom(Transform& dropped, bool copyValues)
{
    m_HasChangeReceivers = dropped.m_HasChangeReceivers;
    // Broken data may hang one transform of a game object under the other.
    if (m_Father == &dropped)
    {
        dropped.RemoveChild(*this);
        m_Father = nullptr;
    }

    if (Transform* parent = dropped.m_Father)
    {
        // Overwriting the entry keeps the dropped transform's position among its siblings, where
        // removing and appending would move it to the end.
        auto place = std::find(parent->m_Children.begin(), parent->m_Children.end(), &dropped);
        // Taking the dropped one's place under a father inside its own subtree would close a loop.
        if (m_Father == nullptr && place != parent->m_Children.end() && !IsSelfOrAncestorOf(*parent))
        {
            *place = this;
            m_Father = parent;
            LeaveSceneRoots();
        }
        else
            parent->RemoveChild(dropped);
        dropped.m_Father = nullptr;
    }

    for (Transform* child : dropped.m_Children)
    {
        // A child already listed here only needs its father set; adding it again would create a
        // duplicate.
        if (std::find(m_Children.begin(), m_Children.end(), child) != m_Children.end())
            child->m_Father = this;
        else if (child->IsSelfOrAncestorOf(*this))
        {
            // Moving it under this one would close a loop: it becomes a root instead.
            if (child->m_Father == &dropped)
                child->m_Father = nullptr;
            child->JoinSceneRootsIfRoot();
        }
        else
        {
            child->m_Father = this;
            m_Children.push_back(child);
        }
    }
    // Must happen before the dropped transform is destroyed, since its destructor would clear the
    // father of each child still listed.
    dropped.m_Children.clear();
    if (m_Father == nullptr)
        JoinSceneRootsIfRoot();

    if (copyValues)
        TakeLocalValuesFrom(dropped);
}

// Keeps its own stack of open game objects, each with the index of its next child. For a root R
// with children A and C, and B below A, the steps are R, A and B entered, B and A left, C entered
// and left, then R left. Steps are appended to what the array already holds.
void ListHierarchy(Orvex::GameObject& root, dynamic_array<HierarchyStep>& steps)
{
    struct Open
    {
        Orvex::GameObject* gameObject;
        int nextChild;
    };
    std::unordered_set<const Orvex::GameObject*, std::hash<const Orvex::GameObject*>,
                       std::equal_to<const Orvex::GameObject*>, LabelledAllocator<const Orvex::GameObject*, kMemTempAlloc>>
        entered;
    dynamic_array<Open> open(kMemTempAlloc);
    entered.insert(&root);
    steps.push_back(HierarchyStep{&root, 0, false});
    open.push_back(Open{&root, 0});
    while (!open.empty())
    {
        Open& top = open.back();
        Transform* transform = top.gameObject->QueryTransform();
        if (transform != nullptr && top.nextChild < transform->GetChildCount())
        {
            // The index moves on before the child is judged, so a skipped child is not tried
            // again. A child without a game object is passed over together with its subtree.
            Orvex::GameObject* child = transform->GetChild(top.nextChild++).GetGameObjectPtr();
            if (child == nullptr || !entered.insert(child).second)
                continue;
            // The stack size before the push is the child's depth: with only the root open it is
            // 1. The push may move the stack's storage, so top must not be used after it.
            steps.push_back(HierarchyStep{child, int(open.size()), false});
            open.push_back(Open{child, 0});
            continue;
        }
        steps.push_back(HierarchyStep{top.gameObject, int(open.size()) - 1, true});
        open.pop_back();
    }
}
