// The internal calls of the immediate-mode GUI's script classes: events, the GUI state's values,
// control IDs, the clip stack, windows, style records and their drawing and measuring. Every call
// that needs an engine record resolves it from the script object it is given (a missing one raises
// NullReferenceException "GetRef"); indices from scripts are checked (ArgumentException).
#include "Scripts/Engine/IMGUI/OrvexEngineIMGUIBindings.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScripting.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptFieldAccess.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"

#include <cstring>

namespace orvex_engine_imgui_bindings
{
using OrvexEngine::Color;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;

// --- Records and conversions ----------------------------------------------------------------------

InputEvent& EventOf(ScriptingObjectPtr self)
{
    // The reference points into the record the object holds now, so it must not be kept past a
    // call that replaces or takes that record, such as Event_Init or Event_Cleanup.
    return *ScriptingObjectGetNativeRecord<InputEvent>(self);
}

// Plain GUIStyle and GUIStyleState in this namespace are the engine's record types; the script
// classes of the same names are written with OrvexEngine:: in front.
GUIStyle& StyleOf(ScriptingObjectPtr self)
{
    return *ScriptingObjectGetNativeRecord<GUIStyle>(self);
}

// Accepts 0 to count - 1: with a count of 8, index 7 passes while 8 and -1 raise. Callers use the
// index straight after the check, so they depend on the raise leaving the call.
void CheckIndex(std::int32_t index, std::int32_t count, const char* what)
{
    if (index < 0 || index >= count)
        RaiseArgumentException("The %s index %d is outside 0 to %d.", what, index, count - 1);
}

// A state object's state: its own record, or the state of its style resolved now (so a style
// whose record changed never leaves the object pointing into freed memory).
GUIStyleState& StateOf(ScriptingObjectPtr self)
{
    // The null test comes first because the source fields are read from the object before any
    // record is looked up.
    OrvexEngine::GUIStyleState* state = static_cast<OrvexEngine::GUIStyleState*>(RaiseNullReferenceIfNull(self));
    // A source style wins over the object's own record, so for a view m_NativeRecord is not looked
    // at.
    if (state->m_SourceStyle != nullptr)
    {
        // The index sits in a field registered with the script class, so it is checked at each use
        // and not only when GUIStyle_GetStyleState sets it.
        CheckIndex(state->m_SourceIndex, kGUIStyleStateCount, "style state");
        return StyleOf(state->m_SourceStyle).GetState(state->m_SourceIndex);
    }
    return *ScriptingObjectGetNativeRecord<GUIStyleState>(self);
}

// Both rectangles hold a corner and a size, not two corners: (10, 20, 100, 50) stays 100 wide and
// ends at x 110.
Rectf ToRect(const Rect& rect)
{
    return Rectf(rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height);
}

ColorRGBA ToColor(const Color& color)
{
    return ColorRGBA(color.r, color.g, color.b, color.a);
}

// Converts by way of UTF-8, and treats a null string as an empty one so that contents without a
// text or tooltip need no special case.
void ToUTF16(Kestro::String* text, UTF16String& out)
{
    if (text == nullptr)
    {
        // The target is usually a reused content record; without this copy it would keep the text
        // of the previous conversion.
        out.CopyFrom(UTF16String());
        return;
    }
    const UTF16String converted(ScriptingStringToUTF8(text).c_str());
    out.CopyFrom(converted);
}

// The two records script contents are converted into (the second for prefix labels).
NativeGUIContent& ContentRecord(int which)
{
    // Made on first use and shared by all calls, so a converted content holds good only until the
    // next conversion into the same slot.
    static NativeGUIContent s_Contents[2];
    return s_Contents[which];
}

// Fills a shared record and returns a reference to it. Callers pass the reference on at once and
// do not store it, because the next call with the same slot overwrites it.
const NativeGUIContent& ConvertContent(OrvexEngine::GUIContent* content, int which = 0)
{
    NativeGUIContent& record = ContentRecord(which);
    if (content == nullptr)
    {
        // A null content is not an error that stops the call: it logs a warning and then counts as
        // an empty content, so drawing and measuring go on.
        WarningString("GUIContent is null. Use GUIContent.none.");
        record.Clear();
        return record;
    }
    ToUTF16(content->m_Text, record.text);
    ToUTF16(content->m_Tooltip, record.tooltip);
    // Both a content without an image and an image whose engine object is gone end up as null
    // here, and so as ID 0 below. The record carries an instance ID, not a pointer to the texture.
    Object* image = content->m_Image != nullptr ? ScriptingObjectGetCachedPtr(content->m_Image) : nullptr;
    record.image = image != nullptr ? image->GetInstanceID() : 0;
    return record;
}

// --- Event ------------------------------------------------------------------------------------------

void Event_Init(ScriptingObjectPtr self, std::int32_t displayIndex)
{
    ScriptingRecordWrapper* event = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    // Init may run again on an object that already has a record; the old one is released first.
    // The release function ignores null, so an object without a record passes as well.
    ReleaseEventRecord(event->m_NativeRecord.m_Value);
    // The memory label must stay the same as the one in ReleaseEventRecord, which deletes this
    // record.
    event->m_NativeRecord.m_Value = ORVEX_NEW(InputEvent, kMemEditorGui)(displayIndex);
}

void Event_Cleanup(ScriptingObjectPtr self)
{
    // Unlike the calls that read an event, cleanup accepts a null object and does nothing.
    if (self == nullptr)
        return;
    // The record is taken from the object, not just read, so that this call and a later Finalize
    // do not both release it.
    void* record = TakeNativeRecord(self);
    // The current event of a display stays while the display uses it; the display owns it now.
    for (int display = 0; HasGUIStates() && display < kGUIDisplayCount; ++display)
    {
        // The loop condition asks HasGUIStates before any state is fetched; without states the
        // loop ends at once and the record is released below.
        GUIState& state = GetGUIState(display);
        // The null test keeps an object without a record from matching a display that has no event
        // either, since two null pointers would compare equal.
        if (record != nullptr && state.event == record)
        {
            // Ownership passes to the display, then the handle on the script object is dropped
            // because the object no longer holds the record. The return skips the release below,
            // which would leave state.event pointing at freed memory.
            state.ownsEvent = true;
            ReleaseGUIScriptHandle(state.eventHandle);
            return;
        }
    }
    ReleaseEventRecord(record);
}

std::int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    // The stored type without any filtering, so it can differ from what Event_get_type gives for
    // the same event.
    return EventOf(self).type;
}

