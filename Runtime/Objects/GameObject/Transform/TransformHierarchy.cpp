// Editing and searching the tree of transforms: re-parenting, detaching for destruction, sibling
// order, path search, messages to a subtree, scene-root membership and the repair of links read
// from data.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace TransformHierarchyDetail
{
TransformJoinSceneRootsHook s_JoinSceneRootsHook = nullptr;

// Game objects named in a cycle's message.
constexpr int kNamedCycleMembers = 8;
// Beyond this many nested path searches the answer is null.
constexpr int kMaxPathSearchNesting = 2000;
// A children list longer than this finds its duplicates through a hash set.
constexpr size_t kLinearDuplicateScanLimit = 32;

// Father chains found to end at a root are stamped with the current generation (verified), those
// being walked with the next odd value (on the path). Links read from data start a new generation,
// so every load is checked afresh while one load's checks share their work. Links are read on the
// loading thread, checked on the main thread.
std::atomic<UInt32> s_HierarchyGeneration{2};

std::string DescribeTransform(const Transform& transform)
{
    const Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? FormatString("'%s'", gameObject->GetName())
                                 : FormatString("(transform %d without a game object)", transform.GetInstanceID());
}

// Path searches: the nesting of the searches under way, and the searches of one outermost call
// that found nothing. Siblings of the same name are all tried, so without the record a path could
// try every combination of same-named siblings down the tree; with it each (transform, rest of the
// path, active filter) is searched once per call. Main thread only.
struct FailedSearch
{
    const Transform* transform;
    const char* path;
    bool onlyActive;
    bool operator==(const FailedSearch& other) const
    {
        return transform == other.transform && path == other.path && onlyActive == other.onlyActive;
    }
};
struct FailedSearchHash
{
    size_t operator()(const FailedSearch& search) const
    {
        return std::hash<const void*>()(search.transform) * 31 + std::hash<const void*>()(search.path) * 7 +
               size_t(search.onlyActive);
    }
};
typedef std::unordered_set<FailedSearch, FailedSearchHash, std::equal_to<FailedSearch>,
                           LabelledAllocator<FailedSearch, kMemTempAlloc>>
    FailedSearchSet;

// Nested child searches (the limit counts these), and every open search.
int s_PathSearchNesting = 0;
int s_OpenPathSearches = 0;
FailedSearchSet* s_FailedSearches = nullptr;

// Open for the length of a search: the outermost one owns the record of failed searches.
class PathSearchScope
{
public:
    explicit PathSearchScope(bool nested) : m_Nested(nested), m_OwnsRecord(s_OpenPathSearches++ == 0)
    {
        if (m_Nested)
            ++s_PathSearchNesting;
    }
    ~PathSearchScope()
    {
        --s_OpenPathSearches;
        if (m_Nested)
            --s_PathSearchNesting;
        if (m_OwnsRecord && s_FailedSearches != nullptr)
        {
            ORVEX_DELETE(s_FailedSearches, kMemTempAlloc);
            s_FailedSearches = nullptr;
        }
    }
    PathSearchScope(const PathSearchScope&) = delete;
    PathSearchScope& operator=(const PathSearchScope&) = delete;

    bool TooDeep() const { return s_PathSearchNesting > kMaxPathSearchNesting; }
    static bool FailedBefore(const FailedSearch& search)
    {
        return s_FailedSearches != nullptr && s_FailedSearches->count(search) != 0;
    }
    static void RecordFailure(const FailedSearch& search)
    {
        if (s_FailedSearches == nullptr)
            s_FailedSearches = ORVEX_NEW(FailedSearchSet, kMemTempAlloc)();
        s_FailedSearches->insert(search);
    }

private:
    bool m_Nested;
    bool m_OwnsRecord;
};

void SendToGameObject(Transform* transform, const MessageDescriptor& message)
{
    if (Orvex::GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr)
    {
        MessageData none;
        gameObject->SendMessage(message, none);
    }
}
} // namespace TransformHierarchyDetail

void SetTransformJoinSceneRootsHook(TransformJoinSceneRootsHook hook)
{
    TransformHierarchyDetail::s_JoinSceneRootsHook = hook;
}

void Transform::InvalidateHierarchyChecks()
{
    TransformHierarchyDetail::s_HierarchyGeneration.fetch_add(2, std::memory_order_relaxed);
}

UInt32 Transform::GetHierarchyGeneration()
{
    return TransformHierarchyDetail::s_HierarchyGeneration.load(std::memory_order_relaxed);
}

