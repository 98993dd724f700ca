#pragma once
// The script classes of the immediate-mode GUI that own an engine record: OrvexEngine.Event (an
// input event), OrvexEngine.GUIStyle (a style) and OrvexEngine.GUIStyleState (a style state: its own
// record, or one inside a style, which it then keeps alive through its style field), and the
// content a control shows, OrvexEngine.GUIContent. The records are reached through their internal
// calls (OrvexEngineIMGUIBindings.cpp), which resolve every record on the engine's side: no
// engine address is ever handed to scripts or taken from them.
//
//   GUIStyle* style = ScriptNew<GUIStyle>();   // Init: a style with the engine's defaults
//   if (Event::get_current()->get_type() == EventType::Repaint) style->Draw(rect, content, id, false);

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Textures/Textures.h"

namespace OrvexEngine
{
// The event types scripts test (the engine's InputEvent types).
namespace EventType
{
enum : std::int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
};
// The enumerator's name ("Repaint"), or the number for a type scripts do not name.
Kestro::String* Name(std::int32_t type);
} // namespace EventType

struct Event : ScriptingRecordWrapper
{
    // A new event of display 0 (type 11).
    void Ctor();
    void CtorDisplay(std::int32_t displayIndex);
    void Finalize();

    // The event OnGUI code is handling: one master event for all displays, bound to the display
    // whose event is delivered.
    static Event* get_current();
    static void Internal_MakeMasterEventCurrent(std::int32_t displayIndex);

    std::int32_t get_rawType();
    // The type as the event's display shows it (filtered while the GUI is disabled).
    std::int32_t get_type();
    std::int32_t GetTypeForControl(std::int32_t controlID);
    Vector2 get_mousePosition();
    std::int32_t get_modifiers();
    char16_t get_character();
    std::int32_t get_keyCode();
    Kestro::String* get_commandName();
    void set_displayIndex(std::int32_t displayIndex);
    void Internal_SetNativeEvent();
    // The event is consumed: its type becomes Used for every later reader.
    void Use();
    // Moves the next queued GUI event into the event's record; false when none was queued.
    static bool PopEvent(Event* outEvent);
    bool get_isKeyEvent();
    bool get_isMouseEvent();

    std::int32_t GetHashCode();
    // Same type, modifiers equal but for bit 0x20, and the same key code (key events) or mouse
    // position (mouse events); events of other types are never equal.
    bool Equals(Kestro::Object* other);
    Kestro::String* ToString();

    static Event* s_Current;
    static Event* s_MasterEvent;
};

struct GUIStyle;

struct GUIStyleState : ScriptingRecordWrapper
{
    // The style whose state this is, null for a state of its own.
    GUIStyle* m_SourceStyle;
    // The state's index in that style (0 to 7).
    std::int32_t m_SourceIndex;
    Texture2D* m_Background;

    void Ctor();
    void Finalize();

    Color get_textColor();
    void set_textColor(Color color);
    Texture2D* get_background();
    void set_background(Texture2D* background);
};

struct GUIContent : Kestro::Object
{
    Kestro::String* m_Text;
    Texture* m_Image;
    Kestro::String* m_Tooltip;

    void Ctor();
    void CtorText(Kestro::String* text);
    void CtorCopy(GUIContent* other);

    Kestro::String* get_text() { return m_Text; }
    void set_text(Kestro::String* text) { m_Text = text; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* image) { m_Image = image; }
    Kestro::String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(Kestro::String* tooltip) { m_Tooltip = tooltip; }

    // The shared content with an empty text.
    static GUIContent* get_none();
    // The shared temporary contents: the same object on every call, cleared after every OnGUI.
    static GUIContent* TempText(Kestro::String* text);
    static GUIContent* TempImage(Texture* image);
    static void ClearTemporaries();

    static GUIContent* s_None;
    static GUIContent* s_Text;
    static GUIContent* s_Image;
    static GUIContent* s_TextImage;
};

struct GUIStyle : ScriptingRecordWrapper
{
    // The views of the eight states and of the four offsets (by the offsets' engine index:
    // border, margin, padding, overflow), made on first use.
    Kestro::ArrayRef<GUIStyleState*> m_States;
    Kestro::ArrayRef<RectOffset*> m_Offsets;
    OrvexEngine::Object* m_Font;

