#pragma once
// The cache of laid-out texts that GUI styles and 3D text draw from: one GeneratedText (a mesh, the
// text's rectangle and every caret position) per distinct text, font and settings, found again
// while the same label is drawn every frame and deleted once it was not asked for during more than
// 5 frames. Dynamic fonts drop the whole cache whenever their glyph rectangles move.
//
//   GeneratedText* label = GetGeneratedText(text, font, anchor, kTextAlignFromAnchor, 0.0F, 4.0F, 1.0F, true,
//                                           true, color, 1.0F, 0, 0);
//   Vector2f topLeft = label->GetTextOffset(rect);   // draw label->GetMesh() there
//
// Records stay valid until the next expiry or flush: callers use them within the frame. Main
// thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

class Mesh;
class TextMeshGenerator;
struct UIVertex;
namespace TextRenderingPrivate
{
class Font;
}

enum
{
    // The alignment value that takes the alignment from the anchor's column.
    kTextAlignFromAnchor = 3,
    // The anchor value that matches a cached text of any anchor and alignment.
    kTextAnchorAny = 9,
    // Frames a cached text survives without being asked for.
    kGeneratedTextFramesKept = 5,
};

class GeneratedText
{
public:
    GeneratedText();
    ~GeneratedText();
    GeneratedText(const GeneratedText&) = delete;
    GeneratedText& operator=(const GeneratedText&) = delete;

    // Lays the text out with the record's settings and builds the mesh and the carets.
    void Generate();
    // The top-left corner of the text block inside the rectangle, by the anchor.
    Vector2f GetTextOffset(const Rectf& rect) const;
    // Where the caret before the character is drawn inside the rectangle (the index is clamped to
    // the text).
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // The character whose caret is nearest the point inside the rectangle, on the point's line.
    int GetCursorIndex(const Rectf& rect, Vector2f point) const;

    // The record: the mesh (owned), the settings it was made with, the laid-out block (y downward)
    // and the caret before every character and after the last, in layout space.
    Mesh* m_Mesh;
    PPtr<TextRenderingPrivate::Font> m_Font;
    Rectf m_TextRect;
    int m_Anchor;
    bool m_PixelCorrect;
    float m_WrapWidth;
    int m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int m_FontSize;
    float m_PixelDensity;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    UTF16String m_Text;
    dynamic_array<Vector2f> m_Carets;
    int m_LastUsedFrame;

private:
    void FillMesh(const TextMeshGenerator& generator, const dynamic_array<UIVertex>& vertices);
};

// The cached layout of the text with these settings, made when there is none (no font: the
// built-in "Arial.ttf"). A font that is not dynamic has no other size or style: asking for one
// warns and uses its own. Font sizes above 500 count as 500; alignment kTextAlignFromAnchor takes
// the anchor's column.
GeneratedText* GetGeneratedText(const UTF16String& text, TextRenderingPrivate::Font* font, int anchor, int alignment,
                                float wrapWidth, float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                ColorRGBA32 color, float pixelDensity, int fontSize, int fontStyle);
// The number of cached texts.
size_t CountGeneratedTexts();

// How many cached texts were deleted so far: a record kept from before is still valid while it
// has not moved.
UInt32 GetGeneratedTextDeletions();
// Deletes every cached text.
void FlushGeneratedTexts();
// Deletes the texts not requested for more than 5 frames (the player loop's text stage).
void ExpireGeneratedTexts();
