/*
 * Walks 16-bit text once from left to right and turns the tags it recognises into records, then
 * drops them all if they do not nest. The scanners share one cursor, a position passed by
 * reference: a successful match leaves it on the character after the name, which is where the
 * value reader expects its '='. The value reader in turn stops on the character that ended the
 * value, so the calls chain without rewinding. Nothing is kept between calls, so the results
 * depend on the arguments alone.
 */
#include "Runtime/Text/RichTextTags.h"

#include "Runtime/Core/Math/HtmlColor.h"

#include <cstdlib>

// Indexed by RichTextName, so the order must follow that enum. The first six positions also give
// the flag bit of a tag, since ParseRichTextTags shifts 1 by the index.
const char* const RichTextTagNames[kRichTextNameCount] = {"b",    "i", "color", "size",  "material",
                                                          "quad", "x", "y",     "width", "height"};

namespace RichTextTagsDetail
{
// Whether the name is spelled at the position (A-Z of the text lowered, by the low byte); the
// position after it in end.
bool NameAt(const UInt16* text, int length, int position, const char* name, int& end)
{
    // Only the upper end is checked below, so callers must pass a position that is not negative.
    int p = position;
    for (const char* n = name; *n != '\0'; ++n, ++p)
    {
        if (p >= length)
            return false;
        char c = char(text[p] & 0xFF);
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        if (c != *n)
            return false;
    }
    // Written on a full match only; a failed one leaves the caller's value alone.
    end = p;
    return true;
}

// Leading decimal digits, 0 when there are none; values past what an int holds stay at its largest.
SInt32 LeadingDecimal(const CoreString& value)
{
    SInt64 result = 0;
    for (char c : value)
    {
        if (c < '0' || c > '9')
            break;
        result = result * 10 + (c - '0');
        // Checked after each digit, so the 64-bit sum never grows far past the int range and
        // cannot overflow itself. "12abc" gives 12, "-5" gives 0 because the sign is no digit.
        if (result > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return SInt32(result);
}

// A float read as "%f" reads it; text that does not start with one keeps the previous value.
void ReadFloat(const CoreString& value, float& out)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const float parsed = std::strtof(begin, &end);
    // strtof leaves end at the start when it converted nothing, which tells "abc" apart from a
    // real "0".
    if (end != begin)
        out = parsed;
}
} // namespace RichTextTagsDetail

int MatchRichTextTag(const UInt16* text, int length, int& position, bool& closing)
{
    using namespace RichTextTagsDetail;
    closing = false;
    // A name needs at least one character after the '<', so a '<' that ends the text is plain
    // text.
    if (position < 0 || position + 1 >= length || text[position] != '<')
        return -1;
    const bool isClosing = text[position + 1] == '/';
    const int nameStart = position + 1 + (isClosing ? 1 : 0);
    for (int kind = 0; kind < kRichTextNameCount; ++kind)
    {
        int end = 0;
        // The character after the name must exist too, as it decides whether this is a tag: "<b"
        // at the end of the text is none.
        if (!NameAt(text, length, nameStart, RichTextTagNames[kind], end) || end >= length)
            continue;
        const UInt16 c = text[end];
        // The follower keeps longer words from matching by their first letters: in "<br>" the name
        // "b" fits, but the 'r' after it rejects it.
        bool accepted = isClosing ? c == '>' : (c == '=' || c == '>');
        if (kind == kRichTextQuad && c == ' ')
            accepted = true;
        if (accepted)
        {
            // The caller's position moves only here, once the whole match is accepted; for
            // "<size=4>" it goes from 0 to 5, the '='.
            position = end;
            closing = isClosing;
            return kind;
        }
    }
    return -1;
}

int MatchRichTextAttribute(const UInt16* text, int length, int& position)
{
    using namespace RichTextTagsDetail;
    for (int kind = 0; kind < kRichTextNameCount; ++kind)
    {
        int end = 0;
        if (NameAt(text, length, position, RichTextTagNames[kind], end) && end < length && text[end] == '=')
        {
            position = end;
            return kind;
        }
    }
    return -1;
}

CoreString ReadRichTextValue(const UInt16* text, int length, int& position, bool spacesEndValue)
{
    CoreString value;
    if (position < 0 || position >= length || text[position] != '=')
        return value;
    // Steps over the '=' even when the value turns out empty, so a caller that loops over
    // attributes always advances.
    ++position;
    while (position < length)
    {
        const UInt16 c = text[position];
        if (c == '>' || (spacesEndValue && c == ' '))
            break;
        value.push_back(char(c & 0xFF));
        ++position;
    }
    // The length test comes first, so front and back are not asked of an empty string. 'red' in
    // quotes has 5 characters and keeps the 3 from index 1.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

bool RichTextTagsBalanced(const dynamic_array<RichTextTag>& tags)
{
    // A stack of the flags still open. With italic, bold, closing italic, the last is compared
    // with bold on top and fails.
    dynamic_array<SInt32> open(kMemTempAlloc);
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & RichTextTag::kClosing) == 0)
        {
            open.push_back(tag.flags);
            continue;
        }
        // Compares whole flag sets, not just the kind, so a closing record must carry every flag
        // its opening one has.
        if (open.empty() || (tag.flags & ~SInt32(RichTextTag::kClosing)) != open.back())
            return false;
        open.pop_back();
    }
    return open.empty();
}

