#pragma once
// Interface of the text module; the module publishes its TextRenderingModule through SetITextRendering.
// Callers reach text work through it without linking the text code, and skip the work when no
// module is registered.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class GeneratedText;
class UTF16String;
namespace TextRenderingPrivate
{
class Font;
}

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = 0;

    // Deletes every cached text layout (their glyph coordinates may no longer hold).
    virtual void FlushGeneratedTexts() {}
    // The cached layout of a text with these settings (see GeneratedTextCache.h), valid within the
    // frame; null without the module.
    virtual GeneratedText* GetGeneratedText(const UTF16String& text, TextRenderingPrivate::Font* font, int anchor,
                                            int alignment, float wrapWidth, float tabSize, float lineSpacing,
                                            bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelDensity,
                                            int fontSize, int fontStyle)
    {
        return nullptr;
    }
    // Where the caret before the character of a cached text is drawn inside the rectangle, and the
    // character nearest a point in it.
    virtual Vector2f GetCursorPosition(const GeneratedText& text, const Rectf& rect, int index)
    {
        return Vector2f(rect.x, rect.y);
    }
    virtual int GetCursorIndex(const GeneratedText& text, const Rectf& rect, Vector2f point) { return 0; }
    // How many of the codes, laid out one after another at the size and style, fit into the width:
    // the index of the first code at which the advances exceed it, count when all fit, -1 when a
    // code has no advance before that.
    virtual int CountCharactersFittingWidth(TextRenderingPrivate::Font& font, const UInt16* codes, int count,
                                            float width, int size, UInt32 style)
    {
        return count;
    }
};

inline ITextRendering::~ITextRendering() = default;
} // namespace TextRendering
