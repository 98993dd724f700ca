/*
 * Lays out a rectangle from anchors, size delta, anchored position and pivot, and turns it into a
 * local position plus a cached rect relative to the pivot. The value setters go through SetValue,
 * which drops near-equal input and runs UpdateRectTransform; when the rect changed, the children
 * are laid out before the messages go out. In the other direction, a direct position move arrives
 * as a change message and is folded back into the anchored position. The kTransformLoaded bit on
 * the layout's own moves keeps the two directions from feeding each other.
 */
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(RectTransform, UI::RectTransform, &UI::RectTransform::InitializeClass, nullptr, nullptr)

namespace RectTransformDetail
{
RectTransformReapplyDrivenPropertiesHook s_ReapplyHook = nullptr;

// The layout's tolerance: relative for large values, absolute near 0.
bool ApproximatelyEqual(float a, float b)
{
    // The two limits meet at a magnitude of 80. Below it 8e-5 counts, so 0.5 and 0.50005 are
    // equal; at 300 the limit is about 3e-4.
    return std::fabs(a - b) < std::max(1e-6F * std::max(std::fabs(a), std::fabs(b)), 8e-5F);
}

bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual(a.x, b.x) && ApproximatelyEqual(a.y, b.y);
}

void SendToGameObject(Transform& transform, const MessageDescriptor& message)
{
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData none;
        gameObject->SendMessage(message, none);
    }
}
} // namespace RectTransformDetail

UI::RectTransform* ToRectTransform(Transform* transform)
{
    if (transform == nullptr || !IsDerivedFromClassID(transform->GetClassID(), ClassID(RectTransform)))
        return nullptr;
    return static_cast<UI::RectTransform*>(transform);
}

void SetRectTransformReapplyDrivenPropertiesHook(RectTransformReapplyDrivenPropertiesHook hook)
{
    RectTransformDetail::s_ReapplyHook = hook;
}

namespace UI
{
template<typename TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    // The fields follow the base transform's in this order. The rect cache is not transferred;
    // PostLoad lays it out again.
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}

RectTransform::RectTransform(MemoryLabel label)
    : Transform(label), m_AnchorMin(0.5F, 0.5F), m_AnchorMax(0.5F, 0.5F), m_SizeDelta(100.0F, 100.0F),
      m_Pivot(0.5F, 0.5F)
{
    // NotifySelf sends the change message only while this flag is set, and the anchored position
    // depends on hearing it.
    SetHasChangeReceivers(true);
}

