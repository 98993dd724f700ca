/*
 * Lets scripts read a RectTransform's rectangle and read and write its five two-component layout
 * properties. One macro stamps out a getter and a setter for each property; they resolve the
 * wrapper through Self and exchange the value by pointer with CopyOut and CopyIn. A second macro
 * registers the same pairs by name, so a property added to the first list has to be added to the
 * second as well. The rectangle has a getter alone.
 */
#include "Scripts/Engine/Core/OrvexEngineRectTransformBindings.h"

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Scripts/Engine/Core/BindingValueCopies.h"

namespace orvex_engine_rect_transform_bindings
{
// Callers dereference the result at once, so they count on GetNative yielding a transform.
UI::RectTransform* Self(ScriptingObjectPtr self)
{
    return ScriptingReference<UI::RectTransform>::GetNative(self);
}

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    CopyOut(Self(self)->GetRect(), value);
}

// The property is given in two spellings: the first builds the function names, the second picks
// the native accessors. With (anchorMin, AnchorMin) the getter is
// RectTransform_INTERNAL_get_anchorMin and calls GetAnchorMin.
#define ORVEX_RECT_TRANSFORM_BINDINGS(name, Name)                                          \
    void RectTransform_INTERNAL_get_##name(ScriptingObjectPtr self, Vector2f* value)       \
    {                                                                                      \
        CopyOut(Self(self)->Get##Name(), value);                                           \
    }                                                                                      \
    void RectTransform_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector2f* value) \
    {                                                                                      \
        Self(self)->Set##Name(CopyIn(value));                                              \
    }
ORVEX_RECT_TRANSFORM_BINDINGS(anchorMin, AnchorMin)
ORVEX_RECT_TRANSFORM_BINDINGS(anchorMax, AnchorMax)
ORVEX_RECT_TRANSFORM_BINDINGS(anchoredPosition, AnchoredPosition)
ORVEX_RECT_TRANSFORM_BINDINGS(sizeDelta, SizeDelta)
ORVEX_RECT_TRANSFORM_BINDINGS(pivot, Pivot)
#undef ORVEX_RECT_TRANSFORM_BINDINGS
} // namespace orvex_engine_rect_transform_bindings

void RegisterOrvexEngineRectTransformBindings()
{
    using namespace orvex_engine_rect_transform_bindings;
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_rect", &RectTransform_INTERNAL_get_rect);
// The # operator turns the property into text that joins the literal before it, while ## builds
// the function's identifier. Both statements end in their own semicolon, so the uses below need
// none.
#define ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(name)                                                            \
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_get_" #name, &RectTransform_INTERNAL_get_##name); \
    RegisterInternalCall("OrvexEngine.RectTransform::INTERNAL_set_" #name, &RectTransform_INTERNAL_set_##name);
    ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(anchorMin)
    ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(anchorMax)
    ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(anchoredPosition)
    ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(sizeDelta)
    ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS(pivot)
#undef ORVEX_REGISTER_RECT_TRANSFORM_BINDINGS
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineRectTransformBindings);
