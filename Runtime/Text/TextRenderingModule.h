#pragma once
// The text module: the one object through which the rest of the engine reaches text work
// (GetITextRendering), published while the engine runs. Its start registers the per-frame expiry of
// cached text layouts, their flush after a scene load, and the rebuild of dynamic font textures
// after a graphics device reset; its stop withdraws all of it. The module registers itself in the
// engine's module list when the text library is linked.

#include "Runtime/Core/Modules/ITextRendering.h"

class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    void FlushGeneratedTexts() override;
    GeneratedText* GetGeneratedText(const UTF16String& text, TextRenderingPrivate::Font* font, int anchor,
                                    int alignment, float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                    bool pixelCorrect, ColorRGBA32 color, float pixelDensity, int fontSize,
                                    int fontStyle) override;
    Vector2f GetCursorPosition(const GeneratedText& text, const Rectf& rect, int index) override;
    int GetCursorIndex(const GeneratedText& text, const Rectf& rect, Vector2f point) override;
    int CountCharactersFittingWidth(TextRenderingPrivate::Font& font, const UInt16* codes, int count, float width,
                                    int size, UInt32 style) override;
};

// The module's start and stop (the engine's module initialise and clean-up lists run them).
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
// Puts the start and stop into the engine's module lists.
void RegisterTextRenderingModule();