void Transform::JoinSceneRootsIfRoot()
{
    if (m_Father != nullptr || IsPersistent() || m_SceneRootNode.IsInList())
        return;
    if (TransformJoinSceneRootsHook hook = TransformHierarchyDetail::s_JoinSceneRootsHook)
        hook(*this);
}

void Transform::AddFreshChild(Transform& child)
{
    child.m_Father = this;
    ListChild(child);
}

void Transform::ListChild(Transform& child)
{
    m_Children.push_back(&child);
    child.m_ListedStamp = GetHierarchyGeneration();
}

void Transform::InsertChild(size_t index, Transform& child)
{
    m_Children.insert(index, &child);
    child.m_ListedStamp = GetHierarchyGeneration();
}

void Transform::RemoveChild(Transform& child)
{
    // The child knows its place in the list: constant time from anywhere.
    m_Children.erase(&child);
    if (child.m_Father == this)
        child.m_ListedStamp = 0;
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
        if (slow == nullptr || fast == nullptr)
            return false;
        if (slow == fast)
            return true;
    }
}

// Re-parenting.

bool Transform::SetParent(Transform* newFather, int options)
{
    using namespace TransformHierarchyDetail;
    if (newFather == m_Father)
        return true;
    // The refusals: a game object involved being destroyed, a father being activated or
    // deactivated (logged), or the new father in this transform's subtree.
    auto refused = [this](const Transform* father) {
        const Orvex::GameObject* gameObject = GetGameObjectPtr();
        const Orvex::GameObject* fatherObject = father != nullptr ? father->GetGameObjectPtr() : nullptr;
        if ((gameObject != nullptr && gameObject->IsBeingDestroyed()) ||
            (fatherObject != nullptr && fatherObject->IsBeingDestroyed()))
            return true;
        const Orvex::GameObject* oldFatherObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
        if ((oldFatherObject != nullptr && oldFatherObject->IsActivating()) ||
            (fatherObject != nullptr && fatherObject->IsActivating()))
        {
            ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", this);
            return true;
        }
        // A transform never becomes its own ancestor.
        return father != nullptr && IsSelfOrAncestorOf(*father);
    };
    if (refused(newFather))
        return false;

    const bool linksOnly = (options & kLinksOnly) != 0;
    const bool keepWorldValues = !linksOnly && (options & kWorldValuesStay) != 0;
    const SInt32 selfID = GetInstanceID();
    const SInt32 newFatherID = newFather != nullptr ? newFather->GetInstanceID() : 0;
    // (Transforms not in the instance-ID map, ones being loaded, run no script code.)
    auto gone = [](const Transform* transform, SInt32 instanceID, bool mapped) {
        return mapped && Object::IDToPointer(instanceID) != transform;
    };
    const bool selfMapped = Object::IDToPointer(selfID) == this;
    const bool newFatherMapped = newFather != nullptr && Object::IDToPointer(newFatherID) == newFather;
    if (!linksOnly)
    {
        SendBeforeParentChange();
        // The message runs script code, which may have destroyed either transform, moved this one,
        // or begun to destroy or activate a game object involved: the request is weighed again.
        if (gone(this, selfID, selfMapped) || gone(newFather, newFatherID, newFatherMapped))
            return false;
        if (newFather == m_Father)
            return true;
        if (refused(newFather))
            return false;
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    UI::RectTransform* rectTransform = ToRectTransform(this);
    UI::RectTransform::SavedPlacement placement{};
    if (keepWorldValues)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        GetWorldRotationAndScale(worldRotationAndScale);
        if (rectTransform != nullptr)
            placement = rectTransform->SaveBeforeReparent();
    }

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
        oldFather->RemoveChild(*this);
    m_Father = newFather;
    if (newFather != nullptr)
        newFather->ListChild(*this);
    // The scene's roots follow the links before anyone hears of the move (listeners may move it on).
    if (oldFather == nullptr)
        LeaveSceneRoots();
    else if (newFather == nullptr)
        JoinSceneRootsIfRoot();

    if (!linksOnly)
    {
        UInt32 mask = kTransformParentChanged;
        if (keepWorldValues)
        {
            SetPositionAndRotationSilently(worldPosition, worldRotation);
            SetLocalScaleFromWorldMatrix(worldRotationAndScale);
            if (rectTransform != nullptr)
                rectTransform->AdjustAfterReparent(placement);
        }
        else
            mask |= kTransformValuesChanged;
        // The messages run script code: the fathers are named by instance ID from here on.
        const SInt32 oldFatherID = oldFather != nullptr ? oldFather->GetInstanceID() : 0;
        NotifyTransformChanged(mask);
        SendToGameObject(CastObjectTo<Transform>(Object::IDToPointer(oldFatherID)), kOnTransformChildrenChanged);
        SendToGameObject(CastObjectTo<Transform>(Object::IDToPointer(newFatherID)), kOnTransformChildrenChanged);
        if (gone(this, selfID, selfMapped))
            return true;
    }
    InvalidateCacheRecursive();
    return true;
}

