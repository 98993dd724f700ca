#include "Scripts/UI/Layout/LayoutRebuild.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <climits>

namespace OrvexEngine
{
namespace UI
{
ObjectRecycler* LayoutRootRebuilder::s_Pool = nullptr;

namespace
{
// Graphics ask for layout through this hook when their layout-relevant state changes.
void MarkFromGraphic(Transform* rect)
{
    LayoutRootRebuilder::MarkLayoutForRebuild(RectLayout::AsRect(rect));
}
[[maybe_unused]] const bool s_GraphicHookInstalled =
    (LayoutRebuildHook::s_MarkLayoutForRebuild = &MarkFromGraphic, true);
} // namespace

namespace LayoutCalls
{
namespace
{
// The interface's method of that name, found once.
struct InterfaceMethod
{
    Kestro::Class* (*interfaceClass)();
    const char* name;
    const Kestro::Method* method = nullptr;

    const Kestro::Method* Get()
    {
        if (method == nullptr)
            method = interfaceClass()->FindMethod(name, 0);
        return method;
    }
};

template<typename T>
Kestro::Class* ClassOfInterface()
{
    return Kestro::ClassOf<T>();
}

template<typename R>
R CallFor(InterfaceMethod& method, Kestro::Object* target)
{
    R value{};
    Kestro::Exception* exception = nullptr;
    Kestro::InvokeForValue(method.Get(), target, nullptr, &value, &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
    return value;
}

void Call(InterfaceMethod& method, Kestro::Object* target)
{
    Kestro::Exception* exception = nullptr;
    Kestro::Invoke(method.Get(), target, nullptr, &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
}

InterfaceMethod s_ComputeHorizontal{&ClassOfInterface<ILayoutSizeSource>, "ComputeSizesHorizontal"};
InterfaceMethod s_ComputeVertical{&ClassOfInterface<ILayoutSizeSource>, "ComputeSizesVertical"};
InterfaceMethod s_MinWidth{&ClassOfInterface<ILayoutSizeSource>, "get_minWidth"};
InterfaceMethod s_PreferredWidth{&ClassOfInterface<ILayoutSizeSource>, "get_preferredWidth"};
InterfaceMethod s_FlexibleWidth{&ClassOfInterface<ILayoutSizeSource>, "get_flexibleWidth"};
InterfaceMethod s_MinHeight{&ClassOfInterface<ILayoutSizeSource>, "get_minHeight"};
InterfaceMethod s_PreferredHeight{&ClassOfInterface<ILayoutSizeSource>, "get_preferredHeight"};
InterfaceMethod s_FlexibleHeight{&ClassOfInterface<ILayoutSizeSource>, "get_flexibleHeight"};
InterfaceMethod s_SizePriority{&ClassOfInterface<ILayoutSizeSource>, "get_sizePriority"};
InterfaceMethod s_ApplyHorizontal{&ClassOfInterface<ILayoutDriver>, "ApplyLayoutHorizontal"};
InterfaceMethod s_ApplyVertical{&ClassOfInterface<ILayoutDriver>, "ApplyLayoutVertical"};
InterfaceMethod s_Exclude{&ClassOfInterface<ILayoutOptOut>, "get_excludeFromLayout"};
} // namespace

void ComputeSizesHorizontal(Kestro::Object* source)
{
    Call(s_ComputeHorizontal, source);
}
void ComputeSizesVertical(Kestro::Object* source)
{
    Call(s_ComputeVertical, source);
}
void ApplyLayoutHorizontal(Kestro::Object* driver)
{
    Call(s_ApplyHorizontal, driver);
}
void ApplyLayoutVertical(Kestro::Object* driver)
{
    Call(s_ApplyVertical, driver);
}
float MinWidth(Kestro::Object* source)
{
    return CallFor<float>(s_MinWidth, source);
}
float PreferredWidth(Kestro::Object* source)
{
    return CallFor<float>(s_PreferredWidth, source);
}
float FlexibleWidth(Kestro::Object* source)
{
    return CallFor<float>(s_FlexibleWidth, source);
}
float MinHeight(Kestro::Object* source)
{
    return CallFor<float>(s_MinHeight, source);
}
float PreferredHeight(Kestro::Object* source)
{
    return CallFor<float>(s_PreferredHeight, source);
}
float FlexibleHeight(Kestro::Object* source)
{
    return CallFor<float>(s_FlexibleHeight, source);
}
std::int32_t SizePriority(Kestro::Object* source)
{
    return CallFor<std::int32_t>(s_SizePriority, source);
}
bool ExcludeFromLayout(Kestro::Object* optOut)
{
    return CallFor<bool>(s_Exclude, optOut);
}

void GetComponents(Transform* rect, Kestro::Class* interfaceClass, Kestro::ListRef<Component*> list)
{
    rect->GetComponentsIntoList(static_cast<Kestro::SystemType*>(interfaceClass->GetSystemType()), list.Get());
}

bool IsDisabledBehaviour(Component* component)
{
    return component->GetClass()->IsSubclassOf(Kestro::ClassOf<Behaviour*>()) &&
           !static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
}

void RemoveDisabledBehaviours(Kestro::ListRef<Component*> list)
{
    for (std::int32_t i = list.Count() - 1; i >= 0; --i)
    {
        if (IsDisabledBehaviour(list.GetAt(i)))
            list.RemoveAt(i);
    }
}
} // namespace LayoutCalls

ObjectRecycler* LayoutRootRebuilder::Pool()
{
    if (s_Pool == nullptr)
        s_Pool = ObjectRecycler::Of<LayoutRootRebuilder>(nullptr, ObjectRecycler::Action::New([](Kestro::Object* item) {
                                                             static_cast<LayoutRootRebuilder*>(item)->m_Target =
                                                                 nullptr;
                                                         }));
    return s_Pool;
}

void LayoutRootRebuilder::ReapplyDrivenProperties(RectTransform* rect)
{
    MarkLayoutForRebuild(rect);
}

bool LayoutRootRebuilder::HasEnabledComponent(RectTransform* rect, Kestro::Class* interfaceClass,
                                              Kestro::ListRef<Component*> list)
{
    if (rect == nullptr)
        return false;
    LayoutCalls::GetComponents(rect, interfaceClass, list);
    LayoutCalls::RemoveDisabledBehaviours(list);
    return list.Count() > 0;
}

void LayoutRootRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (RectLayout::IsDead(rect))
        return;
    Kestro::ListRef<Component*> list = ListRecycler<Component*>::Take();
    RectTransform* root = rect;
    for (;;)
    {
        RectTransform* parent = RectLayout::AsRect(root->get_parent());
        if (!HasEnabledComponent(parent, Kestro::ClassOf<ILayoutChildDriver>(), list))
            break;
        root = parent;
    }
    if (root == rect && !HasEnabledComponent(rect, Kestro::ClassOf<ILayoutDriver>(), list))
    {
        ListRecycler<Component*>::Give(list);
        return;
    }
    MarkLayoutRootForRebuild(root);
    ListRecycler<Component*>::Give(list);
}

void LayoutRootRebuilder::MarkLayoutRootForRebuild(RectTransform* root)
{
    if (root == nullptr)
        return;
    LayoutRootRebuilder* rebuilder = Pool()->Take<LayoutRootRebuilder>();
    rebuilder->Initialize(root);
    if (FindQueued(rebuilder) != nullptr || !CanvasRebuildScheduler::TryQueueLayoutRebuild(rebuilder))
        Pool()->Give(rebuilder);
}

LayoutRootRebuilder* LayoutRootRebuilder::FindQueued(LayoutRootRebuilder* rebuilder)
{
    IndexedList* queue = CanvasRebuildScheduler::get_instance()->m_LayoutQueue;
    for (std::int32_t i = 0; i < queue->get_Count(); ++i)
    {
        Kestro::Object* queued = queue->get_Item(i);
        if (queued != nullptr && rebuilder->Equals(queued))
            return static_cast<LayoutRootRebuilder*>(queued);
    }
    return nullptr;
}

void LayoutRootRebuilder::RebuildNow(RectTransform* root)
{
    LayoutRootRebuilder* rebuilder = Pool()->Take<LayoutRootRebuilder>();
    rebuilder->Initialize(root);
    rebuilder->Rebuild(CanvasRebuildStage::Layout);
    Pool()->Give(rebuilder);
}

void LayoutRootRebuilder::Initialize(RectTransform* root)
{
    m_Target = root;
    m_CachedHash = root->GetHashCode();
}

void LayoutRootRebuilder::Rebuild(CanvasRebuildStage stage)
{
    if (stage != CanvasRebuildStage::Layout)
        return;
    ComputePass(m_Target, &LayoutCalls::ComputeSizesHorizontal);
    ApplyPass(m_Target, &LayoutCalls::ApplyLayoutHorizontal);
    ComputePass(m_Target, &LayoutCalls::ComputeSizesVertical);
    ApplyPass(m_Target, &LayoutCalls::ApplyLayoutVertical);
}

void LayoutRootRebuilder::ComputePass(RectTransform* rect, Action action)
{
    if (rect == nullptr)
        return;
    Kestro::ListRef<Component*> list = ListRecycler<Component*>::Take();
    LayoutCalls::GetComponents(rect, Kestro::ClassOf<ILayoutSizeSource>(), list);
    LayoutCalls::RemoveDisabledBehaviours(list);
    if (list.Count() > 0)
    {
        // Children first: a parent's sizes are made of its children's.
        const std::int32_t childCount = rect->get_childCount();
        for (std::int32_t i = 0; i < childCount; ++i)
            ComputePass(RectLayout::AsRect(rect->GetChild(i)), action);
        for (std::int32_t i = 0; i < list.Count(); ++i)
            action(list.GetAt(i));
    }
    ListRecycler<Component*>::Give(list);
}

void LayoutRootRebuilder::ApplyPass(RectTransform* rect, Action action)
{
    if (rect == nullptr)
        return;
    Kestro::ListRef<Component*> list = ListRecycler<Component*>::Take();
    LayoutCalls::GetComponents(rect, Kestro::ClassOf<ILayoutDriver>(), list);
    LayoutCalls::RemoveDisabledBehaviours(list);
    if (list.Count() > 0)
    {
        Kestro::Class* self = Kestro::ClassOf<ILayoutSelfDriver>();
        for (std::int32_t i = 0; i < list.Count(); ++i)
            if (list.GetAt(i)->GetClass()->IsSubclassOf(self))
                action(list.GetAt(i));
        for (std::int32_t i = 0; i < list.Count(); ++i)
            if (!list.GetAt(i)->GetClass()->IsSubclassOf(self))
                action(list.GetAt(i));
        const std::int32_t childCount = rect->get_childCount();
        for (std::int32_t i = 0; i < childCount; ++i)
            ApplyPass(RectLayout::AsRect(rect->GetChild(i)), action);
    }
    ListRecycler<Component*>::Give(list);
}

Transform* LayoutRootRebuilder::get_rebuildTransform()
{
    return m_Target;
}

bool LayoutRootRebuilder::IsRebuildTargetDestroyed()
{
    return RectLayout::IsDead(m_Target);
}

void LayoutRootRebuilder::OnLayoutRebuildDone()
{
    Pool()->Give(this);
}

bool LayoutRootRebuilder::Equals(Kestro::Object* other)
{
    if (other == nullptr || !other->GetClass()->IsSubclassOf(Kestro::ClassOf<LayoutRootRebuilder*>()))
        return false;
    return static_cast<LayoutRootRebuilder*>(other)->GetHashCode() == m_CachedHash;
}

Kestro::String* LayoutRootRebuilder::ToString()
{
    std::string text = "layout root: ";
    if (m_Target != nullptr)
        text += m_Target->ToString()->ToUTF8();
    return Kestro::String::New(text);
}

float LayoutSizeQuery::GetMinSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}
float LayoutSizeQuery::GetPreferredSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}
float LayoutSizeQuery::GetFlexibleSize(RectTransform* rect, std::int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}
float LayoutSizeQuery::GetMinWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutCalls::MinWidth, 0.0F);
}
float LayoutSizeQuery::GetPreferredWidth(RectTransform* rect)
{
    const float minimum = GetLayoutProperty(rect, &LayoutCalls::MinWidth, 0.0F);
    const float preferred = GetLayoutProperty(rect, &LayoutCalls::PreferredWidth, 0.0F);
    return minimum > preferred ? minimum : preferred;
}
float LayoutSizeQuery::GetFlexibleWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutCalls::FlexibleWidth, 0.0F);
}
float LayoutSizeQuery::GetMinHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutCalls::MinHeight, 0.0F);
}
float LayoutSizeQuery::GetPreferredHeight(RectTransform* rect)
{
    const float minimum = GetLayoutProperty(rect, &LayoutCalls::MinHeight, 0.0F);
    const float preferred = GetLayoutProperty(rect, &LayoutCalls::PreferredHeight, 0.0F);
    return minimum > preferred ? minimum : preferred;
}
float LayoutSizeQuery::GetFlexibleHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, &LayoutCalls::FlexibleHeight, 0.0F);
}

