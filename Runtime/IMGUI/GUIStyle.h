#pragma once
// GUIStyle: how one kind of control looks (background images per interaction state, text colours,
// insets, font, alignment, wrapping, clipping, the image's place beside the text), and how a style
// draws a content into a rectangle during a repaint and measures it. The stored fields are the
// record the script serializer reads and writes (GUIStyleRecord); the clip offset is the drawing's
// own and never stored.
//
//   GUIStyle style;                           // rich text off: texts from outside stay plain
//   style.GetPadding() = RectOffset{4, 4, 2, 2};
//   Vector2f size = style.CalcSize(state, content, Vector2f());
//   style.DrawState(state, rect, content, hover, active, on, keyboardFocus);
//
// Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Mono/Serialization/GUIStyleRecord.h"

class GUIState;
class GeneratedText;
class Texture;
namespace TextRenderingPrivate
{
class Font;
}

enum GUIStyleStateIndex
{
    kGUIStyleNormal = 0,
    kGUIStyleHover = 1,
    kGUIStyleActive = 2,
    kGUIStyleFocused = 3,
    kGUIStyleOnNormal = 4,
    kGUIStyleOnHover = 5,
    kGUIStyleOnActive = 6,
    kGUIStyleOnFocused = 7,
    kGUIStyleStateCount = 8,
};

enum GUIStyleRectOffsetIndex
{
    kGUIStyleBorder = 0,
    kGUIStyleMargin = 1,
    kGUIStylePadding = 2,
    kGUIStyleOverflow = 3,
    kGUIStyleRectOffsetCount = 4,
};

enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// The hint of the native button's control ID.
constexpr int kGUIButtonHint = 2001146706;

// What the content layout places: the image's rect, the text's rect and the size of both.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f total;
};

class GUIStyle : public GUIStyleRecord
{
public:
    GUIStyle() = default;
    GUIStyle(const GUIStyle& other) = default;
    GUIStyle& operator=(const GUIStyle& other) = default;

    GUIStyleState& GetState(int index) { return states[index]; }
    const GUIStyleState& GetState(int index) const { return states[index]; }
    // 0 border, 1 margin, 2 padding, 3 overflow.
    RectOffset& GetRectOffset(int index);
    const RectOffset& GetRectOffset(int index) const;
    RectOffset& GetPadding() { return padding; }

    // --- Drawing (repaint only) --------------------------------------------------------------------
    // The control-ID form: hover and active from the hot control and the pointer, keyboard focus
    // from the keyboard control; sets the tooltips.
    void Draw(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int controlID, bool on) const;
    // The explicit form.
    void DrawState(GUIState& state, const Rectf& rect, const NativeGUIContent& content, bool hover, bool active,
                   bool on, bool keyboardFocus) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const NativeGUIContent& content, bool hover,
                               bool active, bool on, bool keyboardFocus, bool composition, int first, int last,
                               const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int index,
                    const ColorRGBA& cursorColor) const;

    // --- Measuring ---------------------------------------------------------------------------------
    // Constraints of 0 are none.
    Vector2f CalcSize(GUIState& state, const NativeGUIContent& content, Vector2f constraints) const;
    float CalcHeight(GUIState& state, const NativeGUIContent& content, float width) const;
    void CalcMinMaxWidth(GUIState& state, const NativeGUIContent& content, float& outMin, float& outMax) const;
    float GetLineHeight() const;
    Vector2f GetCursorPixelPosition(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                                    int index) const;
    int GetCursorStringIndex(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                             const Vector2f& point) const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;

    // --- Pieces --------------------------------------------------------------------------------------
    // The style's font, else the skin's default font, else the built-in default font; null without.
    TextRenderingPrivate::Font* GetFont() const;
    // The state that supplies background and text colour (0 to 7).
    int ChooseState(GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const;
    // Places image and text in the content rect by image position and alignment.
    GUIContentLayout LayoutContent(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize) const;
    // The cached layout of the content's text in the rect (padding taken off) with the colour.
    GeneratedText* RequestText(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                               const ColorRGBA& color) const;
    // The same with the measuring colour (normal state's text colour x GUI colour x content colour).
    GeneratedText* RequestMeasuringText(GUIState& state, const Rectf& rect, const NativeGUIContent& content) const;

    // Shifts the text, cursor and clip rect of a control; set by scripts, never stored.
    Vector2f clipOffset;

private:
    bool HasBackground(int stateIndex) const;
    void DrawBackground(GUIState& state, const Rectf& rect, int stateIndex) const;
    void DrawContent(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int stateIndex) const;
    void DrawSelectionRect(GUIState& state, const Rectf& rect, const ColorRGBA& color) const;
};

// The alignment's factors: (alignment mod 3) x 0.5 across, (alignment div 3) x 0.5 down; 0, 0
// outside 0 to 8.
Vector2f GUIAlignmentFactors(int alignment);

// The skin's default font (0 for none), set by the scripts' GUIStyle.SetDefaultFont.
void SetDefaultGUIFont(SInt32 fontInstanceID);
SInt32 GetDefaultGUIFont();
// The built-in "Arial.ttf"; null (logged once per call) when it cannot be resolved.
TextRenderingPrivate::Font* LoadDefaultGUIFont();

// The native controls: a label draws on a repaint; a button takes a control ID and answers
// whether it was clicked (pointer-up inside after a pointer-down inside, or space while focused).
void DoGUILabel(GUIState& state, const Rectf& rect, const NativeGUIContent& content, const GUIStyle& style);
bool DoGUIButton(GUIState& state, const Rectf& rect, const NativeGUIContent& content, const GUIStyle& style);