std::int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEvent& event = EventOf(self);
    // The filter works with the GUI state of the event's own display, which need not be the
    // current one. The event is only read, so the stored type stays as it was.
    return GetFilteredEventType(GetGUIState(event.displayIndex), event);
}

std::int32_t Event_GetTypeForControl(ScriptingObjectPtr self, std::int32_t controlID)
{
    const InputEvent& event = EventOf(self);
    // Follows the same path as Event_get_type, with the display again taken from the event, but
    // the answer holds for the one control asked about.
    return GetTypeForControl(GetGUIState(event.displayIndex), event, controlID);
}

void Event_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2& value)
{
    const InputEvent& event = EventOf(self);
    // The engine's vector and the script's Vector2 are separate types, so the position is carried
    // over by component and handed back through the reference.
    value = Vector2{event.mousePosition.x, event.mousePosition.y};
}

std::int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return EventOf(self).modifiers;
}

std::uint16_t Event_get_character(ScriptingObjectPtr self)
{
    // A single UTF-16 code unit, which matches the char16_t that scripts read.
    return EventOf(self).character;
}

std::uint16_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return EventOf(self).keyCode;
}

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = EventOf(self).GetCommandName();
    // An event without a command has a null name; scripts then get an empty string, so they can
    // compare it without a null test.
    return ScriptingStringNew(name != nullptr ? name : "");
}

// The event object (not an address) becomes the current event of its display; the display keeps
// the object alive while it uses its record.
void Event_Internal_SetNativeEvent(ScriptingObjectPtr self, ScriptingObjectPtr event)
{
    // The event to make current is the second argument and self takes no part. A null event raises
    // here, before any GUI state is touched.
    InputEvent& record = EventOf(RaiseNullReferenceIfNull(event));
    // The display comes from the event itself, so a script that wants another display must call
    // set_displayIndex before this call.
    GUIState& state = GetGUIState(record.displayIndex);
    // The state gets both the object and its record: the object is what is kept alive, the record
    // is what the engine reads.
    SetGUIStateScriptEvent(state, event, &record);
}

void Event_set_displayIndex(ScriptingObjectPtr self, std::int32_t displayIndex)
{
    // Changes just the number in the record. A display that already has this event as its current
    // one keeps it until Event_Internal_SetNativeEvent runs again.
    EventOf(self).displayIndex = displayIndex;
}

void Event_Use(ScriptingObjectPtr self)
{
    // The type is the one field that changes, so the position, key and modifiers can still be read
    // after the event is used.
    EventOf(self).type = InputEvent::kUsed;
}

bool Event_PopEvent(ScriptingObjectPtr event)
{
    // The queued event is written into the record the object already has, so the object must have
    // been through Init; otherwise EventOf raises.
    return GetGUIEventManager().PopEvent(EventOf(event));
}

// --- GUI, layout, settings, utility, clip ------------------------------------------------------------

void GUI_set_changed(bool changed)
{
    GetCurrentGUIState().changed = changed ? 1 : 0;
}

void GUI_DoLabel(Rect& rect, OrvexEngine::GUIContent* content, ScriptingObjectPtr style)
{
    // The content is converted before the style is resolved, so a null content logs its warning
    // even when the style then raises.
    const NativeGUIContent& converted = ConvertContent(content);
    DoGUILabel(GetCurrentGUIState(), ToRect(rect), converted, StyleOf(style));
}

bool GUI_DoButton(Rect& rect, OrvexEngine::GUIContent* content, ScriptingObjectPtr style)
{
    // The shared record stays valid through the button call because nothing in between converts
    // another content into slot 0.
    const NativeGUIContent& converted = ConvertContent(content);
    return DoGUIButton(GetCurrentGUIState(), ToRect(rect), converted, StyleOf(style));
}

void GUILayoutUtility_GetWindowRect(std::int32_t windowID, Rect& out)
{
    // Windows are looked up in the current GUI state, here and in GUILayoutUtility_MoveWindow, so
    // a window ID has meaning only together with that state.
    const Rectf rect = GetGUIWindowRect(GetCurrentGUIState(), windowID);
    out = Rect{rect.x, rect.y, rect.width, rect.height};
}

void GUILayoutUtility_MoveWindow(std::int32_t windowID, Rect& rect)
{
    MoveGUIWindow(GetCurrentGUIState(), windowID, ToRect(rect));
}

