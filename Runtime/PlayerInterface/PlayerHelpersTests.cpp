/*
 * Checks the language codes at both ends of the table, at points between them and for numbers
 * outside it.
 */
#include "Runtime/PlayerInterface/PlayerHelpers.h"

#include <gtest/gtest.h>

TEST(PlayerHelpers, SystemLanguageCodesCoverLanguagesZeroToThirtyNine)
{
    const struct
    {
        int language;
        const char* code;
    } cases[] = {{0, "af"}, {6, "zh"}, {10, "en"}, {17, "he"}, {31, "hr"}, {39, "vi"},
                 {40, ""},  {41, ""},  {42, ""},   {-1, ""},   {1000, ""}};
    for (const auto& c : cases)
    {
        // Starting from other text shows that an out-of-range number clears the string.
        std::string code = "stale";
        GetSystemLanguageCode(code, c.language);
        EXPECT_EQ(c.code, code) << c.language;
    }
}
