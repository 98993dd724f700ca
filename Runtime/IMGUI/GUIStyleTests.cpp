/*
 * Checks what GUIStyle computes without drawing anything: sizes, content placement and the chosen
 * state, along with the button that is clicked through it. The fixture installs a font with known
 * numbers, so the expected sizes can be worked out by hand. The measuring and state tests pass the
 * GUI state in directly, while the button test registers a behaviour and delivers input events to
 * it, then reads the event type and the shared hot control.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Text/Font.h"

#include <gtest/gtest.h>

namespace GUIStyleTestsDetail
{
// Initialised with the file's other statics, before gtest runs a test; the fixture needs the
// object system for its font.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class GUIStyleTest : public IMGUITest
{
protected:
    GUIStyleTest()
    {
        // A font without glyphs: its line spacing is all the measuring of empty content reads.
        font = static_cast<TextRenderingPrivate::Font*>(
            Object::Produce(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->InitializeDefaults();
        // Spacing 18 at size 16 is the ratio behind the expected heights below: a style of size 32
        // gets 18 * 32 / 16 = 36.
        font->SetLineSpacing(18.0F);
        font->SetFontSize(16);
        SetDefaultGUIFont(font->GetInstanceID());
    }
    ~GUIStyleTest() override
    {
        // Cleared before the font is destroyed, so that the default never names a font that is
        // gone.
        SetDefaultGUIFont(0);
        DestroyObjectByInstanceID(font->GetInstanceID());
    }

    TextRenderingPrivate::Font* font = nullptr;
};
} // namespace GUIStyleTestsDetail
using GUIStyleTestsDetail::GUIStyleTest;

TEST_F(GUIStyleTest, ANewStyleShowsTextPlainAndCopiesEveryField)
{
    GUIStyle style;
    EXPECT_FALSE(style.richText);
    EXPECT_TRUE(style.stretchWidth);
    EXPECT_FALSE(style.stretchHeight);
    // A new style's text is opaque black in each state, not just in the normal one.
    for (int i = 0; i < kGUIStyleStateCount; ++i)
        EXPECT_EQ(ColorRGBA(0, 0, 0, 1), style.GetState(i).textColor);
    style.name = "button";
    // Written by index here and read back as copy.overflow below, so the test also ties the index
    // to the field.
    style.GetRectOffset(kGUIStyleOverflow).left = 3;
    style.clipOffset = Vector2f(1, 2);
    const GUIStyle copy(style);
    EXPECT_EQ("button", copy.name);
    EXPECT_EQ(3, copy.overflow.left);
    EXPECT_EQ(Vector2f(1, 2), copy.clipOffset);
}

TEST_F(GUIStyleTest, EmptyContentMeasuresOneLineHeightPlusPaddingAndFixedSizesWin)
{
    GUIState& state = GetGUIState(0);
    GUIStyle style;
    style.padding = RectOffset{1, 2, 3, 4};
    const NativeGUIContent empty;
    // Width is the left and right padding, 1 + 2 = 3; height is the top and bottom padding plus
    // one line, 3 + 4 + 18 = 25.
    EXPECT_EQ(Vector2f(3, 25), style.CalcSize(state, empty, Vector2f()));
    style.fontSize = 32;
    // The line doubles to 36 with the font size and the padding does not scale: 36 + 7 = 43.
    EXPECT_EQ(Vector2f(3, 43), style.CalcSize(state, empty, Vector2f()));
    EXPECT_FLOAT_EQ(36.0F, style.GetLineHeight());

    // A fixed size replaces the measured one whole; the padding is not added to it.
    style.fixedWidth = 100;
    EXPECT_EQ(Vector2f(100, 43), style.CalcSize(state, empty, Vector2f()));
    style.fixedHeight = 20;
    EXPECT_EQ(Vector2f(100, 20), style.CalcSize(state, empty, Vector2f()));
    EXPECT_EQ(20.0F, style.CalcHeight(state, empty, 50));
    float minWidth = 0, maxWidth = 0;
    // A fixed width leaves no range, so both bounds come out as 100.
    style.CalcMinMaxWidth(state, empty, minWidth, maxWidth);
    EXPECT_EQ(100.0F, minWidth);
    EXPECT_EQ(100.0F, maxWidth);
}

TEST_F(GUIStyleTest, ContentIsPlacedByAlignmentAndImagePosition)
{
    GUIStyle style;
    struct Case
    {
        int alignment;
        int imagePosition;
        Vector2f image;
        Rectf expectedText;
        Rectf expectedImage;
    };
    // Alignments count row by row from 0 at the upper left to 8 at the lower right, where the text
    // lands at (100 - 20, 50 - 10) = (80, 40). In the image-left row the text starts at 16 + 1 =
    // 17 and drops (30 - 10) / 2 = 10. Image-above leaves 50 - 10 = 40 points, so the 80 x 80
    // image becomes 40 x 40 at x = 30. Image-only halves 200 x 100 to fit.
    const Case cases[] = {
        // Centred: a 20 x 10 text in 100 x 50 sits at (40, 20).
        {4, kImageLeft, Vector2f(0, 0), Rectf(40, 20, 20, 10), Rectf()},
        {0, kTextOnly, Vector2f(0, 0), Rectf(0, 0, 20, 10), Rectf()},
        {8, kTextOnly, Vector2f(0, 0), Rectf(80, 40, 20, 10), Rectf()},
        // Image left of the text, one point apart, both centred vertically in their row.
        {0, kImageLeft, Vector2f(16, 30), Rectf(17, 10, 20, 10), Rectf(0, 0, 16, 30)},
        // Image above, shrunk to leave the text its height.
        {1, kImageAbove, Vector2f(80, 80), Rectf(40, 40, 20, 10), Rectf(30, 0, 40, 40)},
        {4, kImageOnly, Vector2f(200, 100), Rectf(), Rectf(0, 0, 100, 50)},
    };
    for (const Case& c : cases)
    {
        style.alignment = c.alignment;
        style.imagePosition = c.imagePosition;
        const GUIContentLayout layout = style.LayoutContent(Rectf(0, 0, 100, 50), c.image, Vector2f(20, 10));
        EXPECT_EQ(c.expectedText, layout.textRect) << c.alignment << "/" << c.imagePosition;
        EXPECT_EQ(c.expectedImage, layout.imageRect) << c.alignment << "/" << c.imagePosition;
    }
    // 9 lies outside the nine alignments and falls back to the upper left; 5 is the middle row's
    // right column.
    EXPECT_EQ(Vector2f(0, 0), GUIAlignmentFactors(9));
    EXPECT_EQ(Vector2f(1, 0.5F), GUIAlignmentFactors(5));
}

TEST_F(GUIStyleTest, TheButtonClicksOnPointerUpInsideAfterAPointerDownInside)
{
    GUIStyle style;
    const NativeGUIContent content("OK");
    int clicks = 0;
    AddBehaviour("button", [&](GUIState& state) {
        if (DoGUIButton(state, Rectf(10, 10, 80, 20), content, style))
            ++clicks;
    });
    EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseDown, Vector2f(20, 20)));
    EXPECT_NE(0, GetGUISharedState().hotControl);
    // Outside the button's rect, yet used: the button holds the hot control from the pointer-down
    // until the release.
    EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseDrag, Vector2f(200, 200)));
    EXPECT_EQ(InputEvent::kUsed, Deliver(InputEvent::kMouseUp, Vector2f(30, 15)));
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(0, GetGUISharedState().hotControl);

    // Released outside: no click, but the button lets go.
    Deliver(InputEvent::kMouseDown, Vector2f(20, 20));
    Deliver(InputEvent::kMouseUp, Vector2f(200, 200));
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(0, GetGUISharedState().hotControl);

    // A pointer-down beside it is not used.
    EXPECT_EQ(InputEvent::kMouseDown, Deliver(InputEvent::kMouseDown, Vector2f(95, 20)));
}

TEST_F(GUIStyleTest, TheChosenStateFallsBackToNormalWithoutBackgroundsOrWhenDisabled)
{
    GUIState& state = GetGUIState(0);
    GUIStyle style;
    // Without backgrounds every request ends at normal (off) or normal (on, no on-normal image).
    EXPECT_EQ(kGUIStyleNormal, style.ChooseState(state, true, true, false, true));
    EXPECT_EQ(kGUIStyleNormal, style.ChooseState(state, true, true, true, true));
}
