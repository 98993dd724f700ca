#pragma once
// EventSystem: the hub of UI input. One event system is current at a time (the first one enabled
// while none is). Every frame it ticks the input modules on its game object, chooses the current
// one and lets it process; it owns the selection, casts pointers through every registered
// raycaster and orders the hits best first, and holds the drag threshold of the pointer modules.
//   EventSystem* events = EventSystem::get_current();
//   events->SetSelection(button->get_gameObject());
//   events->RaycastAll(pointer, hits);

#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace EventSystems
{
struct InputModuleBase;

struct EventSystem : UIElementBehaviour
{
    Kestro::ListRef<InputModuleBase*> m_Modules;
    InputModuleBase* m_CurrentModule;
    GameObject* m_FirstSelectedObject;
    bool m_NavigationEventsEnabled;
    std::int32_t m_DragThresholdPixels;
    GameObject* m_SelectedObject;
    bool m_IsSelecting;
    SystemEventInfo* m_SelectionInfoCache;

    static EventSystem* s_Current;

    static constexpr const char kLastSelectedDeprecation[] = "lastSelectedGameObject is no longer supported";

    void Ctor();

    static EventSystem* get_current() { return s_Current; }
    static void set_current(EventSystem* eventSystem) { s_Current = eventSystem; }

    InputModuleBase* get_currentModule() { return m_CurrentModule; }
    GameObject* get_firstSelectedObject() { return m_FirstSelectedObject; }
    void set_firstSelectedObject(GameObject* value) { m_FirstSelectedObject = value; }
    GameObject* get_selectedObject() { return m_SelectedObject; }
    bool get_isSelecting() { return m_IsSelecting; }
    bool get_navigationEventsEnabled() { return m_NavigationEventsEnabled; }
    void set_navigationEventsEnabled(bool value) { m_NavigationEventsEnabled = value; }
    std::int32_t get_dragThresholdPixels() { return m_DragThresholdPixels; }
    void set_dragThresholdPixels(std::int32_t value) { m_DragThresholdPixels = value; }
    // Deprecated: always none.
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    // Made with this event system on the first read.
    SystemEventInfo* get_selectionInfoCache();
    Kestro::ListRef<InputModuleBase*> get_modules() { return m_Modules; }

    // The active input modules of this game object, in component order.
    void UpdateModules();
    // Deselect goes to the old selection and Select to the new, with the payload; selecting the
    // selected object sends nothing, and a change asked for while one is under way is refused with
    // an error in the log.
    void SetSelection(GameObject* selected, SystemEventInfo* info);
    void SetSelection(GameObject* selected) { SetSelection(selected, get_selectionInfoCache()); }
    // Every hit under the pointer through the registered raycasters, best first.
    void RaycastAll(PointerEventInfo* pointer, Kestro::ListRef<UIRaycastHit> results);
    // Whether the current module reports the pointer over a UI object (false without one).
    bool IsPointerOverObject(std::int32_t pointerId = -1);
    // The hit order: negative when a comes first.
    static std::int32_t CompareHits(const UIRaycastHit& a, const UIRaycastHit& b);

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    Kestro::String* ToString();

private:
    void ChangeModule(InputModuleBase* module);
};
} // namespace EventSystems
} // namespace OrvexEngine
