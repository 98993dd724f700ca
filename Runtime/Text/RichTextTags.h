#pragma once
// Rich-text markup: the scanners that find tags, their attributes and values in 16-bit text, the
// check that tags nest, and the parse of a whole text into RichTextTag records (FontFormatStack.h),
// which the text layout applies through the format stack.
//
//   dynamic_array<RichTextTag> tags(kMemFont);
//   ParseRichTextTags(text, length, tags);   // empty when the markup does not balance
//
// Tags: <b>, <i>, <color=value>, <size=n>, <material=n> with their closing forms, and the inline
// image <quad name=value ...> (no closing form: it closes itself). Tag and attribute names match
// ignoring A-Z case, through the low byte of each code; '<', '/', '=', '>' and the space are
// compared as whole codes. Any tag that does not balance, or an attribute name used as a tag
// (<x>), makes the whole text literal.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Text/FontFormatStack.h"

// The names the scanners know, by the number they return: tags 0-5, image attributes 6-9.
enum RichTextName
{
    kRichTextBold = 0,
    kRichTextItalic = 1,
    kRichTextColor = 2,
    kRichTextSize = 3,
    kRichTextMaterial = 4,
    kRichTextQuad = 5,
    kRichTextX = 6,
    kRichTextY = 7,
    kRichTextWidth = 8,
    kRichTextHeight = 9,
    kRichTextNameCount = 10,
};
extern const char* const RichTextTagNames[kRichTextNameCount];

// At a '<' that is not the last character: the number of the name that follows ('/' first for a
// closing tag), accepted when an opening tag's name is followed by '=' or '>', a closing one's by
// '>', and "quad" also by a space. The position then moves onto that character. -1 (position
// unchanged) otherwise.
int MatchRichTextTag(const UInt16* text, int length, int& position, bool& closing);
// The first name at the position that is followed by '='; the position moves onto the '='. -1
// (position unchanged) otherwise.
int MatchRichTextAttribute(const UInt16* text, int length, int& position);
// At a '=': the characters after it up to '>' (or a space when spacesEndValue, or the end of the
// text), the position left on the character that stopped it. A value longer than two characters
// in matching single or double quotes loses them. Anything but '=' at the position gives "".
CoreString ReadRichTextValue(const UInt16* text, int length, int& position, bool spacesEndValue);
// Whether every closing record closes the most recent open one with the same flags, and nothing
// is left open (an empty list balances).
bool RichTextTagsBalanced(const dynamic_array<RichTextTag>& tags);

// The attributes of an inline image from the position up to '>' or the end of the text: color,
// size and material set the tag's values and flags, x, y, width and height its image rectangle.
void ParseQuadAttributes(const UInt16* text, int length, int& position, RichTextTag& tag);
// Replaces the list with the text's tags in order (an inline image adds its own closing record of
// length 0); clears it when they do not balance.
void ParseRichTextTags(const UInt16* text, int length, dynamic_array<RichTextTag>& tags);
