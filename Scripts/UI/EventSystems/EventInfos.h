#pragma once
// The payloads of UI events (event infos), the raycast hit record, the seventeen event kinds and
// their receiver interfaces.
//
// An input module (or the event system) fills a payload and hands it through EventDispatch to
// every component of the target that implements the kind's receiver interface; receivers may
// change it (mark it used, change the selection, clear the drag object) and the module reads the
// changes back. The modules keep and reuse their payloads between frames.
//
// A component receives a kind by implementing its interface and registering the one method:
//   struct Clicker : UIElementBehaviour { void OnClick(PointerEventInfo* info); };
//   KESTRO_CLASS(Clicker, ...)
//   {
//       c.Implements<IClickReceiver>();
//       c.Method<&Clicker::OnClick>("OnClick", Kestro::kMethodPublic | Kestro::kMethodVirtual);
//   }

#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>
#include <string>

namespace OrvexEngine
{
namespace EventSystems
{
struct EventSystem;
struct InputModuleBase;
struct RaycasterBase;
struct SystemEventInfo;
struct MoveEventInfo;
struct PointerEventInfo;

// id, kind, receiver interface, method, payload class. The ids are stored in event-trigger entries.
// clang-format off
#define ORVEX_UI_EVENT_KINDS(KIND)                                                          \
    KIND(0, PointerEnter, IPointerEnterReceiver, OnPointerEnter, PointerEventInfo)          \
    KIND(1, PointerExit, IPointerExitReceiver, OnPointerExit, PointerEventInfo)             \
    KIND(2, PointerDown, IPointerDownReceiver, OnPointerDown, PointerEventInfo)             \
    KIND(3, PointerUp, IPointerUpReceiver, OnPointerUp, PointerEventInfo)                   \
    KIND(4, Click, IClickReceiver, OnClick, PointerEventInfo)                               \
    KIND(5, Drag, IDragReceiver, OnDrag, PointerEventInfo)                                  \
    KIND(6, Drop, IDropReceiver, OnDrop, PointerEventInfo)                                  \
    KIND(7, Scroll, IScrollReceiver, OnScroll, PointerEventInfo)                            \
    KIND(8, SelectedUpdate, ISelectedUpdateReceiver, OnSelectedUpdate, SystemEventInfo)     \
    KIND(9, Select, ISelectReceiver, OnSelect, SystemEventInfo)                             \
    KIND(10, Deselect, IDeselectReceiver, OnDeselect, SystemEventInfo)                      \
    KIND(11, Move, IMoveReceiver, OnMove, MoveEventInfo)                                    \
    KIND(12, PrepareDrag, IPrepareDragReceiver, OnPrepareDrag, PointerEventInfo)            \
    KIND(13, DragBegin, IDragBeginReceiver, OnDragBegin, PointerEventInfo)                  \
    KIND(14, DragEnd, IDragEndReceiver, OnDragEnd, PointerEventInfo)                        \
    KIND(15, Submit, ISubmitReceiver, OnSubmit, SystemEventInfo)                            \
    KIND(16, Cancel, ICancelReceiver, OnCancel, SystemEventInfo)
// clang-format on

enum class UIEventKind : std::int32_t
{
#define ORVEX_UI_EVENT_KIND_VALUE(id, kind, receiver, method, payload) kind = id,
    ORVEX_UI_EVENT_KINDS(ORVEX_UI_EVENT_KIND_VALUE)
#undef ORVEX_UI_EVENT_KIND_VALUE
};
constexpr std::int32_t kUIEventKindCount = 17;

// The marker every receiver interface extends, and the interfaces themselves (one method each,
// taking the payload and returning nothing).
struct IEventReceiver : Kestro::Interface
{};
#define ORVEX_UI_DECLARE_RECEIVER(id, kind, receiver, method, payload) \
    struct receiver : IEventReceiver                                   \
    {};
ORVEX_UI_EVENT_KINDS(ORVEX_UI_DECLARE_RECEIVER)
#undef ORVEX_UI_DECLARE_RECEIVER

// Left 0, Up 1, Right 2, Down 3, None 4.
enum class MoveDirection : std::int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : std::int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

// What a mouse button did this frame.
enum class ButtonFrameState : std::int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};

// A hit under a pointer, copied by value; all zero by default.
struct UIRaycastHit
{
    GameObject* m_HitObject;
    RaycasterBase* m_Raycaster;
    float m_Distance;
    // How many hits the result list held when this one was appended.
    float m_Index;
    std::int32_t m_Depth;
    std::int32_t m_SortingLayer;
    std::int32_t m_SortingOrder;
    Vector3 m_WorldPosition;
    Vector3 m_WorldNormal;
    Vector2 m_ScreenPosition;

    GameObject* get_gameObject() const { return m_HitObject; }
    // The raycaster and the hit object both exist (destroyed ones count as none).
    bool IsValid() const;
    // Every field zero or none, the normal (0, 1, 0).
    void Clear();
    // One labelled line per field; empty for a hit that is not valid.
    Kestro::String* ToString() const;
};

struct EventInfo : Kestro::Object
{
    bool m_Used;

    virtual void Reset() { m_Used = false; }
    virtual void MarkUsed() { m_Used = true; }
    virtual bool get_used() { return m_Used; }
};

// The base of every concrete payload, tied to the event system that made it.
struct SystemEventInfo : EventInfo
{
    EventSystem* m_EventSystem;

    void Ctor(EventSystem* eventSystem);
    static SystemEventInfo* New(EventSystem* eventSystem);

