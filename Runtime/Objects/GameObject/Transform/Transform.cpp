/*
 * Keeps a node of the hierarchy: local rotation, position and scale, the links to father and
 * children, and a lazily computed local-to-world matrix. Ordinary setters store a value and call
 * NotifyTransformChanged, which visits the subtree, drops cached matrices and sends messages;
 * pending setters record bits until a flush announces them or clears them quietly. World positions
 * and rotations are computed on demand by walking up the fathers. A cached matrix depends on the
 * ancestors too, so code that stores a value without notifying leaves it to its caller to notify
 * or invalidate.
 */
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

ORVEX_IMPLEMENT_CLASS(Transform, Transform, nullptr, nullptr, nullptr)

namespace TransformDetail
{
constexpr UInt32 kLocalValueMetaFlags = 0x800;
constexpr UInt32 kChildrenMetaFlags = 0x10041;
constexpr UInt32 kFatherMetaFlags = 0x10001;
// Below this length a rotation is replaced by the identity, and a scale divides to 0.
constexpr float kDegenerateEpsilon = 1e-5F;
// The transforms one pass of GetLocalToWorldMatrix caches; a longer uncached chain is finished by
// the unbounded walk.
constexpr int kMaxCachedChain = 31;

// A plain count that publishes no other data, so relaxed ordering is enough.
std::atomic<size_t> s_LiveTransforms{0};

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

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    // A quaternion of almost no length has no usable direction, and dividing by that length would
    // give huge or undefined components.
    const float length = Magnitude(q);
    return length < kDegenerateEpsilon ? Quaternionf::identity : q * (1.0F / length);
}

float InverseOrZero(float s)
{
    // A flattened axis yields 0 where a division would yield infinity. A scale of (2, 0, 1)
    // inverts to (0.5, 0, 1): that axis is lost, but the result stays finite.
    return std::fabs(s) > kDegenerateEpsilon ? 1.0F / s : 0.0F;
}

// The transforms from the root down to (and with) the transform.
void CollectChainFromRoot(const Transform& transform, dynamic_array<const Transform*>& chain)
{
    TransformWalkBound bound;
    for (const Transform* walk = &transform; walk != nullptr && bound.Step(); walk = walk->GetParent())
        chain.push_back(walk);
    // The links lead upwards, so the chain is gathered nearest first and then turned round.
    std::reverse(chain.begin(), chain.end());
}

// The inverse of one transform's local matrix.
void GetLocalInverseMatrix(const Transform& transform, Matrix4x4f& out)
{
    out.SetTRInverse(transform.GetLocalPosition(), transform.GetLocalRotation());
    if (transform.GetScaleClass() != 0)
    {
        const Vector3f& s = transform.GetLocalScale();
        Matrix4x4f inverseScale;
        // The local matrix applies scale, then rotation, then translation, so its inverse undoes
        // the scale last, which means multiplying it in from the left.
        inverseScale.SetScale(Vector3f(InverseOrZero(s.x), InverseOrZero(s.y), InverseOrZero(s.z)));
        // A copy, because the product is written into the matrix that would otherwise be its own
        // operand.
        const Matrix4x4f unscaled = out;
        MultiplyMatrices4x4(inverseScale, unscaled, out);
    }
}
} // namespace TransformDetail

template<typename TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    using namespace TransformDetail;
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kLocalValueMetaFlags);
    // The scale class is not serialized. Left as it was, it would make GetLocalTRSMatrix choose
    // the wrong form for the values just read.
    if constexpr (TransferFunction::IsReading())
        UpdateScaleClass();
    // With this flag the local values are transferred and both links stay as they are.
    if (transfer.GetFlags() & kIgnoreObjectLinks)
        return;

    // The children go through a temporary list of references, so a pass that merely looks at the
    // links leaves m_Children untouched. The list is taken over below when reading, or when a
    // remapping pass writes back.
    dynamic_array<ChildReference> children(kMemTempAlloc);
    children.reserve(m_Children.size());
    for (Transform* child : m_Children)
        children.push_back(ChildReference{child});
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    bool storeChildren = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapping())
        storeChildren = transfer.IsWritingBack();
    if (storeChildren)
    {
        InvalidateHierarchyChecks();
        // Children that could not be resolved are not kept as null entries: they are counted for
        // CheckConsistency to report.
        m_Children.clear();
        size_t unloaded = 0;
        for (const ChildReference& child : children)
        {
            if (child.pointer != nullptr)
                m_Children.push_back(child.pointer);
            else
                ++unloaded;
        }
        // Clamped because the counter has 16 bits: 70000 would otherwise wrap round to 4464.
        m_UnloadedChildren = UInt16(std::min<size_t>(unloaded, 0xFFFF));
    }
    ObjectPointerReference<Transform> father(m_Father, "m_Father");
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
}

