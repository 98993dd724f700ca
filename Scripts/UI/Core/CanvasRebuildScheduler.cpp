/*
 * Collects the elements that need a layout or graphic rebuild in two queues and works both off in
 * one pass, run when the canvases are about to render. A pass drops destroyed elements, takes the
 * layout queue through its three stages with parents first, lets the registered clippers clip, and
 * then takes the graphic queue through its two stages. Two flags mark the running phase and decide
 * whether queuing and removal are accepted. The scheduler and the clipper list are single
 * instances made on first use, and the end of the file registers the types with the Kestro
 * runtime.
 */
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <string>

namespace OrvexEngine
{
namespace UI
{
CanvasRebuildScheduler* CanvasRebuildScheduler::s_Instance = nullptr;
// Made by the first get_instance call and kept from then on, even when s_Instance is cleared and a
// new scheduler is made.
IndexedList::Comparison CanvasRebuildScheduler::s_SortByAncestors;
ActiveClippers* ActiveClippers::s_Instance = nullptr;

namespace
{
// Gives null for an element that does not implement the interface, which is why callers test the
// result.
ICanvasRebuildTarget::Calls* Target(Kestro::Object* element)
{
    return Kestro::CallsOf<ICanvasRebuildTarget>(element);
}

// The fixed text with the element put in its place.
Kestro::String* Message(const char* text, Kestro::Object* element)
{
    std::string message(text);
    const std::string name = Logger::GetString(element)->ToUTF8();
    // The text must contain the placeholder: without it find returns npos and replace throws
    // std::out_of_range.
    message.replace(message.find("{0}"), 3, name);
    return Kestro::String::New(message);
}

OrvexEngine::Object* Context(Kestro::Object* element)
{
    ICanvasRebuildTarget::Calls* target = Target(element);
    return target != nullptr ? target->get_rebuildTransform() : nullptr;
}

// Negative when the first element has fewer ancestors, so parents sort ahead of their children: a
// root against a grandchild gives 0 - 2 = -2. An element without a transform counts as a root.
std::int32_t CompareByAncestorCount(Kestro::Object* a, Kestro::Object* b)
{
    Transform* first = Target(a) != nullptr ? Target(a)->get_rebuildTransform() : nullptr;
    Transform* second = Target(b) != nullptr ? Target(b)->get_rebuildTransform() : nullptr;
    return AncestorCount(first) - AncestorCount(second);
}
} // namespace

// Counts the parents up to the root: 0 for a root or null, 2 for the leaf in root > mid > leaf.
std::int32_t AncestorCount(Transform* transform)
{
    if (transform == nullptr)
        return 0;
    std::int32_t count = 0;
    for (Transform* parent = transform->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

void CanvasRebuildScheduler::Ctor()
{
    m_LayoutQueue = IndexedList::New();
    m_GraphicQueue = IndexedList::New();
    // The handler looks the instance up when it runs and does not hold this object, so it works on
    // whichever scheduler is current at that moment.
    CanvasServices::Current().AddWillRenderCanvases(
        Kestro::DelegateRef<void()>::New([] { get_instance()->RunRebuilds(); }));
}

CanvasRebuildScheduler* CanvasRebuildScheduler::get_instance()
{
    if (s_Instance == nullptr)
    {
        if (!s_SortByAncestors)
            s_SortByAncestors = IndexedList::Comparison::New(&CompareByAncestorCount);
        auto* scheduler =
            static_cast<CanvasRebuildScheduler*>(Kestro::Object::New(Kestro::ClassOf<CanvasRebuildScheduler*>()));
        // Stored before Ctor runs, so a get_instance call made during construction finds this
        // object and does not make a second one.
        s_Instance = scheduler;
        scheduler->Ctor();
    }
    return s_Instance;
}

// Has no check for a running phase, unlike the graphic variant: a request made during a layout
// stage joins the running pass, and one made after the layout queue is cleared waits for the next.
// False means the element was already queued.
bool CanvasRebuildScheduler::TryQueueLayoutRebuild(Kestro::Object* element)
{
    return get_instance()->m_LayoutQueue->AddIfAbsent(element);
}

bool CanvasRebuildScheduler::TryQueueGraphicRebuild(Kestro::Object* element)
{
    CanvasRebuildScheduler* self = get_instance();
    // An element added now could miss the first graphic stage and would then be cleared with the
    // rest. Requests made during layout or clipping are accepted and served later in the same
    // pass.
    if (self->m_RebuildingGraphics)
    {
        Debug::LogError(Message(kQueuedWhileRebuilding, element));
        return false;
    }
    return self->m_GraphicQueue->AddIfAbsent(element);
}

// Handles the two queues separately: during the layout phase only the layout half is refused, and
// the graphic half still goes through. The element is notified whether or not it was queued.
void CanvasRebuildScheduler::DequeueTarget(Kestro::Object* element)
{
    CanvasRebuildScheduler* self = get_instance();
    ICanvasRebuildTarget::Calls* target = Target(element);
    // Removing an entry now would shift the queue under the index loops of RunRebuilds.
    if (self->m_RebuildingLayout)
        Debug::LogError(Message(kRemovedWhileRebuilding, element));
    else
    {
        if (target != nullptr)
            target->OnLayoutRebuildDone();
        self->m_LayoutQueue->Remove(element);
    }
    if (self->m_RebuildingGraphics)
        Debug::LogError(Message(kRemovedWhileRebuilding, element));
    else
    {
        if (target != nullptr)
            target->OnGraphicRebuildDone();
        self->m_GraphicQueue->Remove(element);
    }
}

bool CanvasRebuildScheduler::IsTargetUsable(Kestro::Object* element)
{
    if (element == nullptr)
        return false;
    // An engine object can be destroyed while its reference is still non-null, so it is asked
    // through its own conversion to bool. For other objects being non-null is enough.
    if (element->GetClass()->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Object*>()))
        return OrvexEngine::Object::op_Implicit(static_cast<OrvexEngine::Object*>(element));
    return true;
}

void CanvasRebuildScheduler::DropInvalidTargets()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        IndexedList* queue = pass == 0 ? m_LayoutQueue : m_GraphicQueue;
        // Runs backwards so that removing entry i does not make the loop skip one it has not
        // looked at yet.
        for (std::int32_t i = queue->get_Count() - 1; i >= 0; --i)
        {
            Kestro::Object* element = queue->get_Item(i);
            if (element == nullptr)
            {
                queue->RemoveAt(i);
                continue;
            }
            ICanvasRebuildTarget::Calls* target = Target(element);
            if (target != nullptr && target->IsRebuildTargetDestroyed())
            {
                // The entry is taken out before the element is told, and only the notification
                // that belongs to this queue is sent.
                queue->RemoveAt(i);
                if (pass == 0)
                    target->OnLayoutRebuildDone();
                else
                    target->OnGraphicRebuildDone();
            }
        }
    }
}

void CanvasRebuildScheduler::RunStage(IndexedList* queue, CanvasRebuildStage stage)
{
    // The count is read at every step: an element queued during a layout stage is reached in it.
    for (std::int32_t i = 0; i < queue->get_Count(); ++i)
    {
        Kestro::Object* element = queue->get_Item(i);
        // Elements can be destroyed by an earlier callback of the same pass, after the clean-up
        // has run, so the check is repeated at each step.
        if (!IsTargetUsable(element))
            continue;
        ICanvasRebuildTarget::Calls* target = Target(element);
        if (target == nullptr)
            continue;
        // Caught for each element, so one failure neither stops the others nor leaves the phase
        // flag set.
        Kestro::Exception* exception = Kestro::CatchExceptions([&] { target->Rebuild(stage); });
        if (exception != nullptr)
        {
            // The rebuild may have changed the queue before it raised, so the index is checked
            // again before the entry is read for the log context.
            Kestro::Object* current = i < queue->get_Count() ? queue->get_Item(i) : nullptr;
            Debug::LogExceptionWithContext(exception, Context(current));
        }
    }
}

void CanvasRebuildScheduler::RunRebuilds()
{
    DropInvalidTargets();

    m_RebuildingLayout = true;
    // Sorted once, before the first stage; elements that join during the stages are not sorted in.
    m_LayoutQueue->SortBy(s_SortByAncestors);
    RunStage(m_LayoutQueue, CanvasRebuildStage::BeforeLayout);
    RunStage(m_LayoutQueue, CanvasRebuildStage::Layout);
    RunStage(m_LayoutQueue, CanvasRebuildStage::AfterLayout);
    // The flag is still set here, so an element that tries to leave the layout queue from this
    // callback is refused.
    for (std::int32_t i = 0; i < m_LayoutQueue->get_Count(); ++i)
        if (ICanvasRebuildTarget::Calls* target = Target(m_LayoutQueue->get_Item(i)))
            target->OnLayoutRebuildDone();
    m_LayoutQueue->Clear();
    m_RebuildingLayout = false;

    // Clipping comes after layout, so it sees the new rectangles, and before the graphic stages,
    // so culling is settled when they run. Neither flag is set, so a graphic queued by a clipper
    // is rebuilt in this same pass.
    ActiveClippers::get_instance()->ClipAll();

    m_RebuildingGraphics = true;
    RunStage(m_GraphicQueue, CanvasRebuildStage::BeforeRender);
    RunStage(m_GraphicQueue, CanvasRebuildStage::LateBeforeRender);
    for (std::int32_t i = 0; i < m_GraphicQueue->get_Count(); ++i)
        if (ICanvasRebuildTarget::Calls* target = Target(m_GraphicQueue->get_Item(i)))
            target->OnGraphicRebuildDone();
    // Emptied while the flag is still set; requests are accepted again only after the reset below.
    m_GraphicQueue->Clear();
    m_RebuildingGraphics = false;
}

void ActiveClippers::Ctor()
{
    m_Clippers = IndexedList::New();
}

ActiveClippers* ActiveClippers::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* clippers = static_cast<ActiveClippers*>(Kestro::Object::New(Kestro::ClassOf<ActiveClippers*>()));
        s_Instance = clippers;
        clippers->Ctor();
    }
    return s_Instance;
}

