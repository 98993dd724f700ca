#pragma once
// The fonts installed on the device, found by family name: the text layer opens their files with
// FreeType when a dynamic font's own data lacks a family or a glyph. Lookups go through fontconfig.
// A family the system does not know (one fontconfig would only replace by its general default
// font) gives the empty result; a family it knows under another name (a metric-compatible
// replacement) gives that family's file. Main thread.
//   SystemFontInfo info = FindSystemFontFile("Arial", true, false);
//   if (!info.path.empty()) ... open info.path, whose family is info.familyName

#include "Runtime/Core/Kernel/Containers/CoreString.h"

struct SystemFontInfo
{
    CoreString name;       // the font's full name
    CoreString familyName; // the family it belongs to (may differ from the one asked for)
    CoreString styleName;
    CoreString path; // the font file; empty when nothing matched or the path is longer than 256 bytes
    bool bold = false;
    bool italic = false;
};

// The installed font that best matches the family and style; every field empty when the system
// knows no such family.
SystemFontInfo FindSystemFontFile(const char* familyName, bool bold, bool italic);

// The platform's fallback family names, in order, ended by a null entry.
const char* const* GetPlatformFallbackFontNames();