ORVEX_IMPLEMENT_SERIALIZE(Transform)

Transform::Transform(MemoryLabel label)
    : Component(label), m_LocalScale(1.0F, 1.0F, 1.0F), m_HasChangeReceivers(false), m_CachedType(0),
      m_CacheValid(false), m_PendingChanges(kTransformValuesChanged), m_ScaleClass(0), m_DestroyedWithSubtree(false),
      m_UnloadedChildren(0), m_Children(label), m_CachedMatrix(Matrix4x4f::identity), m_Father(nullptr),
      m_SceneRootNode(this), m_Scene(nullptr), m_HierarchyCheckStamp(0), m_LinksRepairedStamp(0),
      m_ChildrenRepairedStamp(0), m_ListedStamp(0), m_PlaceInFather(0)
{
    // A new transform starts with the value bits pending and no valid matrix, so its first flush
    // treats its values as changed.
    TransformDetail::s_LiveTransforms.fetch_add(1, std::memory_order_relaxed);
}

size_t Transform::GetLiveCount()
{
    return TransformDetail::s_LiveTransforms.load(std::memory_order_relaxed);
}

Transform::~Transform()
{
    TransformDetail::s_LiveTransforms.fetch_sub(1, std::memory_order_relaxed);
    // After PrepareForDestroy the father is null and the list empty, so this does nothing. For a
    // transform destroyed without that call, it keeps father and children from holding a dangling
    // pointer.
    if (m_Father != nullptr)
        m_Father->RemoveChild(*this);
    for (Transform* child : m_Children)
        child->m_Father = nullptr;
}

void Transform::InitializeDefaults()
{
    Super::InitializeDefaults();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f(1.0F, 1.0F, 1.0F);
    UpdateScaleClass();
    // Dropped here as well, because without a game object the notification that would do it is not
    // sent.
    m_CacheValid = false;
    if (GetGameObjectPtr() != nullptr)
        NotifyTransformChanged(kTransformValuesChanged);
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (mode == kPostLoadSceneCreated)
    {
        InvalidateCacheRecursive();
        UpdateScaleClass();
        // The loaded bit marks this as no direct move, so a rect transform's handler does not
        // shift its anchored position.
        NotifyTransformChanged(kTransformValuesChanged | kTransformLoaded);
    }
    JoinSceneRootsIfRoot();
}

void Transform::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    LeaveSceneRoots();
    // When the whole subtree is destroyed together, the neighbours are not touched and this side's
    // links are simply dropped. Otherwise the father must forget this child, and the children are
    // left without a father.
    if (!m_DestroyedWithSubtree)
    {
        if (m_Father != nullptr)
            m_Father->RemoveChild(*this);
        for (Transform* child : m_Children)
            child->m_Father = nullptr;
    }
    m_Father = nullptr;
    m_Children.clear();
}

UInt32 Transform::GetSupportedMessages()
{
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    const MessageRegistry* registry = GetMessageRegistry();
    if (gameObject == nullptr || registry == nullptr)
        return 0;
    for (const Orvex::GameObject::ComponentPair& entry : gameObject->GetComponentList())
    {
        // One handling component is enough, since the answer is a single bit that
        // SupportedMessagesDidChange stores as m_HasChangeReceivers.
        if (entry.component != nullptr && registry->HandlesMessage(entry.classID, kOnTransformChanged.messageID))
            return kTransformChangeReceiversMessageBit;
    }
    return 0;
}

void Transform::SupportedMessagesDidChange(UInt32 mask)
{
    m_HasChangeReceivers = (mask & kTransformChangeReceiversMessageBit) != 0;
}

// Local values.

