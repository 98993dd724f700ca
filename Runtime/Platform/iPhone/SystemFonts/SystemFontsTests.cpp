// System font lookups on the fonts the set-up installs (fonts-dejavu-core, fonts-liberation2).
#include "Runtime/Platform/iPhone/SystemFonts/SystemFonts.h"

#include <gtest/gtest.h>

#include <string>

namespace SystemFontsTestsDetail
{
// The part after the last slash, so the cases hold whatever directory the fonts are installed in.
// Without a slash the whole text comes back, and an empty path gives an empty name, so a failed
// lookup shows up as a plain mismatch in the comparison.
std::string FileName(const CoreString& path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == CoreString::npos ? path.c_str() : path.c_str() + slash + 1);
}
} // namespace SystemFontsTestsDetail

TEST(SystemFonts, FindsInstalledFamiliesTheirStylesAndTheirKnownReplacements)
{
    using SystemFontsTestsDetail::FileName;
    struct Case
    {
        const char* family;
        bool bold;
        bool italic;
        const char* file;
        const char* matchedFamily;
        bool matchedBold;
        bool matchedItalic;
    };
    // The third case asks in lower case and expects the system's own spelling back, and its
    // oblique face has to count as italic. The flags expected are those of the face found, which
    // is why they stand apart from the flags asked for.
    const Case cases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf", "DejaVu Sans", false, false},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans", true, false},
        {"dejavu sans", true, true, "DejaVuSans-BoldOblique.ttf", "DejaVu Sans", true, true},
        // A family without a bold face answers with the face it has, not bold.
        {"DejaVu Math TeX Gyre", true, false, "DejaVuMathTeXGyre.ttf", "DejaVu Math TeX Gyre", false, false},
        // The metric-compatible replacement the system knows the family by.
        {"Arial", false, false, "LiberationSans-Regular.ttf", "Liberation Sans", false, false},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf", "Liberation Sans", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        const SystemFontInfo info = FindSystemFontFile(c.family, c.bold, c.italic);
        EXPECT_EQ(c.file, FileName(info.path));
        // Wrapped in std::string so that the texts are compared; two char pointers would be
        // compared by address.
        EXPECT_EQ(c.matchedFamily, std::string(info.familyName.c_str()));
        EXPECT_EQ(c.matchedBold, info.bold);
        EXPECT_EQ(c.matchedItalic, info.italic);
        EXPECT_FALSE(info.name.empty());
        EXPECT_FALSE(info.styleName.empty());
    }
}

TEST(SystemFonts, AFamilyTheSystemDoesNotKnowGivesTheEmptyResult)
{
    for (const char* family : {"No Such Family Anywhere", "LastResort", "Gulim", ""})
    {
        SCOPED_TRACE(family);
        const SystemFontInfo info = FindSystemFontFile(family, false, false);
        // An empty path is what callers test for, but the names are checked too: a general default
        // font must not leak into a result through its family or style.
        EXPECT_TRUE(info.path.empty());
        EXPECT_TRUE(info.familyName.empty());
        EXPECT_TRUE(info.name.empty());
        EXPECT_TRUE(info.styleName.empty());
        EXPECT_FALSE(info.bold);
        EXPECT_FALSE(info.italic);
    }
}
