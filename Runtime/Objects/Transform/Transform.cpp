#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(Transform, Transform, nullptr, nullptr, nullptr)

namespace TransformDetail
{
TransformJoinSceneRootsHook s_JoinSceneRootsHook = nullptr;

constexpr UInt32 kLocalValueMetaFlags = 0x800;
constexpr UInt32 kChildrenMetaFlags = 0x10041;
constexpr UInt32 kFatherMetaFlags = 0x10001;

// One entry of the children list, serialized as a "PPtr<Transform>".
struct ChildReference
{
    Transform* pointer = nullptr;

    static const char* GetTypeString() { return pptr_detail::ReferenceTypeString<Transform>(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ObjectPointerReference<Transform> reference(pointer);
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
    if constexpr (TransferFunction::IsReading())
        UpdateScaleClass();
    if (transfer.GetFlags() & kIgnoreObjectLinks)
        return;

    dynamic_array<ChildReference> children(kMemTempAlloc);
    children.resize(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i].pointer = m_Children[i];
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    bool storeChildren = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapping())
        storeChildren = transfer.IsWritingBack();
    if (storeChildren)
    {
        // Children that could not be resolved are dropped rather than kept as null entries.
        m_Children.clear();
        for (const ChildReference& child : children)
        {
            if (child.pointer != nullptr)
                m_Children.push_back(child.pointer);
        }
    }
    ObjectPointerReference<Transform> father(m_Father);
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
}

ORVEX_IMPLEMENT_SERIALIZE(Transform)

Transform::Transform(MemoryLabel label)
    : Component(label), m_LocalScale(1.0F, 1.0F, 1.0F), m_HasChangeReceivers(false), m_PendingChanges(kValuesChanged), m_ScaleClass(0),
      m_Children(label), m_Father(nullptr), m_SceneRootNode(this), m_Scene(nullptr)
{
}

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
    if (m_Father != nullptr || IsPersistent() || m_SceneRootNode.IsInList())
        return;
    if (TransformJoinSceneRootsHook hook = TransformDetail::s_JoinSceneRootsHook)
        hook(*this);
}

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

void Transform::SetParent(Transform* parent)
{
    if (parent == m_Father || parent == this)
        return;
    // A transform never becomes its own ancestor.
    for (Transform* walk = parent; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == this)
            return;
    }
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

    if (Transform* parent = dropped.m_Father)
    {
        auto place = std::find(parent->m_Children.begin(), parent->m_Children.end(), &dropped);
        if (m_Father == nullptr && place != parent->m_Children.end())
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
        if (child == this || std::find(m_Children.begin(), m_Children.end(), child) != m_Children.end())
            continue;
        child->m_Father = this;
        m_Children.push_back(child);
    }
    dropped.m_Children.clear();

    if (copyValues)
        TakeLocalValuesFrom(dropped);
}
