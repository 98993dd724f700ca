// The script GUI classes: events, contents, styles and their states, skins and their settings, the
// positioned controls, the clip stack's face and the per-pass utility the engine calls around
// every OnGUI pass.
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/IMGUI/GUILayoutScript.h"
#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"
#include "Scripts/Engine/IMGUI/OrvexEngineIMGUIBindings.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace OrvexEngine
{
namespace GUIScriptsDetail
{
typedef Kestro::Object KObject;

// Hands back an object on which no Ctor has been called here. The callers each run a Ctor
// themselves straight away, before they store or return the pointer, and new callers must do the
// same.
template<typename T>
T* NewScriptObject()
{
    return static_cast<T*>(KObject::New(Kestro::ClassOf<T*>()));
}

Kestro::String* Empty()
{
    return Kestro::String::New("");
}

// The runtime's string hash of a hint text (31-fold over the UTF-16 units).
std::int32_t HashText(const char* text)
{
    // The sum is kept unsigned because it wraps for longer texts, and wrapping is only defined for
    // unsigned integers. For "Box" it goes 66, then 66 * 31 + 111 = 2157, then 2157 * 31 + 120 =
    // 66987. An empty text gives 0.
    std::uint32_t hash = 0;
    for (const char* c = text; *c != '\0'; ++c)
        hash = hash * 31U + static_cast<unsigned char>(*c);
    return static_cast<std::int32_t>(hash);
}

// Halves to the even neighbour.
float RoundHalfEven(float value)
{
    // Floor rather than truncation keeps the fraction in the range 0 to 1 for negative values too:
    // -2.5 gives lower -3 and fraction 0.5.
    const float lower = std::floor(value);
    const float fraction = value - lower;
    if (fraction != 0.5F)
        return fraction > 0.5F ? lower + 1.0F : lower;
    // Only exact halves get here. 2.5 has lower 2, which is even, and stays 2; 3.5 has lower 3 and
    // goes up to 4. For -2.5 the lower value -3 is odd, so the result is -2.
    return std::fmod(lower, 2.0F) == 0.0F ? lower : lower + 1.0F;
}

bool IsTypeOrDerived(const Kestro::Class* klass, const Kestro::Class* base)
{
    for (; klass != nullptr; klass = klass->GetParent())
        if (klass == base)
            return true;
    return false;
}
} // namespace GUIScriptsDetail

// --- Event ----------------------------------------------------------------------------------------------

Event* Event::s_Current = nullptr;
// Made once by Internal_MakeMasterEventCurrent and reused by later passes, whereas s_Current is
// what get_current hands to the controls. Code that reads the current event must allow for null
// until that method has first run.
Event* Event::s_MasterEvent = nullptr;

// Turns an event type number into its name by position in the table, so the order of the strings
// is the numbering: 0 is MouseDown, 7 is Repaint, 12 is Used. Inserting a name in the middle would
// shift the ones after it.
Kestro::String* EventType::Name(std::int32_t type)
{
    static const char* const s_Names[] = {"MouseDown", "MouseUp",         "MouseMove",     "MouseDrag",
                                          "KeyDown",   "KeyUp",           "ScrollWheel",   "Repaint",
                                          "Layout",    "DragUpdated",     "DragPerform",   "Ignore",
                                          "Used",      "ValidateCommand", "ExecuteCommand"};
    if (type >= 0 && type < static_cast<std::int32_t>(sizeof(s_Names) / sizeof(s_Names[0])))
        return Kestro::String::New(s_Names[type]);
    // A number outside the table, negative ones included, becomes its decimal text: 15 gives "15".
    // Callers such as ToString and GetStyle therefore get a printable string for any input.
    return Kestro::String::New(std::to_string(type));
}

void Event::Ctor()
{
    CtorDisplay(0);
}

// Fills a freshly allocated event by asking the engine to initialise it for the given display.
// Ctor comes through here with display 0.
void Event::CtorDisplay(std::int32_t displayIndex)
{
    // The engine function is bound by the name in the string. Holding the binding in a
    // function-local static means it is constructed on the first call, not at program start, and
    // is reused afterwards. The other wrappers follow the same pattern, so a name and its C++
    // signature have to be changed together.
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Init("OrvexEngine.Event::Init(System.Int32)");
    s_Init(this, displayIndex);
}

// The finalizer does not call ReleaseEventRecord itself. It passes that function, with the record
// taken from this object, to the main-thread helper. GUIStyle and GUIStyleState release their
// records by the same route, each with its own release function.
void Event::Finalize()
{
    ReleaseNativeRecordOnMainThread(&ReleaseEventRecord, TakeNativeRecord(this));
}

Event* Event::get_current()
{
    return s_Current;
}

// Starts a pass's event handling: makes the one master event if needed, points it at the display,
// publishes it as current, then binds it on the engine side. Controls that read get_current
// afterwards share this single object, so holding on to it across passes does not preserve an old
// event.
void Event::Internal_MakeMasterEventCurrent(std::int32_t displayIndex)
{
    if (s_MasterEvent == nullptr)
    {
        Event* event = GUIScriptsDetail::NewScriptObject<Event>();
        event->CtorDisplay(displayIndex);
        // Stored only after CtorDisplay has returned. If construction raises, s_MasterEvent stays
        // null and the next call tries again instead of using a half-made event.
        s_MasterEvent = event;
    }
    // Needed for a reused event, whose display may differ from the one it was constructed with. On
    // the first call it only repeats the value just given to CtorDisplay.
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    s_MasterEvent->Internal_SetNativeEvent();
}

std::int32_t Event::get_rawType()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Event::get_rawType()");
    return s_Call(this);
}

std::int32_t Event::get_type()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Event::get_type()");
    return s_Call(this);
}

// Asks for the event type as seen by one control rather than the plain type. DoRepeatButton
// switches on this result, while Box and BeginGroup, which only look for Repaint, use get_type.
std::int32_t Event::GetTypeForControl(std::int32_t controlID)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Event::GetTypeForControl(System.Int32)");
    return s_Call(this, controlID);
}

Vector2 Event::get_mousePosition()
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector2&)> s_Call(
        "OrvexEngine.Event::Internal_GetMousePosition(OrvexEngine.Vector2&)");
    // The engine writes through the reference, so the position needs a local variable to land in;
    // it starts as the origin.
    Vector2 position{0, 0};
    s_Call(this, position);
    return position;
}

std::int32_t Event::get_modifiers()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Event::get_modifiers()");
    return s_Call(this);
}

char16_t Event::get_character()
{
    static Kestro::InternalCall<std::uint16_t(Kestro::Object*)> s_Call("OrvexEngine.Event::get_character()");
    // The call returns a plain 16-bit number, which is reinterpreted here as one UTF-16 unit.
    // ToString treats 0 as meaning that there is no character.
    return static_cast<char16_t>(s_Call(this));
}

std::int32_t Event::get_keyCode()
{
    static Kestro::InternalCall<std::uint16_t(Kestro::Object*)> s_Call("OrvexEngine.Event::get_keyCode()");
    // The 16-bit result is widened without sign, so the key code handed out lies between 0 and
    // 65535 and is never negative.
    return s_Call(this);
}

Kestro::String* Event::get_commandName()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.Event::get_commandName()");
    return s_Call(this);
}

void Event::set_displayIndex(std::int32_t displayIndex)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Event::set_displayIndex(System.Int32)");
    s_Call(this, displayIndex);
}

void Event::Internal_SetNativeEvent()
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.Event::Internal_SetNativeEvent(OrvexEngine.Event)");
    // The event is passed twice because the bound signature takes an instance and an event
    // argument, and here both are this object.
    s_Call(this, this);
}

void Event::Use()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Event::Use()");
    s_Call(this);
}

// The engine fills the caller's event, so the caller provides the object. The return value is
// passed on unchanged.
bool Event::PopEvent(Event* outEvent)
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Event::PopEvent(OrvexEngine.Event)");
    return s_Call(outEvent);
}