void Transform::SetLocalPosition(const Vector3f& position)
{
    // An exact comparison: even a tiny move notifies here, while the pending setter ignores steps
    // up to 1e-5.
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    NotifyTransformChanged(kTransformPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // The rotation is stored as given. InverseTransformDirection and similar code invert by
    // conjugating, which holds for unit length, so other input belongs in
    // SetLocalRotationNormalized.
    if (rotation == m_LocalRotation)
        return;
    m_LocalRotation = rotation;
    NotifyTransformChanged(kTransformRotationChanged);
}

void Transform::SetLocalRotationNormalized(const Quaternionf& rotation)
{
    SetLocalRotation(TransformDetail::NormalizeOrIdentity(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    // Must come before the notification, since a receiver may ask for the matrix and its form is
    // chosen by the class.
    UpdateScaleClass();
    NotifyTransformChanged(kTransformValuesChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Normalized before the comparison, so that a scaled copy of the current rotation can count as
    // unchanged. All three values are stored before the one notification, and receivers never see
    // a mixture of old and new.
    const Quaternionf normalized = TransformDetail::NormalizeOrIdentity(rotation);
    if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    // An unchanged scale is announced with the narrower mask, without the full set of value bits.
    if (scale == m_LocalScale)
    {
        UpdateScaleClass();
        NotifyTransformChanged(kTransformPositionChanged | kTransformRotationChanged);
        return;
    }
    m_LocalScale = scale;
    UpdateScaleClass();
    NotifyTransformChanged(kTransformValuesChanged);
}

void Transform::CopyLocalTRS(Transform& destination, const Transform& source)
{
    // Copies the values and their class and nothing else: the destination's cached matrix and
    // pending bits stay as they were, so announcing the change is the caller's part.
    destination.m_LocalRotation = source.m_LocalRotation;
    destination.m_LocalPosition = source.m_LocalPosition;
    destination.m_LocalScale = source.m_LocalScale;
    destination.m_ScaleClass = source.m_ScaleClass;
}

void Transform::SetLocalValues(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale)
{
    m_LocalRotation = rotation;
    m_LocalPosition = position;
    m_LocalScale = scale;
    // Recorded without comparing or announcing. The cached matrix is not dropped here, so
    // GetLocalToWorldMatrix may return the earlier one until a flush or notification.
    m_PendingChanges |= kTransformValuesChanged;
    UpdateScaleClass();
}

void Transform::UpdateScaleClass()
{
    const float x = m_LocalScale.x;
    const float y = m_LocalScale.y;
    const float z = m_LocalScale.z;
    // The classes by example: (1, 1, 1) gives 0, (2, 2, 2) gives 1, (1, 2, 1) gives 2, and (1, -1,
    // 1) gives 6 for its negative product. Two mirrored axes cancel, so (-1, -1, 1) gives 2, while
    // (-1, -1, -1) is uniform but still mirrored and gives 6.
    if (std::fabs(x - y) > 1e-4F || std::fabs(y - z) > 1e-4F)
        m_ScaleClass = x * y * z < 0.0F ? 6 : 2;
    else if (std::fabs(x - 1.0F) <= 1e-4F)
        m_ScaleClass = 0;
    else
        m_ScaleClass = x < 0.0F ? 6 : 1;
}

// Pending setters.

void Transform::SetLocalPositionPending(const Vector3f& position)
{
    const float epsilon = TransformDetail::kDegenerateEpsilon;
    // Both sides are squared, which saves the root. A dropped step leaves the stored value alone,
    // so slow drift is still picked up once it adds up to more than 1e-5.
    if (SqrMagnitude(position - m_LocalPosition) <= epsilon * epsilon)
        return;
    m_LocalPosition = position;
    m_PendingChanges |= kTransformPositionChanged;
}

void Transform::SetLocalRotationPending(const Quaternionf& rotation)
{
    const float epsilon = TransformDetail::kDegenerateEpsilon;
    const Quaternionf same = rotation - m_LocalRotation;
    // A quaternion and its negative describe the same rotation, so a sum near zero means unchanged
    // too: (0, 0, 0, 1) and (0, 0, 0, -1) add up to 0.
    const Quaternionf opposite = rotation + m_LocalRotation;
    if (Dot(same, same) <= epsilon * epsilon || Dot(opposite, opposite) <= epsilon * epsilon)
        return;
    m_LocalRotation = rotation;
    m_PendingChanges |= kTransformRotationChanged;
}

void Transform::SetLocalScalePending(const Vector3f& scale)
{
    const float epsilon = TransformDetail::kDegenerateEpsilon;
    if (SqrMagnitude(scale - m_LocalScale) <= epsilon * epsilon)
        return;
    m_LocalScale = scale;
    m_PendingChanges |= kTransformScaleChanged;
    // Neither flush derives the class again, so it has to be right from here on.
    UpdateScaleClass();
}

void Transform::FlushPendingChanges()
{
    // A transform with pending bits announces them to its whole subtree; one without lets its
    // children look for their own.
    dynamic_array<Transform*> open(kMemTempAlloc);
    open.push_back(this);
    TransformWalkBound bound;
    while (!open.empty() && bound.Step())
    {
        Transform* transform = open.back();
        open.pop_back();
        if (transform->m_PendingChanges != 0)
        {
            // The mask is 0 because NotifySelf adds the pending bits itself. The notification
            // covers the subtree and takes the descendants' own pending bits along, so this walk
            // need not enter it.
            transform->NotifyTransformChanged(0);
            continue;
        }
        // Appended in reverse, so that the first child is on top and taken next.
        open.insert(open.end(), transform->m_Children.rbegin(), transform->m_Children.rend());
    }
}

namespace
{
// A fixed-depth walk of a subtree in any order, each transform with whether an ancestor (or it)
// has pending changes, as FlushPendingChanges would announce them. False when the subtree is
// deeper than the walk holds or visit says stop.
template<typename Visit>
bool WalkAnnouncedSubtree(Transform& root, Visit visit)
{
    struct Level
    {
        Transform* transform;
        size_t next;
        bool announced;
    };
    const int kMaxDepth = 128;
    Level levels[kMaxDepth];
    int depth = 0;
    TransformWalkBound bound;
    // Read before the visit and kept in the level, because a visitor may clear the pending bits
    // while the children must still inherit the answer.
    const bool rootAnnounced = root.GetPendingChanges() != 0;
    if (!visit(root, rootAnnounced))
        return false;
    levels[depth++] = Level{&root, 0, rootAnnounced};
    while (depth > 0)
    {
        Level& level = levels[depth - 1];
        if (level.next == size_t(level.transform->GetChildCount()))
        {
            --depth;
            continue;
        }
        Transform& child = level.transform->GetChild(int(level.next++));
        // The root takes the first level, and a leaf takes one too, so a chain of 128 transforms
        // fits and the 129th makes the walk give up.
        if (!bound.Step() || depth == kMaxDepth)
            return false;
        const bool announced = level.announced || child.GetPendingChanges() != 0;
        if (!visit(child, announced))
            return false;
        levels[depth++] = Level{&child, 0, announced};
    }
    return true;
}
} // namespace

namespace
{
// What FlushPendingChangesQuietly asks of each transform of the walk: one that is announced has no
// receivers and only value changes pending; one that is not may have receivers only as the root or
// where the caller lets the walk in.
bool MayFlushQuietly(const Transform& transform, bool announced, const Transform& root,
                     bool (*mayEnter)(const Transform&))
{
    // A quiet flush sends nothing, so an announced transform with receivers must refuse it. Other
    // bits than value changes refuse as well, since a new parent also calls for activation and its
    // own message.
    if (announced)
        return !transform.HasChangeReceivers() &&
               (transform.GetPendingChanges() & ~UInt32(kTransformValuesChanged)) == 0;
    return !transform.HasChangeReceivers() || &transform == &root || (mayEnter != nullptr && mayEnter(transform));
}
} // namespace

bool Transform::FlushPendingChangesQuietly(bool (*mayEnter)(const Transform&))
{
    // First the whole walk without a change, so that a refusal leaves every bit for the main
    // thread's announcement.
    const bool quiet = WalkAnnouncedSubtree(*this, [this, mayEnter](Transform& transform, bool announced) {
        return MayFlushQuietly(transform, announced, *this, mayEnter);
    });
    if (!quiet)
        return false;
    // The result is not tested: the same walk has just run to its end, and this visitor never asks
    // it to stop.
    WalkAnnouncedSubtree(*this, [](Transform& transform, bool announced) {
        if (announced)
        {
            transform.m_PendingChanges = 0;
            transform.m_CacheValid = false;
        }
        return true;
    });
    return true;
}

// The kept walk of a subtree.

void TransformSubtreeFlush::Clear()
{
    m_Entries.clear_dealloc();
    m_Announced.clear_dealloc();
}

bool TransformSubtreeFlush::Collect(Transform& root)
{
    // The walk of WalkAnnouncedSubtree, in its order and within its depth.
    struct Level
    {
        Transform* transform;
        UInt32 entry;
        size_t next;
    };
    const int kMaxDepth = 128;
    Level levels[kMaxDepth];
    int depth = 0;
    TransformWalkBound bound;
    m_Entries.clear();
    // The children list's version is kept with each entry, so that Check can notice a changed list
    // without walking it. The root names itself as its parent, and Check treats index 0
    // separately.
    m_Entries.push_back(Entry{&root, root.m_Children.version(), 0});
    levels[depth++] = Level{&root, 0, 0};
    while (depth > 0)
    {
        Level& level = levels[depth - 1];
        if (level.next == level.transform->m_Children.size())
        {
            --depth;
            continue;
        }
        Transform* child = level.transform->m_Children[level.next++];
        if (!bound.Step() || depth == kMaxDepth)
        {
            // A partial list must not stay behind, or a later Check could accept half a subtree;
            // an empty one counts as stale.
            m_Entries.clear();
            return false;
        }
        const UInt32 entry = UInt32(m_Entries.size());
        m_Entries.push_back(Entry{child, child->m_Children.version(), level.entry});
        levels[depth++] = Level{child, entry, 0};
    }
    // Left uninitialized because Check writes an element before reading it, and the flush reads
    // them after a Check that returned 1.
    m_Announced.resize_uninitialized(m_Entries.size());
    return true;
}

int TransformSubtreeFlush::Check(Transform& root, bool (*mayEnter)(const Transform&))
{
    // Returns -1 when the kept list no longer fits the subtree, 0 when some transform forbids a
    // quiet flush, and 1 when the flush may go ahead. No transform is changed here.
    const size_t count = m_Entries.size();
    if (count == 0 || m_Entries[0].transform != &root)
        return -1;
    const Entry* entries = m_Entries.data();
    UInt8* announced = m_Announced.data();
    // In the walk's order: an entry's father was found unchanged before it, so the entry is still
    // that father's child (and alive) when its own list is read.
    for (size_t i = 0; i < count; ++i)
    {
        const Entry& entry = entries[i];
        const Transform& transform = *entry.transform;
        if (transform.m_Children.version() != entry.version)
            return -1;
        const UInt8 pending = transform.m_PendingChanges;
        // A father always stands before its children in the list, so its flag already belongs to
        // this pass when the child reads it.
        const bool isAnnounced = pending != 0 || (i != 0 && announced[entry.parent] != 0);
        announced[i] = isAnnounced ? 1 : 0;
        // Mostly a transform without receivers and with value changes at most: nothing to ask.
        const bool plain = !transform.m_HasChangeReceivers && (pending & ~UInt32(kTransformValuesChanged)) == 0;
        if (!plain && !MayFlushQuietly(transform, isAnnounced, root, mayEnter))
            return 0;
    }
    return 1;
}

bool TransformSubtreeFlush::FlushPendingChangesQuietly(Transform& root, bool (*mayEnter)(const Transform&))
{
    // A stale list is collected afresh and checked once more; a subtree that cannot be kept is
    // left to the direct walk. While the links stay the same, later calls reuse the list and pay
    // for no new walk.
    int quiet = Check(root, mayEnter);
    if (quiet < 0)
    {
        if (!Collect(root))
            return root.FlushPendingChangesQuietly(mayEnter);
        quiet = Check(root, mayEnter);
    }
    // No bit has been cleared up to here, so after a refusal an ordinary flush can still announce
    // everything.
    if (quiet <= 0)
        return false;
    const Entry* entries = m_Entries.data();
    const UInt8* announced = m_Announced.data();
    // Check found the whole list in order, so clearing starts only now and no part of the subtree
    // is left half flushed.
    for (size_t i = 0, count = m_Entries.size(); i < count; ++i)
    {
        if (announced[i] == 0)
            continue;
        Transform& transform = *entries[i].transform;
        transform.m_PendingChanges = 0;
        transform.m_CacheValid = false;
    }
    return true;
}

// World values.

Vector3f Transform::GetPosition() const
{
    // Each father scales, rotates, then shifts the point. A local (1, 0, 0) under an unrotated
    // father at (10, 0, 0) with scale 2 lies at 10 + 2 * 1 = 12. The matrix cache is not
    // consulted, so values stored silently count at once.
    Vector3f position = m_LocalPosition;
    TransformWalkBound bound;
    for (const Transform* father = m_Father; father != nullptr && bound.Step(); father = father->m_Father)
        position = father->m_LocalPosition +
                   RotateVectorByQuat(father->m_LocalRotation, Scale(father->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Just the rotations are multiplied, the father's on the left; a mirrored or uneven scale in
    // the chain leaves no trace in the result.
    Quaternionf rotation = m_LocalRotation;
    TransformWalkBound bound;
    for (const Transform* father = m_Father; father != nullptr && bound.Step(); father = father->m_Father)
        rotation = father->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    TransformWalkBound bound;
    for (const Transform* father = m_Father; father != nullptr && bound.Step(); father = father->m_Father)
    {
        position = father->m_LocalPosition +
                   RotateVectorByQuat(father->m_LocalRotation, Scale(father->m_LocalScale, position));
        rotation = father->m_LocalRotation * rotation;
    }
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    TransformWalkBound bound;
    // Starts at this transform, whose own scale and rotation apply to the point, where GetPosition
    // starts at the father.
    for (const Transform* walk = this; walk != nullptr && bound.Step(); walk = walk->m_Father)
        result = walk->m_LocalPosition + RotateVectorByQuat(walk->m_LocalRotation, Scale(walk->m_LocalScale, result));
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    // The outermost transform has to be undone first, hence the chain from the root. In the
    // example of a father at 10 with scale 2, the world value 12 becomes (12 - 10) / 2 = 1.
    TransformDetail::CollectChainFromRoot(*this, chain);
    Vector3f result = point;
    for (const Transform* walk : chain)
    {
        result = RotateVectorByQuat(Conjugate(walk->m_LocalRotation), result - walk->m_LocalPosition);
        // Class 0 means a scale within 1e-4 of 1, whose division is skipped.
        if (walk->m_ScaleClass != 0)
        {
            const Vector3f& s = walk->m_LocalScale;
            result = Scale(result, Vector3f(TransformDetail::InverseOrZero(s.x), TransformDetail::InverseOrZero(s.y),
                                            TransformDetail::InverseOrZero(s.z)));
        }
    }
    return result;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Directions ignore position and scale, so with unit rotations the length is kept.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    // Neither drops the cached matrix nor records a pending bit; the caller has to announce the
    // change, as SetPositionAndRotation does.
    m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    // World rotation is father times local, so the father's conjugate on the left isolates the
    // local part. This relies on unit rotations in the chain.
    m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    // Products along a chain drift away from unit length, so the result is normalized before it is
    // stored.
    SetLocalRotation(TransformDetail::NormalizeOrIdentity(local));
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetLocalRotation(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionSilently(position);
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    m_LocalRotation = TransformDetail::NormalizeOrIdentity(local);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Both values are stored first and announced by one walk of the subtree. Equal values are not
    // filtered out, so this notifies on every call.
    SetPositionAndRotationSilently(position, rotation);
    NotifyTransformChanged(kTransformPositionChanged | kTransformRotationChanged);
}

void Transform::RotateAround(const Vector3f& axis, float radians)
{
    // The world axis is brought into this transform's own frame, its own rotation included. That
    // is why the turn is multiplied onto the local rotation from the right below.
    Vector3f localAxis = InverseTransformDirection(axis);
    const float squaredLength = SqrMagnitude(localAxis);
    // The limit applies to the squared length, so an axis shorter than about 0.0032 is ignored and
    // nothing is notified.
    if (squaredLength <= TransformDetail::kDegenerateEpsilon)
        return;
    localAxis = localAxis / std::sqrt(squaredLength);
    const Quaternionf turn = AxisAngleToQuaternion(localAxis, radians);
    const Quaternionf rotated = m_LocalRotation * turn;
    // Dividing by the length keeps many small turns from slowly denormalizing the rotation.
    m_LocalRotation = rotated * (1.0F / Magnitude(rotated));
    NotifyTransformChanged(kTransformRotationChanged);
}

// Matrices.

UInt32 Transform::CombineTransformType(UInt32 type, UInt32 scaleClass)
{
    // One non-uniform scale makes the whole chain non-uniform, so that bit displaces the uniform
    // one.
    UInt32 scaled = (type | scaleClass) & (kUniformScaleTransform | kNonUniformScaleTransform);
    if (scaled & kNonUniformScaleTransform)
        scaled &= ~UInt32(kUniformScaleTransform);
    // Mirroring combines by exclusive or, since two mirrored transforms in a chain cancel each
    // other and three mirror again.
    return scaled | ((type ^ scaleClass) & kOddNegativeScaleTransform);
}

int Transform::GetLocalTRSMatrix(Matrix4x4f& out) const
{
    // A scale within 1e-4 of 1 counts as exactly 1 here, which allows the cheaper form without
    // scale.
    if (m_ScaleClass == 0)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_ScaleClass;
}

TransformType Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    if (!m_CacheValid)
    {
        // This transform and its uncached fathers, nearest first, at most kMaxCachedChain of them.
        Transform* chain[TransformDetail::kMaxCachedChain];
        int count = 0;
        Transform* next = this;
        // Stops at the first father with a valid matrix, since that matrix already covers
        // everything above it.
        while (next != nullptr && !next->m_CacheValid && count < TransformDetail::kMaxCachedChain)
        {
            chain[count++] = next;
            next = next->m_Father;
        }
        // The base: a cached father, the unbounded walk's result for a longer chain, or none.
        bool hasBase = false;
        Matrix4x4f baseMatrix;
        UInt32 baseType = 0;
        if (next != nullptr)
        {
            // With 40 uncached transforms in a line, the nearest 31 are in the array; the 32nd
            // gets its matrix from the unbounded walk over the remaining ones and serves as the
            // base.
            if (!next->m_CacheValid)
                next->ComputeLocalToWorldMatrixUnbounded();
            baseMatrix = next->m_CachedMatrix;
            baseType = next->m_CachedType;
            hasBase = true;
        }
        // Runs from the farthest father down, because each matrix is built on the one above it.
        // The fathers' results are cached on the way, so siblings asked later start from them.
        for (int i = count - 1; i >= 0; --i)
        {
            Transform& entry = *chain[i];
            Matrix4x4f local;
            const int scaleClass = entry.GetLocalTRSMatrix(local);
            if (hasBase)
                MultiplyMatrices3x4(baseMatrix, local, entry.m_CachedMatrix);
            else
                entry.m_CachedMatrix = local;
            entry.m_CachedType = UInt8(CombineTransformType(baseType, UInt32(scaleClass)));
            entry.m_CacheValid = true;
            baseMatrix = entry.m_CachedMatrix;
            baseType = entry.m_CachedType;
            hasBase = true;
        }
    }
    out = m_CachedMatrix;
    return TransformType(m_CachedType);
}

void Transform::ComputeLocalToWorldMatrixUnbounded()
{
    // Caches the result for this transform alone. The fathers it passes stay uncached, so a valid
    // matrix may lie below an invalid one.
    if (m_CacheValid)
        return;
    // The chain's matrices are multiplied in from the father side as the walk goes up, and the
    // types are combined in the same way: the parity of mirrorings does not depend on the order.
    Matrix4x4f matrix;
    UInt32 type = UInt32(GetLocalTRSMatrix(matrix));
    TransformWalkBound bound;
    for (const Transform* father = m_Father; father != nullptr && bound.Step(); father = father->m_Father)
    {
        // The running product is copied because it is both an operand and the target of the
        // multiplication.
        const Matrix4x4f below = matrix;
        // A cached father stands for the whole rest of the chain, so the walk ends with it.
        if (father->m_CacheValid)
        {
            MultiplyMatrices3x4(father->m_CachedMatrix, below, matrix);
            type = CombineTransformType(father->m_CachedType, type);
            break;
        }
        Matrix4x4f local;
        const int scaleClass = father->GetLocalTRSMatrix(local);
        MultiplyMatrices3x4(local, below, matrix);
        type = CombineTransformType(UInt32(scaleClass), type);
    }
    m_CachedMatrix = matrix;
    m_CachedType = UInt8(type);
    m_CacheValid = true;
}

void Transform::GetWorldToLocalMatrix(Matrix4x4f& out) const
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    TransformDetail::CollectChainFromRoot(*this, chain);
    // Starts with the root's inverse and multiplies each next transform's inverse in from the
    // left, which undoes the root first. Nothing is cached, so each call costs the whole chain.
    TransformDetail::GetLocalInverseMatrix(*chain[0], out);
    for (size_t i = 1; i < chain.size(); ++i)
    {
        Matrix4x4f local;
        TransformDetail::GetLocalInverseMatrix(*chain[i], local);
        const Matrix4x4f fatherWorldToLocal = out;
        MultiplyMatrices4x4(local, fatherWorldToLocal, out);
    }
}

void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    // The fathers' scales still act on the position; it is the axes of the resulting matrix that
    // stay unscaled.
    GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTRInverse(position, rotation);
}

void Transform::GetWorldRotationAndScale(Matrix3x3f& out) const
{
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    TransformDetail::CollectChainFromRoot(*this, chain);
    out.SetIdentity();
    for (const Transform* walk : chain)
    {
        Matrix3x3f rotation, scale;
        QuaternionToMatrix3x3(walk->m_LocalRotation, rotation);
        scale.SetScale(walk->m_LocalScale);
        MultiplyMatrices3x3(rotation, scale, rotation);
        // Multiplied as matrices from the root down, so the skew that a rotated child gets under a
        // non-uniform scale is kept.
        MultiplyMatrices3x3(out, rotation, out);
    }
}

void Transform::GetWorldScaleMatrix(Matrix3x3f& out) const
{
    Matrix3x3f rotationAndScale, inverseRotation;
    GetWorldRotationAndScale(rotationAndScale);
    // Taking the pure rotation off the left leaves the scale, plus any skew as off-diagonal terms.
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    MultiplyMatrices3x3(inverseRotation, rotationAndScale, out);
}

Vector3f Transform::GetLossyScale() const
{
    Matrix3x3f scale;
    GetWorldScaleMatrix(scale);
    // Three numbers cannot hold the skew, so the off-diagonal terms are dropped; without skew the
    // result is exact up to rounding.
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

// Change notification.

UInt32 Transform::NotifySelf(UInt32 mask)
{
    // The bits are taken and cleared, and the matrix dropped, before any message goes out. A
    // handler that reads the matrix gets a fresh one, and pending bits it sets are not wiped
    // afterwards.
    const UInt32 pending = m_PendingChanges;
    m_PendingChanges = 0;
    m_CacheValid = false;
    const UInt32 combined = mask | pending;
    // A transform that changed itself does not count the change as inherited.
    const UInt32 own = pending != 0 ? combined & ~UInt32(kTransformInheritedChange) : combined;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    const bool receivers = m_HasChangeReceivers;
    // A new parent has to be handled even when nobody listens for changes, because activation
    // depends on it.
    if (gameObject != nullptr && (receivers || (own & kTransformParentChanged)))
    {
        // The activation walk and the messages may run script code, which may destroy the game
        // object: it is looked up again after each.
        const SInt32 gameObjectID = gameObject->GetInstanceID();
        if (receivers)
        {
            MessageData data = MessageData::Int(int(own));
            gameObject->SendMessage(kOnTransformChanged, data);
        }
        if (own & (kTransformParentChanged | kTransformSiblingOrderChanged))
        {
            // The activation walk of the transform where the change began covers its subtree, so
            // the descendants' walks would find nothing left to change.
            gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(gameObjectID));
            // Asks the mask passed in, because the pending bits may have stripped the inherited
            // bit from the transform's own.
            if (gameObject != nullptr && !(mask & kTransformInheritedChange))
            {
                gameObject->RefreshActivation();
                gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(gameObjectID));
            }
            MessageData none;
            if (gameObject != nullptr)
                gameObject->SendMessage(kOnTransformParentChanged, none);
        }
    }
    // The position bit is always passed on, since a father's turn or new scale moves its children
    // in the world as well. A transform's own pending bits travel down in the same way.
    return combined | kTransformPositionChanged | kTransformInheritedChange;
}

void Transform::NotifyTransformChanged(UInt32 mask)
{
    NotePictureChange("transform");
    // Depth first in sibling order: the first child is taken off the stack first.
    if (!(mask & (kTransformParentChanged | kTransformSiblingOrderChanged)))
    {
        // No script code runs for these changes (only the engine's own "OnTransformChanged"
        // handlers): the children are walked directly.
        struct Direct
        {
            Transform* transform;
            UInt32 mask;
        };
        // The transform itself is told before its children, and what it returns is the mask they
        // inherit.
        const UInt32 childMask = NotifySelf(mask);
        if (m_Children.empty())
            return;
        dynamic_array<Direct> open(kMemTempAlloc);
        for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child)
            open.push_back(Direct{*child, childMask});
        TransformWalkBound bound;
        while (!open.empty() && bound.Step())
        {
            // Copied out, because the pushes below may move the list's storage.
            const Direct step = open.back();
            open.pop_back();
            const UInt32 nextMask = step.transform->NotifySelf(step.mask);
            const TransformList& children = step.transform->m_Children;
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                open.push_back(Direct{*child, nextMask});
        }
        return;
    }

    // A new parent or sibling order re-evaluates activation and sends "OnTransformParentChanged":
    // script code that may destroy or move any transform of the subtree, this one included. This
    // walk holds instance IDs and looks each transform up when it reaches it. One no longer under
    // the father it was listed under was told of its move by the move itself and is passed over
    // with its subtree; none is told twice.
    struct Step
    {
        SInt32 transformID;
        SInt32 fatherID;
        UInt32 mask;
    };
    // Taken before NotifySelf, after which this object may no longer exist.
    const SInt32 selfID = GetInstanceID();
    // (A transform not yet in the instance-ID map, one being loaded, runs no script code.)
    const bool mapped = Object::IDToPointer(selfID) == this;
    const UInt32 childMask = NotifySelf(mask);
    // An object outside the map cannot be found by its ID, so its pointer is used directly.
    const Transform* self = mapped ? CastObjectTo<Transform>(Object::IDToPointer(selfID)) : this;
    if (self == nullptr || self->m_Children.empty())
        return;
    dynamic_array<Step> open(kMemTempAlloc);
    std::unordered_set<SInt32, std::hash<SInt32>, std::equal_to<SInt32>, LabelledAllocator<SInt32, kMemTempAlloc>> told;
    auto pushChildren = [&open](const Transform& father, UInt32 childrenMask) {
        const SInt32 fatherID = father.GetInstanceID();
        for (auto child = father.m_Children.rbegin(); child != father.m_Children.rend(); ++child)
            open.push_back(Step{(*child)->GetInstanceID(), fatherID, childrenMask});
    };
    pushChildren(*self, childMask);
    TransformWalkBound bound;
    while (!open.empty() && bound.Step())
    {
        const Step step = open.back();
        open.pop_back();
        Transform* transform = CastObjectTo<Transform>(Object::IDToPointer(step.transformID));
        // The insertion stands last on purpose: a transform passed over because it has another
        // father is not marked as told, and can still be reached through an entry under its
        // present father.
        if (transform == nullptr || transform->m_Father == nullptr ||
            transform->m_Father->GetInstanceID() != step.fatherID || !told.insert(step.transformID).second)
            continue;
        const UInt32 nextMask = transform->NotifySelf(step.mask);
        // Looked up again, since its own messages may have destroyed it. Its children are listed
        // only now, so the walk follows the links as the scripts left them.
        transform = CastObjectTo<Transform>(Object::IDToPointer(step.transformID));
        if (transform != nullptr)
            pushChildren(*transform, nextMask);
    }
}

void Transform::InvalidateCacheRecursive()
{
    // Clears the valid flags and nothing else: no pending bit is set and no message is sent.
    m_CacheValid = false;
    if (m_Children.empty())
        return;
    dynamic_array<Transform*> open(kMemTempAlloc);
    open.assign(m_Children.begin(), m_Children.end());
    TransformWalkBound bound;
    while (!open.empty() && bound.Step())
    {
        Transform* transform = open.back();
        open.pop_back();
        transform->m_CacheValid = false;
        // Children are entered even below a transform that was already invalid, because the
        // unbounded computation can leave a valid matrix under an invalid father. The order does
        // not matter here, so nothing is reversed.
        open.insert(open.end(), transform->m_Children.begin(), transform->m_Children.end());
    }
}
