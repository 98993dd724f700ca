#pragma once
// UI::CanvasGroup (class 225): fades and gates a subtree of UI elements. Its alpha multiplies the
// alpha of every canvas renderer and canvas below it; interactable and blocks-raycasts are read by
// the event system. A group that ignores parent groups cuts off the groups above it. Every change
// is announced to the subtree with "OnCanvasGroupChanged".
//
//   group->SetAlpha(0.5F);   // renderers below re-sync their inherited alpha
//   float alpha = ComputeCanvasGroupAlpha(rendererTransform, canvasTransform, 1.0F);

#include "Runtime/Objects/Behaviour/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit CanvasGroup(MemoryLabel label);

    // Notifies, unless the load mode has both bits 0 and 2.
    void PostLoad(int mode) override;
    // Clamps the alpha into [0, 1] without notifying.
    void CheckConsistency() override;

    // Nothing when equal; else stores the value clamped to [0, 1] (NaN as it is) and notifies.
    void SetAlpha(float alpha);
    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // Sends "OnCanvasGroupChanged" to the game object's subtree when it is active in the hierarchy.
    void Notify();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

protected:
    void AddToManager() override { Notify(); }
    void RemoveFromManager() override { Notify(); }

private:
    static void OnHierarchyChangedMessage(Object* receiver, int messageID, MessageData& data);

    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

template<typename TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
} // namespace UI

// The product of the alphas of the enabled canvas groups from the transform up to (not including)
// stop (the top when null), times start. A group that ignores parent groups ends the walk: the
// product so far is returned without start.
float ComputeCanvasGroupAlpha(Transform* from, const Transform* stop, float start);
