#pragma once
// Layout in two independent axes. Size sources (images, text, layout groups, layout elements) tell
// how big they want to be; drivers (layout groups, fitters) move and resize rect transforms. The
// interfaces are script interfaces: any script class implements them by registering the methods
// of the same names, and the layout calls them through the runtime.
//
// LayoutRootRebuilder runs the four passes over one layout root (horizontal sizes bottom-up,
// horizontal placement top-down, then the same vertically) when the layout stage of the canvas
// rebuild reaches it; MarkLayoutForRebuild finds the root a changed rect belongs to and queues one
// rebuild per root however often it is asked. LayoutSizeQuery reads a rect's min, preferred and
// flexible sizes when several size sources sit on one object: the highest priority wins, a tie
// goes to the larger value, and a negative value takes no part.
//   LayoutRootRebuilder::MarkLayoutForRebuild(rect);          // from a component that changed
//   float width = LayoutSizeQuery::GetPreferredSize(child, 0);

#include "Platform/Kestro/List.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct ObjectRecycler;

// ComputeSizesHorizontal, ComputeSizesVertical, the six float sizes (negative: not set) and the
// int32 sizePriority.
struct ILayoutSizeSource : Kestro::Interface
{};
// ApplyLayoutHorizontal, ApplyLayoutVertical.
struct ILayoutDriver : Kestro::Interface
{};
// A driver that lays out its children; on a parent it lets a layout root extend upwards.
struct ILayoutChildDriver : Kestro::Interface
{};
// A driver of its own rect, applied before the other drivers on its object.
struct ILayoutSelfDriver : Kestro::Interface
{};
// get_excludeFromLayout.
struct ILayoutOptOut : Kestro::Interface
{};

// Calls of the interface methods on any component implementing them.
namespace LayoutCalls
{
void ComputeSizesHorizontal(Kestro::Object* source);
void ComputeSizesVertical(Kestro::Object* source);
void ApplyLayoutHorizontal(Kestro::Object* driver);
void ApplyLayoutVertical(Kestro::Object* driver);
float MinWidth(Kestro::Object* source);
float PreferredWidth(Kestro::Object* source);
float FlexibleWidth(Kestro::Object* source);
float MinHeight(Kestro::Object* source);
float PreferredHeight(Kestro::Object* source);
float FlexibleHeight(Kestro::Object* source);
std::int32_t SizePriority(Kestro::Object* source);
bool ExcludeFromLayout(Kestro::Object* optOut);
// Fills the list with the components of the rect's game object that implement the interface, in
// component order.
void GetComponents(Transform* rect, Kestro::Class* interfaceClass, Kestro::ListRef<Component*> list);
// Removes every behaviour that is not active and enabled; other components stay.
void RemoveDisabledBehaviours(Kestro::ListRef<Component*> list);
bool IsDisabledBehaviour(Component* component);
} // namespace LayoutCalls

struct LayoutRootRebuilder : Kestro::Object, ICanvasRebuildTarget::Calls
{
    RectTransform* m_Target;
    std::int32_t m_CachedHash;

    static ObjectRecycler* s_Pool;

    static void MarkLayoutForRebuild(RectTransform* rect);
    static void MarkLayoutRootForRebuild(RectTransform* root);
    // The four passes on root at once, outside the canvas rebuild.
    static void RebuildNow(RectTransform* root);

    void Initialize(RectTransform* root);
    // Only the Layout stage does anything.
    void Rebuild(CanvasRebuildStage stage) override;
    Transform* get_rebuildTransform() override;
    bool IsRebuildTargetDestroyed() override;
    // Back to the pool (the target is cleared).
    void OnLayoutRebuildDone() override;
    void OnGraphicRebuildDone() override {}
    std::int32_t GetHashCode() { return m_CachedHash; }
    // Equal for the same root: other's hash is this one's.
    bool Equals(Kestro::Object* other);
    Kestro::String* ToString();

    static ObjectRecycler* Pool();
    // The handler of the engine's request to apply driven values again.
    static void ReapplyDrivenProperties(RectTransform* rect);
    // The queued rebuilder of the root, or null: the scheduler's queue tells elements apart by
    // identity, so equal rebuilders are looked for here.
    static LayoutRootRebuilder* FindQueued(LayoutRootRebuilder* rebuilder);

private:
    typedef void (*Action)(Kestro::Object*);
    static void ComputePass(RectTransform* rect, Action action);
    static void ApplyPass(RectTransform* rect, Action action);
    static bool HasEnabledComponent(RectTransform* rect, Kestro::Class* interfaceClass,
                                    Kestro::ListRef<Component*> list);
};

struct LayoutSizeQuery : Kestro::Object
{
    typedef float (*Selector)(Kestro::Object*);

    static float GetMinSize(RectTransform* rect, std::int32_t axis);
    static float GetPreferredSize(RectTransform* rect, std::int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, std::int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    static float GetLayoutProperty(RectTransform* rect, Selector selector, float defaultValue);
    // The same, with the component that supplied the value (null when none did).
    static float GetLayoutProperty(RectTransform* rect, Selector selector, float defaultValue, Component*& source);
};

} // namespace UI
} // namespace OrvexEngine
