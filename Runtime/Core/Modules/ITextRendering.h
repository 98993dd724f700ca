#pragma once
// Interface of the text module; the module publishes its TextRenderingModule through SetITextRendering.
// Callers reach text work through it without linking the text code, and skip the work when no
// module is registered.

#include "Runtime/Core/Kernel/BaseTypes.h"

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
