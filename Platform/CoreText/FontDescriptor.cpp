#include "Platform/CoreText/FontDescriptor.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace FontDescriptorDetail
{
// Fontconfig's configuration is loaded once; its queries are not safe to run at once from
// several threads, so they take turns.
std::mutex& FontconfigMutex()
{
    static std::mutex* s_Mutex = new std::mutex();
    return *s_Mutex;
}

bool InitializeFontconfig()
{
    static const bool s_Initialized = [] {
        if (FcInit() != FcTrue)
            return false;
        // Its configuration and caches go with the process (leak checkers see nothing left).
        std::atexit([] { FcFini(); });
        return true;
    }();
    return s_Initialized;
}

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(value));
}

// The matched font's family name that equals the wanted one (its first name when none does),
// or empty when no name of the font is the wanted family.
bool HasFamily(FcPattern* pattern, const std::string& family, std::string& name)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    {
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
        {
            name = reinterpret_cast<const char*>(value);
            return true;
        }
    }
    return false;
}
} // namespace FontDescriptorDetail

std::unique_ptr<FontDescriptor> FontDescriptor::Create(const std::string& family, std::uint32_t symbolicTraits)
{
    if (family.empty())
        return nullptr;
    std::unique_ptr<FontDescriptor> descriptor(new FontDescriptor());
    descriptor->m_Family = family;
    descriptor->m_Traits = symbolicTraits;
    return descriptor;
}

std::unique_ptr<FontDescriptor> FontDescriptor::CreateMatching() const
{
    using namespace FontDescriptorDetail;
    std::lock_guard<std::mutex> lock(FontconfigMutex());
    if (!InitializeFontconfig())
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(m_Family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (m_Traits & kFontTraitBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (m_Traits & kFontTraitItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return nullptr;

    std::unique_ptr<FontDescriptor> found;
    std::string family;
    // Fontconfig always offers some font; only one of the family asked for counts.
    if (HasFamily(match, m_Family, family))
    {
        found.reset(new FontDescriptor());
        found->m_Family = family;
        found->m_FontName = StringOf(match, FC_POSTSCRIPT_NAME);
        found->m_StyleName = StringOf(match, FC_STYLE);
        found->m_FilePath = StringOf(match, FC_FILE);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcBool embolden = FcFalse;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // A face drawn bolder by the renderer is not a bold face: the match reports the weight asked
        // for then.
        if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden == FcTrue)
            weight = FC_WEIGHT_REGULAR;
        // Likewise a face slanted by the renderer's matrix is not an italic face.
        FcMatrix* matrix = nullptr;
        if (FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix != nullptr && matrix->xy != 0.0)
            slant = FC_SLANT_ROMAN;
        found->m_Traits =
            (slant != FC_SLANT_ROMAN ? kFontTraitItalic : 0u) | (weight >= FC_WEIGHT_BOLD ? kFontTraitBold : 0u);
    }
    FcPatternDestroy(match);
    return found;
}
