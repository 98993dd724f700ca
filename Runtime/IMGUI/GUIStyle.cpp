/*
 * Measures, lays out and draws styled content, and builds labels and buttons on top of that. Draw
 * derives hover, active and focus from the GUIState and hands them to DrawState, which picks one
 * look through ChooseState and draws background and content in a pixel-snapped rectangle.
 * CalcSize, CalcHeight and the cursor methods get their text through RequestMeasuringText, so they
 * agree on font, wrapping and padding. Text results can be null, for empty text or without the
 * text module, and count as zero size. DoGUIButton holds the shared hot control from press to
 * release.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ITextRendering.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cmath>

namespace GUIStyleDetail
{
SInt32 s_DefaultGUIFont = 0;
// The built-in font, looked up once.
SInt32 s_BuiltinFont = 0;
bool s_BuiltinFontLookedUp = false;

float Round(float value)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Moving a rectangle by
    // whole pixels therefore never changes how its edges round.
    return std::floor(value + 0.5F);
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

UInt8 ToByte(float channel)
{
    // Clamped before the conversion, since turning an out-of-range float into a UInt8 is
    // undefined. A channel of 0.5 becomes 128.
    const float clamped = std::min(1.0F, std::max(0.0F, channel));
    return UInt8(clamped * 255.0F + 0.5F);
}

ColorRGBA32 ToColor32(const ColorRGBA& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

Texture* ResolveTexture(SInt32 instanceID)
{
    return instanceID != 0 ? CastObjectTo<Texture>(DereferenceInstanceID(instanceID)) : nullptr;
}

Rectf Inset(const Rectf& rect, const RectOffset& offset)
{
    // A 100 by 20 rectangle at the origin with an offset of 4 on each side becomes (4, 4, 92, 12).
    return Rectf(rect.x + float(offset.left), rect.y + float(offset.top),
                 rect.width - float(offset.left + offset.right), rect.height - float(offset.top + offset.bottom));
}

bool Contains(const Rectf& rect, const Vector2f& point)
{
    // The right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles belongs to just one of them.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// The image size of the content (0, 0 without one).
Vector2f ImageSize(const NativeGUIContent& content)
{
    if (Texture* image = ResolveTexture(content.image))
        return Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));
    return Vector2f(0.0F, 0.0F);
}

Vector2f TextSize(const GeneratedText* text)
{
    return text != nullptr ? Vector2f(text->m_TextRect.width, text->m_TextRect.height) : Vector2f(0.0F, 0.0F);
}
} // namespace GUIStyleDetail

Vector2f GUIAlignmentFactors(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0F, 0.0F);
    // Alignments run row by row, three to a row: 5 gives (1, 0.5), the right end of the middle
    // row. Values outside 0 to 8 were given the top left above.
    return Vector2f(float(alignment % 3) * 0.5F, float(alignment / 3) * 0.5F);
}

void SetDefaultGUIFont(SInt32 fontInstanceID)
{
    GUIStyleDetail::s_DefaultGUIFont = fontInstanceID;
}

SInt32 GetDefaultGUIFont()
{
    return GUIStyleDetail::s_DefaultGUIFont;
}

TextRenderingPrivate::Font* LoadDefaultGUIFont()
{
    using namespace GUIStyleDetail;
    if (!s_BuiltinFontLookedUp)
    {
        // Set before the result is known, so a failed lookup isn't repeated on later calls.
        s_BuiltinFontLookedUp = true;
        s_BuiltinFont = GetBuiltinResourceManager().FindInstanceID(TextRenderingPrivate::Font::kClassID, "Arial.ttf");
    }
    TextRenderingPrivate::Font* font = nullptr;
    if (s_BuiltinFont != 0)
        font = GetBuiltinResource<TextRenderingPrivate::Font>("Arial.ttf");
    if (font == nullptr)
        LogString("Couldn't load default font or font material!");
    return font;
}

RectOffset& GUIStyle::GetRectOffset(int index)
{
    switch (index)
    {
        case kGUIStyleBorder: return border;
        case kGUIStyleMargin: return margin;
        case kGUIStylePadding: return padding;
        // Any index other than the three above yields overflow, so a wrong index would read or
        // change that one.
        default: return overflow;
    }
}

const RectOffset& GUIStyle::GetRectOffset(int index) const
{
    // Casting const away is harmless here because the other overload only selects a member, and
    // the result is const again.
    return const_cast<GUIStyle*>(this)->GetRectOffset(index);
}

TextRenderingPrivate::Font* GUIStyle::GetFont() const
{
    using TextRenderingPrivate::Font;
    // The style's own font comes first, then the skin's default, then the built-in one. The result
    // can still be null when that fails to load, so callers that dereference it must check.
    if (Font* own = CastObjectTo<Font>(DereferenceInstanceID(font.GetInstanceID())))
        return own;
    if (Font* skinDefault = CastObjectTo<Font>(DereferenceInstanceID(GUIStyleDetail::s_DefaultGUIFont)))
        return skinDefault;
    return LoadDefaultGUIFont();
}

bool GUIStyle::HasBackground(int stateIndex) const
{
    // A background that can't be resolved to a texture counts as none. The index is not checked
    // and must be a valid state.
    return GUIStyleDetail::ResolveTexture(states[stateIndex].background.GetInstanceID()) != nullptr;
}

int GUIStyle::ChooseState(GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const
{
    // The offsets added to base work only while the on states are laid out in the same order as
    // the off states.
    const int base = on ? kGUIStyleOnNormal : kGUIStyleNormal;
    int candidate = -1;
    // Later checks overwrite earlier ones, so focus beats hover and active beats both. A look
    // without a background of its own never becomes the candidate.
    if (hover && HasBackground(base + kGUIStyleHover))
        candidate = base + kGUIStyleHover;
    if (keyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // pointer is elsewhere.
        if (HasBackground(base + kGUIStyleFocused))
            candidate = base + kGUIStyleFocused;
        else if (HasBackground(base + kGUIStyleHover))
            candidate = base + kGUIStyleHover;
    }
    // Active also needs hover, so a pressed button loses its pressed look once the pointer leaves
    // it.
    if (hover && active && HasBackground(base + kGUIStyleActive))
        candidate = base + kGUIStyleActive;
    const bool disabled = state.enabled == 0;
    if (!on)
    {
        if (disabled)
            candidate = kGUIStyleNormal;
        return candidate != -1 && HasBackground(candidate) ? candidate : int(kGUIStyleNormal);
    }
    // A disabled control that is on still shows its on look, but never hover, focus or active. If
    // the on look has no background, the plain normal state is used.
    if (candidate == -1 || !HasBackground(candidate) || disabled)
        candidate = kGUIStyleOnNormal;
    return HasBackground(candidate) ? candidate : int(kGUIStyleNormal);
}

GUIContentLayout GUIStyle::LayoutContent(const Rectf& rect, Vector2f image, Vector2f text) const
{
    using GUIStyleDetail::Round;
    GUIContentLayout layout;
    float iw = image.x;
    float ih = image.y;
    const float tw = text.x;
    const float th = text.y;
    // The width is a divisor below, so content without an image skips the scaling.
    if (iw > 0.0F)
    {
        float s = 1.0F;
        switch (imagePosition)
        {
            // The image only ever shrinks, in proportion, to the room the text leaves. In a 100 by
            // 20 rectangle with text 30 wide, a 40 by 40 image gets min(1, 0.5, 1.75) = 0.5 and
            // becomes 20 by 20.
            case kImageLeft: s = std::min({1.0F, rect.height / ih, (rect.width - tw) / iw}); break;
            case kImageAbove: s = std::min({1.0F, rect.width / iw, (rect.height - th) / ih}); break;
            case kImageOnly: s = std::min({1.0F, rect.width / iw, rect.height / ih}); break;
            default: break;
        }
        iw = Round(iw * s);
        ih = Round(ih * s);
    }
    Vector2f total(0.0F, 0.0F);
    switch (imagePosition)
    {
        case kImageLeft: total = Vector2f(iw + tw, std::max(ih, th)); break;
        case kImageAbove: total = Vector2f(std::max(iw, tw), ih + th); break;
        case kImageOnly: total = Vector2f(iw, ih); break;
        case kTextOnly: total = Vector2f(tw, th); break;
        default: break;
    }
    const Vector2f factors = GUIAlignmentFactors(alignment);
    // The factor shares out the free space: content 50 wide centred in 100 starts 25 in. Content
    // 140 wide gives a free space of -40 and starts at -20, so it sticks out equally on both
    // sides.
    const float x0 = Round(rect.x + contentOffset.x + factors.x * (rect.width - total.x));
    const float y0 = Round(rect.y + contentOffset.y + factors.y * (rect.height - total.y));
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0.0F)
                layout.imageRect = Rectf(x0, y0 + (total.y - ih) * 0.5F, iw, ih);
            // Text beside an image starts one unit further right; the total does not include that
            // unit.
            if (tw > 0.0F)
                layout.textRect = Rectf(iw > 0.0F ? x0 + iw + 1.0F : x0, y0 + (total.y - th) * 0.5F, tw, th);
            break;
        case kImageAbove:
            // Image and text are centred on each other, so the narrower one sits in the middle of
            // the wider one, whatever the alignment.
            layout.imageRect = Rectf(Round(x0 + (total.x - iw) * 0.5F), y0, iw, ih);
            layout.textRect = Rectf(Round(x0 + (total.x - tw) * 0.5F), y0 + ih, tw, th);
            break;
        case kImageOnly: layout.imageRect = Rectf(Round(x0 + (total.x - iw) * 0.5F), y0, iw, ih); break;
        case kTextOnly: layout.textRect = Rectf(x0, y0, tw, th); break;
        default: break;
    }
    layout.total = total;
    return layout;
}

GeneratedText* GUIStyle::RequestText(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                                     const ColorRGBA& color) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text == nullptr || content.text.GetLength() == 0)
        return nullptr;
    const Rectf padded = GUIStyleDetail::Inset(rect, padding);
    // A width of zero asks for text without wrapping.
    float wrapWidth = 0.0F;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = padded.width;
        const Vector2f image = GUIStyleDetail::ImageSize(content);
        // The image takes its scaled width away from the text. With a padded area of 100 by 20 and
        // a 40 by 40 image the scale is 0.5, so the text wraps at 80.
        if (imagePosition == kImageLeft && image.x > 0.0F)
            wrapWidth -=
                GUIStyleDetail::Round(image.x * std::min({1.0F, padded.width / image.x, padded.height / image.y}));
    }
    return text->GetGeneratedText(content.text, GetFont(), alignment, kTextAlignFromAnchor, wrapWidth, 16.0F, 1.0F,
                                  richText, true, GUIStyleDetail::ToColor32(color), state.pixelsPerPoint, fontSize,
                                  fontStyle);
}

GeneratedText* GUIStyle::RequestMeasuringText(GUIState& state, const Rectf& rect, const NativeGUIContent& content) const
{
    using GUIStyleDetail::Multiply;
    // Uses the normal state's text colour whatever look is drawn, tinted by the state's colours.
    // Disabled text has its alpha halved, so 0.8 becomes 0.4.
    ColorRGBA color = Multiply(Multiply(states[kGUIStyleNormal].textColor, state.color), state.contentColor);
    if (state.enabled == 0)
        color.a *= 0.5F;
    return RequestText(state, rect, content, color);
}

float GUIStyle::GetLineHeight() const
{
    const TextRenderingPrivate::Font* resolved = GetFont();
    if (resolved == nullptr)
        return 0.0F;
    float height = resolved->GetLineSpacing();
    // Scales the font's spacing to the style's size, capped at 500: spacing 20 at font size 16
    // becomes 40 for a style size of 32. A zero on either side leaves the spacing unscaled, which
    // also avoids dividing by zero.
    if (fontSize != 0 && resolved->GetFontSize() != 0)
        height = height * float(std::min(fontSize, 500)) / float(resolved->GetFontSize());
    return height;
}

Vector2f GUIStyle::CalcSize(GUIState& state, const NativeGUIContent& content, Vector2f constraints) const
{
    // With both sides fixed the content has no influence, so the text request is saved.
    if (fixedWidth != 0.0F && fixedHeight != 0.0F)
        return Vector2f(fixedWidth, fixedHeight);
    const float cw = constraints.x;
    const float ch = constraints.y;
    Vector2f textSize(0.0F, 0.0F);
    if (imagePosition != kImageOnly && content.text.GetLength() != 0)
        textSize = GUIStyleDetail::TextSize(RequestMeasuringText(state, Rectf(), content));
    Vector2f image(0.0F, 0.0F);
    if (imagePosition != kTextOnly)
        image = GUIStyleDetail::ImageSize(content);
    const float tw = textSize.x;
    const float th = textSize.y;
    float iw = image.x;
    float ih = image.y;
    Vector2f size(0.0F, 0.0F);
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0.0F)
            {
                // A constraint of zero or less means no limit. When the image is too high and the
                // row too wide, comparing the two ratios picks the tighter limit, and the other
                // side follows in proportion.
                if (ch > 0.0F && ih > ch)
                {
                    if (cw > 0.0F && cw < tw + iw && cw / iw <= ch / ih)
                    {
                        const float width = cw - tw;
                        ih = ih * width / iw;
                        iw = width;
                    }
                    else
                    {
                        iw = iw * ch / ih;
                        ih = ch;
                    }
                }
                else if (cw > 0.0F && cw < tw + iw)
                {
                    // The text keeps its width and the image gives way: a 100 by 50 image beside
                    // text 40 wide, limited to 90, becomes 50 by 25.
                    const float width = cw - tw;
                    ih = ih * width / iw;
                    iw = width;
                }
            }
            size = Vector2f(tw + iw, std::max(th, ih));
            break;
        case kImageAbove:
            if (ih > 0.0F)
            {
                if (ch > 0.0F && ch < th + ih)
                {
                    if (cw > 0.0F && iw > cw && cw / iw <= ch / ih)
                    {
                        ih = ih * cw / iw;
                        iw = cw;
                    }
                    else
                    {
                        // The text keeps its height: with text 20 high and a limit of 60, a 100 by
                        // 80 image becomes 50 by 40.
                        const float height = ch - th;
                        iw = iw * height / ih;
                        ih = height;
                    }
                }
                else if (cw > 0.0F && tw > cw && iw > 0.0F)
                {
                    ih = ih * cw / iw;
                    iw = cw;
                }
            }
            size = Vector2f(std::max(tw, iw), th + ih);
            break;
        case kImageOnly: size = Vector2f(iw, ih); break;
        case kTextOnly: size = Vector2f(tw, th); break;
        default: break;
    }
    // Empty content still gets the height of one line, so an empty field doesn't collapse to its
    // padding.
    if (imagePosition != kImageOnly && content.text.GetLength() == 0 && image.x <= 0.0F)
        size.y = GetLineHeight();
    // A fixed size already includes the padding, a measured one doesn't: text of 30 by 16 with a
    // padding of 4 on each side gives 38 by 24. The constraints above were therefore compared with
    // the content alone.
    size.x = fixedWidth != 0.0F ? fixedWidth : size.x + float(padding.left + padding.right);
    size.y = fixedHeight != 0.0F ? fixedHeight : size.y + float(padding.top + padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(GUIState& state, const NativeGUIContent& content, float width) const
{
    if (fixedHeight != 0.0F)
        return fixedHeight;
    const float imageHeight = GUIStyleDetail::ImageSize(content).y;
    // The width is the outer one; RequestText takes the padding off, so 100 with 5 on each side
    // wraps at 90. The height of 1000 only serves to leave ample room when an image's share of the
    // width is worked out.
    const float textHeight =
        GUIStyleDetail::TextSize(RequestMeasuringText(state, Rectf(0.0F, 0.0F, width, 1000.0F), content)).y;
    float height = 0.0F;
    switch (imagePosition)
    {
        case kImageLeft: height = std::max(imageHeight, textHeight); break;
        case kImageAbove: height = imageHeight + textHeight; break;
        case kImageOnly: height = imageHeight; break;
        case kTextOnly: height = textHeight; break;
        default: break;
    }
    return height + float(padding.top + padding.bottom);
}

void GUIStyle::CalcMinMaxWidth(GUIState& state, const NativeGUIContent& content, float& outMin, float& outMax) const
{
    if (fixedWidth != 0.0F)
    {
        outMin = outMax = fixedWidth;
        return;
    }
    float width = 0.0F;
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text != nullptr && content.text.GetLength() != 0)
    {
        // Asked for directly with a wrap width of 0, because the widest useful size is that of the
        // unwrapped text even in a wrapping style. The colour plays no part in the width.
        if (GeneratedText* laidOut = text->GetGeneratedText(
                content.text, GetFont(), alignment, kTextAlignFromAnchor, 0.0F, 16.0F, 1.0F, richText, true,
                ColorRGBA32(255, 255, 255, 255), state.pixelsPerPoint, fontSize, fontStyle))
            width = laidOut->m_TextRect.width;
    }
    outMax = width;
    // Wrapping text may be squeezed down to 32: a text 200 wide gives 32 to 200, one 20 wide gives
    // 20 for both.
    outMin = wordWrap ? std::min(width, 32.0F) : width;
    const float iw = GUIStyleDetail::ImageSize(content).x;
    if (iw > 0.0F)
    {
        switch (imagePosition)
        {
            // The image replaces the text's width here; above the text the wider of the two
            // counts, and beside it the widths add up.
            case kImageOnly: outMin = outMax = iw; break;
            case kImageAbove:
                outMin = std::max(outMin, iw);
                outMax = std::max(outMax, iw);
                break;
            case kImageLeft:
                outMin += iw;
                outMax += iw;
                break;
            default: break;
        }
    }
    // Added only on this path, since the fixed width returned earlier already covers the padding.
    const float horizontal = float(padding.left + padding.right);
    outMin += horizontal;
    outMax += horizontal;
}

Vector2f GUIStyle::GetCursorPixelPosition(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                                          int index) const
{
    GeneratedText* laidOut = RequestMeasuringText(state, rect, content);
    TextRendering::ITextRendering* text = GetITextRendering();
    if (laidOut == nullptr || text == nullptr)
        return Vector2f(0.0F, 0.0F);
    // The offsets added here are the ones GetCursorStringIndex subtracts, so a position found for
    // an index leads back to it. Both must change together.
    return text->GetCursorPosition(*laidOut, GUIStyleDetail::Inset(rect, padding), index) + contentOffset + clipOffset;
}

int GUIStyle::GetCursorStringIndex(GUIState& state, const Rectf& rect, const NativeGUIContent& content,
                                   const Vector2f& point) const
{
    GeneratedText* laidOut = RequestMeasuringText(state, rect, content);
    TextRendering::ITextRendering* text = GetITextRendering();
    if (laidOut == nullptr || text == nullptr)
        return 0;
    return text->GetCursorIndex(*laidOut, GUIStyleDetail::Inset(rect, padding), point - contentOffset - clipOffset);
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& string, float width) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    TextRenderingPrivate::Font* resolved = GetFont();
    if (text == nullptr || resolved == nullptr)
        return 0;
    // The width passed in is the outer one: 100 with a padding of 4 on both sides leaves 92 for
    // the characters.
    return text->CountCharactersFittingWidth(*resolved, string.GetText(), string.GetLength(),
                                             width - float(padding.left + padding.right), fontSize, UInt32(fontStyle));
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const NativeGUIContent& content, int controlID, bool on) const
{
    const InputEvent& event = *state.event;
    const int hot = state.shared->hotControl;
    const bool over = GUIStyleDetail::Contains(rect, event.mousePosition);
    const bool insideClip = state.clipStack.IsPointerInside();
    bool hover = false;
    if (over && insideClip)
    {
        // Marked even while another control is hot, although this one then shows no hover.
        state.mouseUsed = 1;
        // While some control is hot, only that one may light up, so dragging from a button across
        // others leaves them unchanged.
        hover = controlID == hot || hot == 0;
    }
    const bool keyboardFocus =
        state.enabled != 0 && controlID == state.keyboardControl && state.keyboardFocusAllowed != 0;
    const bool active = controlID == hot && over && state.enabled != 0;
    DrawState(state, rect, content, hover, active, on, keyboardFocus);
    if (content.tooltip.GetLength() != 0)
    {
        // The hot control keeps its tooltip even after the pointer has left it during a drag.
        if (controlID == hot || (over && insideClip) || active)
            state.SetMouseTooltip(content.tooltip);
        if (keyboardFocus)
            state.SetKeyboardTooltip(content.tooltip);
    }
}

void GUIStyle::DrawState(GUIState& state, const Rectf& rect, const NativeGUIContent& content, bool hover, bool active,
                         bool on, bool keyboardFocus) const
{
    using GUIStyleDetail::Round;
    // Only a repaint has the clip stack's projection loaded; drawing at any other event would land
    // anywhere on the target.
    if (state.event->type != InputEvent::kRepaint)
        return;
    // A fixed size replaces the rectangle's own, measured from its top left corner.
    const float width = fixedWidth != 0.0F ? fixedWidth : rect.width;
    const float height = fixedHeight != 0.0F ? fixedHeight : rect.height;
    const float left = Round(rect.x);
    const float top = Round(rect.y);
    // The edges are rounded, not the width, so neighbours meet without a gap. With x 10.4 and
    // width 20.2 the edges are 10 and 31, and a neighbour starting at 30.6 also begins at 31.
    const float right = Round(rect.x + width);
    const float bottom = Round(rect.y + height);
    const Rectf& visible = state.clipStack.GetVisibleRect();
    // Only the vertical direction is tested, which is enough to skip the scrolled-out rows of a
    // long list.
    if (bottom < visible.y || top > visible.y + visible.height)
        return;
    // Since ChooseState wants hover for the active look as well, turning hoverAllowed off
    // suppresses both.
    const int chosen = ChooseState(state, hover && state.shared->hoverAllowed, active, on, keyboardFocus);
    const Rectf snapped(left, top, right - left, bottom - top);
    DrawBackground(state, snapped, chosen);
    DrawContent(state, snapped, content, chosen);
}

void DoGUILabel(GUIState& state, const Rectf& rect, const NativeGUIContent& content, const GUIStyle& style)
{
    const InputEvent& event = *state.event;
    if (event.type != InputEvent::kRepaint)
        return;
    // A label asks for no control ID, so adding or removing one doesn't shift the IDs of the
    // controls around it.
    style.DrawState(state, rect, content, false, false, false, false);
    if (content.tooltip.GetLength() != 0 && GUIStyleDetail::Contains(rect, event.mousePosition) &&
        GUIStyleDetail::Contains(state.clipStack.GetVisibleRect(), event.mousePosition))
        state.SetMouseTooltip(content.tooltip);
}

bool DoGUIButton(GUIState& state, const Rectf& rect, const NativeGUIContent& content, const GUIStyle& style)
{
    // Requested before looking at the event type, because the list matches IDs by call order and
    // each pass must make the same calls.
    const int id = state.GetControlID(kGUIButtonHint, kFocusPassive, &rect);
    InputEvent& event = *state.event;
    const bool inside = GUIStyleDetail::Contains(rect, event.mousePosition);
    bool clicked = false;
    switch (GetTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (inside)
            {
                // Being hot is what brings later drags and the release to this button even outside
                // its rectangle. Marking the event used keeps controls further on from reacting to
                // the same press.
                state.shared->hotControl = id;
                event.type = InputEvent::kUsed;
            }
            break;
        case InputEvent::kMouseUp:
            if (state.shared->hotControl == id)
            {
                // Cleared wherever the release happens, or the other controls would stay blocked.
                // It counts as a click only inside the rectangle, so dragging off the button
                // cancels it.
                state.shared->hotControl = 0;
                event.type = InputEvent::kUsed;
                clicked = inside;
            }
            break;
        case InputEvent::kMouseDrag:
            if (state.shared->hotControl == id)
                event.type = InputEvent::kUsed;
            break;
        case InputEvent::kKeyDown:
            // Character 32 is the space, which presses the button at once when it has the keyboard
            // focus, without making it hot.
            if (event.character == 32 && state.keyboardControl == id)
            {
                event.type = InputEvent::kUsed;
                clicked = true;
            }
            break;
        case InputEvent::kRepaint: style.Draw(state, rect, content, id, false); break;
        default: break;
    }
    // Set only for a completed click; a press or a cancelled release leaves the flag as it was.
    if (clicked)
        state.changed = 1;
    return clicked;
}
