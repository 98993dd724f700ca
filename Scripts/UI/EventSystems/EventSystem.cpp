/*
 * Runs the frame loop of UI input, the selection and the ordering of raycast hits. OnEnable claims
 * the static current slot, and Update does nothing for an event system that does not hold it.
 * Update ticks the modules gathered by UpdateModules, picks one through ChangeModule and lets it
 * process, except in a frame that switched. SetSelection sends its events through EventDispatch
 * under a flag that refuses nested changes. RaycastAll gathers hits from the registered raycasters
 * and sorts them with CompareHits.
 */
#include "Scripts/UI/EventSystems/EventSystem.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/EventDispatch.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/ListSorting.h"
#include "Scripts/UI/EventSystems/Raycasters.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <string>

namespace OrvexEngine
{
namespace EventSystems
{
// Shared by all event systems: OnEnable fills it only while it is empty, OnDisable empties it only
// for its holder, and set_current overwrites it without either check.
EventSystem* EventSystem::s_Current = nullptr;

namespace
{
constexpr std::int32_t kDefaultDragThresholdPixels = 5;

// Greater first: -1 when a's value is the greater.
template<typename T>
std::int32_t GreaterFirst(T a, T b)
{
    return a < b ? 1 : -1;
}
} // namespace

void EventSystem::Ctor()
{
    m_Modules = Kestro::ListRef<InputModuleBase*>::New();
    m_NavigationEventsEnabled = true;
    m_DragThresholdPixels = kDefaultDragThresholdPixels;
}

// One payload serves every SetSelection call made without its own, so receivers of those calls are
// handed the same object each time and should not keep it as a record of one change.
SystemEventInfo* EventSystem::get_selectionInfoCache()
{
    if (m_SelectionInfoCache == nullptr)
        m_SelectionInfoCache = SystemEventInfo::New(this);
    return m_SelectionInfoCache;
}

void EventSystem::UpdateModules()
{
    if (!m_Modules)
        m_Modules = Kestro::ListRef<InputModuleBase*>::New();
    get_gameObject()->GetComponents<InputModuleBase>(m_Modules);
    // Walks from the end because RemoveAt shifts the later entries down. With A, an inactive B and
    // C, index 1 is removed after C was checked, C moves to index 1, and the walk goes on to A.
    // The survivors keep their order, which Update uses as priority.
    for (std::int32_t i = m_Modules.Count() - 1; i >= 0; --i)
    {
        InputModuleBase* module = m_Modules.GetAt(i);
        if (!OrvexEngine::Object::op_Implicit(module) || !module->IsActiveElement())
            m_Modules.RemoveAt(i);
    }
}

void EventSystem::SetSelection(GameObject* selected, SystemEventInfo* info)
{
    if (m_IsSelecting)
    {
        Debug::LogError(Kestro::String::New("Attempting to select " + DumpName(selected) +
                                            " while another object is being selected already."));
        return;
    }
    // Raised before the comparison, so each way out below has to lower it again; a return that
    // forgot to would make every later selection fail with the error above.
    m_IsSelecting = true;
    if (OrvexEngine::Object::CompareBaseObjects(selected, m_SelectedObject))
    {
        m_IsSelecting = false;
        return;
    }
    // The field changes between the two events: a Deselect receiver still reads the old object
    // from get_selectedObject, a Select receiver already reads the new one. Either object may be
    // none.
    EventDispatch::Execute(m_SelectedObject, info, UIEventKind::Deselect);
    m_SelectedObject = selected;
    EventDispatch::Execute(m_SelectedObject, info, UIEventKind::Select);
    m_IsSelecting = false;
}

// Sort comparison where the first differing criterion decides. Camera depth and the two priorities
// belong to the raycaster, so they are looked at only when the hits come from different ones. Both
// hits need a raycaster in that case, as it is used without a check.
std::int32_t EventSystem::CompareHits(const UIRaycastHit& a, const UIRaycastHit& b)
{
    if (!OrvexEngine::Object::CompareBaseObjects(a.m_Raycaster, b.m_Raycaster))
    {
        Camera* cameraA = a.m_Raycaster->get_eventCamera();
        Camera* cameraB = b.m_Raycaster->get_eventCamera();
        // Depth counts only when both cameras exist. If either is missing, the raycasters are
        // ranked by their priorities instead.
        if (OrvexEngine::Object::op_Implicit(cameraA) && OrvexEngine::Object::op_Implicit(cameraB))
        {
            const float depthA = UIEngineCalls::CameraDepth(cameraA);
            const float depthB = UIEngineCalls::CameraDepth(cameraB);
            if (depthA != depthB)
                return depthA < depthB ? 1 : -1;
        }
        const std::int32_t sortA = a.m_Raycaster->get_sortOrderPriority();
        const std::int32_t sortB = b.m_Raycaster->get_sortOrderPriority();
        if (sortA != sortB)
            return GreaterFirst(sortA, sortB);
        const std::int32_t renderA = a.m_Raycaster->get_renderOrderPriority();
        const std::int32_t renderB = b.m_Raycaster->get_renderOrderPriority();
        if (renderA != renderB)
            return GreaterFirst(renderA, renderB);
    }
    // Also reached by hits of different raycasters that tied on everything above.
    if (a.m_SortingLayer != b.m_SortingLayer)
    {
        // The ids only identify layers; the order comes from the value looked up for each. Two ids
        // with the same value fall through to the sorting order.
        const std::int32_t layerA = UIEngineCalls::SortingLayerValue(a.m_SortingLayer);
        const std::int32_t layerB = UIEngineCalls::SortingLayerValue(b.m_SortingLayer);
        if (layerA != layerB)
            return GreaterFirst(layerA, layerB);
    }
    if (a.m_SortingOrder != b.m_SortingOrder)
        return GreaterFirst(a.m_SortingOrder, b.m_SortingOrder);
    if (a.m_Depth != b.m_Depth)
        return GreaterFirst(a.m_Depth, b.m_Depth);
    // Distance runs the other way from the criteria above: the smaller value wins, so a hit at 3
    // comes before one at 9.
    if (a.m_Distance != b.m_Distance)
        return a.m_Distance < b.m_Distance ? -1 : 1;
    // The index is the length of the list when the hit was appended, so full ties keep the order
    // in which the raycasters reported them.
    return a.m_Index < b.m_Index ? -1 : (b.m_Index < a.m_Index ? 1 : 0);
}

void EventSystem::RaycastAll(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> results)
{
    // The caller's list is emptied first and then shared by all raycasters, which append to it.
    // Hits from an earlier call never mix with the new ones.
    results.Clear();
    Kestro::ListRef<RaycasterBase*> raycasters = RaycasterRegistry::All();
    for (std::int32_t i = 0; i < raycasters.Count(); ++i)
    {
        RaycasterBase* raycaster = raycasters.GetAt(i);
        if (!OrvexEngine::Object::op_Implicit(raycaster) || !raycaster->IsActiveElement())
            continue;
        raycaster->Raycast(pointer, results);
    }
    UI::ListSorting::SortList(results, [](const UIRaycastHit& a, const UIRaycastHit& b) { return CompareHits(a, b); });
}

bool EventSystem::IsPointerOverObject(std::int32_t pointerId)
{
    if (m_CurrentModule == nullptr)
        return false;
    return m_CurrentModule->IsPointerOverObject(pointerId);
}

void EventSystem::OnEnable()
{
    if (s_Current == nullptr)
        s_Current = this;
}

// Leaves no event system current if this one was; another that is already enabled is not promoted
// and has to be enabled again or set through set_current.
void EventSystem::OnDisable()
{
    if (m_CurrentModule != nullptr)
    {
        m_CurrentModule->Deactivate();
        m_CurrentModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
}

void EventSystem::ChangeModule(InputModuleBase* module)
{
    // Choosing the module that is already current must not deactivate and reactivate it.
    if (m_CurrentModule == module)
        return;
    // The old module is shut down before the new one starts, and the field is written last, so
    // get_currentModule still returns the old module during both calls.
    if (m_CurrentModule != nullptr)
        m_CurrentModule->Deactivate();
    if (module != nullptr)
        module->Activate();
    m_CurrentModule = module;
}

void EventSystem::Update()
{
    if (s_Current != this)
        return;
    // Every live module is ticked, current or not and supported or not, before any is asked
    // whether it wants activation.
    for (std::int32_t i = 0; i < m_Modules.Count(); ++i)
    {
        InputModuleBase* module = m_Modules.GetAt(i);
        if (OrvexEngine::Object::op_Implicit(module))
            module->Tick();
    }
    bool changed = false;
    for (std::int32_t i = 0; i < m_Modules.Count(); ++i)
    {
        InputModuleBase* module = m_Modules.GetAt(i);
        // The first match in list order wins and ends the search even when it is already current,
        // so a later module that also wants activation cannot take over from it.
        if (module->IsSupported() && module->WantsActivation())
        {
            if (m_CurrentModule != module)
            {
                ChangeModule(module);
                changed = true;
            }
            break;
        }
    }
    // Fallback for when no module is current and none asked to be: the first supported one is
    // taken. A module that is already current stays, even if it no longer wants activation.
    if (m_CurrentModule == nullptr)
    {
        for (std::int32_t i = 0; i < m_Modules.Count(); ++i)
        {
            InputModuleBase* module = m_Modules.GetAt(i);
            if (module->IsSupported())
            {
                ChangeModule(module);
                changed = true;
                break;
            }
        }
    }
    // A module that was switched to in this frame gets its first Process call in the next one.
    if (!changed && m_CurrentModule != nullptr)
        m_CurrentModule->Process();
}

Kestro::String* EventSystem::ToString()
{
    std::string text = "selected object: " + DumpName(m_SelectedObject) + "\n\n\n";
    if (m_CurrentModule != nullptr)
    {
        Kestro::String* dump = Kestro::ToString(m_CurrentModule);
        text += dump != nullptr ? dump->ToUTF8() : std::string();
    }
    else
        text += "No input module is current.";
    return Kestro::String::New(text);
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::EventSystem, OrvexEngine::EventSystems::UIElementBehaviour,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace, "EventSystem")
{
    // Static because its address is handed to the attribute, so it has to outlive this function.
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Event System", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::EventSystems::EventSystem;
    c.Field("m_Modules", &EventSystem::m_Modules, Kestro::kFieldPrivate);
    c.Field("m_CurrentModule", &EventSystem::m_CurrentModule, Kestro::kFieldPrivate);
    // The extra name lets data saved under m_Selected load into this field.
    c.Field("m_FirstSelectedObject", &EventSystem::m_FirstSelectedObject, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>())
        .AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(), "m_Selected");
    c.Field("m_NavigationEventsEnabled", &EventSystem::m_NavigationEventsEnabled, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_DragThresholdPixels", &EventSystem::m_DragThresholdPixels, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Field("m_SelectedObject", &EventSystem::m_SelectedObject, Kestro::kFieldPrivate);
    c.Field("m_IsSelecting", &EventSystem::m_IsSelecting, Kestro::kFieldPrivate);
    c.Field("m_SelectionInfoCache", &EventSystem::m_SelectionInfoCache, Kestro::kFieldPrivate);
    c.StaticField("s_Current", &EventSystem::s_Current, Kestro::kFieldPrivate);
    c.Constructor<&EventSystem::Ctor>();
    c.Method<&EventSystem::get_current>("get_current");
    c.Method<&EventSystem::set_current>("set_current");
    c.Method<&EventSystem::get_currentModule>("get_currentModule");
    c.Method<&EventSystem::get_firstSelectedObject>("get_firstSelectedObject");
    c.Method<&EventSystem::set_firstSelectedObject>("set_firstSelectedObject");
    c.Method<&EventSystem::get_selectedObject>("get_selectedObject");
    c.Method<&EventSystem::get_isSelecting>("get_isSelecting");
    c.Method<&EventSystem::get_navigationEventsEnabled>("get_navigationEventsEnabled");
    c.Method<&EventSystem::set_navigationEventsEnabled>("set_navigationEventsEnabled");
    c.Method<&EventSystem::get_dragThresholdPixels>("get_dragThresholdPixels");
    c.Method<&EventSystem::set_dragThresholdPixels>("set_dragThresholdPixels");
    c.Method<&EventSystem::get_lastSelectedGameObject>("get_lastSelectedGameObject");
    c.Method<&EventSystem::get_selectionInfoCache>("get_selectionInfoCache");
    c.Method<&EventSystem::UpdateModules>("UpdateModules");
    // SetSelection is overloaded, so the cast is needed to pick the two-argument form; only that
    // one is registered.
    c.Method<static_cast<void (EventSystem::*)(OrvexEngine::GameObject*, OrvexEngine::EventSystems::SystemEventInfo*)>(
        &EventSystem::SetSelection)>("SetSelection");
    c.Method<&EventSystem::RaycastAll>("RaycastAll");
    c.Method<&EventSystem::IsPointerOverObject>("IsPointerOverObject");
    c.Method<&EventSystem::Update>("Update", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&EventSystem::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