bool Event::get_isKeyEvent()
{
    const std::int32_t type = get_type();
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

bool Event::get_isMouseEvent()
{
    // The four mouse types occupy 0 to 3 in the type numbering. The cast turns a negative type
    // into a very large number, so one comparison covers both ends of the range.
    return static_cast<std::uint32_t>(get_type()) < 4U;
}

std::int32_t Event::GetHashCode()
{
    // The value for events that are neither key nor mouse events, such as Layout. With no
    // modifiers these hash to 1 * 37 = 37.
    std::int32_t hash = 1;
    if (get_isKeyEvent())
        hash = get_keyCode() & 0xFFFF;
    if (get_isMouseEvent())
        hash = get_mousePosition().GetHashCode();
    // The multiplication is done unsigned because a position hash can overflow 32 bits, and signed
    // overflow is undefined. The cast applies before the OR, so the modifier bits are merged into
    // the already multiplied value: key code 13 with no modifiers gives 481.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) * 37U) | get_modifiers();
}

// Compares class, type and modifiers first, then only the detail that matters for that kind of
// event: the key code for keys, the position for mouse events. Since the types are known to match
// by then, testing this event's kind is enough for both.
bool Event::Equals(Kestro::Object* other)
{
    if (other == nullptr)
        return false;
    // Has to come before the detailed comparison: an event such as Layout or Repaint reaches the
    // final return false below, so without this test it would not even equal itself.
    if (other == this)
        return true;
    if (other->GetClass() != GetClass())
        return false;
    Event* event = static_cast<Event*>(other);
    if (get_type() != event->get_type())
        return false;
    // The XOR leaves the bits in which the two sets of modifiers differ, and the mask drops bit
    // 0x20 from that. Modifiers 0x21 and 0x01 differ by 0x20 only and count as the same; 0x01 and
    // 0x02 leave 0x03 and do not.
    if (((get_modifiers() ^ event->get_modifiers()) & ~0x20) != 0)
        return false;
    if (get_isKeyEvent())
        return get_keyCode() == event->get_keyCode();
    if (get_isMouseEvent())
        return Vector2::op_Equality(get_mousePosition(), event->get_mousePosition());
    // Two separate events of any other type are not equal, even with the same type and the same
    // modifiers.
    return false;
}

Kestro::String* Event::ToString()
{
    const std::int32_t type = get_type();
    const std::string typeName = EventType::Name(type)->ToUTF8();
    // snprintf is given the buffer size, so a long command name is cut to fit in 255 characters
    // plus the terminator rather than running past the end.
    char text[256];
    if (get_isKeyEvent())
    {
        const char16_t character = get_character();
        // A key event without a character leaves the Character part out. With one, the unit is
        // printed as a number, so 'a' appears as 97 and control characters cannot disturb the
        // text.
        if (character == 0)
            std::snprintf(text, sizeof(text), "Event:%s   Modifiers:%d   KeyCode:%d", typeName.c_str(), get_modifiers(),
                          get_keyCode());
        else
            std::snprintf(text, sizeof(text), "Event:%s   Character:%d   Modifiers:%d   KeyCode:%d", typeName.c_str(),
                          static_cast<int>(character), get_modifiers(), get_keyCode());
    }
    else if (get_isMouseEvent())
    {
        const Vector2 position = get_mousePosition();
        std::snprintf(text, sizeof(text), "Event: %s   Position: (%.1f, %.1f) Modifiers: %d", typeName.c_str(),
                      static_cast<double>(position.x), static_cast<double>(position.y), get_modifiers());
    }
    else if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
    {
        std::snprintf(text, sizeof(text), "Event: %s  \"%s\"", typeName.c_str(), get_commandName()->ToUTF8().c_str());
    }
    else
    {
        // Types with no extra detail are shown by name alone, without the "Event:" prefix that the
        // other branches write.
        return Kestro::String::New(typeName);
    }
    return Kestro::String::New(text);
}

// --- GUIContent -----------------------------------------------------------------------------------------

GUIContent* GUIContent::s_None = nullptr;
// These contents are shared and overwritten by each use: TempText and TempImage refill them and
// ClearTemporaries empties them at the end of a pass. A caller that needs the content for longer
// must make its own copy, for instance with CtorCopy.
GUIContent* GUIContent::s_Text = nullptr;
GUIContent* GUIContent::s_Image = nullptr;
GUIContent* GUIContent::s_TextImage = nullptr;

// Text and tooltip start as empty strings rather than null, so a default content can be read
// without null checks. The other two constructors run this first and then replace what they were
// given.
void GUIContent::Ctor()
{
    m_Text = GUIScriptsDetail::Empty();
    m_Tooltip = GUIScriptsDetail::Empty();
    m_Image = nullptr;
}

void GUIContent::CtorText(Kestro::String* text)
{
    Ctor();
    // Stored as given. A null text replaces the empty string set by Ctor and stays null.
    m_Text = text;
}

// Copies the references, so both contents share the same string and image objects, but later
// assignments to one content's fields do not show in the other. A null source is accepted and
// leaves an empty content.
void GUIContent::CtorCopy(GUIContent* other)
{
    Ctor();
    if (other == nullptr)
        return;
    m_Text = other->m_Text;
    m_Image = other->m_Image;
    m_Tooltip = other->m_Tooltip;
}

namespace GUIScriptsDetail
{
GUIContent* NewContent()
{
    GUIContent* content = NewScriptObject<GUIContent>();
    content->Ctor();
    return content;
}

// Creates the shared contents on first need. get_none, TempText, TempImage and ClearTemporaries
// all come through here first, so they may be called in any order.
void MakeSharedContents()
{
    if (GUIContent::s_None != nullptr)
        return;
    GUIContent::s_Text = NewContent();
    GUIContent::s_Image = NewContent();
    GUIContent::s_TextImage = NewContent();
    // s_None is assigned last because it is the flag tested above. If an earlier allocation
    // raises, it is still null and the next call makes the whole set again.
    GUIContent::s_None = NewContent();
}
} // namespace GUIScriptsDetail

// Returns the same object each time, which BeginGroup relies on: it recognises "no content" by
// comparing pointers. Writing to this content would change it for everyone who uses it.
GUIContent* GUIContent::get_none()
{
    GUIScriptsDetail::MakeSharedContents();
    return s_None;
}

// Wraps a text for immediate use without allocating a content. The next call overwrites the same
// object, so two results cannot be held side by side: after TempText(a) and TempText(b), both
// pointers read b.
GUIContent* GUIContent::TempText(Kestro::String* text)
{
    GUIScriptsDetail::MakeSharedContents();
    s_Text->m_Text = text;
    // Clears the tooltip so that one set on the shared object by an earlier use does not show up
    // with this text.
    s_Text->m_Tooltip = GUIScriptsDetail::Empty();
    return s_Text;
}

GUIContent* GUIContent::TempImage(Texture* image)
{
    GUIScriptsDetail::MakeSharedContents();
    s_Image->m_Image = image;
    s_Image->m_Tooltip = GUIScriptsDetail::Empty();
    return s_Image;
}

// Called from EndGUI so that the shared contents do not keep the last text or image of a pass
// referenced. The texts become null here, not empty, until the next TempText call fills one.
void GUIContent::ClearTemporaries()
{
    GUIScriptsDetail::MakeSharedContents();
    s_Text->m_Text = nullptr;
    s_Text->m_Tooltip = GUIScriptsDetail::Empty();
    s_Image->m_Image = nullptr;
    s_Image->m_Tooltip = GUIScriptsDetail::Empty();
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

// --- GUIStyleState --------------------------------------------------------------------------------------

void GUIStyleState::Ctor()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Init("OrvexEngine.GUIStyleState::Init()");
    s_Init(this);
}

void GUIStyleState::Finalize()
{
    ReleaseNativeRecordOnMainThread(&ReleaseStyleStateRecord, TakeNativeRecord(this));
}

Color GUIStyleState::get_textColor()
{
    static Kestro::InternalCall<void(Kestro::Object*, Color&)> s_Call(
        "OrvexEngine.GUIStyleState::INTERNAL_get_textColor(OrvexEngine.Color&)");
    Color color{0, 0, 0, 0};
    s_Call(this, color);
    return color;
}

// The colour arrives by value and is passed on by reference, so the engine call works on this copy
// and not on the caller's variable.
void GUIStyleState::set_textColor(Color color)
{
    static Kestro::InternalCall<void(Kestro::Object*, Color&)> s_Call(
        "OrvexEngine.GUIStyleState::INTERNAL_set_textColor(OrvexEngine.Color&)");
    s_Call(this, color);
}

// The engine holds the real value. Each read asks for it again and refreshes m_Background, so the
// field follows changes made on the engine side once the getter is called.
Texture2D* GUIStyleState::get_background()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.GUIStyleState::GetBackgroundInternal()");
    m_Background = static_cast<Texture2D*>(s_Call(this));
    return m_Background;
}