float GUISettings_GetCursorFlashSpeed()
{
    // A fixed value. GUISettings::get_cursorFlashSpeed uses the platform's speed when the skin's
    // own field is negative; a skin with a speed of 0 or more keeps its own.
    return 2.0F;
}

float GUIUtility_GetPixelsPerPoint()
{
    return GetCurrentGUIState().pixelsPerPoint;
}

std::int32_t GUIUtility_GetControlID(std::int32_t hint, std::int32_t focus)
{
    // The null stands for a control without a rectangle; GUIUtility_GetNextControlID2 is the same
    // request with one.
    return GetCurrentGUIState().GetControlID(hint, focus, nullptr);
}

std::int32_t GUIUtility_GetNextControlID2(std::int32_t hint, std::int32_t focus, Rect& rect)
{
    // GetControlID takes a pointer to the rectangle, so the converted value needs a named local
    // that lives through the call.
    const Rectf converted = ToRect(rect);
    return GetCurrentGUIState().GetControlID(hint, focus, &converted);
}

std::int32_t GUIUtility_GetHotControl()
{
    // The hot control is kept in the state shared by the displays, so a control held on one
    // display is seen as hot from the others too.
    return GetGUISharedState().hotControl;
}

void GUIUtility_SetHotControl(std::int32_t id)
{
    GetGUISharedState().hotControl = id;
}

std::int32_t GUIUtility_get_keyboardControl()
{
    // Unlike the hot control, the keyboard control belongs to the current GUI state, so the answer
    // depends on which display's state is current.
    return GetCurrentGUIState().keyboardControl;
}

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringNew(GetCopyBuffer().c_str());
}

void GUIUtility_set_systemCopyBuffer(Kestro::String* text)
{
    // A null text empties the copy buffer instead of raising. Both branches give a std::string, as
    // the conditional needs one common type.
    SetCopyBuffer(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}

// The argument is unnamed and unused: every value gets the same skin.
ScriptingObjectPtr GUIUtility_GetDefaultSkin(std::int32_t)
{
    // The resource is asked for only when its ID is known, so a player whose data has no such skin
    // gets null here. GUIUtility::GetDefaultSkin then answers with a skin made by
    // MakeBuiltinGUISkin.
    Object* skin = GetBuiltinResourceManager().FindInstanceID(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin") != 0
                       ? GetBuiltinResourceManager().GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin")
                       : nullptr;
    return skin != nullptr ? GetScriptingWrapper(skin) : nullptr;
}

// Does nothing, but has to exist so that the script method of this name finds a registered
// function. Script code leaves a GUI pass by raising GUIExitRequest.
void GUIUtility_ExitGUI() {}

std::int32_t GUIUtility_GetGUIDepth()
{
    return GetCurrentGUIState().onGUIDepth;
}

void GUIUtility_set_mouseUsed(bool used)
{
    GetCurrentGUIState().mouseUsed = used ? 1 : 0;
}

void GUIClip_Push(Rect& rect, Vector2& scroll, Vector2& renderOffset, bool resetOffset)
{
    GUIState& state = GetCurrentGUIState();
    // The clip stack also takes the state's current event by reference, so a push needs a current
    // event to be set. The same holds for GUIClip_Pop and GUIClip_SetMatrix.
    state.clipStack.Push(*state.event, ToRect(rect), Vector2f(scroll.x, scroll.y),
                         Vector2f(renderOffset.x, renderOffset.y), resetOffset);
}

void GUIClip_Pop()
{
    GUIState& state = GetCurrentGUIState();
    // Takes the event from the state again at the time of the pop, so it is the event current now
    // that is passed on, even if another one was current at the push.
    state.clipStack.Pop(*state.event);
}

void GUIClip_SetMatrix(OrvexEngine::Matrix4x4& matrix)
{
    Matrix4x4f converted;
    // The copy below moves raw bytes, so both matrices must have the same size: 16 floats, 64
    // bytes. The build stops if one of them changes size; the order of the elements is not covered
    // by this test.
    static_assert(sizeof(OrvexEngine::Matrix4x4) == sizeof(converted.m_Data), "column-major 4x4 floats");
    std::memcpy(converted.m_Data, &matrix, sizeof(converted.m_Data));
    GUIState& state = GetCurrentGUIState();
    state.clipStack.SetMatrix(*state.event, converted);
}

// --- GUIStyleState ------------------------------------------------------------------------------------

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    OrvexEngine::GUIStyleState* state = static_cast<OrvexEngine::GUIStyleState*>(RaiseNullReferenceIfNull(self));
    // Releases the record of an earlier Init, if there is one, before the field is overwritten and
    // the pointer lost.
    ReleaseStyleStateRecord(state->m_NativeRecord.m_Value);
    state->m_NativeRecord.m_Value = ORVEX_NEW(GUIStyleState, kMemEditorGui)();
    // StateOf looks at the source style first, so a former view would go on using the style's
    // state and never reach its new record if this field stayed set. The index may keep its old
    // value, as it is read only together with a style.
    state->m_SourceStyle = nullptr;
}

void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    // Only the object's own record is released. A state inside a style is part of that style's
    // record, so cleaning up a view leaves the style as it was.
    if (self != nullptr)
        ReleaseStyleStateRecord(TakeNativeRecord(self));
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    // The state stores an instance ID, so a texture that no longer exists is noticed at this
    // lookup and gives null to the script instead of a stale pointer.
    Object* texture = DereferenceInstanceID(StateOf(self).background.GetInstanceID());
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self)
{
    // Differs from GUIStyleState_GetBackgroundInternal in the lookup alone: IDToPointerLocked
    // takes the place of DereferenceInstanceID. An ID without an object gives null here too.
    Object* texture = Object::IDToPointerLocked(StateOf(self).background.GetInstanceID());
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Null and a texture object without an engine object behind it both lead to ID 0, which clears
    // the background.
    Object* object = texture != nullptr ? ScriptingObjectGetCachedPtr(texture) : nullptr;
    StateOf(self).background =
        PPtr<GUIStyleBackgroundClass>::FromInstanceID(object != nullptr ? object->GetInstanceID() : 0);
}