float LayoutSizeQuery::GetLayoutProperty(RectTransform* rect, Selector selector, float defaultValue)
{
    Component* source = nullptr;
    return GetLayoutProperty(rect, selector, defaultValue, source);
}

float LayoutSizeQuery::GetLayoutProperty(RectTransform* rect, Selector selector, float defaultValue, Component*& source)
{
    source = nullptr;
    if (RectLayout::IsDead(rect))
        return 0.0F;
    Kestro::ListRef<Component*> list = ListRecycler<Component*>::Take();
    LayoutCalls::GetComponents(rect, Kestro::ClassOf<ILayoutSizeSource>(), list);
    float best = defaultValue;
    std::int32_t maxPriority = INT32_MIN;
    for (std::int32_t i = 0; i < list.Count(); ++i)
    {
        Component* component = list.GetAt(i);
        if (LayoutCalls::IsDisabledBehaviour(component))
            continue;
        const std::int32_t priority = LayoutCalls::SizePriority(component);
        if (priority < maxPriority)
            continue;
        const float value = selector(component);
        if (value < 0.0F)
            continue;
        if (priority > maxPriority)
        {
            best = value;
            maxPriority = priority;
            source = component;
        }
        else if (value > best)
        {
            best = value;
            source = component;
        }
    }
    ListRecycler<Component*>::Give(list);
    return best;
}

} // namespace UI
} // namespace OrvexEngine