void Transform::SetLocalScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale)
{
    m_LocalScale = Vector3f(1.0F, 1.0F, 1.0F);
    Matrix3x3f inverse;
    GetWorldRotationAndScale(inverse);
    // A singular matrix inverts to zeros: the local scale becomes 0.
    inverse.Invert();
    Matrix3x3f scale;
    MultiplyMatrices3x3(inverse, worldRotationAndScale, scale);
    m_LocalScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
    UpdateScaleClass();
}

void Transform::RemoveFromParent(bool notify)
{
    if (m_Father == nullptr)
        return;
    const bool tell = notify && GetGameObjectPtr() != nullptr;
    const SInt32 selfID = GetInstanceID();
    const SInt32 fatherID = m_Father->GetInstanceID();
    // (A transform not in the instance-ID map, one being loaded, runs no script code.)
    const bool mapped = Object::IDToPointer(selfID) == this;
    if (tell)
    {
        // Script code hears it first and may have moved the transform away itself.
        SendBeforeParentChange();
        if ((mapped && Object::IDToPointer(selfID) != this) || m_Father == nullptr ||
            m_Father->GetInstanceID() != fatherID)
            return;
    }
    Transform* father = m_Father;
    father->RemoveChild(*this);
    // The link goes with the entry: the father may be destroyed while this transform lives on (it
    // survives its father's destruction, or script code runs before its own is done).
    m_Father = nullptr;
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsBeingDestroyed())
    {
        // It lives on as a root.
        JoinSceneRootsIfRoot();
        InvalidateCacheRecursive();
    }
    if (tell)
    {
        NotifyTransformChanged(kTransformParentChanged);
        TransformHierarchyDetail::SendToGameObject(CastObjectTo<Transform>(Object::IDToPointer(fatherID)),
                                                   kOnTransformChildrenChanged);
    }
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    const int count = int(siblings.size());
    if (index >= 0 && index < count && siblings.IndexOf(this) == index)
        return;
    // Past the end means the last place; before the start the first.
    const int place = std::max(0, std::min(index, count - 1));
    m_Father->RemoveChild(*this);
    m_Father->InsertChild(size_t(place), *this);
    if (notify)
        NotifyTransformChanged(kTransformSiblingOrderChanged);
}

void Transform::SendBeforeParentChange()
{
    MessageData none;
    SendMessageToHierarchy(kOnBeforeTransformParentChanged, none);
}

void Transform::SendMessageToHierarchy(const MessageDescriptor& message, MessageData& data)
{
    // The messages may run script code that destroys or moves any transform of the subtree, this
    // one included: the walk holds instance IDs (with the father each was listed under, 0 for this
    // transform) and passes over a transform that is gone or has left its place, with its subtree.
    // None gets the message twice.
    struct Step
    {
        SInt32 transformID;
        SInt32 fatherID;
    };
    dynamic_array<Step> open(kMemTempAlloc);
    std::unordered_set<SInt32, std::hash<SInt32>, std::equal_to<SInt32>, LabelledAllocator<SInt32, kMemTempAlloc>>
        reached;
    // (A transform not in the instance-ID map, one being loaded, runs no script code.)
    const bool mapped = Object::IDToPointer(GetInstanceID()) == this;
    auto find = [this, mapped](const Step& step) {
        return step.fatherID == 0 && !mapped ? this : CastObjectTo<Transform>(Object::IDToPointer(step.transformID));
    };
    open.push_back(Step{GetInstanceID(), 0});
    TransformWalkBound bound;
    while (!open.empty() && bound.Step())
    {
        const Step step = open.back();
        open.pop_back();
        Transform* transform = find(step);
        if (transform == nullptr ||
            (step.fatherID != 0 &&
             (transform->m_Father == nullptr || transform->m_Father->GetInstanceID() != step.fatherID)) ||
            !reached.insert(step.transformID).second)
            continue;
        if (Orvex::GameObject* gameObject = transform->GetGameObjectPtr())
        {
            gameObject->SendMessage(message, data);
            transform = find(step);
            if (transform == nullptr)
                continue;
        }
        for (auto child = transform->m_Children.rbegin(); child != transform->m_Children.rend(); ++child)
            open.push_back(Step{(*child)->GetInstanceID(), step.transformID});
    }
}

// Search.