void GUIStyleState_get_textColor(ScriptingObjectPtr self, Color& value)
{
    // Read through StateOf, so a view gives the colour its style has at this moment, not the one
    // it had when the view was made.
    const ColorRGBA& color = StateOf(self).textColor;
    value = Color{color.r, color.g, color.b, color.a};
}

void GUIStyleState_set_textColor(ScriptingObjectPtr self, Color& value)
{
    // For a view the assignment lands in the style's own state: setting the colour on an object
    // from GUIStyle_GetStyleState changes the style itself.
    StateOf(self).textColor = ToColor(value);
}

// --- GUIStyle -------------------------------------------------------------------------------------------

void GUIStyle_Init(ScriptingObjectPtr self)
{
    ScriptingRecordWrapper* style = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    // Views made earlier from this style stay usable after the record is replaced, because they
    // name the script object and look up its record on each use.
    ReleaseStyleRecord(style->m_NativeRecord.m_Value);
    style->m_NativeRecord.m_Value = ORVEX_NEW(GUIStyle, kMemEditorGui)();
}

void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // Resolving the source first means that a missing one raises while self still has its old
    // record.
    const GUIStyle& source = StyleOf(other);
    ScriptingRecordWrapper* style = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    // The copy is made before the old record is released because self and other may be the same
    // object. In the opposite order the copy would then be read from freed memory.
    GUIStyle* copy = ORVEX_NEW(GUIStyle, kMemEditorGui)(source);
    ReleaseStyleRecord(style->m_NativeRecord.m_Value);
    style->m_NativeRecord.m_Value = copy;
}

void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    // Any states and offsets of the style go with this record, so a view used afterwards raises in
    // StyleOf instead of reaching freed memory.
    if (self != nullptr)
        ReleaseStyleRecord(TakeNativeRecord(self));
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(StyleOf(self).name.c_str());
}

void GUIStyle_set_name(ScriptingObjectPtr self, Kestro::String* name)
{
    // The string from the conversion is a temporary, but it lives to the end of this statement,
    // long enough for the name to be assigned from its c_str(). A null name becomes an empty one.
    StyleOf(self).name = name != nullptr ? ScriptingStringToUTF8(name).c_str() : "";
}

// A state object bound to the style's state of that index, resolved on every call.
ScriptingObjectPtr GUIStyle_GetStyleState(ScriptingObjectPtr self, std::int32_t index)
{
    // The result is dropped: the call is made for its check, so that a style without a record
    // raises now and not when the view is first used.
    StyleOf(self);
    CheckIndex(index, kGUIStyleStateCount, "style state");
    ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "GUIStyleState");
    // When the script class cannot be found, klass is null and no object is made; the script then
    // gets null and no exception is raised.
    OrvexEngine::GUIStyleState* state =
        klass != nullptr ? static_cast<OrvexEngine::GUIStyleState*>(ScriptingObjectNew(klass)) : nullptr;
    if (state == nullptr)
        return nullptr;
    // The style and the index are the view's whole content. Two calls with the same index give two
    // objects that act on one and the same state.
    state->m_SourceStyle = static_cast<OrvexEngine::GUIStyle*>(self);
    state->m_SourceIndex = index;
    return state;
}

void GUIStyle_AssignStyleState(ScriptingObjectPtr self, std::int32_t index, ScriptingObjectPtr state)
{
    // The style and the index are checked before the given state is resolved, and nothing is
    // changed until the three have passed.
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kGUIStyleStateCount, "style state");
    // A copy by value, so later changes to the given state do not reach the style. The state may
    // itself be a view into this style, as when hover (1) is set from normal (0); copying it out
    // first keeps the source and target apart.
    const GUIStyleState copy = StateOf(state);
    style.GetState(index) = copy;
}

// A view of the border, margin, padding or overflow: the offset object names its style and the
// offset's index, and every side it reads or writes is resolved through the style now.
ScriptingObjectPtr GUIStyle_GetRectOffset(ScriptingObjectPtr self, std::int32_t index)
{
    // Called for its check, as in GUIStyle_GetStyleState: a style without a record raises before
    // an object is made.
    StyleOf(self);
    CheckIndex(index, kGUIStyleRectOffsetCount, "rect offset");
    ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "RectOffset");
    OrvexEngine::RectOffset* offset =
        klass != nullptr ? static_cast<OrvexEngine::RectOffset*>(ScriptingObjectNew(klass)) : nullptr;
    if (offset == nullptr)
        return nullptr;
    // OffsetOf tells a view from an offset with its own record by this field: once it is set, the
    // object's own record is ignored.
    offset->m_SourceStyle = self;
    offset->m_SourceIndex = index;
    return offset;
}