void GUIStyleState::set_background(Texture2D* background)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.GUIStyleState::SetBackgroundInternal(OrvexEngine.Texture2D)");
    s_Call(this, background);
    // Keeps the object's own reference in step with what was just given to the engine.
    m_Background = background;
}

// --- GUIStyle -------------------------------------------------------------------------------------------

GUIStyle* GUIStyle::s_None = nullptr;
// A switch over all styles: while it is false, DrawWithTextSelection reports no keyboard focus,
// even for the control that holds it.
bool GUIStyle::s_ShowKeyboardFocus = true;

void GUIStyle::Ctor()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Init("OrvexEngine.GUIStyle::Init()");
    s_Init(this);
}

void GUIStyle::CtorCopy(GUIStyle* other)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_InitCopy(
        "OrvexEngine.GUIStyle::InitCopy(OrvexEngine.GUIStyle)");
    s_InitCopy(this, other);
}

void GUIStyle::Finalize()
{
    ReleaseNativeRecordOnMainThread(&ReleaseStyleRecord, TakeNativeRecord(this));
}

// One shared style, made on first need. BeginGroup compares against this pointer to recognise that
// no style was wanted, so another blank style is not treated as the same thing.
GUIStyle* GUIStyle::get_none()
{
    if (s_None == nullptr)
    {
        GUIStyle* none = GUIScriptsDetail::NewScriptObject<GUIStyle>();
        none->Ctor();
        // Published after Ctor has run, so a failure in it leaves s_None null and the next call
        // starts over.
        s_None = none;
    }
    return s_None;
}

Kestro::String* GUIStyle::get_name()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.GUIStyle::get_name()");
    return s_Call(this);
}

void GUIStyle::set_name(Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.GUIStyle::set_name(System.String)");
    s_Call(this, name);
}

// Returns the state object for one of the style's eight slots. The first request for a slot asks
// the engine and remembers the object; later ones return that same object without another engine
// call. Callers can therefore compare or keep the pointer.
GUIStyleState* GUIStyle::GetState(std::int32_t index)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.GUIStyle::GetStyleState(System.Int32)");
    // The slot array is made on first use, so a style whose states are never asked for does not
    // carry one.
    if (!m_States)
        m_States = Kestro::ArrayRef<GUIStyleState*>::New(8);
    if (index >= 0 && index < 8 && m_States.GetAt(index) != nullptr)
        return m_States.GetAt(index);
    GUIStyleState* state = static_cast<GUIStyleState*>(s_Call(this, index));
    m_States.SetAt(index, state);
    return state;
}

void GUIStyle::SetState(std::int32_t index, GUIStyleState* state)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, Kestro::Object*)> s_Call(
        "OrvexEngine.GUIStyle::AssignStyleState(System.Int32,OrvexEngine.GUIStyleState)");
    s_Call(this, index, state);
}

// Works like GetState, with four remembered RectOffset slots in an array of their own.
RectOffset* GUIStyle::GetOffset(std::int32_t index)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.GUIStyle::GetRectOffset(System.Int32)");
    if (!m_Offsets)
        m_Offsets = Kestro::ArrayRef<RectOffset*>::New(4);
    if (index >= 0 && index < 4 && m_Offsets.GetAt(index) != nullptr)
        return m_Offsets.GetAt(index);
    RectOffset* offset = static_cast<RectOffset*>(s_Call(this, index));
    m_Offsets.SetAt(index, offset);
    return offset;
}

void GUIStyle::SetOffset(std::int32_t index, RectOffset* offset)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, Kestro::Object*)> s_Call(
        "OrvexEngine.GUIStyle::AssignRectOffset(System.Int32,OrvexEngine.RectOffset)");
    s_Call(this, index, offset);
}

// Reads from the engine and not from m_Font, which only records what set_font was last given on
// this object.
OrvexEngine::Object* GUIStyle::get_font()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.GUIStyle::GetFontInternal()");
    return static_cast<OrvexEngine::Object*>(s_Call(this));
}

void GUIStyle::set_font(OrvexEngine::Object* font)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.GUIStyle::SetFontInternal(OrvexEngine.Font)");
    s_Call(this, font);
    m_Font = font;
}

// Writes a getter and setter pair for a property that the engine stores; nothing is cached on the
// C++ side. The property name is pasted into both the method names and the bound name, so for
// wordWrap the getter is get_wordWrap and binds "OrvexEngine.GUIStyle::get_wordWrap()". Type is
// what callers see and CallType is what crosses to the engine.
#define ORVEX_GUI_STYLE_PROPERTY(Type, CallType, name)                                                          \
    Type GUIStyle::get_##name()                                                                                 \
    {                                                                                                           \
        static Kestro::InternalCall<CallType(Kestro::Object*)> s_Get("OrvexEngine.GUIStyle::get_" #name "()");  \
        return s_Get(this);                                                                                     \
    }                                                                                                           \
    void GUIStyle::set_##name(Type value)                                                                       \
    {                                                                                                           \
        static Kestro::InternalCall<void(Kestro::Object*, CallType)> s_Set("OrvexEngine.GUIStyle::set_" #name); \
        s_Set(this, value);                                                                                     \
    }
ORVEX_GUI_STYLE_PROPERTY(std::int32_t, std::int32_t, imagePosition)
ORVEX_GUI_STYLE_PROPERTY(std::int32_t, std::int32_t, alignment)
ORVEX_GUI_STYLE_PROPERTY(bool, bool, wordWrap)
ORVEX_GUI_STYLE_PROPERTY(float, float, fixedWidth)
ORVEX_GUI_STYLE_PROPERTY(float, float, fixedHeight)
ORVEX_GUI_STYLE_PROPERTY(bool, bool, stretchWidth)
ORVEX_GUI_STYLE_PROPERTY(bool, bool, stretchHeight)
ORVEX_GUI_STYLE_PROPERTY(std::int32_t, std::int32_t, fontSize)
ORVEX_GUI_STYLE_PROPERTY(bool, bool, richText)
#undef ORVEX_GUI_STYLE_PROPERTY

float GUIStyle::get_lineHeight()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.GUIStyle::Internal_GetLineHeight()");
    // Brings the line height to a whole number, with halves going to the even neighbour: 14.5
    // gives 14 and 15.5 gives 16.
    return GUIScriptsDetail::RoundHalfEven(s_Call(this));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    // Width only matters when the height is free and the text can wrap. A fixed height other than
    // 0 decides the height by itself, and an image position of 2 rules the dependence out as well.
    return get_fixedHeight() == 0.0F && get_wordWrap() && get_imagePosition() != 2;
}

void GUIStyle::Draw(Rect position, GUIContent* content, std::int32_t controlID)
{
    Draw(position, content, controlID, false);
}

void GUIStyle::Draw(Rect position, GUIContent* content, std::int32_t controlID, bool on)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&, GUIContent*, std::int32_t, bool)> s_Call(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2");
    // Null content is reported and nothing is drawn. The overload that takes explicit hover and
    // focus flags behaves differently and draws the shared empty content instead.
    if (content == nullptr)
    {
        Debug::LogError(Kestro::String::New("A style was asked to draw a null content."));
        return;
    }
    s_Call(this, position, content, controlID, on);
}

// For callers that have worked out the control's visual state themselves. The overloads above pass
// a control ID instead of the hover, active and focus flags.
void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&, GUIContent*, bool, bool, bool, bool)> s_Call(
        "OrvexEngine.GUIStyle::Internal_Draw");
    s_Call(this, position, content != nullptr ? content : GUIContent::get_none(), isHover, isActive, on,
           hasKeyboardFocus);
}