Transform* Transform::FindChildByPath(const char* path, bool onlyActive)
{
    using namespace TransformHierarchyDetail;
    PathSearchScope scope(true);
    if (scope.TooDeep() || path == nullptr)
        return nullptr;
    if (path[0] == '\0')
        return this;
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        if (path[2] == '\0' || m_Father == nullptr)
            return m_Father;
        return m_Father->FindChildByPath(path + 3, false);
    }
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const FailedSearch search{this, path, onlyActive};
    if (PathSearchScope::FailedBefore(search))
        return nullptr;
    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    for (Transform* child : m_Children)
    {
        const Orvex::GameObject* gameObject = child->GetGameObjectPtr();
        if (gameObject == nullptr || (onlyActive && !gameObject->IsActiveInHierarchy()))
            continue;
        const char* name = gameObject->GetName();
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Deeper levels search every child, and a sibling of the same name is tried next.
        if (Transform* found = child->FindChildByPath(slash + 1, false))
            return found;
    }
    PathSearchScope::RecordFailure(search);
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    using namespace TransformHierarchyDetail;
    PathSearchScope scope(false);
    Orvex::ActiveGameObjectLists* lists = Orvex::GetActiveGameObjectLists();
    if (path == nullptr || lists == nullptr)
        return nullptr;
    const bool fromRoot = path[0] == '/';
    if (fromRoot)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    for (List<Orvex::GameObject>* list : {&lists->tagged, &lists->untagged})
    {
        for (Orvex::GameObject& gameObject : *list)
        {
            // A name matches a whole segment: "AB" is not the object "A" followed by "B".
            const char* name = gameObject.GetName();
            const size_t length = std::strlen(name);
            if (std::strncmp(path, name, length) != 0 || (path[length] != '/' && path[length] != '\0'))
                continue;
            Transform* transform = gameObject.QueryTransform();
            if (transform == nullptr || (fromRoot && transform->GetParent() != nullptr))
                continue;
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0')
                return transform;
            if (Transform* found = transform->FindChildByPath(rest, true))
                return found;
        }
    }
    return nullptr;
}

CoreString Transform::GetPathRelativeTo(const Transform* ancestor) const
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    TransformWalkBound bound;
    for (const Transform* walk = this; walk != ancestor && walk != nullptr && bound.Step(); walk = walk->m_Father)
        chain.push_back(walk);
    CoreString path;
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i != 0)
            path += "/";
    }
    return path;
}

// Consistency after loading.

void Transform::CheckConsistency()
{
    RepairLoadedValues();
    // The component's own check may announce this transform to its subtree (a game object that
    // did not list it takes it in): the links below are mended first, so that no walk meets a loop.
    // A transform whose links were repaired in this generation had its subtree walked then.
    const UInt32 generation = GetHierarchyGeneration();
    dynamic_array<Transform*> open(kMemTempAlloc);
    open.push_back(this);
    TransformWalkBound bound;
    while (!open.empty() && bound.Step())
    {
        Transform* transform = open.back();
        open.pop_back();
        if (transform->m_LinksRepairedStamp == generation)
            continue;
        transform->RepairLinks(generation);
        open.insert(open.end(), transform->m_Children.begin(), transform->m_Children.end());
    }
    Super::CheckConsistency();
}

void Transform::RepairLinks(UInt32 generation)
{
    m_LinksRepairedStamp = generation;
    // The father's list, once repaired, marks every child it keeps: a child left unmarked is
    // missing from it. No scan of the father's list per child, which is quadratic for wide
    // fathers.
    if (m_Father != nullptr)
    {
        m_Father->RepairChildrenList(generation);
        if (m_ListedStamp != generation)
        {
            m_Father->m_Children.push_back(this);
            m_ListedStamp = generation;
        }
    }
    RepairChildrenList(generation);
    BreakFatherCycle();
}

void Transform::RepairLoadedValues()
{
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
    {
        if (!std::isfinite(*value))
            *value = 0.0F;
    }
    const float length = Magnitude(m_LocalRotation);
    m_LocalRotation = length < 1e-5F ? Quaternionf::identity : m_LocalRotation * (1.0F / length);
    UpdateScaleClass();
}