// The record an offset object stands for: its own, or its style's offset of its index.
RectOffset& OffsetOf(ScriptingObjectPtr self)
{
    // Works like StateOf, for offsets. It also serves the resolver set in
    // RegisterOrvexEngineIMGUIBindings, so reads and writes of single sides from the core classes
    // take this path too.
    OrvexEngine::RectOffset* offset = static_cast<OrvexEngine::RectOffset*>(RaiseNullReferenceIfNull(self));
    if (offset->m_SourceStyle != nullptr)
    {
        // Checked at each use, because GetRectOffset is then called with an index that comes from
        // the object and not from the code here.
        CheckIndex(offset->m_SourceIndex, kGUIStyleRectOffsetCount, "rect offset");
        return StyleOf(offset->m_SourceStyle).GetRectOffset(offset->m_SourceIndex);
    }
    return *ScriptingObjectGetNativeRecord<RectOffset>(self);
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, std::int32_t index, ScriptingObjectPtr offset)
{
    GUIStyle& style = StyleOf(self);
    CheckIndex(index, kGUIStyleRectOffsetCount, "rect offset");
    // Copied out before the write, because the given offset may be a view into the same style, as
    // when margin (1) is set from padding (2). The style keeps the values, not a link to the
    // object.
    const RectOffset copy = OffsetOf(RaiseNullReferenceIfNull(offset));
    style.GetRectOffset(index) = copy;
}

// Writes a getter and a setter for an integer field of the style record. The first argument forms
// the function names, the second is the record's field; they differ for clipping, which is stored
// in textClipping. Setters store the value as given.
#define ORVEX_GUI_STYLE_INT(name, field)                                  \
    std::int32_t GUIStyle_get_##name(ScriptingObjectPtr self)             \
    {                                                                     \
        return StyleOf(self).field;                                       \
    }                                                                     \
    void GUIStyle_set_##name(ScriptingObjectPtr self, std::int32_t value) \
    {                                                                     \
        StyleOf(self).field = value;                                      \
    }
// The same pair for float fields. Each value type has its own macro because the type appears in
// the signatures of both functions.
#define ORVEX_GUI_STYLE_FLOAT(name, field)                         \
    float GUIStyle_get_##name(ScriptingObjectPtr self)             \
    {                                                              \
        return StyleOf(self).field;                                \
    }                                                              \
    void GUIStyle_set_##name(ScriptingObjectPtr self, float value) \
    {                                                              \
        StyleOf(self).field = value;                               \
    }
// The same pair for flags, with bool in the signatures.
#define ORVEX_GUI_STYLE_BOOL(name, field)                         \
    bool GUIStyle_get_##name(ScriptingObjectPtr self)             \
    {                                                             \
        return StyleOf(self).field;                               \
    }                                                             \
    void GUIStyle_set_##name(ScriptingObjectPtr self, bool value) \
    {                                                             \
        StyleOf(self).field = value;                              \
    }
// A property added to this list becomes reachable from scripts only when its getter and setter are
// also registered in RegisterOrvexEngineIMGUIBindings.
ORVEX_GUI_STYLE_INT(imagePosition, imagePosition)
ORVEX_GUI_STYLE_INT(alignment, alignment)
ORVEX_GUI_STYLE_INT(clipping, textClipping)
ORVEX_GUI_STYLE_INT(fontSize, fontSize)
ORVEX_GUI_STYLE_INT(fontStyle, fontStyle)
ORVEX_GUI_STYLE_FLOAT(fixedWidth, fixedWidth)
ORVEX_GUI_STYLE_FLOAT(fixedHeight, fixedHeight)
ORVEX_GUI_STYLE_BOOL(wordWrap, wordWrap)
ORVEX_GUI_STYLE_BOOL(stretchWidth, stretchWidth)
ORVEX_GUI_STYLE_BOOL(stretchHeight, stretchHeight)
ORVEX_GUI_STYLE_BOOL(richText, richText)
#undef ORVEX_GUI_STYLE_INT
#undef ORVEX_GUI_STYLE_FLOAT
#undef ORVEX_GUI_STYLE_BOOL

void GUIStyle_get_contentOffset(ScriptingObjectPtr self, Vector2& value)
{
    const Vector2f& offset = StyleOf(self).contentOffset;
    // Handed back through the reference, like the other struct values here, and as a copy:
    // changing the script's vector has no effect on the style until the setter is called.
    value = Vector2{offset.x, offset.y};
}

void GUIStyle_set_contentOffset(ScriptingObjectPtr self, Vector2& value)
{
    // The reference is only read; the script's vector stays unchanged.
    StyleOf(self).contentOffset = Vector2f(value.x, value.y);
}

void GUIStyle_get_clipOffset(ScriptingObjectPtr self, Vector2& value)
{
    // Scripts reach this pair under the name Internal_clipOffset, not clipOffset, as the
    // registration shows.
    const Vector2f& offset = StyleOf(self).clipOffset;
    value = Vector2{offset.x, offset.y};
}

void GUIStyle_set_clipOffset(ScriptingObjectPtr self, Vector2& value)
{
    StyleOf(self).clipOffset = Vector2f(value.x, value.y);
}

SInt32 FontInstanceID(ScriptingObjectPtr font)
{
    Object* object = font != nullptr ? ScriptingObjectGetCachedPtr(font) : nullptr;
    // Gives 0 for a null object, for one whose engine object is gone and for one that is not a
    // font. The && binds more tightly than the conditional, so the ID is read only when both tests
    // have passed.
    return object != nullptr && CastObjectTo<TextRenderingPrivate::Font>(object) != nullptr ? object->GetInstanceID()
                                                                                            : 0;
}

