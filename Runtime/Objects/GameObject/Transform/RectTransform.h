#pragma once
// UI::RectTransform: the transform of the component UI. Its local position is not set directly but
// derived from a rectangle laid out in the father's rectangle: two anchor points (fractions of the
// father's rect), an anchored position, a size delta and a pivot. It places its pivot there as its
// local position and keeps the rect relative to the pivot as a cache. A change of the rect cascades
// to the rect-transform children; each game object whose rect changed hears
// "OnRectTransformDimensionsChange", the deepest first.
//
// Values that script-side layout drivers control are not stored: after loading and after a
// removal the engine asks the scripts to apply them again (the reapply hook, installed by the
// scripting bridge).

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    ORVEX_DECLARE_SERIALIZE

    explicit RectTransform(MemoryLabel label);

    // The transform's defaults, then the rect transform's (the rect cache keeps its values).
    void InitializeDefaults() override;
    // Lays the rect out again and lets the scripts reapply their driven values.
    void PostLoad(int mode) override;
    // With a sprite renderer on the game object: the size of its sprite (1 x 1 without one).
    void Reset() override;
    // Operation 1 (the component is removed): "OnRectTransformRemoved" to the subtree. Every
    // operation lets the scripts reapply their driven values.
    void Deactivate(int operation) override;
    // A rect transform always handles its own "OnTransformChanged".
    void SupportedMessagesDidChange(UInt32 mask) override;

    // The rect relative to the pivot; one whose four values are exactly 0 is laid out first.
    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // A value approximately equal to the stored one changes nothing; another is stored and the
    // rect laid out again.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // The rect in the father's space (the father's rect, zero when the father is no rect
    // transform), and where the pivot lies in it.
    Rectf GetRectInParentSpace();
    Vector3f GetPivotPositionInParentSpace();
    // Places the pivot and stores the rect: bit 1 when the position moved, bit 2 when the rect
    // changed.
    int UpdateRect();
    // UpdateRect, and when the rect changed the cascade to the children and the message.
    void UpdateRectTransform();

    // The re-parenting that keeps world values: what is saved before the links change, and the
    // size and anchored position that keep the rect's size and world position afterwards.
    struct SavedPlacement
    {
        Vector3f worldPosition;
        Rectf rect;
    };
    SavedPlacement SaveBeforeReparent();
    void AdjustAfterReparent(const SavedPlacement& saved);

    // Runs the scripts' reapply of driven values when the hook is installed.
    void SendReapplyDrivenProperties();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

protected:
    // Also takes the source's local x and y as the anchored position.
    void TakeLocalValuesFrom(const Transform& source) override;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    void OnTransformChanged(int mask);
    void UpdateChildren();
    void SetValue(Vector2f& field, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};
} // namespace UI

// The transform as a rect transform, null when it is none.
UI::RectTransform* ToRectTransform(Transform* transform);

// Calls the script method that reapplies a rect transform's driven values. The scripting bridge
// installs it while the script runtime runs; null uninstalls.
typedef void (*RectTransformReapplyDrivenPropertiesHook)(UI::RectTransform& rectTransform);
void SetRectTransformReapplyDrivenPropertiesHook(RectTransformReapplyDrivenPropertiesHook hook);