namespace GUIScriptsDetail
{
// Gives the caret's flash setting for the current skin. With no skin or no settings it acts as if
// -1 were stored, which leads to the platform's value. It reads s_Skin directly, so it needs no
// OnGUI depth check.
float CursorFlashSpeed()
{
    static Kestro::InternalCall<float()> s_Platform("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed()");
    GUISkin* skin = GUI::s_Skin;
    const float speed = skin != nullptr && skin->m_Settings != nullptr ? skin->m_Settings->m_CursorFlashSpeed : -1.0F;
    // Zero counts as a real setting and is returned; only negative values mean "ask the platform".
    // CaretColor turns that zero into a caret that does not flash.
    return speed >= 0.0F ? speed : s_Platform();
}

// The caret's colour now: the settings' colour during the first half of each flash period.
Color CaretColor()
{
    static Kestro::InternalCall<float()> s_Time("OrvexEngine.Time::get_realtimeSinceStartup()");
    static Kestro::InternalCall<float()> s_Offset("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset()");
    GUISkin* skin = GUI::s_Skin;
    const Color color =
        skin != nullptr && skin->m_Settings != nullptr ? skin->m_Settings->m_CursorColor : Color{1, 1, 1, 1};
    const float period = CursorFlashSpeed();
    // Must come before the division. With a period of 0, fmod gives NaN, the comparison below
    // would be false every time and the caret would stay invisible.
    if (period == 0.0F)
        return color;
    const float time = s_Time() - s_Offset();
    // The remainder divided by the period is the position within the current flash, from 0 up to
    // 1. With a period of 1 second, time 2.3 gives 0.3 and shows the colour, while 2.7 gives 0.7
    // and yields the fully transparent one.
    return std::fmod(time, period) / period < 0.5F ? color : Color{0, 0, 0, 0};
}
} // namespace GUIScriptsDetail

Color GUIStyle::CurrentCaretColor()
{
    return GUIScriptsDetail::CaretColor();
}

// Draws the caret before the given character index, and only during Repaint; in other passes, or
// with no current event, it does nothing. The caret is drawn even in the dark half of the flash,
// but then with a transparent colour.
void GUIStyle::DrawCursor(Rect position, GUIContent* content, std::int32_t controlID, std::int32_t character)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&, GUIContent*, std::int32_t, Color&)> s_Call(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor");
    (void)controlID;
    Event* current = Event::get_current();
    if (current == nullptr || current->get_type() != EventType::Repaint)
        return;
    Color color = GUIScriptsDetail::CaretColor();
    s_Call(this, position, content, character, color);
}

// Collects the state the engine needs for text with a selection: hover, active and focus flags,
// the caret colour and the selection colour. The selection colour comes from the current skin's
// settings, with a fallback equal to the GUISettings default.
void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID, std::int32_t first,
                                     std::int32_t last, bool composition)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&, GUIContent*, std::int32_t, std::int32_t, Color&, Color&,
                                     bool, bool, bool, bool, bool)>
        s_Call("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection");
    Event* current = Event::get_current();
    bool hover = false;
    if (current != nullptr)
    {
        const Vector2 mouse = current->get_mousePosition();
        // The left and top edges count as inside, the right and bottom ones do not, so two
        // rectangles that share an edge are never both hovered. With m_XMin 10 and m_Width 100, x
        // = 10 is inside and x = 110 is not.
        hover = position.m_XMin <= mouse.x && mouse.x < position.m_XMin + position.m_Width &&
                position.m_YMin <= mouse.y && mouse.y < position.m_YMin + position.m_Height;
    }
    const bool active = controlID == GUIUtility::get_hotControl();
    // Holding the keyboard control is not enough; the global s_ShowKeyboardFocus switch must be on
    // too.
    const bool keyboardFocus = controlID == GUIUtility::get_keyboardControl() && s_ShowKeyboardFocus;
    Color caret = GUIScriptsDetail::CaretColor();
    GUISkin* skin = GUI::s_Skin;
    Color selection = skin != nullptr && skin->m_Settings != nullptr ? skin->m_Settings->m_SelectionColor
                                                                     : Color{0.5F, 0.5F, 1.0F, 1.0F};
    // The literal false takes the place between the active and focus flags, where the
    // explicit-state Draw overload passes its on flag.
    s_Call(this, position, content, first, last, caret, selection, hover, active, false, keyboardFocus, composition);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    static Kestro::InternalCall<void(Kestro::Object*, GUIContent*, Vector2&)> s_Call(
        "OrvexEngine.GUIStyle::Internal_CalcSize");
    Vector2 size{0, 0};
    s_Call(this, content, size);
    return size;
}

// The limits go in and the result comes out through neighbouring Vector2 references, so their
// order in the call matters: constraints first, then size.
Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    static Kestro::InternalCall<void(Kestro::Object*, GUIContent*, Vector2&, Vector2&)> s_Call(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints");
    Vector2 size{0, 0};
    s_Call(this, content, constraints, size);
    return size;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    static Kestro::InternalCall<float(Kestro::Object*, GUIContent*, float)> s_Call(
        "OrvexEngine.GUIStyle::Internal_CalcHeight");
    return s_Call(this, content, width);
}

// Both widths are results. The engine writes them through the references, and this method gives
// them no value of its own.
void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    static Kestro::InternalCall<void(Kestro::Object*, GUIContent*, float&, float&)> s_Call(
        "OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth");
    s_Call(this, content, minWidth, maxWidth);
}

// Turns the size of the content into the size of the whole control, each axis on its own. A fixed
// size other than 0 is used as it is, without padding. Otherwise the padding is added and the sum
// rounded up, so the content is not cut short: 30.2 wide with 8 of horizontal padding becomes 39.
Vector2 GUIStyle::CalcPaddedSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth();
    const float fixedHeight = get_fixedHeight();
    return Vector2{
        fixedWidth != 0.0F ? fixedWidth : std::ceil(contentSize.x + static_cast<float>(padding->get_horizontal())),
        fixedHeight != 0.0F ? fixedHeight : std::ceil(contentSize.y + static_cast<float>(padding->get_vertical()))};
}

Kestro::String* GUIStyle::ToString()
{
    return Kestro::String::New("GUIStyle '" + get_name()->ToUTF8() + "'");
}

// --- GUISettings and GUISkin ----------------------------------------------------------------------------

void GUISettings::Ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color{1, 1, 1, 1};
    // Negative means that the platform's flash setting is used; get_cursorFlashSpeed and the caret
    // code both test for it.
    m_CursorFlashSpeed = -1.0F;
    m_SelectionColor = Color{0.5F, 0.5F, 1.0F, 1.0F};
}

float GUISettings::get_cursorFlashSpeed()
{
    static Kestro::InternalCall<float()> s_Platform("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed()");
    return m_CursorFlashSpeed >= 0.0F ? m_CursorFlashSpeed : s_Platform();
}

// The skin last made current, through MakeCurrent. set_font compares against it to decide whether
// the engine's default font has to follow a change.
GUISkin* GUISkin::s_Current = nullptr;
// One error style for all skins, returned by GetStyle when a name is unknown. A change to it shows
// wherever any skin falls back to it.
GUIStyle* GUISkin::s_Error = nullptr;

// Slots count from 1 while the table counts from 0, so slot 1 is "box" and slot 7 is "window". A
// slot outside 1 to kBuiltinStyleCount gives an empty name rather than an error.
const char* GUISkin::BuiltinStyleName(std::int32_t slot)
{
    static const char* const s_Names[kBuiltinStyleCount] = {
        "box",          "button",          "toggle",          "label",          "textfield",
        "textarea",     "window",          "hslider",         "hsliderthumb",   "vslider",
        "vsliderthumb", "hscrollbar",      "hscrollbarthumb", "hscrollbarleft", "hscrollbarright",
        "vscrollbar",   "vscrollbarthumb", "vscrollbarup",    "vscrollbardown", "scrollview"};
    return slot >= 1 && slot <= kBuiltinStyleCount ? s_Names[slot - 1] : "";
}

void GUISkin::Ctor()
{
    m_Settings = GUIScriptsDetail::NewScriptObject<GUISettings>();
    m_Settings->Ctor();
    m_BuiltinStyles = Kestro::ArrayRef<GUIStyle*>::New(kBuiltinStyleCount);
    ScriptableObject::Internal_CreateScriptableObject(this);
    // Starts with a single empty slot. BuildStyleCache skips null entries, so the slot adds
    // nothing to the lookup until it is filled.
    m_CustomStyles = Kestro::ArrayRef<GUIStyle*>::New(1);
}