void GUIStyle_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    // An object that FontInstanceID turns down stores ID 0, so setting a wrong kind of object
    // clears the style's font instead of keeping the old one.
    StyleOf(self).font = PPtr<GUIStyleFontClass>::FromInstanceID(FontInstanceID(font));
}

ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    // Gives the font stored in this style alone: an ID without an object yields null, and no
    // default font is put in its place here.
    Object* font = DereferenceInstanceID(StyleOf(self).font.GetInstanceID());
    return font != nullptr ? GetScriptingWrapper(font) : nullptr;
}

ScriptingObjectPtr GUIStyle_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self)
{
    // The counterpart of GUIStyle_GetFontInternal that looks the ID up with IDToPointerLocked
    // instead of DereferenceInstanceID.
    Object* font = Object::IDToPointerLocked(StyleOf(self).font.GetInstanceID());
    return font != nullptr ? GetScriptingWrapper(font) : nullptr;
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // Applies to the GUI as a whole and not to one style, which is why there is no self. A null
    // font sets the default to ID 0.
    SetDefaultGUIFont(FontInstanceID(font));
}

float GUIStyle_GetLineHeight(ScriptingObjectPtr self)
{
    return StyleOf(self).GetLineHeight();
}

void GUIStyle_Draw(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content, bool hover, bool active,
                   bool on, bool keyboardFocus)
{
    // The style is resolved before the content is converted, so a style without a record raises
    // without overwriting the shared content record. The other drawing and measuring calls below
    // keep this order.
    const GUIStyle& style = StyleOf(self);
    // The caller decides the four flags here; GUIStyle_Draw2 passes a control ID instead and lets
    // the style work out the look from it.
    style.DrawState(GetCurrentGUIState(), ToRect(rect), ConvertContent(content), hover, active, on, keyboardFocus);
}

void GUIStyle_Draw2(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content, std::int32_t controlID,
                    bool on)
{
    const GUIStyle& style = StyleOf(self);
    style.Draw(GetCurrentGUIState(), ToRect(rect), ConvertContent(content), controlID, on);
}

void GUIStyle_DrawPrefixLabel(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content,
                              std::int32_t controlID, bool on)
{
    const GUIStyle& style = StyleOf(self);
    // Converts into slot 1, so drawing a prefix label leaves a content that was converted into
    // slot 0 as it is.
    style.Draw(GetCurrentGUIState(), ToRect(rect), ConvertContent(content, 1), controlID, on);
}

float GUIStyle_GetCursorFlashOffset()
{
    const int display = GetTopGUIDisplay();
    GUIManager* manager = GetGUIManagerPtr();
    // Gives 0 when no display is on top (a negative index) or when there is no manager; the
    // display test comes first, so GetLastInputTime never gets a negative index. Flashing counted
    // from this time starts afresh with each input.
    return display >= 0 && manager != nullptr ? manager->GetLastInputTime(display) : 0.0F;
}

void GUIStyle_DrawCursor(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content, std::int32_t index,
                         Color& color)
{
    const GUIStyle& style = StyleOf(self);
    // The flash is not worked out here: the colour comes from the caller, and
    // GUIStyle::CurrentCaretColor gives a transparent one for the off half.
    style.DrawCursor(GetCurrentGUIState(), ToRect(rect), ConvertContent(content), index, ToColor(color));
}

void GUIStyle_DrawWithTextSelection(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content,
                                    std::int32_t first, std::int32_t last, Color& cursorColor, Color& selectionColor,
                                    bool hover, bool active, bool on, bool keyboardFocus, bool composition)
{
    const GUIStyle& style = StyleOf(self);
    // The engine's order differs from the script's: the flags and composition move in front of
    // first, last and the two colours. Neighbouring arguments share types, so two that are swapped
    // by mistake would still compile.
    style.DrawWithTextSelection(GetCurrentGUIState(), ToRect(rect), ConvertContent(content), hover, active, on,
                                keyboardFocus, composition, first, last, ToColor(cursorColor), ToColor(selectionColor));
}

void GUIStyle_GetCursorPixelPosition(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content,
                                     std::int32_t index, Vector2& out)
{
    const GUIStyle& style = StyleOf(self);
    // The index counts in the converted UTF-16 text, and the rectangle is needed because the
    // position depends on where the text is laid out.
    const Vector2f position =
        style.GetCursorPixelPosition(GetCurrentGUIState(), ToRect(rect), ConvertContent(content), index);
    out = Vector2{position.x, position.y};
}

std::int32_t GUIStyle_GetCursorStringIndex(ScriptingObjectPtr self, Rect& rect, OrvexEngine::GUIContent* content,
                                           Vector2& point)
{
    const GUIStyle& style = StyleOf(self);
    // Goes the opposite way to GUIStyle_GetCursorPixelPosition: from a point to an index, with the
    // same rectangle and content.
    return style.GetCursorStringIndex(GetCurrentGUIState(), ToRect(rect), ConvertContent(content),
                                      Vector2f(point.x, point.y));
}

