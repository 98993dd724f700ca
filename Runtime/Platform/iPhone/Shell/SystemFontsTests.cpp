/*
 * Runs the lookup against the fonts installed on the machine, so DejaVu Serif with its bold italic
 * face must be there.
 */
#include "Runtime/Platform/iPhone/Shell/SystemFonts.h"

#include <gtest/gtest.h>

namespace SystemFontsTests
{
TEST(SystemFonts, AFamilyGivesItsFileNamesAndStyle)
{
    const SystemFontInfo info = FindSystemFont("DejaVu Serif", true, true);
    EXPECT_EQ("DejaVu Serif", info.familyName);
    EXPECT_EQ("DejaVuSerif-BoldItalic", info.name);
    EXPECT_EQ("Bold Italic", info.styleName);
    EXPECT_NE(std::string::npos, info.path.find("DejaVuSerif-BoldItalic.ttf")) << info.path;
    EXPECT_TRUE(info.bold);
    EXPECT_TRUE(info.italic);

    // Bold is asked for, yet the flag must stay false: it is read from a match, and here there is
    // none.
    const SystemFontInfo unknown = FindSystemFont("No Such Family 7q", true, false);
    EXPECT_TRUE(unknown.name.empty() && unknown.familyName.empty() && unknown.styleName.empty() &&
                unknown.path.empty());
    EXPECT_FALSE(unknown.bold || unknown.italic);
}

} // namespace SystemFontsTests
