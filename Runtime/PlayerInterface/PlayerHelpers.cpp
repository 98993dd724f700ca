/*
 * Turns a system language number into its two-letter code by indexing a fixed table, so an entry's
 * position in the table is its language number.
 */
#include "Runtime/PlayerInterface/PlayerHelpers.h"

#include <iterator>

namespace PlayerHelpersDetail
{
const char* const kLanguageCodes[] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",
                                      "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
                                      "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
                                      "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi"};
// Catches an added or dropped entry at build time, but not two swapped ones.
static_assert(std::size(kLanguageCodes) == 40, "languages 0 to 39");
} // namespace PlayerHelpersDetail

void GetSystemLanguageCode(std::string& code, int language)
{
    using namespace PlayerHelpersDetail;
    if (language >= 0 && language < int(std::size(kLanguageCodes)))
        code = kLanguageCodes[language];
    else
        code.clear();
}
