#include "Runtime/Platform/iPhone/SystemFonts/SystemFonts.h"

#include "Runtime/Core/Kernel/Sanitizers.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

#if defined(ORVEX_ADDRESS_SANITIZED)
// fontconfig loses a few blocks while it parses the system's configuration files, once per process
// on first use (nothing of ours is in those allocations): the leak checker of sanitized builds is
// told so, for every program that looks fonts up.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace SystemFontsDetail
{
// A path longer than this is not reported (the file could not be named to FreeType in full).
constexpr size_t kMaxFontPathBytes = 256;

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

const char* StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return "";
    return reinterpret_cast<const char*>(value);
}

// Whether fontconfig reached the match through the family asked for: one of the match's family
// names is the requested family or one of its strong aliases. The weakly bound families after them
// are fontconfig's general defaults, which stand in for any family it does not know.
bool MatchesRequestedFamily(FcPattern* request, FcPattern* match)
{
    FcValue requested;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(request, FC_FAMILY, i, &requested, &binding) == FcResultMatch; ++i)
    {
        if (binding == FcValueBindingWeak || requested.type != FcTypeString)
            continue;
        FcChar8* family = nullptr;
        for (int j = 0; FcPatternGetString(match, FC_FAMILY, j, &family) == FcResultMatch; ++j)
        {
            if (FcStrCmpIgnoreCase(family, requested.u.s) == 0)
                return true;
        }
    }
    return false;
}
// A copy of the font list's entry for the face of the file (its weight, slant and names as the
// file has them), or null.
FcPattern* FontListEntry(const char* path, int faceIndex)
{
    FcPattern* exact = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, FC_STYLE, FC_FULLNAME, static_cast<char*>(nullptr));
    FcPattern* entry = nullptr;
    if (exact != nullptr && objects != nullptr)
    {
        FcPatternAddString(exact, FC_FILE, reinterpret_cast<const FcChar8*>(path));
        FcPatternAddInteger(exact, FC_INDEX, faceIndex);
        if (FcFontSet* fonts = FcFontList(nullptr, exact, objects))
        {
            if (fonts->nfont > 0)
                entry = FcPatternDuplicate(fonts->fonts[0]);
            FcFontSetDestroy(fonts);
        }
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (exact != nullptr)
        FcPatternDestroy(exact);
    return entry;
}
} // namespace SystemFontsDetail

SystemFontInfo FindSystemFontFile(const char* familyName, bool bold, bool italic)
{
    using namespace SystemFontsDetail;
    SystemFontInfo info;
    if (familyName == nullptr || familyName[0] == '\0')
        return info;
    FcPattern* request = FcPatternCreate();
    if (request == nullptr)
        return info;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    if (match != nullptr && MatchesRequestedFamily(request, match))
    {
        const char* path = StringOf(match, FC_FILE);
        if (std::strlen(path) <= kMaxFontPathBytes)
            info.path = path;
        info.familyName = StringOf(match, FC_FAMILY);
        // The match says how the face is to be drawn: a face without the bold or italic asked for
        // comes back marked bold or oblique (to be made so synthetically). Its style as the file
        // holds it is in the font list's own entry for the file and face.
        int faceIndex = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
        FcPattern* face = FontListEntry(path, faceIndex);
        FcPattern* described = face != nullptr ? face : match;
        info.name = StringOf(described, FC_FULLNAME);
        info.styleName = StringOf(described, FC_STYLE);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(described, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(described, FC_SLANT, 0, &slant);
        FcBool emboldened = FcFalse;
        if (face == nullptr)
            FcPatternGetBool(match, FC_EMBOLDEN, 0, &emboldened);
        info.bold = weight >= FC_WEIGHT_BOLD && emboldened != FcTrue;
        info.italic = slant != FC_SLANT_ROMAN;
        if (face != nullptr)
            FcPatternDestroy(face);
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(request);
    return info;
}

const char* const* GetPlatformFallbackFontNames()
{
    return SystemFontsDetail::kFallbackFontNames;
}