// Null is ignored and a clipper already in the list is not added twice, so each one clips once per
// pass.
void ActiveClippers::Register(Kestro::Object* clipper)
{
    if (clipper != nullptr)
        get_instance()->m_Clippers->AddIfAbsent(clipper);
}

void ActiveClippers::Unregister(Kestro::Object* clipper)
{
    if (clipper != nullptr)
        get_instance()->m_Clippers->Remove(clipper);
}

void ActiveClippers::ClipAll()
{
    // The count is read at every step, and entries that do not implement IClipRegion are passed
    // over.
    for (std::int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        if (IClipRegion::Calls* region = Kestro::CallsOf<IClipRegion>(m_Clippers->get_Item(i)))
            region->ApplyClipping();
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::CanvasRebuildStage, void, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "CanvasRebuildStage")
{
    using OrvexEngine::UI::CanvasRebuildStage;
    // The enum values are registered by name, in the order in which a pass runs them.
    c.Value("BeforeLayout", CanvasRebuildStage::BeforeLayout);
    c.Value("Layout", CanvasRebuildStage::Layout);
    c.Value("AfterLayout", CanvasRebuildStage::AfterLayout);
    c.Value("BeforeRender", CanvasRebuildStage::BeforeRender);
    c.Value("LateBeforeRender", CanvasRebuildStage::LateBeforeRender);
}

KESTRO_CLASS(OrvexEngine::UI::ICanvasRebuildTarget, void, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "ICanvasRebuildTarget")
{
}

KESTRO_CLASS(OrvexEngine::UI::IClipRegion, void, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace,
             "IClipRegion")
{
}

// Makes the queues, flags and static pointers known to the runtime as private fields. RunRebuilds
// is not among the registered methods; the will-render handler calls it directly.
KESTRO_CLASS(OrvexEngine::UI::CanvasRebuildScheduler, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "CanvasRebuildScheduler")
{
    using OrvexEngine::UI::CanvasRebuildScheduler;
    c.Field("m_LayoutQueue", &CanvasRebuildScheduler::m_LayoutQueue, Kestro::kFieldPrivate);
    c.Field("m_GraphicQueue", &CanvasRebuildScheduler::m_GraphicQueue, Kestro::kFieldPrivate);
    c.Field("m_RebuildingLayout", &CanvasRebuildScheduler::m_RebuildingLayout, Kestro::kFieldPrivate);
    c.Field("m_RebuildingGraphics", &CanvasRebuildScheduler::m_RebuildingGraphics, Kestro::kFieldPrivate);
    c.StaticField("s_Instance", &CanvasRebuildScheduler::s_Instance, Kestro::kFieldPrivate);
    c.StaticField("s_SortByAncestors", &CanvasRebuildScheduler::s_SortByAncestors, Kestro::kFieldPrivate);
    c.Method<&CanvasRebuildScheduler::get_instance>("get_instance");
    c.Method<&CanvasRebuildScheduler::QueueLayoutRebuild>("QueueLayoutRebuild");
    c.Method<&CanvasRebuildScheduler::TryQueueLayoutRebuild>("TryQueueLayoutRebuild");
    c.Method<&CanvasRebuildScheduler::QueueGraphicRebuild>("QueueGraphicRebuild");
    c.Method<&CanvasRebuildScheduler::TryQueueGraphicRebuild>("TryQueueGraphicRebuild");
    c.Method<&CanvasRebuildScheduler::DequeueTarget>("DequeueTarget");
    c.Method<&CanvasRebuildScheduler::IsRebuildingLayout>("IsRebuildingLayout");
    c.Method<&CanvasRebuildScheduler::IsRebuildingGraphics>("IsRebuildingGraphics");
}

KESTRO_CLASS(OrvexEngine::UI::ActiveClippers, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "ActiveClippers")
{
    using OrvexEngine::UI::ActiveClippers;
    c.Field("m_Clippers", &ActiveClippers::m_Clippers, Kestro::kFieldPrivate);
    c.StaticField("s_Instance", &ActiveClippers::s_Instance, Kestro::kFieldPrivate);
    c.Method<&ActiveClippers::get_instance>("get_instance");
    c.Method<&ActiveClippers::Register>("Register");
    c.Method<&ActiveClippers::Unregister>("Unregister");
    c.Method<&ActiveClippers::ClipAll>("ClipAll");
}
