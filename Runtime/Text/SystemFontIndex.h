#pragma once
// The system's fonts as dynamic fonts reach them: the fixed list of fallback family names tried
// after a font's own names, and the process-wide index of system font files by (family, style).
// The platform's lookup (FindSystemFontFile) maps a family and style to a file; the file's faces
// are then indexed all at once, so that every family and style the file holds is known, and the
// answers are kept, negative ones too: a family missing once is never looked up again. Both live
// from first use until the Font class's clean-up. Main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Platform/iPhone/SystemFonts/SystemFonts.h"
#include "Runtime/Text/FontFaces.h"

// "Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "Malgun Gothic",
// "MS Gothic", "Nirmala UI", the platform's fallback names, then "LastResort".
const FontNameList& GetSystemFallbackFontNames();
void DestroySystemFallbackFontNames();

// The face of a system font file for the key, opened into the cache; the cache gets the key's entry
// (a null face when FreeType could not open it) whenever a file is known. Null without a file.
FontFace OpenSystemFace(FaceCache& cache, const FaceKey& key);

// Forgets every indexed file and answer (the Font class's clean-up; tests).
void DestroySystemFontIndex();

// What FreeType reports of one face of a file; false when the face cannot be opened or has no
// family name.
struct FontFileFaceInfo
{
    CoreString familyName;
    CoreString styleName;
    long styleFlags = 0;
    long faceFlags = 0;
    long faceCount = 0;
};
bool ProbeFontFileFace(const char* path, long faceIndex, FontFileFaceInfo& info);

// The platform lookup the index asks; tests put their own in place. Returns the previous one.
typedef SystemFontInfo (*SystemFontLookupFunction)(const char* familyName, bool bold, bool italic);
SystemFontLookupFunction SetSystemFontLookup(SystemFontLookupFunction lookup);