#define ORVEX_LAYOUT_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ILayoutSizeSource, void, "ILayoutSizeSource")
{
    c.AbstractMethod<void()>("ComputeSizesHorizontal");
    c.AbstractMethod<void()>("ComputeSizesVertical");
    c.AbstractMethod<float()>("get_minWidth");
    c.AbstractMethod<float()>("get_preferredWidth");
    c.AbstractMethod<float()>("get_flexibleWidth");
    c.AbstractMethod<float()>("get_minHeight");
    c.AbstractMethod<float()>("get_preferredHeight");
    c.AbstractMethod<float()>("get_flexibleHeight");
    c.AbstractMethod<std::int32_t()>("get_sizePriority");
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ILayoutDriver, void, "ILayoutDriver")
{
    c.AbstractMethod<void()>("ApplyLayoutHorizontal");
    c.AbstractMethod<void()>("ApplyLayoutVertical");
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ILayoutChildDriver, void, "ILayoutChildDriver")
{
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ILayoutSelfDriver, void, "ILayoutSelfDriver")
{
    c.Implements<OrvexEngine::UI::ILayoutDriver>();
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::ILayoutOptOut, void, "ILayoutOptOut")
{
    c.AbstractMethod<bool()>("get_excludeFromLayout");
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::LayoutRootRebuilder, Kestro::Object, "LayoutRootRebuilder")
{
    using OrvexEngine::UI::LayoutRootRebuilder;
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, LayoutRootRebuilder>(c);
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    c.Field("m_Target", &LayoutRootRebuilder::m_Target, Kestro::kFieldPrivate);
    c.Field("m_CachedHash", &LayoutRootRebuilder::m_CachedHash, Kestro::kFieldPrivate);
    c.StaticField("s_Pool", &LayoutRootRebuilder::s_Pool, Kestro::kFieldPrivate);
    c.Method<&LayoutRootRebuilder::MarkLayoutForRebuild>("MarkLayoutForRebuild");
    c.Method<&LayoutRootRebuilder::MarkLayoutRootForRebuild>("MarkLayoutRootForRebuild");
    c.Method<&LayoutRootRebuilder::RebuildNow>("RebuildNow");
    c.Method<&LayoutRootRebuilder::Initialize>("Initialize");
    c.Method<&LayoutRootRebuilder::Rebuild>("Rebuild", kVirtual);
    c.Method<&LayoutRootRebuilder::get_rebuildTransform>("get_rebuildTransform", kVirtual);
    c.Method<&LayoutRootRebuilder::IsRebuildTargetDestroyed>("IsRebuildTargetDestroyed", kVirtual);
    c.Method<&LayoutRootRebuilder::OnLayoutRebuildDone>("OnLayoutRebuildDone", kVirtual);
    c.Method<&LayoutRootRebuilder::OnGraphicRebuildDone>("OnGraphicRebuildDone", kVirtual);
    c.Method<&LayoutRootRebuilder::GetHashCode>("GetHashCode", kVirtual);
    c.Method<&LayoutRootRebuilder::Equals>("Equals", kVirtual);
    c.Method<&LayoutRootRebuilder::ToString>("ToString", kVirtual);
}

ORVEX_LAYOUT_CLASS(OrvexEngine::UI::LayoutSizeQuery, Kestro::Object, "LayoutSizeQuery")
{
    using OrvexEngine::UI::LayoutSizeQuery;
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.Method<&LayoutSizeQuery::GetMinSize>("GetMinSize");
    c.Method<&LayoutSizeQuery::GetPreferredSize>("GetPreferredSize");
    c.Method<&LayoutSizeQuery::GetFlexibleSize>("GetFlexibleSize");
    c.Method<&LayoutSizeQuery::GetMinWidth>("GetMinWidth");
    c.Method<&LayoutSizeQuery::GetPreferredWidth>("GetPreferredWidth");
    c.Method<&LayoutSizeQuery::GetFlexibleWidth>("GetFlexibleWidth");
    c.Method<&LayoutSizeQuery::GetMinHeight>("GetMinHeight");
    c.Method<&LayoutSizeQuery::GetPreferredHeight>("GetPreferredHeight");
    c.Method<&LayoutSizeQuery::GetFlexibleHeight>("GetFlexibleHeight");
}
