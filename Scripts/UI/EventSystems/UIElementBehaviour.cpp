/*
 * Registers the abstract base of the UI components with the script runtime, giving each message
 * handler a script-side method entry bound to its C++ member. The handlers share one set of flags,
 * while the two state queries are registered differently. A derived class changes behaviour by
 * overriding the C++ virtual, with the entry here still leading to it.
 */
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/UI/EventSystems/UIImage.h"

KESTRO_CLASS(OrvexEngine::EventSystems::UIElementBehaviour, OrvexEngine::MonoBehaviour,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace,
             "UIElementBehaviour")
{
    using OrvexEngine::EventSystems::UIElementBehaviour;
    // Family access keeps the handlers callable from the class and its descendants only; virtual
    // lets a descendant replace them.
    constexpr std::uint16_t kOverridable = Kestro::kMethodFamily | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    c.Flags(Kestro::kClassAbstract);
    // The engine's messages find these by name on every derived class; each calls the C++ override.
    c.Method<&UIElementBehaviour::Awake>("Awake", kOverridable);
    c.Method<&UIElementBehaviour::OnEnable>("OnEnable", kOverridable);
    c.Method<&UIElementBehaviour::Start>("Start", kOverridable);
    c.Method<&UIElementBehaviour::OnDisable>("OnDisable", kOverridable);
    c.Method<&UIElementBehaviour::OnDestroy>("OnDestroy", kOverridable);
    // Public, unlike the handlers, because code outside the class hierarchy asks this question
    // too.
    c.Method<&UIElementBehaviour::IsActiveElement>("IsActiveElement", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&UIElementBehaviour::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kOverridable);
    c.Method<&UIElementBehaviour::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kOverridable);
    c.Method<&UIElementBehaviour::OnTransformParentChanged>("OnTransformParentChanged", kOverridable);
    c.Method<&UIElementBehaviour::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kOverridable);
    c.Method<&UIElementBehaviour::OnCanvasGroupChanged>("OnCanvasGroupChanged", kOverridable);
    c.Method<&UIElementBehaviour::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kOverridable);
    // Not virtual in C++ and registered without the virtual flag, so a derived class cannot change
    // the answer.
    c.Method<&UIElementBehaviour::IsDestroyedElement>("IsDestroyedElement");
}