    void Ctor();
    void CtorCopy(GUIStyle* other);
    void Finalize();

    // The shared style that draws nothing and has no margins.
    static GUIStyle* get_none();

    Kestro::String* get_name();
    void set_name(Kestro::String* name);

    GUIStyleState* GetState(std::int32_t index);
    void SetState(std::int32_t index, GUIStyleState* state);
    GUIStyleState* get_normal() { return GetState(0); }
    GUIStyleState* get_hover() { return GetState(1); }
    GUIStyleState* get_active() { return GetState(2); }
    GUIStyleState* get_focused() { return GetState(3); }
    GUIStyleState* get_onNormal() { return GetState(4); }
    GUIStyleState* get_onHover() { return GetState(5); }
    GUIStyleState* get_onActive() { return GetState(6); }
    GUIStyleState* get_onFocused() { return GetState(7); }

    RectOffset* GetOffset(std::int32_t index);
    void SetOffset(std::int32_t index, RectOffset* offset);
    RectOffset* get_border() { return GetOffset(0); }
    RectOffset* get_margin() { return GetOffset(1); }
    RectOffset* get_padding() { return GetOffset(2); }
    RectOffset* get_overflow() { return GetOffset(3); }

    OrvexEngine::Object* get_font();
    void set_font(OrvexEngine::Object* font);

    std::int32_t get_imagePosition();
    void set_imagePosition(std::int32_t value);
    std::int32_t get_alignment();
    void set_alignment(std::int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    std::int32_t get_fontSize();
    void set_fontSize(std::int32_t value);
    bool get_richText();
    void set_richText(bool value);

    // The style's line height in whole points, halves to the even neighbour.
    float get_lineHeight();
    // No fixed height, wrapping words and not showing only an image.
    bool get_heightDependsOnWidth();

    void Draw(Rect position, GUIContent* content, std::int32_t controlID);
    void Draw(Rect position, GUIContent* content, std::int32_t controlID, bool on);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // The caret at the character, on repaint only; invisible during the off half of its flash.
    void DrawCursor(Rect position, GUIContent* content, std::int32_t controlID, std::int32_t character);
    // The caret's colour now: the current skin's caret colour during the first half of each flash
    // period (always, for a period of 0), else transparent.
    static Color CurrentCaretColor();
    // The text with the selection from first to last (a caret where they are equal), on repaint:
    // hover when the pointer is in the position, active for the hot control, focused for the
    // keyboard control while keyboard focus is shown; the selection in the current skin's colour.
    // A composition draws as an underline with the caret at last.
    void DrawWithTextSelection(Rect position, GUIContent* content, std::int32_t controlID, std::int32_t first,
                               std::int32_t last, bool composition = false);

    Vector2 CalcSize(GUIContent* content);
    // The size within the limits (x width, y height; 0 for none).
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    Vector2 CalcPaddedSize(Vector2 contentSize);

    Kestro::String* ToString();

    static GUIStyle* s_None;
    // Whether the keyboard control is shown as focused (true from start-up).
    static bool s_ShowKeyboardFocus;
};

// Caret and selection settings of a skin.
struct GUISettings : Kestro::Object
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Ctor();
    Color get_cursorColor() { return m_CursorColor; }
    // The field, or the platform's speed while it is negative.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }
};

// A font, twenty built-in styles, custom styles and the caret settings; styles are found by name,
// ignoring letter case.
struct GUISkin : ScriptableObject
{
    // The built-in style slots, numbered from 1.
    static constexpr std::int32_t kBuiltinStyleCount = 20;
    static constexpr std::int32_t kButtonSlot = 2;
    static constexpr std::int32_t kLabelSlot = 4;

    OrvexEngine::Object* m_Font;
    Kestro::ArrayRef<GUIStyle*> m_BuiltinStyles;
    Kestro::ArrayRef<GUIStyle*> m_CustomStyles;
    GUISettings* m_Settings;
    // The style cache: names (in upper case) and their styles, built on first lookup.
    Kestro::ListRef<Kestro::String*> m_CacheNames;
    Kestro::ListRef<GUIStyle*> m_CacheStyles;

    void Ctor();
    void OnEnable() { Apply(); }