void GUISkin::set_font(OrvexEngine::Object* font)
{
    m_Font = font;
    // Only the current skin may change the engine's default font. Any other skin just keeps the
    // new font, and MakeCurrent hands it over when that skin's turn comes.
    if (s_Current == this)
    {
        static Kestro::InternalCall<void(Kestro::Object*)> s_SetDefault(
            "OrvexEngine.GUIStyle::SetDefaultFont(OrvexEngine.Font)");
        s_SetDefault(font);
    }
    Apply();
}

// Reading is lenient: a missing array, a bad slot or an empty slot all give null. SetBuiltinStyle
// raises an exception for a bad slot instead.
GUIStyle* GUISkin::GetBuiltinStyle(std::int32_t slot)
{
    if (!m_BuiltinStyles || slot < 1 || slot > kBuiltinStyleCount)
        return nullptr;
    return m_BuiltinStyles.GetAt(slot - 1);
}

void GUISkin::SetBuiltinStyle(std::int32_t slot, GUIStyle* style)
{
    if (!m_BuiltinStyles)
        m_BuiltinStyles = Kestro::ArrayRef<GUIStyle*>::New(kBuiltinStyleCount);
    if (slot < 1 || slot > kBuiltinStyleCount)
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("The style slot is outside 1 to 20.");
    m_BuiltinStyles.SetAt(slot - 1, style);
    // Rebuilding at once keeps name lookup in line with the slots. It also repairs a null: after
    // SetBuiltinStyle(5, nullptr), the rebuild finds slot 5 empty, puts a new style there and
    // names it "textfield".
    Apply();
}

void GUISkin::set_customStyles(Kestro::ArrayRef<GUIStyle*> styles)
{
    m_CustomStyles = styles;
    Apply();
}

void GUISkin::Apply()
{
    // A null array is only noted in the log. The rebuild goes ahead and the skin then offers its
    // built-in styles alone.
    if (!m_CustomStyles)
        Debug::Log(Kestro::String::New("The skin's custom styles are null."));
    BuildStyleCache();
}

namespace GUIScriptsDetail
{
// Makes lookups ignore ASCII case: "Button" and "BUTTON" both become "BUTTON". Only the bytes a to
// z are changed, so the bytes of multi-byte UTF-8 characters pass through as they are and accented
// letters still differ by case. A null name becomes the empty key.
Kestro::String* CacheKey(Kestro::String* name)
{
    std::string key = name != nullptr ? name->ToUTF8() : std::string();
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Kestro::String::New(key);
}

// A linear search that expects a key already folded by CacheKey; a raw name with lower-case
// letters would find nothing. The index it returns is valid for m_CacheStyles as well, and -1
// means not found.
std::int32_t FindCacheIndex(GUISkin* skin, Kestro::String* key)
{
    const std::string text = key->ToUTF8();
    const std::int32_t count = skin->m_CacheNames.Count();
    for (std::int32_t i = 0; i < count; ++i)
        if (skin->m_CacheNames.GetAt(i)->Equals(text))
            return i;
    return -1;
}

// Adds a style under its folded name, or replaces the style if the name is taken, so the last one
// entered wins. m_CacheNames and m_CacheStyles are parallel lists: an addition must go to both, or
// the lookups after it return the wrong style.
void EnterStyle(GUISkin* skin, Kestro::String* name, GUIStyle* style)
{
    Kestro::String* key = CacheKey(name);
    const std::int32_t index = FindCacheIndex(skin, key);
    if (index >= 0)
    {
        skin->m_CacheStyles.SetAt(index, style);
        return;
    }
    skin->m_CacheNames.Add(key);
    skin->m_CacheStyles.Add(style);
}
} // namespace GUIScriptsDetail

// Fills empty built-in slots, then rebuilds the name lookup from the slots and the custom styles.
// Apply runs it after each change to the skin, and FindStyle runs it if no cache exists yet.
void GUISkin::BuildStyleCache()
{
    using namespace GUIScriptsDetail;
    if (!m_BuiltinStyles)
        m_BuiltinStyles = Kestro::ArrayRef<GUIStyle*>::New(kBuiltinStyleCount);
    for (std::int32_t slot = 1; slot <= kBuiltinStyleCount; ++slot)
    {
        if (m_BuiltinStyles.GetAt(slot - 1) == nullptr)
        {
            GUIStyle* style = NewScriptObject<GUIStyle>();
            style->Ctor();
            m_BuiltinStyles.SetAt(slot - 1, style);
        }
    }
    // New lists are made instead of updating the old ones, so styles that were removed or renamed
    // since the last build leave no entry behind.
    m_CacheNames = Kestro::ListRef<Kestro::String*>::New();
    m_CacheStyles = Kestro::ListRef<GUIStyle*>::New();
    // The window comes before the two text fields.
    static const std::int32_t s_Order[kBuiltinStyleCount] = {1,  2,  3,  4,  7,  5,  6,  8,  9,  10,
                                                             11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (std::int32_t slot : s_Order)
    {
        Kestro::String* name = Kestro::String::New(BuiltinStyleName(slot));
        GUIStyle* style = m_BuiltinStyles.GetAt(slot - 1);
        EnterStyle(this, name, style);
        // The slot decides the name: whatever name a style had when it was put in the slot is
        // overwritten with the built-in one at each rebuild.
        style->set_name(name);
    }
    // Custom styles are entered after the built-in ones, so a custom style with the same name
    // takes over. One called "Button" replaces the entry made for slot 2, and FindStyle returns it
    // from then on, while GetBuiltinStyle(2) still returns the built-in style.
    if (m_CustomStyles)
    {
        for (std::int32_t i = 0; i < m_CustomStyles.Length(); ++i)
            if (GUIStyle* style = m_CustomStyles.GetAt(i))
                EnterStyle(this, style->get_name(), style);
    }
    // The error style is shared, so each rebuild of any skin sets its look again: red text and
    // stretching in height, which makes an unknown style easy to spot.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1, 0, 0, 1});
}

// Looks a style up by name, ignoring ASCII case, and returns null if there is none. Use GetStyle
// where a style is needed in any case.
GUIStyle* GUISkin::FindStyle(Kestro::String* name)
{
    if (!OrvexEngine::Object::op_Implicit(this))
    {
        Debug::LogError(Kestro::String::New("The skin to find a style in was destroyed."));
        return nullptr;
    }
    // Covers a skin whose cache has not been built by any setter yet. Once the list exists, even a
    // failed lookup does not trigger a rebuild.
    if (!m_CacheNames)
        BuildStyleCache();
    const std::int32_t index = GUIScriptsDetail::FindCacheIndex(this, GUIScriptsDetail::CacheKey(name));
    return index >= 0 ? m_CacheStyles.GetAt(index) : nullptr;
}

// Like FindStyle, but an unknown name produces a warning and the shared error style, so the caller
// always has something to draw with. The warning names the skin and the current event type, or "no
// event" outside event handling.
GUIStyle* GUISkin::GetStyle(Kestro::String* name)
{
    if (GUIStyle* style = FindStyle(name))
        return style;
    Event* current = Event::get_current();
    const std::string type = current != nullptr ? EventType::Name(current->get_type())->ToUTF8() : "no event";
    Debug::LogWarning(Kestro::String::New("Unable to find style '" + (name != nullptr ? name->ToUTF8() : "") +
                                          "' in skin '" + get_name()->ToUTF8() + "' " + type));
    return get_error();
}

void GUISkin::MakeCurrent()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_SetDefault(
        "OrvexEngine.GUIStyle::SetDefaultFont(OrvexEngine.Font)");
    s_Current = this;
    // The font is passed on even when it is null, so a default font set by the previous skin does
    // not remain in force.
    s_SetDefault(m_Font);
}

GUIStyle* GUISkin::get_error()
{
    if (s_Error == nullptr)
    {
        GUIStyle* error = GUIScriptsDetail::NewScriptObject<GUIStyle>();
        error->Ctor();
        s_Error = error;
    }
    return s_Error;
}

// --- GUI and GUIClip ------------------------------------------------------------------------------------

GUISkin* GUI::s_Skin = nullptr;

