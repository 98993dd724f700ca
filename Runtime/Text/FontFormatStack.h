#pragma once
// The formats rich-text tags switch between while text is requested from a font and laid out: a
// stack whose top is the format in force. A tag pushes a copy of the top with what the tag sets;
// its closing tag pops it again. The bottom entry (the text's own format) is never popped.
//   FontFormatStack stack = MakeFormatStack(ColorRGBA32(255, 255, 255, 255), size, style);
//   ApplyFormatChange(stack, tag);   // for each tag reached
//   const FontFormatState& format = stack.back();

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"

// One format: FontStyle bits, colour, size (0 the default size), material index and the inline
// image rectangle in texture coordinates.
struct FontFormatState
{
    UInt32 style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    SInt32 size = 0;
    SInt32 material = 0;
    float imageX = 0.0F;
    float imageY = 0.0F;
    float imageWidth = 1.0F;
    float imageHeight = 1.0F;
};

// One parsed rich-text tag: where it starts ('<'), how many characters it covers, the format
// values it carries and which of them it sets.
struct RichTextTag
{
    enum Flags : SInt32
    {
        kSetsBold = 1 << 0,
        kSetsItalic = 1 << 1,
        kSetsColor = 1 << 2,
        kSetsSize = 1 << 3,
        kSetsMaterial = 1 << 4,
        kInlineImage = 1 << 5,
        kClosing = 1 << 15,
    };

    SInt32 start = 0;
    SInt32 length = 0;
    FontFormatState format;
    SInt32 flags = 0;
};

typedef dynamic_array<FontFormatState> FontFormatStack;

// A stack holding the text's own format: the style, colour and size, material 0, the whole image.
FontFormatStack MakeFormatStack(ColorRGBA32 color, int size, UInt32 style);
// A closing tag pops the top (never the text's own format); another pushes a copy of the top with
// bold or italic added and the colour, size or material taken from the tag as its flags say (the
// image rectangle is never taken).
void ApplyFormatChange(FontFormatStack& stack, const RichTextTag& tag);