std::int32_t GUIStyle_GetNumCharactersThatFitWithinWidth(ScriptingObjectPtr self, Kestro::String* text, float width)
{
    const GUIStyle& style = StyleOf(self);
    // This call gets a plain string and not a content, so it converts into a local and leaves the
    // shared records alone. A null text is measured as an empty one, without the warning that a
    // null content logs.
    UTF16String converted;
    ToUTF16(text, converted);
    return style.GetNumCharactersThatFitWithinWidth(converted, width);
}

void GUIStyle_CalcSize(ScriptingObjectPtr self, OrvexEngine::GUIContent* content, Vector2& out)
{
    const GUIStyle& style = StyleOf(self);
    // The default vector stands for no limits, which makes this the unlimited case of
    // GUIStyle_CalcSizeWithConstraints.
    const Vector2f size = style.CalcSize(GetCurrentGUIState(), ConvertContent(content), Vector2f());
    out = Vector2{size.x, size.y};
}

void GUIStyle_CalcSizeWithConstraints(ScriptingObjectPtr self, OrvexEngine::GUIContent* content, Vector2& constraints,
                                      Vector2& out)
{
    const GUIStyle& style = StyleOf(self);
    // A 0 leaves that side free: limits of (200, 0) hold the width to 200 and put no bound on the
    // height.
    const Vector2f size =
        style.CalcSize(GetCurrentGUIState(), ConvertContent(content), Vector2f(constraints.x, constraints.y));
    out = Vector2{size.x, size.y};
}

float GUIStyle_CalcHeight(ScriptingObjectPtr self, OrvexEngine::GUIContent* content, float width)
{
    const GUIStyle& style = StyleOf(self);
    // The width is an input because a style that wraps words needs more lines, and so more height,
    // as the width shrinks.
    return style.CalcHeight(GetCurrentGUIState(), ConvertContent(content), width);
}

void GUIStyle_CalcMinMaxWidth(ScriptingObjectPtr self, OrvexEngine::GUIContent* content, float& outMin, float& outMax)
{
    const GUIStyle& style = StyleOf(self);
    // Both results come back through the references, filled directly by the style.
    style.CalcMinMaxWidth(GetCurrentGUIState(), ConvertContent(content), outMin, outMax);
}
} // namespace orvex_engine_imgui_bindings

// Takes void* so that Finalize can pass it on as a release function. The cast must name the type
// that Event_Init creates, since it decides which destructor runs.
void ReleaseEventRecord(void* record)
{
    if (record != nullptr)
        ORVEX_DELETE(static_cast<InputEvent*>(record), kMemEditorGui);
}

// Deletes an engine style; at this scope GUIStyle is the record type, not the script class.
// GUIStyle_Init, GUIStyle_InitCopy, GUIStyle_Cleanup and the script class's Finalize rely on null
// being ignored.
void ReleaseStyleRecord(void* record)
{
    if (record != nullptr)
        ORVEX_DELETE(static_cast<GUIStyle*>(record), kMemEditorGui);
}

// Meant for states created by GUIStyleState_Init alone. A state that lives inside a style is not
// an allocation of its own and must not be passed here.
void ReleaseStyleStateRecord(void* record)
{
    if (record != nullptr)
        ORVEX_DELETE(static_cast<GUIStyleState*>(record), kMemEditorGui);
}

