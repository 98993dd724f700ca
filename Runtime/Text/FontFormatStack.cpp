/*
 * Seeds a stack with the text's own format, then updates it for a tag by popping the top or by
 * copying, changing and pushing it. The top is read unchecked, so the stack must already hold an
 * entry.
 */
#include "Runtime/Text/FontFormatStack.h"

FontFormatStack MakeFormatStack(ColorRGBA32 color, int size, UInt32 style)
{
    FontFormatStack stack(kMemFont);
    FontFormatState format;
    format.style = style;
    format.color = color;
    format.size = size;
    stack.push_back(format);
    return stack;
}

void ApplyFormatChange(FontFormatStack& stack, const RichTextTag& tag)
{
    if ((tag.flags & RichTextTag::kClosing) != 0)
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    FontFormatState format = stack.back();
    // Bits are only added: bold inside italic gives 2 | 1 = 3.
    if ((tag.flags & RichTextTag::kSetsBold) != 0)
        format.style |= 1u;
    if ((tag.flags & RichTextTag::kSetsItalic) != 0)
        format.style |= 2u;
    if ((tag.flags & RichTextTag::kSetsColor) != 0)
        format.color = tag.format.color;
    if ((tag.flags & RichTextTag::kSetsSize) != 0)
        format.size = tag.format.size;
    if ((tag.flags & RichTextTag::kSetsMaterial) != 0)
        format.material = tag.format.material;
    stack.push_back(format);
}