// The hint is hashed on the first call and kept, since Box asks for it in every pass. It must stay
// the same between passes because it goes into the request for the control's ID.
std::int32_t GUI::BoxHint()
{
    static const std::int32_t s_Hint = GUIScriptsDetail::HashText("Box");
    return s_Hint;
}

std::int32_t GUI::RepeatButtonHint()
{
    static const std::int32_t s_Hint = GUIScriptsDetail::HashText("RepeatButton");
    return s_Hint;
}

std::int32_t GUI::GroupHint()
{
    static const std::int32_t s_Hint = GUIScriptsDetail::HashText("BeginGroup");
    return s_Hint;
}

GUISkin* GUI::get_skin()
{
    GUIUtility::RequireOnGUI();
    return s_Skin;
}

// Changes the skin for the rest of the pass. Passing null brings back the default skin, and
// BeginGUI does the same at the start of each pass, so the change does not carry over.
void GUI::set_skin(GUISkin* skin)
{
    GUIUtility::RequireOnGUI();
    ApplySkin(skin);
}

// The part of set_skin without the OnGUI check, which BeginGUI also uses. Null and destroyed skins
// are replaced by the default one.
void GUI::ApplySkin(GUISkin* skin)
{
    if (skin == nullptr || !OrvexEngine::Object::op_Implicit(skin))
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
    // Guards against the default skin being null as well; s_Skin is then null, which the caret and
    // selection code allows for.
    if (skin != nullptr)
        skin->MakeCurrent();
}

void GUI::set_matrix(Matrix4x4 matrix)
{
    GUIClip::SetMatrix(matrix);
}

void GUI::set_changed(bool changed)
{
    static Kestro::InternalCall<void(bool)> s_Call("OrvexEngine.GUI::set_changed(System.Boolean)");
    s_Call(changed);
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    static Kestro::InternalCall<void(Rect&, GUIContent*, Kestro::Object*)> s_Call(
        "OrvexEngine.GUI::INTERNAL_CALL_DoLabel");
    GUIUtility::RequireOnGUI();
    s_Call(position, content, style);
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    static Kestro::InternalCall<bool(Rect&, GUIContent*, Kestro::Object*)> s_Call(
        "OrvexEngine.GUI::INTERNAL_CALL_DoButton");
    GUIUtility::RequireOnGUI();
    return s_Call(position, content, style);
}

bool GUI::RepeatButton(Rect position, GUIContent* content, GUIStyle* style)
{
    return DoRepeatButton(position, content, style, 0);
}

// Reports true during Repaint for as long as the control is held and the pointer is over it, and
// once more on release inside. A press inside returns false but makes the control hot; the next
// Repaint returns true, and letting go inside returns true again and frees the hot control.
bool GUI::DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, std::int32_t focusType)
{
    GUIUtility::RequireOnGUI();
    // Asked for before the event is examined, so the control makes the same ID request in every
    // pass whatever the event is.
    const std::int32_t id = GUIUtility::GetControlID(RepeatButtonHint(), focusType, position);
    Event* current = Event::get_current();
    switch (current->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            if (position.Contains(current->get_mousePosition()))
            {
                // Claiming the hot control is what ties the later MouseUp and Repaint to this
                // button, even if the pointer leaves the rectangle in between.
                GUIUtility::set_hotControl(id);
                current->Use();
            }
            return false;
        case EventType::MouseUp:
            // A release that belongs to another control's press is left alone: it is not used up,
            // and the hot control keeps its value.
            if (GUIUtility::get_hotControl() != id)
                return false;
            // Released wherever the pointer is. Letting go outside the rectangle still frees the
            // control but returns false.
            GUIUtility::set_hotControl(0);
            current->Use();
            return position.Contains(current->get_mousePosition());
        case EventType::Repaint:
            style->Draw(position, content, id);
            return id == GUIUtility::get_hotControl() && position.Contains(current->get_mousePosition());
        default: return false;
    }
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireOnGUI();
    // Requested in every pass although only Repaint uses it, so the number of ID requests does not
    // depend on the event.
    const std::int32_t id = GUIUtility::GetControlID(BoxHint(), 2);
    Event* current = Event::get_current();
    if (current->get_type() == EventType::Repaint)
        style->Draw(position, content, id);
}

// Opens a clipped area, with an optional background, and must be paired with EndGroup, which pops
// what is pushed here. The background is drawn before the push, so it uses the outer coordinates.
void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireOnGUI();
    const std::int32_t id = GUIUtility::GetControlID(GroupHint(), 2);
    // A pointer comparison with the two shared objects. Only when both are the shared ones is the
    // group invisible; it then draws nothing and does not claim the mouse.
    if (content != GUIContent::get_none() || style != GUIStyle::get_none())
    {
        Event* current = Event::get_current();
        if (current->get_type() == EventType::Repaint)
            style->Draw(position, content, id);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    GUIClip::Push(position, Vector2{0, 0}, Vector2{0, 0}, false);
}

void GUI::EndGroup()
{
    GUIUtility::RequireOnGUI();
    GUIClip::Pop();
}

// Runs one window's contents with its own layout cache and skin, then puts the previous skin back.
// Layout groups are set up only in the Layout pass, and their sizes are worked out in that same
// pass after the contents have run.
void GUI::CallWindowDelegate(WindowFunction function, std::int32_t id, GUISkin* skin, std::int32_t forceRect,
                             float width, float height, GUIStyle* style)
{
    GUILayoutUtility::SelectCache(id, true);
    GUISkin* saved = get_skin();
    Event* current = Event::get_current();
    if (current->get_type() == EventType::Layout)
    {
        // Without forceRect the constraints stay null and the window's size is left to the layout.
        // With it, exactly two entries are passed, the given width and height.
        GUILayoutConstraints constraints = nullptr;
        if (forceRect != 0)
        {
            constraints = GUILayoutConstraints::New(2);
            constraints.SetAt(0, GUILayout::Width(width));
            constraints.SetAt(1, GUILayout::Height(height));
        }
        GUILayoutUtility::BeginWindowLayout(id, style, constraints);
    }
    set_skin(skin);
    // An empty function is allowed; the window then has no contents, but the layout and skin steps
    // around it still run.
    if (function)
        function(id);
    if (current->get_type() == EventType::Layout)
        GUILayoutUtility::LayoutWithinScreen();
    set_skin(saved);
}

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    static Kestro::InternalCall<void(Rect&, Vector2&, Vector2&, bool)> s_Call(
        "OrvexEngine.GUIClip::INTERNAL_CALL_Push");
    s_Call(screenRect, scrollOffset, renderOffset, resetOffset);
}

void GUIClip::Pop()
{
    static Kestro::InternalCall<void()> s_Call("OrvexEngine.GUIClip::Pop()");
    s_Call();
}

void GUIClip::SetMatrix(Matrix4x4 matrix)
{
    static Kestro::InternalCall<void(Matrix4x4&)> s_Call("OrvexEngine.GUIClip::INTERNAL_CALL_SetMatrix");
    s_Call(matrix);
}

// --- GUIUtility -----------------------------------------------------------------------------------------

std::int32_t GUIUtility::s_SkinMode = 0;
std::int32_t GUIUtility::s_OwnerID = 0;
// Keeps the skin that MakeBuiltinGUISkin made, so it is built once and not in each pass.
GUISkin* GUIUtility::s_BuiltinSkin = nullptr;

std::int32_t GUIUtility::GetControlID(std::int32_t hint, std::int32_t focusType)
{
    static Kestro::InternalCall<std::int32_t(std::int32_t, std::int32_t)> s_Call(
        "OrvexEngine.GUIUtility::GetControlID(System.Int32,OrvexEngine.FocusType)");
    return s_Call(hint, focusType);
}

std::int32_t GUIUtility::GetControlID(std::int32_t hint, std::int32_t focusType, Rect position)
{
    static Kestro::InternalCall<std::int32_t(std::int32_t, std::int32_t, Rect&)> s_Call(
        "OrvexEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2");
    return s_Call(hint, focusType, position);
}

std::int32_t GUIUtility::get_hotControl()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.GUIUtility::Internal_GetHotControl()");
    return s_Call();
}