// Ties the script methods' names to the functions above. The names are plain strings without a
// parameter list, so a misspelt one still compiles, and a changed signature has to be matched by
// hand on the script side.
void RegisterOrvexEngineIMGUIBindings()
{
    using namespace orvex_engine_imgui_bindings;
    // clang-format off
    RegisterInternalCall("OrvexEngine.Event::Init", &Event_Init);
    RegisterInternalCall("OrvexEngine.Event::Cleanup", &Event_Cleanup);
    RegisterInternalCall("OrvexEngine.Event::get_rawType", &Event_get_rawType);
    RegisterInternalCall("OrvexEngine.Event::get_type", &Event_get_type);
    RegisterInternalCall("OrvexEngine.Event::GetTypeForControl", &Event_GetTypeForControl);
    RegisterInternalCall("OrvexEngine.Event::Internal_GetMousePosition", &Event_Internal_GetMousePosition);
    RegisterInternalCall("OrvexEngine.Event::get_modifiers", &Event_get_modifiers);
    RegisterInternalCall("OrvexEngine.Event::get_character", &Event_get_character);
    RegisterInternalCall("OrvexEngine.Event::get_keyCode", &Event_get_keyCode);
    RegisterInternalCall("OrvexEngine.Event::get_commandName", &Event_get_commandName);
    RegisterInternalCall("OrvexEngine.Event::Internal_SetNativeEvent", &Event_Internal_SetNativeEvent);
    RegisterInternalCall("OrvexEngine.Event::set_displayIndex", &Event_set_displayIndex);
    RegisterInternalCall("OrvexEngine.Event::Use", &Event_Use);
    RegisterInternalCall("OrvexEngine.Event::PopEvent", &Event_PopEvent);
    RegisterInternalCall("OrvexEngine.GUI::set_changed", &GUI_set_changed);
    // The functions behind the INTERNAL_CALL_ names take their structs, such as Rect and Vector2,
    // by reference and not by value.
    RegisterInternalCall("OrvexEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_DoLabel);
    RegisterInternalCall("OrvexEngine.GUI::INTERNAL_CALL_DoButton", &GUI_DoButton);
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", &GUILayoutUtility_GetWindowRect);
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", &GUILayoutUtility_MoveWindow);
    RegisterInternalCall("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettings_GetCursorFlashSpeed);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint", &GUIUtility_GetPixelsPerPoint);
    RegisterInternalCall("OrvexEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID);
    RegisterInternalCall("OrvexEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", &GUIUtility_GetNextControlID2);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_GetHotControl);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_SetHotControl);
    RegisterInternalCall("OrvexEngine.GUIUtility::get_keyboardControl", &GUIUtility_get_keyboardControl);
    RegisterInternalCall("OrvexEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("OrvexEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_GetDefaultSkin);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_ExitGUI);
    RegisterInternalCall("OrvexEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_GetGUIDepth);
    RegisterInternalCall("OrvexEngine.GUIUtility::set_mouseUsed", &GUIUtility_set_mouseUsed);
    RegisterInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_Push);
    RegisterInternalCall("OrvexEngine.GUIClip::Pop", &GUIClip_Pop);
    RegisterInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClip_SetMatrix);
    RegisterInternalCall("OrvexEngine.GUIStyleState::Init", &GUIStyleState_Init);
    RegisterInternalCall("OrvexEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup);
    RegisterInternalCall("OrvexEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackgroundInternal);
    RegisterInternalCall("OrvexEngine.GUIStyleState::GetBackgroundInternalFromDeserialization", &GUIStyleState_GetBackgroundInternalFromDeserialization);
    RegisterInternalCall("OrvexEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackgroundInternal);
    // The accessors with INTERNAL_get_ and INTERNAL_set_ names pass their struct through a
    // reference as well, so the getter returns void.
    RegisterInternalCall("OrvexEngine.GUIStyleState::INTERNAL_get_textColor", &GUIStyleState_get_textColor);
    RegisterInternalCall("OrvexEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_set_textColor);
    RegisterInternalCall("OrvexEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("OrvexEngine.GUIStyle::InitCopy", &GUIStyle_InitCopy);
    RegisterInternalCall("OrvexEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("OrvexEngine.GUIStyle::GetStyleState", &GUIStyle_GetStyleState);
    RegisterInternalCall("OrvexEngine.GUIStyle::AssignStyleState", &GUIStyle_AssignStyleState);
    RegisterInternalCall("OrvexEngine.GUIStyle::GetRectOffset", &GUIStyle_GetRectOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);
    // The core face reads and writes offsets; views of a style's offsets resolve through the style.
    OrvexEngine::SetRectOffsetViewResolver([](OrvexEngine::RectOffset& view) -> RectOffset& { return OffsetOf(&view); });
    // The functions from here to GUIStyle_set_richText are written by the ORVEX_GUI_STYLE macros,
    // so a search for their full names finds no definition.
    RegisterInternalCall("OrvexEngine.GUIStyle::get_imagePosition", &GUIStyle_get_imagePosition);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_imagePosition", &GUIStyle_set_imagePosition);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_alignment", &GUIStyle_get_alignment);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_alignment", &GUIStyle_set_alignment);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_wordWrap", &GUIStyle_get_wordWrap);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_wordWrap", &GUIStyle_set_wordWrap);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_clipping", &GUIStyle_get_clipping);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_clipping", &GUIStyle_set_clipping);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_fixedWidth", &GUIStyle_get_fixedWidth);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_fixedWidth", &GUIStyle_set_fixedWidth);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_fixedHeight", &GUIStyle_get_fixedHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_fixedHeight", &GUIStyle_set_fixedHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_stretchWidth", &GUIStyle_get_stretchWidth);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_stretchWidth", &GUIStyle_set_stretchWidth);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_stretchHeight", &GUIStyle_get_stretchHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_stretchHeight", &GUIStyle_set_stretchHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_fontSize", &GUIStyle_get_fontSize);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_fontSize", &GUIStyle_set_fontSize);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_fontStyle", &GUIStyle_get_fontStyle);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_fontStyle", &GUIStyle_set_fontStyle);
    RegisterInternalCall("OrvexEngine.GUIStyle::get_richText", &GUIStyle_get_richText);
    RegisterInternalCall("OrvexEngine.GUIStyle::set_richText", &GUIStyle_set_richText);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_get_contentOffset", &GUIStyle_get_contentOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_set_contentOffset", &GUIStyle_set_contentOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_get_Internal_clipOffset", &GUIStyle_get_clipOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_set_Internal_clipOffset", &GUIStyle_set_clipOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::SetFontInternal", &GUIStyle_SetFontInternal);
    RegisterInternalCall("OrvexEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFontInternal);
    RegisterInternalCall("OrvexEngine.GUIStyle::GetFontInternalDuringLoadingThread", &GUIStyle_GetFontInternalDuringLoadingThread);
    RegisterInternalCall("OrvexEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_GetLineHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_Draw", &GUIStyle_Draw);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Draw2);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel", &GUIStyle_DrawPrefixLabel);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyle_GetCursorFlashOffset);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &GUIStyle_DrawCursor);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection", &GUIStyle_DrawWithTextSelection);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", &GUIStyle_GetCursorPixelPosition);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", &GUIStyle_GetCursorStringIndex);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth", &GUIStyle_GetNumCharactersThatFitWithinWidth);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_CalcSize", &GUIStyle_CalcSize);
    RegisterInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints", &GUIStyle_CalcSizeWithConstraints);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_CalcHeight);
    RegisterInternalCall("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_CalcMinMaxWidth);
    // clang-format on
}
// Hands the function to the registration macro; nothing else here calls it.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineIMGUIBindings);