    EventSystem* get_eventSystem() { return m_EventSystem; }
    // The owning event system's current module, or none.
    InputModuleBase* get_currentModule();
    GameObject* get_selectedObject();
    // Changes the owning event system's selection with this payload.
    void set_selectedObject(GameObject* selected);
};

struct MoveEventInfo : SystemEventInfo
{
    Vector2 m_MoveVector;
    MoveDirection m_MoveDirection;

    void Ctor(EventSystem* eventSystem);
    static MoveEventInfo* New(EventSystem* eventSystem);
    Vector2 get_moveVector() { return m_MoveVector; }
    void set_moveVector(Vector2 value) { m_MoveVector = value; }
    MoveDirection get_moveDirection() { return m_MoveDirection; }
    void set_moveDirection(MoveDirection value) { m_MoveDirection = value; }
};

// One pointer: a touch finger, or one of the three mouse buttons.
struct PointerEventInfo : SystemEventInfo
{
    GameObject* m_PressedObject;
    Kestro::ListRef<GameObject*> m_HoverChain;
    GameObject* m_EnteredObject;
    GameObject* m_LastPressedObject;
    GameObject* m_RawPressedObject;
    GameObject* m_DragObject;
    UIRaycastHit m_PointerCurrentRaycast;
    UIRaycastHit m_PointerPressRaycast;
    bool m_ClickEligible;
    std::int32_t m_PointerId;
    Vector2 m_Position;
    Vector2 m_Delta;
    Vector2 m_PressPosition;
    Vector3 m_WorldPosition;
    Vector3 m_WorldNormal;
    float m_ClickTime;
    std::int32_t m_ClickCount;
    Vector2 m_ScrollDelta;
    bool m_ApplyDragThreshold;
    bool m_IsDragging;
    PointerButton m_Button;

    static constexpr const char kWorldPositionDeprecation[] =
        "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition";
    static constexpr const char kWorldNormalDeprecation[] =
        "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal";

    void Ctor(EventSystem* eventSystem);
    static PointerEventInfo* New(EventSystem* eventSystem);

    GameObject* get_pressedObject() { return m_PressedObject; }
    // A different object moves the current one into lastPressedObject; the same one changes nothing.
    void set_pressedObject(GameObject* pressed);
    Kestro::ListRef<GameObject*> get_hoverChain() { return m_HoverChain; }
    GameObject* get_enteredObject() { return m_EnteredObject; }
    void set_enteredObject(GameObject* value) { m_EnteredObject = value; }
    GameObject* get_lastPressedObject() { return m_LastPressedObject; }
    GameObject* get_rawPressedObject() { return m_RawPressedObject; }
    void set_rawPressedObject(GameObject* value) { m_RawPressedObject = value; }
    GameObject* get_dragObject() { return m_DragObject; }
    void set_dragObject(GameObject* value) { m_DragObject = value; }
    UIRaycastHit get_pointerCurrentRaycast() { return m_PointerCurrentRaycast; }
    void set_pointerCurrentRaycast(UIRaycastHit value) { m_PointerCurrentRaycast = value; }
    UIRaycastHit get_pointerPressRaycast() { return m_PointerPressRaycast; }
    void set_pointerPressRaycast(UIRaycastHit value) { m_PointerPressRaycast = value; }
    bool get_clickEligible() { return m_ClickEligible; }
    void set_clickEligible(bool value) { m_ClickEligible = value; }
    std::int32_t get_pointerId() { return m_PointerId; }
    void set_pointerId(std::int32_t value) { m_PointerId = value; }
    Vector2 get_position() { return m_Position; }
    void set_position(Vector2 value) { m_Position = value; }
    Vector2 get_delta() { return m_Delta; }
    void set_delta(Vector2 value) { m_Delta = value; }
    Vector2 get_pressPosition() { return m_PressPosition; }
    void set_pressPosition(Vector2 value) { m_PressPosition = value; }
    // Deprecated: stored and returned, never written by the library.
    Vector3 get_worldPosition() { return m_WorldPosition; }
    void set_worldPosition(Vector3 value) { m_WorldPosition = value; }
    Vector3 get_worldNormal() { return m_WorldNormal; }
    void set_worldNormal(Vector3 value) { m_WorldNormal = value; }
    float get_clickTime() { return m_ClickTime; }
    void set_clickTime(float value) { m_ClickTime = value; }
    std::int32_t get_clickCount() { return m_ClickCount; }
    void set_clickCount(std::int32_t value) { m_ClickCount = value; }
    Vector2 get_scrollDelta() { return m_ScrollDelta; }
    void set_scrollDelta(Vector2 value) { m_ScrollDelta = value; }
    bool get_applyDragThreshold() { return m_ApplyDragThreshold; }
    void set_applyDragThreshold(bool value) { m_ApplyDragThreshold = value; }
    bool get_isDragging() { return m_IsDragging; }
    void set_isDragging(bool value) { m_IsDragging = value; }
    PointerButton get_button() { return m_Button; }
    void set_button(PointerButton value) { m_Button = value; }

    bool IsMoving() { return m_Delta.x * m_Delta.x + m_Delta.y * m_Delta.y > 0.0F; }
    bool IsScrolling() { return m_ScrollDelta.x * m_ScrollDelta.x + m_ScrollDelta.y * m_ScrollDelta.y > 0.0F; }
    // The event camera of the current (press) hit's raycaster; none without a raycaster.
    Camera* get_enterCamera();
    Camera* get_pressCamera();
    Kestro::String* ToString();
};

// The object's name for the text dumps ("Null" for none).
std::string DumpName(Object* object);
} // namespace EventSystems
} // namespace OrvexEngine
