#pragma once
// The fonts installed on the device, for the text layer's dynamic fonts: the installed font that
// best matches a family and a style, and this platform's fallback family names.

#include <string>

struct SystemFontInfo
{
    std::string name;
    std::string familyName;
    std::string styleName;
    // The font file; empty when its path does not fit 256 bytes.
    std::string path;
    bool bold = false;
    bool italic = false;
};

// The installed face of the family closest to the style; every field empty and both flags false
// when no installed font has the family.
SystemFontInfo FindSystemFont(const char* familyName, bool bold, bool italic);
// The fallback family names the text layer tries after its own, ended by a null entry.
const char* const* GetPlatformFallbackFontNames();