void RectTransform::InitializeClass()
{
    RegisterMessageHandler(ClassID(RectTransform), kOnTransformChanged, &RectTransform::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void RectTransform::InitializeDefaults()
{
    // The base call may notify and so reach OnTransformChanged, which can alter the anchored
    // position; assigning the fields afterwards overrides that.
    Transform::InitializeDefaults();
    m_AnchorMin = Vector2f(0.5F, 0.5F);
    m_AnchorMax = Vector2f(0.5F, 0.5F);
    m_AnchoredPosition = Vector2f(0.0F, 0.0F);
    m_SizeDelta = Vector2f(100.0F, 100.0F);
    m_Pivot = Vector2f(0.5F, 0.5F);
}

void RectTransform::PostLoad(int mode)
{
    Transform::PostLoad(mode);
    UpdateRectTransform();
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Transform::Reset();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->QueryComponentExact(ClassID(SpriteRenderer)) == nullptr)
        return;
    // The sprite renderer stand-in holds no sprite: the size is that of a renderer without one.
    SetSizeDelta(Vector2f(1.0F, 1.0F));
}

void RectTransform::Deactivate(int operation)
{
    Transform::Deactivate(operation);
    if (operation == kDeactivateComponentRemoved)
    {
        MessageData none;
        SendMessageToHierarchy(kOnRectTransformRemoved, none);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SupportedMessagesDidChange(UInt32)
{
    // The computed mask is ignored, since clearing the flag would cut direct moves off from the
    // anchored position.
    SetHasChangeReceivers(true);
}

void RectTransform::TakeLocalValuesFrom(const Transform& source)
{
    Transform::TakeLocalValuesFrom(source);
    m_AnchoredPosition = Vector2f(source.GetLocalPosition().x, source.GetLocalPosition().y);
}

const Rectf& RectTransform::GetRect()
{
    // Four zeros stand for a rect not laid out yet. One that really comes out as zero is laid out
    // again on each call, and UpdateRect may then move the transform and notify, so this getter
    // can have side effects.
    if (m_Rect.x == 0.0F && m_Rect.y == 0.0F && m_Rect.width == 0.0F && m_Rect.height == 0.0F)
        UpdateRect();
    return m_Rect;
}

void RectTransform::SetValue(Vector2f& field, const Vector2f& value)
{
    // The field keeps its old value on near-equal input, so a run of tiny steps is measured from
    // the last stored value and takes effect once their sum leaves the tolerance.
    if (RectTransformDetail::ApproximatelyEqual(value, field))
        return;
    field = value;
    UpdateRectTransform();
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetValue(m_Pivot, value);
}

Rectf RectTransform::GetRectInParentSpace()
{
    RectTransform* father = ToRectTransform(GetParent());
    const Rectf parent = father != nullptr ? father->GetRect() : Rectf();
    const Vector2f a(parent.x + parent.width * m_AnchorMin.x, parent.y + parent.height * m_AnchorMin.y);
    const Vector2f b(parent.x + parent.width * m_AnchorMax.x, parent.y + parent.height * m_AnchorMax.y);
    // With a father's rect from -100 to 100, anchors 0 and 1, size delta -20, anchored position 0
    // and pivot 0.5, x is -100 + 10 = -90 and the width is -20 + 200 = 180.
    return Rectf(a.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 a.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y, m_SizeDelta.x + (b.x - a.x),
                 m_SizeDelta.y + (b.y - a.y));
}

Vector3f RectTransform::GetPivotPositionInParentSpace()
{
    const Rectf rect = GetRectInParentSpace();
    return Vector3f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect()
{
    const Rectf rect = GetRectInParentSpace();
    // The layout decides x and y; z is taken over from the current position.
    const Vector3f pivot(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, GetLocalPosition().z);
    int changed = 0;
    if (GetLocalPosition() != pivot)
    {
        // Announced as loaded as well, so that this rect transform's own handler leaves it alone.
        StoreLocalPosition(pivot);
        NotifyTransformChanged(kTransformPositionChanged | kTransformLoaded);
        changed |= 1;
    }
    // Taking the pivot off keeps the cache independent of where the rect lies, so a mere move
    // leaves bit 2 clear and the children, which are placed relative to this pivot, need no new
    // layout.
    const Rectf relative(rect.x - pivot.x, rect.y - pivot.y, rect.width, rect.height);
    if (relative != m_Rect)
    {
        m_Rect = relative;
        changed |= 2;
    }
    return changed;
}

void RectTransform::UpdateRectTransform()
{
    if (!(UpdateRect() & 2))
        return;
    UpdateChildren();
    RectTransformDetail::SendToGameObject(*this, kOnRectTransformDimensionsChange);
}

void RectTransform::UpdateChildren()
{
    // Depth first: a child whose rect changed lays its own children out and hears the message
    // after them.
    struct Step
    {
        RectTransform* rectTransform;
        int nextChild;
    };
    dynamic_array<Step> open(kMemTempAlloc);
    open.push_back(Step{this, 0});
    TransformWalkBound bound;
    while (!open.empty())
    {
        // This reference points into the list and is not used after the push_back below, which may
        // move the storage.
        Step& step = open.back();
        if (step.nextChild < step.rectTransform->GetChildCount())
        {
            RectTransform* child = ToRectTransform(&step.rectTransform->GetChild(step.nextChild++));
            if (child != nullptr && (child->UpdateRect() & 2) && bound.Step())
                open.push_back(Step{child, 0});
            continue;
        }
        // Read out before the pop ends the entry's life. The starting transform is left out
        // because UpdateRectTransform sends its message after this walk.
        RectTransform* done = step.rectTransform;
        open.pop_back();
        if (done != this)
            RectTransformDetail::SendToGameObject(*done, kOnRectTransformDimensionsChange);
    }
}

void RectTransform::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
}

void RectTransform::OnTransformChanged(int mask)
{
    if (mask & kTransformParentChanged)
    {
        // The new father's rect moves the anchor points, so the stored values are laid out afresh
        // and the other bits of the mask no longer matter.
        UpdateRectTransform();
        return;
    }
    // Only a direct move of the position (not a layout's own move, not a sibling move) moves the
    // anchored position with it.
    if ((mask & (kTransformPositionChanged | kTransformLoaded | kTransformSiblingOrderChanged)) !=
        kTransformPositionChanged)
        return;
    // The stored values tell where the pivot would lie, and the difference to the actual position
    // is added. Anchored at (5, 6) in a centred father and moved to (15, 4), the difference is
    // (10, -2).
    const Rectf rect = GetRectInParentSpace();
    const Vector3f& position = GetLocalPosition();
    const Vector2f moved(position.x - (rect.x + rect.width * m_Pivot.x),
                         position.y - (rect.y + rect.height * m_Pivot.y));
    SetAnchoredPosition(m_AnchoredPosition + moved);
}

RectTransform::SavedPlacement RectTransform::SaveBeforeReparent()
{
    return SavedPlacement{GetPosition(), GetRect()};
}

void RectTransform::AdjustAfterReparent(const SavedPlacement& saved)
{
    // Measures the rect under the new father with the old size delta. A stretched child 80 wide
    // that becomes 380 wide in a father of 400 gets 80 - 380 added, so a size delta of -20 turns
    // into -320.
    UpdateRect();
    m_SizeDelta += Vector2f(saved.rect.width - m_Rect.width, saved.rect.height - m_Rect.height);
    UpdateRect();
    // The second UpdateRect placed the pivot with the corrected size, so what is left is a pure
    // displacement in world space. Being a difference of two points, it takes the matrix's 3 x 3
    // part without the translation.
    const Vector3f moved = saved.worldPosition - GetPosition();
    Matrix4x4f worldToLocal;
    Transform* space = GetParent() != nullptr ? GetParent() : this;
    space->GetWorldToLocalMatrix(worldToLocal);
    m_AnchoredPosition.x +=
        worldToLocal.Get(0, 0) * moved.x + worldToLocal.Get(0, 1) * moved.y + worldToLocal.Get(0, 2) * moved.z;
    m_AnchoredPosition.y +=
        worldToLocal.Get(1, 0) * moved.x + worldToLocal.Get(1, 1) * moved.y + worldToLocal.Get(1, 2) * moved.z;
    UpdateRectTransform();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (RectTransformReapplyDrivenPropertiesHook hook = RectTransformDetail::s_ReapplyHook)
        hook(*this);
}
} // namespace UI

ORVEX_IMPLEMENT_SERIALIZE(UI::RectTransform)
