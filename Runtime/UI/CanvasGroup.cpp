/*
 * Sends a change message down the subtree whenever a group's alpha, activation or place in the
 * hierarchy changes, and computes on request the combined alpha along a chain of parents. Nothing
 * is cached here: the walk reads the groups' current values each time.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>

ORVEX_IMPLEMENT_CLASS(CanvasGroup, UI::CanvasGroup, &UI::CanvasGroup::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(UI::CanvasGroup)

namespace CanvasGroupDetail
{
float ClampAlpha(float alpha)
{
    // A NaN passes through unchanged.
    return alpha < 0.0F ? 0.0F : std::min(alpha, 1.0F);
}
} // namespace CanvasGroupDetail

namespace UI
{
CanvasGroup::CanvasGroup(MemoryLabel label)
    : Behaviour(label), m_Alpha(1.0F), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

void CanvasGroup::InitializeClass()
{
    // Both messages lead to the same handler, so a new parent or changed children makes the
    // subtree hear of its groups again.
    RegisterMessageHandler(ClassID(CanvasGroup), kOnTransformParentChanged, &CanvasGroup::OnHierarchyChangedMessage,
                           kNoMessageParameter);
    RegisterMessageHandler(ClassID(CanvasGroup), kOnTransformChildrenChanged, &CanvasGroup::OnHierarchyChangedMessage,
                           kNoMessageParameter);
}

void CanvasGroup::OnHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(receiver)->Notify();
}

void CanvasGroup::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Modes 1 and 4 notify, while 5 and 7 do not, since both bits must be set to suppress it.
    if ((mode & 5) != 5)
        Notify();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes the field directly, past the clamp in SetAlpha, so a stored 1.5 is brought
    // to 1 here.
    m_Alpha = CanvasGroupDetail::ClampAlpha(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = CanvasGroupDetail::ClampAlpha(alpha);
    Notify();
}

void CanvasGroup::Notify()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Transform* transform = gameObject->QueryTransform();
    if (transform == nullptr)
        return;
    MessageData data;
    transform->SendMessageToHierarchy(kOnCanvasGroupChanged, data);
}
} // namespace UI

float ComputeCanvasGroupAlpha(Transform* from, const Transform* stop, float start)
{
    float product = 1.0F;
    // With alphas 0.5 and 0.8 on the way up and a start of 0.5, the result is 0.5 * 0.8 * 0.5 =
    // 0.2. If the nearer group, 0.5, ignores its parents, the walk returns 0.5 at once.
    for (Transform* transform = from; transform != nullptr && transform != stop; transform = transform->GetParent())
    {
        Orvex::GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        const UI::CanvasGroup* group =
            static_cast<const UI::CanvasGroup*>(gameObject->QueryComponentExact(ClassID(CanvasGroup)));
        // A disabled group is passed over entirely, so its ignore-parents setting does not end the
        // walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return product;
    }
    return start * product;
}