void Transform::RepairChildrenList(UInt32 generation)
{
    using namespace TransformHierarchyDetail;
    if (m_ChildrenRepairedStamp == generation)
        return;
    m_ChildrenRepairedStamp = generation;
    for (; m_UnloadedChildren > 0; --m_UnloadedChildren)
        ErrorStringInstanceID("CheckConsistency: Transform child can't be loaded", GetInstanceID());

    // Long lists count their entries once instead of scanning the list for every child.
    std::unordered_map<const Transform*, int, std::hash<const Transform*>, std::equal_to<const Transform*>,
                       LabelledAllocator<std::pair<const Transform* const, int>, kMemTempAlloc>>
        occurrences;
    const dynamic_array<Transform*> loaded(m_Children.begin(), m_Children.end(), kMemTempAlloc);
    dynamic_array<Transform*> kept(kMemTempAlloc);
    const bool counted = loaded.size() > kLinearDuplicateScanLimit;
    if (counted)
    {
        for (const Transform* child : loaded)
            ++occurrences[child];
    }
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        Transform* child = loaded[i];
        if (child == nullptr)
        {
            ErrorStringInstanceID("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        // The child's own father decides: taking a child in could close a loop behind the checks.
        if (child->m_Father != this)
        {
            ErrorStringInstanceID("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        // A child kept already loses its later links silently; the first one reports them.
        bool linkedAgain;
        if (counted)
        {
            int& count = occurrences[child];
            if (count == 0)
                continue;
            linkedAgain = count > 1;
            count = 0;
        }
        else
        {
            if (std::find(kept.begin(), kept.end(), child) != kept.end())
                continue;
            linkedAgain = std::find(loaded.begin() + i + 1, loaded.end(), child) != loaded.end();
        }
        if (linkedAgain)
            ErrorStringInstanceID("CheckConsistency: Transform child is linked multiple times to parent; removed "
                                  "extraneous links from parent",
                                  child->GetInstanceID());
        child->m_ListedStamp = generation;
        kept.push_back(child);
    }
    m_Children.clear();
    for (Transform* child : kept)
        m_Children.push_back(child);
}

void Transform::BreakFatherCycle()
{
    using namespace TransformHierarchyDetail;
    const UInt32 verified = s_HierarchyGeneration.load(std::memory_order_relaxed);
    const UInt32 onPath = verified + 1;
    dynamic_array<Transform*> path(kMemTempAlloc);
    Transform* cycleStart = nullptr;
    for (Transform* walk = this; walk != nullptr; walk = walk->m_Father)
    {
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
    for (Transform* walk : path)
        walk->m_HierarchyCheckStamp = verified;
}

// Taking over from a dropped transform of the other kind.

void Transform::TakeLocalValuesFrom(const Transform& source)
{
    SetLocalValues(source.m_LocalRotation, source.m_LocalPosition, source.m_LocalScale);
}

void Transform::TakeOverFrom(Transform& dropped, bool copyValues)
{
    // A rect transform keeps its own flag: it always handles the message itself.
    m_HasChangeReceivers = m_HasChangeReceivers || dropped.m_HasChangeReceivers;
    // Broken data may hang one transform of a game object under the other.
    if (m_Father == &dropped)
    {
        dropped.RemoveChild(*this);
        m_Father = nullptr;
    }

    if (Transform* parent = dropped.m_Father)
    {
        // Taking the dropped one's place under a father inside its own subtree would close a loop.
        if (m_Father == nullptr && parent->m_Children.Contains(&dropped) && !IsSelfOrAncestorOf(*parent))
        {
            parent->m_Children.replace(&dropped, this);
            m_Father = parent;
            m_ListedStamp = GetHierarchyGeneration();
            LeaveSceneRoots();
        }
        else
            parent->RemoveChild(dropped);
        dropped.m_Father = nullptr;
    }

    for (Transform* child : dropped.m_Children)
    {
        if (m_Children.Contains(child))
        {
            child->m_Father = this;
            child->m_ListedStamp = GetHierarchyGeneration();
        }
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
            ListChild(*child);
        }
    }
    dropped.m_Children.clear();
    if (m_Father == nullptr)
        JoinSceneRootsIfRoot();

    if (copyValues)
        TakeLocalValuesFrom(dropped);
}

void ListHierarchy(Orvex::GameObject& root, dynamic_array<HierarchyStep>& steps)
{
    struct Open
    {
        Orvex::GameObject* gameObject;
        int nextChild;
    };
    std::unordered_set<const Orvex::GameObject*, std::hash<const Orvex::GameObject*>,
                       std::equal_to<const Orvex::GameObject*>,
                       LabelledAllocator<const Orvex::GameObject*, kMemTempAlloc>>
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
            Orvex::GameObject* child = transform->GetChild(top.nextChild++).GetGameObjectPtr();
            if (child == nullptr || !entered.insert(child).second)
                continue;
            steps.push_back(HierarchyStep{child, int(open.size()), false});
            open.push_back(Open{child, 0});
            continue;
        }
        steps.push_back(HierarchyStep{top.gameObject, int(open.size()) - 1, true});
        open.pop_back();
    }
}
