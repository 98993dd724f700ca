#include "Platform/CoreText/FontDescriptor.h"

#include <gtest/gtest.h>

namespace FontDescriptorTests
{
// The DejaVu fonts are installed with the build's packages (fonts-dejavu-core).
TEST(FontDescriptor, AFamilyFindsItsFaceClosestToTheTraits)
{
    struct Case
    {
        const char* family;
        std::uint32_t traits;
        const char* style;
        std::uint32_t matchedTraits;
    };
    const Case kCases[] = {
        {"DejaVu Sans", 0, "Book", 0},
        {"dejavu sans", kFontTraitBold, "Bold", kFontTraitBold},
        {"DejaVu Serif", kFontTraitBold | kFontTraitItalic, "Bold Italic", kFontTraitBold | kFontTraitItalic},
        {"DejaVu Sans Mono", kFontTraitItalic, "Oblique", kFontTraitItalic},
        // No bold face: the face the system matches, not bold.
        {"DejaVu Math TeX Gyre", kFontTraitBold, "Regular", 0},
        {"DejaVu Math TeX Gyre", kFontTraitItalic, "Regular", 0},
    };
    for (const Case& c : kCases)
    {
        std::unique_ptr<FontDescriptor> match = FontDescriptor::Create(c.family, c.traits)->CreateMatching();
        ASSERT_NE(nullptr, match) << c.family;
        EXPECT_EQ(c.style, match->GetStyleName()) << c.family;
        EXPECT_EQ(c.matchedTraits, match->GetSymbolicTraits()) << c.family;
        EXPECT_NE(std::string::npos, match->GetFilePath().find(".ttf")) << c.family;
        EXPECT_FALSE(match->GetFontName().empty()) << c.family;
    }
    EXPECT_EQ("DejaVu Sans", FontDescriptor::Create("dejavu sans", 0)->CreateMatching()->GetFamilyName());
}

TEST(FontDescriptor, AFamilyNoFontHasMatchesNothing)
{
    EXPECT_EQ(nullptr, FontDescriptor::Create("No Such Family 7q", 0)->CreateMatching());
    EXPECT_EQ(nullptr, FontDescriptor::Create("", 0));
}
} // namespace FontDescriptorTests