void GUIUtility::set_hotControl(std::int32_t id)
{
    static Kestro::InternalCall<void(std::int32_t)> s_Call(
        "OrvexEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
    s_Call(id);
}

std::int32_t GUIUtility::get_keyboardControl()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.GUIUtility::get_keyboardControl()");
    return s_Call();
}

// Prefers the engine's skin for the current mode and uses the built-in one only when that call
// gives null. The mode is read from s_SkinMode, so BeginGUI has to set it before it applies the
// default skin.
GUISkin* GUIUtility::GetDefaultSkin()
{
    static Kestro::InternalCall<Kestro::Object*(std::int32_t)> s_Call(
        "OrvexEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
    if (GUISkin* skin = static_cast<GUISkin*>(s_Call(s_SkinMode)))
        return skin;
    // The player's data brings no skin: the one built here, made again once its object is gone.
    if (s_BuiltinSkin == nullptr || !OrvexEngine::Object::op_Implicit(s_BuiltinSkin))
        s_BuiltinSkin = MakeBuiltinGUISkin();
    return s_BuiltinSkin;
}

// The gate for the GUI calls that need a running pass: at a depth of 0 or less it raises, so the
// code after it in the caller does not run.
void GUIUtility::RequireOnGUI()
{
    static Kestro::InternalCall<std::int32_t()> s_Depth("OrvexEngine.GUIUtility::Internal_GetGUIDepth()");
    if (s_Depth() <= 0)
        Kestro::Raise<Kestro::ArgumentException>("GUI functions can only be called from inside OnGUI.");
}

float GUIUtility::get_pixelsPerPoint()
{
    static Kestro::InternalCall<float()> s_Call("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()");
    return s_Call();
}

void GUIUtility::set_mouseUsed(bool used)
{
    static Kestro::InternalCall<void(bool)> s_Call("OrvexEngine.GUIUtility::set_mouseUsed(System.Boolean)");
    s_Call(used);
}

Kestro::String* GUIUtility::get_systemCopyBuffer()
{
    static Kestro::InternalCall<Kestro::String*()> s_Call("OrvexEngine.GUIUtility::get_systemCopyBuffer()");
    return s_Call();
}

void GUIUtility::set_systemCopyBuffer(Kestro::String* text)
{
    static Kestro::InternalCall<void(Kestro::String*)> s_Call(
        "OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)");
    s_Call(text);
}

// Prepares one OnGUI pass. EndGUI closes it and depends on the owner ID recorded here.
void GUIUtility::BeginGUI(std::int32_t skinMode, std::int32_t instanceID, std::int32_t useLayout)
{
    // Stored before ApplySkin, which reaches GetDefaultSkin and reads the mode there. In the other
    // order the pass would get the skin for the previous mode.
    s_SkinMode = skinMode;
    s_OwnerID = instanceID;
    GUI::ApplySkin(nullptr);
    if (useLayout != 0)
    {
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::BeginLayout(instanceID);
    }
    // Clears the changed flag, so what it says by the end of the pass comes from this pass alone.
    GUI::set_changed(false);
}

// Closes a pass: computes the layout if this was the Layout pass, selects the owner's cache again
// and clears the shared contents. The engine's exit call runs once on either path, after normal
// completion or before a script exception is passed on.
void GUIUtility::EndGUI(std::int32_t layoutType)
{
    static Kestro::InternalCall<void()> s_ExitGUI("OrvexEngine.GUIUtility::Internal_ExitGUI()");
    try
    {
        Event* current = Event::get_current();
        if (current != nullptr && current->get_type() == EventType::Layout)
        {
            // Layout type 1 fits the groups within the screen and type 2 uses the full screen. Any
            // other value, such as 0, computes nothing.
            if (layoutType == 1)
                GUILayoutUtility::LayoutWithinScreen();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutFullScreen();
        }
        // CallWindowDelegate selects a window's cache during the pass; this goes back to the one
        // belonging to the owner recorded in BeginGUI.
        GUILayoutUtility::SelectCache(s_OwnerID, false);
        GUIContent::ClearTemporaries();
    }
    catch (const Kestro::ScriptException&)
    {
        s_ExitGUI();
        // Passes on the same exception, so the caller still sees the original failure once the
        // engine has left the pass.
        throw;
    }
    s_ExitGUI();
}

// Tells whether an exception is only a request to leave the GUI early. If so, the pass is closed
// on the engine side and the result is true. Otherwise the result is false and nothing is closed
// here.
bool GUIUtility::EndGUIFromException(Kestro::Exception* exception)
{
    static Kestro::InternalCall<void()> s_ExitGUI("OrvexEngine.GUIUtility::Internal_ExitGUI()");
    if (exception == nullptr)
        return false;
    Kestro::Class* exitClass = Kestro::ClassOf<GUIExitRequest*>();
    if (!exception->IsInstanceOf(exitClass))
    {
        // Looks exactly one level deep. An exit request wrapped in one other exception is
        // recognised; one wrapped twice is not and gives false.
        exception = exception->GetInnerException();
        if (exception == nullptr || !exception->IsInstanceOf(exitClass))
            return false;
    }
    s_ExitGUI();
    return true;
}

// --- GUITargetAttribute ---------------------------------------------------------------------------------

std::int32_t GUITargetAttribute::GetGUITargetAttrValue(Kestro::SystemType* type, Kestro::String* methodName)
{
    if (type == nullptr || type->m_Class == nullptr || methodName == nullptr)
        return -1;
    const std::string name = methodName->ToUTF8();
    Kestro::Class* attributeClass = Kestro::ClassOf<GUITargetAttribute*>();
    bool found = false;
    // The method, then the methods it overrides up the class chain (inherited attributes).
    for (Kestro::Class* klass = type->m_Class; klass != nullptr; klass = klass->GetParent())
    {
        for (Kestro::Method* method : klass->GetMethods())
        {
            // Matches by name alone, without comparing parameters, so overloads with the same name
            // are considered too. Static methods are passed over.
            if (method->GetName() != name || method->IsStatic())
                continue;
            found = true;
            for (const Kestro::Attribute& attribute : method->GetAttributes())
            {
                if (attribute.klass != attributeClass)
                    continue;
                // The nearest class with the attribute decides and ends the search. An attribute
                // stored without data counts as 1.
                return attribute.data != nullptr ? *static_cast<const std::int32_t*>(attribute.data) : 1;
            }
        }
    }
    (void)found;
    return -1;
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the registrations below, which then differ only in type,
// base and name. It is used outside the OrvexEngine namespace, so the types are written with their
// full names.
#define ORVEX_ENGINE_GUI_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::Event, Kestro::Object, "Event")
{
    using OrvexEngine::Event;
    // The string is the name the runtime sees and need not match the C++ member: m_NativeRecord is
    // registered as "m_Ptr". Renaming the member leaves the registered name alone, while changing
    // the string changes what a lookup by name finds.
    c.Field("m_Ptr", &Event::m_NativeRecord, Kestro::kFieldAssembly);
    c.StaticField("s_Current", &Event::s_Current, Kestro::kFieldPrivate);
    c.StaticField("s_MasterEvent", &Event::s_MasterEvent, Kestro::kFieldPrivate);
    c.Constructor<&Event::Ctor>();
    c.Constructor<&Event::CtorDisplay>();
    c.Finalizer<&Event::Finalize>();
    c.Method<&Event::get_current>("get_current");
    c.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", Kestro::kMethodPrivate);
    c.Method<&Event::get_rawType>("get_rawType");
    c.Method<&Event::get_type>("get_type");
    c.Method<&Event::GetTypeForControl>("GetTypeForControl");
    c.Method<&Event::get_mousePosition>("get_mousePosition");
    c.Method<&Event::get_modifiers>("get_modifiers");
    c.Method<&Event::get_keyCode>("get_keyCode");
    c.Method<&Event::get_commandName>("get_commandName");
    c.Method<&Event::Use>("Use");
    c.Method<&Event::PopEvent>("PopEvent");
    c.Method<&Event::get_isKeyEvent>("get_isKeyEvent");
    c.Method<&Event::get_isMouseEvent>("get_isMouseEvent");
    // Registered as virtual, like Equals and ToString below, unlike the plain methods above, which
    // use the default flags.
    c.Method<&Event::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Event::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Event::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIStyle, Kestro::Object, "GUIStyle")
{
    using OrvexEngine::GUIStyle;
    c.Field("m_Ptr", &GUIStyle::m_NativeRecord, Kestro::kFieldAssembly);
    c.Field("m_States", &GUIStyle::m_States, Kestro::kFieldPrivate);
    c.Field("m_Offsets", &GUIStyle::m_Offsets, Kestro::kFieldPrivate);
    // The C++ member m_Font goes under the name "m_FontInternal" here, whereas GUISkin registers
    // its own m_Font under the same name as the member.
    c.Field("m_FontInternal", &GUIStyle::m_Font, Kestro::kFieldPrivate);
    c.StaticField("s_None", &GUIStyle::s_None, Kestro::kFieldPrivate);
    c.Constructor<&GUIStyle::Ctor>();
    c.Constructor<&GUIStyle::CtorCopy>();
    c.Finalizer<&GUIStyle::Finalize>();
    c.Method<&GUIStyle::get_none>("get_none");
    c.Method<&GUIStyle::get_name>("get_name");
    c.Method<&GUIStyle::set_name>("set_name");
    c.Method<&GUIStyle::get_normal>("get_normal");
    c.Method<&GUIStyle::get_margin>("get_margin");
    c.Method<&GUIStyle::get_padding>("get_padding");
    c.Method<&GUIStyle::get_lineHeight>("get_lineHeight");
    c.Method<&GUIStyle::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIStyleState, Kestro::Object, "GUIStyleState")
{
    using OrvexEngine::GUIStyleState;
    c.Field("m_Ptr", &GUIStyleState::m_NativeRecord, Kestro::kFieldAssembly);
    c.Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, Kestro::kFieldAssembly);
    c.Field("m_SourceIndex", &GUIStyleState::m_SourceIndex, Kestro::kFieldAssembly);
    c.Field("m_Background", &GUIStyleState::m_Background, Kestro::kFieldPrivate);
    c.Constructor<&GUIStyleState::Ctor>();
    c.Finalizer<&GUIStyleState::Finalize>();
    c.Method<&GUIStyleState::get_textColor>("get_textColor");
    c.Method<&GUIStyleState::set_textColor>("set_textColor");
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIContent, Kestro::Object, "GUIContent")
{
    using OrvexEngine::GUIContent;
    c.Field("m_Text", &GUIContent::m_Text, Kestro::kFieldPrivate);
    c.Field("m_Image", &GUIContent::m_Image, Kestro::kFieldPrivate);
    c.Field("m_Tooltip", &GUIContent::m_Tooltip, Kestro::kFieldPrivate);
    c.StaticField("s_None", &GUIContent::s_None, Kestro::kFieldPrivate);
    c.StaticField("s_Text", &GUIContent::s_Text, Kestro::kFieldPrivate);
    c.StaticField("s_Image", &GUIContent::s_Image, Kestro::kFieldPrivate);
    c.StaticField("s_TextImage", &GUIContent::s_TextImage, Kestro::kFieldPrivate);
    c.Constructor<&GUIContent::Ctor>();
    c.Constructor<&GUIContent::CtorText>();
    c.Constructor<&GUIContent::CtorCopy>();
    c.Method<&GUIContent::get_text>("get_text");
    c.Method<&GUIContent::set_text>("set_text");
    c.Method<&GUIContent::get_none>("get_none");
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUISettings, Kestro::Object, "GUISettings")
{
    using OrvexEngine::GUISettings;
    // The only registration here that sets the serializable flag directly on its class; GUISkin
    // refers to an object of this class through its m_Settings field.
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_DoubleClickSelectsWord", &GUISettings::m_DoubleClickSelectsWord, Kestro::kFieldPrivate);
    c.Field("m_TripleClickSelectsLine", &GUISettings::m_TripleClickSelectsLine, Kestro::kFieldPrivate);
    c.Field("m_CursorColor", &GUISettings::m_CursorColor, Kestro::kFieldPrivate);
    c.Field("m_CursorFlashSpeed", &GUISettings::m_CursorFlashSpeed, Kestro::kFieldPrivate);
    c.Field("m_SelectionColor", &GUISettings::m_SelectionColor, Kestro::kFieldPrivate);
    c.Constructor<&GUISettings::Ctor>();
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUISkin, OrvexEngine::ScriptableObject, "GUISkin")
{
    using OrvexEngine::GUISkin;
    c.Field("m_Font", &GUISkin::m_Font, Kestro::kFieldPrivate);
    c.Field("m_BuiltinStyles", &GUISkin::m_BuiltinStyles, Kestro::kFieldPrivate);
    c.Field("m_CustomStyles", &GUISkin::m_CustomStyles, Kestro::kFieldPrivate);
    c.Field("m_Settings", &GUISkin::m_Settings, Kestro::kFieldPrivate);
    c.Field("m_CacheNames", &GUISkin::m_CacheNames, Kestro::kFieldPrivate);
    c.Field("m_CacheStyles", &GUISkin::m_CacheStyles, Kestro::kFieldPrivate);
    c.StaticField("s_Current", &GUISkin::s_Current, Kestro::kFieldPrivate);
    c.StaticField("s_Error", &GUISkin::s_Error, Kestro::kFieldPrivate);
    c.Constructor<&GUISkin::Ctor>();
    c.Method<&GUISkin::OnEnable>("OnEnable", Kestro::kMethodPrivate);
    c.Method<&GUISkin::FindStyle>("FindStyle");
    c.Method<&GUISkin::GetStyle>("GetStyle");
    c.Method<&GUISkin::MakeCurrent>("MakeCurrent", Kestro::kMethodPublic);
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUI, Kestro::Object, "GUI")
{
    using OrvexEngine::GUI;
    c.StaticField("s_Skin", &GUI::s_Skin, Kestro::kFieldPrivate);
    c.Method<&GUI::get_skin>("get_skin");
    c.Method<&GUI::set_skin>("set_skin");
    c.Method<&GUI::Label>("Label");
    c.Method<&GUI::Button>("Button");
    c.Method<&GUI::RepeatButton>("RepeatButton");
    c.Method<&GUI::Box>("Box");
    c.Method<&GUI::BeginGroup>("BeginGroup");
    c.Method<&GUI::EndGroup>("EndGroup");
    c.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", Kestro::kMethodPublic);
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIClip, Kestro::Object, "GUIClip")
{
    c.Method<&OrvexEngine::GUIClip::Pop>("Pop", Kestro::kMethodPublic);
}

// Adds no members to its base. The separate class is all that matters, because EndGUIFromException
// recognises an exit request by testing for it.
ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIExitRequest, Kestro::Exception, "GUIExitRequest") {}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUIUtility, Kestro::Object, "GUIUtility")
{
    using OrvexEngine::GUIUtility;
    c.StaticField("s_SkinMode", &GUIUtility::s_SkinMode, Kestro::kFieldAssembly);
    // Registered as "s_OriginalID", although the C++ member is s_OwnerID, which BeginGUI writes
    // and EndGUI reads.
    c.StaticField("s_OriginalID", &GUIUtility::s_OwnerID, Kestro::kFieldAssembly);
    c.StaticField("s_BuiltinSkin", &GUIUtility::s_BuiltinSkin, Kestro::kFieldPrivate);
    c.Method<&GUIUtility::get_hotControl>("get_hotControl");
    c.Method<&GUIUtility::set_hotControl>("set_hotControl");
    c.Method<&GUIUtility::get_keyboardControl>("get_keyboardControl");
    c.Method<&GUIUtility::get_pixelsPerPoint>("get_pixelsPerPoint");
    c.Method<&GUIUtility::BeginGUI>("BeginGUI", Kestro::kMethodPublic);
    c.Method<&GUIUtility::EndGUI>("EndGUI", Kestro::kMethodPublic);
    c.Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", Kestro::kMethodPublic);
}

ORVEX_ENGINE_GUI_CLASS(OrvexEngine::GUITargetAttribute, Kestro::AttributeObject, "GUITargetAttribute")
{
    using OrvexEngine::GUITargetAttribute;
    c.Field("displayMask", &GUITargetAttribute::m_DisplayMask, Kestro::kFieldAssembly);
    c.Method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue", Kestro::kMethodPrivate);
}
