#pragma once
// Font descriptors: a family name with symbolic traits (italic, bold) that finds the installed font
// matching it best. The match must have the family asked for (any of its names, without regard to
// case); the traits only choose among that family's faces, so a family without a bold face answers
// bold with its regular one. Fonts are the system's, found through fontconfig.
//
//   std::unique_ptr<FontDescriptor> wanted = FontDescriptor::Create("DejaVu Sans", kFontTraitBold);
//   std::unique_ptr<FontDescriptor> match = wanted->CreateMatching();
//   if (match != nullptr) load(match->GetFilePath());

#include <cstdint>
#include <memory>
#include <string>

enum FontSymbolicTraits : std::uint32_t
{
    kFontTraitItalic = 1u << 0,
    kFontTraitBold = 1u << 1,
};

class FontDescriptor
{
public:
    // A descriptor of the attributes; null for an empty family.
    static std::unique_ptr<FontDescriptor> Create(const std::string& family, std::uint32_t symbolicTraits);

    // The installed font of the family closest to the traits, or null when no font has the family.
    std::unique_ptr<FontDescriptor> CreateMatching() const;

    const std::string& GetFamilyName() const { return m_Family; }
    // A matched font's PostScript name, style name and file; empty for a descriptor made by Create.
    const std::string& GetFontName() const { return m_FontName; }
    const std::string& GetStyleName() const { return m_StyleName; }
    const std::string& GetFilePath() const { return m_FilePath; }
    std::uint32_t GetSymbolicTraits() const { return m_Traits; }

private:
    FontDescriptor() = default;

    std::string m_Family;
    std::string m_FontName;
    std::string m_StyleName;
    std::string m_FilePath;
    std::uint32_t m_Traits = 0;
};
