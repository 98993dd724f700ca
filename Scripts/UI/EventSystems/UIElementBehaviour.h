#pragma once
// UIElementBehaviour: the base of every UI component. The engine's messages reach its overridable
// operations (all empty here); IsActiveElement is the behaviour's active-and-enabled flag, and
// IsDestroyedElement tells whether the engine object behind the component is gone.
//   struct Highlighter : UIElementBehaviour { void OnEnable() override; void OnDisable() override; };

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
namespace EventSystems
{
struct UIElementBehaviour : MonoBehaviour
{
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Enabled, with its game object active in the hierarchy.
    virtual bool IsActiveElement() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}

    bool IsDestroyedElement() { return !OrvexEngine::Object::op_Implicit(this); }
};
} // namespace EventSystems
} // namespace OrvexEngine
