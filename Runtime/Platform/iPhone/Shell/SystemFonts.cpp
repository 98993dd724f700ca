/*
 * Looks up installed fonts through font descriptors and hands out the fixed list of fallback
 * families. FindSystemFont describes the wanted family and style, asks for the closest installed
 * match and copies the names, path and style of that match into a plain record.
 */
#include "Runtime/Platform/iPhone/Shell/SystemFonts.h"

#include "Platform/CoreText/FontDescriptor.h"

namespace SystemFontsDetail
{
// Counts the terminator, so a path of 255 bytes is kept and one of 256 is left empty.
const size_t kMaxFontPathBytes = 256;

// clang-format off
const char* const kFallbackFontNames[] = {
    "Hiragino Kaku Gothic ProN",
    "Heiti TC",
    "Heiti SC",
    "AppleSDGothic Neo",
    "Apple SD Gothic Neo",
    ".Sukhumvit Set UI",
    "AppleGothic",
    "Noto Sans Yi",
    "Helvetica",
    "Helvetica Neue",
    "Arial Hebrew",
    "Kohinoor Devanagari",
    "Kohinoor Bangla",
    "Kohinoor Telugu",
    "Lao Sangam MN",
    ".LastResort",
    nullptr,
};
// clang-format on
} // namespace SystemFontsDetail

SystemFontInfo FindSystemFont(const char* familyName, bool bold, bool italic)
{
    using namespace SystemFontsDetail;
    SystemFontInfo info;
    if (familyName == nullptr)
        return info;
    const std::uint32_t traits = (italic ? kFontTraitItalic : 0u) | (bold ? kFontTraitBold : 0u);
    std::unique_ptr<FontDescriptor> wanted = FontDescriptor::Create(familyName, traits);
    if (wanted == nullptr)
        return info;
    std::unique_ptr<FontDescriptor> match = wanted->CreateMatching();
    if (match == nullptr)
        return info;
    // The path is the file system's representation within 256 bytes, its terminator included.
    if (match->GetFilePath().size() < kMaxFontPathBytes)
        info.path = match->GetFilePath();
    info.familyName = match->GetFamilyName();
    info.name = match->GetFontName();
    info.styleName = match->GetStyleName();
    // Both flags describe the font found, not the request: asking for bold in a family without a
    // bold face can give false.
    info.italic = (match->GetSymbolicTraits() & kFontTraitItalic) != 0;
    info.bold = (match->GetSymbolicTraits() & kFontTraitBold) != 0;
    return info;
}

const char* const* GetPlatformFallbackFontNames()
{
    return SystemFontsDetail::kFallbackFontNames;
}