void ParseQuadAttributes(const UInt16* text, int length, int& position, RichTextTag& tag)
{
    using namespace RichTextTagsDetail;
    while (position < length && text[position] != '>')
    {
        const int attribute = MatchRichTextAttribute(text, length, position);
        if (attribute < 0)
        {
            // Spaces and characters that start no attribute are passed one at a time until a name
            // fits or the tag ends.
            ++position;
            continue;
        }
        const CoreString value = ReadRichTextValue(text, length, position, true);
        switch (attribute)
        {
            case kRichTextColor:
                // The flag is set whether or not the value can be read as a colour; size and
                // material do the same.
                tag.flags |= RichTextTag::kSetsColor;
                ParseHtmlColor(value, tag.format.color);
                break;
            case kRichTextSize:
                tag.flags |= RichTextTag::kSetsSize;
                tag.format.size = LeadingDecimal(value);
                break;
            case kRichTextMaterial:
                tag.flags |= RichTextTag::kSetsMaterial;
                tag.format.material = LeadingDecimal(value);
                break;
            case kRichTextX: ReadFloat(value, tag.format.imageX); break;
            case kRichTextY: ReadFloat(value, tag.format.imageY); break;
            case kRichTextWidth: ReadFloat(value, tag.format.imageWidth); break;
            case kRichTextHeight: ReadFloat(value, tag.format.imageHeight); break;
            // A tag name such as "b" in "b=1" matches as well; its value has been consumed by now
            // and is ignored.
            default: break;
        }
    }
}

void ParseRichTextTags(const UInt16* text, int length, dynamic_array<RichTextTag>& tags)
{
    using namespace RichTextTagsDetail;
    tags.clear();
    for (int p = 0; p < length; ++p)
    {
        int position = p;
        bool closing = false;
        const int kind = MatchRichTextTag(text, length, position, closing);
        if (kind < 0)
            continue;
        RichTextTag tag;
        tag.start = p;
        // The kinds up to quad become one bit each, so color, number 2, gives 4. An attribute name
        // gets the closing flag alone: no opening record has empty flags, so the balance check at
        // the end must fail.
        if (kind <= kRichTextQuad)
            tag.flags = (1 << kind) | (closing ? SInt32(RichTextTag::kClosing) : 0);
        else
            tag.flags = RichTextTag::kClosing;
        // Closing records keep the default format, as they have no value to read.
        if (!closing)
        {
            switch (kind)
            {
                case kRichTextColor:
                    // A value that is no colour leaves the white the parse starts from.
                    ParseHtmlColor(ReadRichTextValue(text, length, position, false), tag.format.color);
                    break;
                case kRichTextSize:
                    tag.format.size = LeadingDecimal(ReadRichTextValue(text, length, position, false));
                    break;
                case kRichTextMaterial:
                    tag.format.material = LeadingDecimal(ReadRichTextValue(text, length, position, false));
                    break;
                case kRichTextQuad: ParseQuadAttributes(text, length, position, tag); break;
                default: break;
            }
        }
        // The position is on the tag's last character, hence the 1: "<b>" at 0 ends at 2 and has
        // length 3.
        tag.length = position - tag.start + 1;
        tags.push_back(tag);
        if (kind == kRichTextQuad && !closing)
        {
            // A copy made after the attributes were parsed, so its flags equal the opening
            // record's and the pair balances. A written "</quad>" then finds no image open and
            // makes the whole text literal.
            RichTextTag end = tag;
            end.flags |= RichTextTag::kClosing;
            end.length = 0;
            tags.push_back(end);
        }
        // The loop's increment moves past the tag, so a '<' inside a value does not start another
        // one.
        p = position;
    }
    if (!RichTextTagsBalanced(tags))
        tags.clear();
}
