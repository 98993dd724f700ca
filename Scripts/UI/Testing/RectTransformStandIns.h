#pragma once
// Test support: the rect transform's internal calls bound to the engine's rect transform, for tests
// that lay out real rect transforms while the script face of the rect transform is not in this tree
// (a registered face wins), and the rebuild scheduler's frame run by the test.
//   RectTransformStandIns::Register();  ...  RectTransformStandIns::RunRebuilds();

#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Layout/RectLayout.h"
#include "Scripts/UI/Testing/UITestSupport.h"

namespace RectTransformStandIns
{
using namespace OrvexEngine::UI;
using OrvexEngine::Vector2;

inline UI::RectTransform* Native(Kestro::Object* self)
{
    return ScriptingReference<UI::RectTransform>::GetNative(self);
}
inline void GetRect(Kestro::Object* self, OrvexEngine::Rect& value)
{
    const Rectf rect = Native(self)->GetRect();
    value = OrvexEngine::Rect{rect.x, rect.y, rect.width, rect.height};
}
#define LAYOUT_TEST_VECTOR(Name)                                \
    inline void Get##Name(Kestro::Object* self, Vector2& value) \
    {                                                           \
        const Vector2f native = Native(self)->Get##Name();      \
        value = Vector2{native.x, native.y};                    \
    }                                                           \
    inline void Set##Name(Kestro::Object* self, Vector2& value) \
    {                                                           \
        Native(self)->Set##Name(Vector2f(value.x, value.y));    \
    }
LAYOUT_TEST_VECTOR(AnchorMin)
LAYOUT_TEST_VECTOR(AnchorMax)
LAYOUT_TEST_VECTOR(AnchoredPosition)
LAYOUT_TEST_VECTOR(SizeDelta)
LAYOUT_TEST_VECTOR(Pivot)
#undef LAYOUT_TEST_VECTOR

inline void IgnoreHandler(Kestro::Object*) {}

// The scheduler's frame, as the canvas module's will-render event would run it.
inline void RunRebuilds()
{
    CanvasRebuildScheduler::get_instance()->RunRebuilds();
}

inline std::int32_t QueuedLayoutCount()
{
    return CanvasRebuildScheduler::get_instance()->m_LayoutQueue->get_Count();
}

inline void Register()
{
    using UITestSupport::StandIn;
    StandIn("OrvexEngine.Canvas::add_willRenderCanvases(OrvexEngine.Canvas/WillRenderCanvases)", &IgnoreHandler);
    StandIn(RectLayout::kGetRect, &GetRect);
    StandIn(RectLayout::kGetAnchorMin, &GetAnchorMin);
    StandIn(RectLayout::kSetAnchorMin, &SetAnchorMin);
    StandIn(RectLayout::kGetAnchorMax, &GetAnchorMax);
    StandIn(RectLayout::kSetAnchorMax, &SetAnchorMax);
    StandIn(RectLayout::kGetAnchoredPosition, &GetAnchoredPosition);
    StandIn(RectLayout::kSetAnchoredPosition, &SetAnchoredPosition);
    StandIn(RectLayout::kGetSizeDelta, &GetSizeDelta);
    StandIn(RectLayout::kSetSizeDelta, &SetSizeDelta);
    StandIn(RectLayout::kGetPivot, &GetPivot);
    StandIn(RectLayout::kSetPivot, &SetPivot);
}

} // namespace RectTransformStandIns