    OrvexEngine::Object* get_font() { return m_Font; }
    void set_font(OrvexEngine::Object* font);
    GUIStyle* GetBuiltinStyle(std::int32_t slot);
    void SetBuiltinStyle(std::int32_t slot, GUIStyle* style);
    GUIStyle* get_box() { return GetBuiltinStyle(1); }
    GUIStyle* get_button() { return GetBuiltinStyle(kButtonSlot); }
    GUIStyle* get_label() { return GetBuiltinStyle(kLabelSlot); }
    GUIStyle* get_window() { return GetBuiltinStyle(7); }
    Kestro::ArrayRef<GUIStyle*> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(Kestro::ArrayRef<GUIStyle*> styles);
    GUISettings* get_settings() { return m_Settings; }

    void Apply();
    void BuildStyleCache();
    // The style of the name, or null (a dead skin logs an error).
    GUIStyle* FindStyle(Kestro::String* name);
    // The style of the name, or the error style with a warning.
    GUIStyle* GetStyle(Kestro::String* name);
    void MakeCurrent();

    static GUIStyle* get_error();
    // The text of a built-in slot's key, its style's name.
    static const char* BuiltinStyleName(std::int32_t slot);

    static GUISkin* s_Current;
    static GUIStyle* s_Error;
};

// The positioned controls, the current skin and the window function's frame.
struct GUI : Kestro::Object
{
    typedef Kestro::DelegateRef<void(std::int32_t)> WindowFunction;

    static GUISkin* get_skin();
    static void set_skin(GUISkin* skin);
    static void ApplySkin(GUISkin* skin);
    static void set_matrix(Matrix4x4 matrix);
    static void set_changed(bool changed);

    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    // True on every repaint while held with the pointer over it, and once on a release over it.
    static bool RepeatButton(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, std::int32_t focusType);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void EndGroup();
    static void CallWindowDelegate(WindowFunction function, std::int32_t id, GUISkin* skin, std::int32_t forceRect,
                                   float width, float height, GUIStyle* style);

    static std::int32_t BoxHint();
    static std::int32_t RepeatButtonHint();
    static std::int32_t GroupHint();

    static GUISkin* s_Skin;
};

// The clip stack and GUI matrix of the current display.
struct GUIClip : Kestro::Object
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static void SetMatrix(Matrix4x4 matrix);
};

// Raised by script code to leave the GUI pass at once; the pass then ends quietly.
struct GUIExitRequest : Kestro::Exception
{};

struct GUIUtility : Kestro::Object
{
    static std::int32_t GetControlID(std::int32_t hint, std::int32_t focusType);
    static std::int32_t GetControlID(std::int32_t hint, std::int32_t focusType, Rect position);
    static std::int32_t get_hotControl();
    static void set_hotControl(std::int32_t id);
    static std::int32_t get_keyboardControl();
    static GUISkin* GetDefaultSkin();
    // Raises System.ArgumentException outside an OnGUI pass.
    static void RequireOnGUI();
    static float get_pixelsPerPoint();
    static void set_mouseUsed(bool used);
    static Kestro::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(Kestro::String* text);

    // Called by the engine around every OnGUI pass.
    static void BeginGUI(std::int32_t skinMode, std::int32_t instanceID, std::int32_t useLayout);
    static void EndGUI(std::int32_t layoutType);
    static bool EndGUIFromException(Kestro::Exception* exception);

    static std::int32_t s_SkinMode;
    static std::int32_t s_OwnerID;
    // The skin made here when the player's data brings none (one per skin mode 0).
    static GUISkin* s_BuiltinSkin;
};

// The default skin of this engine (GUIUtility::GetDefaultSkin's answer when the player's data has
// none): a new skin whose styles draw plain text with the engine's default font.
GUISkin* MakeBuiltinGUISkin();

// Marks an OnGUI method with the displays it draws on (a bit mask).
struct GUITargetAttribute : Kestro::AttributeObject
{
    std::int32_t m_DisplayMask;

    // The display mask of the type's instance method of that name; -1 when the method or the
    // attribute is missing. A registration gives the mask as the attribute's data (an int32).
    static std::int32_t GetGUITargetAttrValue(Kestro::SystemType* type, Kestro::String* methodName);
};
} // namespace OrvexEngine
