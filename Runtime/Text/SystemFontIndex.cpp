/*
 * Resolves a family and style to a font file and a face number in it, and opens that face through
 * FreeType. A request goes from OpenSystemFace to LocateSystemFace, which answers from the index
 * if it can; otherwise it asks the lookup function, indexes the faces of the file named and stores
 * the answer under the requested key. The index and the fallback names are process-wide, built on
 * first use without locking, and built anew if used after their destroy functions.
 */
#include "Runtime/Text/SystemFontIndex.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Text/FreeTypeHost.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

namespace SystemFontIndexDetail
{
// A file and the face in it; an empty path records that no file provides the key.
struct IndexEntry
{
    CoreString path;
    // The default of 0 matters: an empty path with face 0 is a final "no file" answer, while -1
    // marks an entry as unresolved, to be looked up again.
    SInt32 faceIndex = 0;

    bool operator==(const IndexEntry& other) const { return path == other.path && faceIndex == other.faceIndex; }
};

struct SystemFontIndex
{
    std::map<FaceKey, IndexEntry, std::less<FaceKey>, LabelledAllocator<std::pair<const FaceKey, IndexEntry>, kMemFont>>
        entries;
    // Paths whose faces have been probed, including files that yielded none, so that a file is not
    // opened again for each family that leads to it.
    std::set<CoreString, std::less<CoreString>, LabelledAllocator<CoreString, kMemFont>> indexedFiles;
};

// A collection holds a few dozen faces at most; a file claiming more is read no further.
constexpr long kMaxFacesPerFile = 1024;

SystemFontIndex* s_Index = nullptr;
FontNameList* s_FallbackNames = nullptr;
SystemFontLookupFunction s_Lookup = &FindSystemFontFile;

SystemFontIndex& GetIndex()
{
    // After DestroySystemFontIndex the next call starts an empty index; references taken from the
    // old one are no longer valid.
    if (s_Index == nullptr)
        s_Index = ORVEX_NEW(SystemFontIndex, kMemFont)();
    return *s_Index;
}

SInt32 StyleOf(bool bold, bool italic)
{
    return (bold ? SInt32(kStyleBold) : 0) | (italic ? SInt32(kStyleItalic) : 0);
}

// Inserts the entry when the key is absent; replaces one only when it differs and has face index -1.
void AddEntry(const FaceKey& key, const IndexEntry& entry)
{
    SystemFontIndex& index = GetIndex();
    auto found = index.entries.find(key);
    if (found == index.entries.end())
        index.entries.emplace(key, entry);
    else if (found->second.faceIndex == -1 && !(found->second == entry))
        found->second = entry;
}

const IndexEntry& RecordMissingFont(const FaceKey& key)
{
    // Creates the key or overwrites what it held, so an unresolved entry turns into a final
    // negative answer.
    IndexEntry& entry = GetIndex().entries[key];
    entry = IndexEntry();
    return entry;
}

// The requested key becomes another name of the family the platform answered with, when that
// family's file is indexed; otherwise both keys are recorded as missing.
IndexEntry RecordFontAlias(const FaceKey& key, const SystemFontInfo& match)
{
    SystemFontIndex& index = GetIndex();
    // Built from the style the platform answered with, not the one requested. If bold "Foo" is
    // answered by regular "Arial", the key for bold "Foo" gets the path and face of regular
    // "Arial".
    const FaceKey alias{match.familyName, StyleOf(match.bold, match.italic)};
    auto found = index.entries.find(alias);
    if (found != index.entries.end() && found->second.faceIndex != -1)
    {
        const IndexEntry entry = found->second;
        index.entries[key] = entry;
        return entry;
    }
    // The answered family is recorded as well, so a later direct request for it is settled without
    // asking the platform.
    index.entries[alias] = IndexEntry();
    index.entries[key] = IndexEntry();
    return IndexEntry();
}

// Every scalable face of the file under its family and style; the first face to claim a key keeps it.
void IndexFontFile(const CoreString& path)
{
    // The real count is known only once a face has been opened. If face 0 fails, the loop ends
    // there; a later face that fails is skipped and the rest are still read.
    long faceCount = 1;
    for (long i = 0; i < faceCount; ++i)
    {
        FontFileFaceInfo info;
        if (!ProbeFontFileFace(path.c_str(), i, info))
            continue;
        // Taken before the scalable test, so a bitmap face at the front does not hide the faces
        // behind it.
        faceCount = std::min(info.faceCount, kMaxFacesPerFile);
        if ((info.faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
            continue;
        const SInt32 style = ((info.styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? SInt32(kStyleBold) : 0) |
                             ((info.styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? SInt32(kStyleItalic) : 0);
        AddEntry(FaceKey{info.familyName, style}, IndexEntry{path, SInt32(i)});
    }
}

// Where the key's face lies: from the index, or asked of the platform and remembered.
IndexEntry LocateSystemFace(const FaceKey& key)
{
    SystemFontIndex& index = GetIndex();
    auto found = index.entries.find(key);
    if (found != index.entries.end() && found->second.faceIndex != -1)
        return found->second;

    // Reached for a key that is absent or unresolved; each way out below stores an answer under
    // the key.
    const SystemFontInfo match =
        s_Lookup(key.family.c_str(), (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
    if (match.path.empty())
        return RecordMissingFont(key);
    const bool sameFamily = match.familyName == key.family;
    if (index.indexedFiles.count(match.path) == 0)
    {
        IndexFontFile(match.path);
        index.indexedFiles.insert(match.path);
        if (!sameFamily)
            return RecordFontAlias(key, match);
        // Searched again because the earlier result predates the entries IndexFontFile has just
        // added.
        found = index.entries.find(key);
        if (found != index.entries.end() && found->second.faceIndex != -1)
            return found->second;
        // The family is right but the file has no such style, for example bold asked of a file
        // that holds regular only.
        return RecordMissingFont(key);
    }
    // The file's faces are in the index already and the key was not among them, so probing it
    // again would find nothing new.
    if (sameFamily)
        return RecordMissingFont(key);
    return RecordFontAlias(key, match);
}
} // namespace SystemFontIndexDetail

const FontNameList& GetSystemFallbackFontNames()
{
    using namespace SystemFontIndexDetail;
    if (s_FallbackNames == nullptr)
        s_FallbackNames = ORVEX_NEW(FontNameList, kMemFont)();
    // Filled once: "LastResort" is always appended, so the list cannot be empty afterwards. A name
    // found in both lists below is kept twice, and the order is the order of trying.
    if (s_FallbackNames->empty())
    {
        for (const char* name : {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                 "Malgun Gothic", "MS Gothic", "Nirmala UI"})
            s_FallbackNames->emplace_back(name);
        // The platform's list ends with a null pointer.
        for (const char* const* name = GetPlatformFallbackFontNames(); *name != nullptr; ++name)
            s_FallbackNames->emplace_back(*name);
        s_FallbackNames->emplace_back("LastResort");
    }
    return *s_FallbackNames;
}

void DestroySystemFallbackFontNames()
{
    using namespace SystemFontIndexDetail;
    ORVEX_DELETE(s_FallbackNames, kMemFont);
    // Lets the next GetSystemFallbackFontNames build the list anew.
    s_FallbackNames = nullptr;
}

FontFace OpenSystemFace(FaceCache& cache, const FaceKey& key)
{
    // Settled before the cache is touched, so a key without a file leaves no entry there.
    const SystemFontIndexDetail::IndexEntry entry = SystemFontIndexDetail::LocateSystemFace(key);
    if (entry.path.empty())
        return nullptr;
    // A reference into the cache, so FreeType writes the new face straight into the key's entry. A
    // face that is already open is returned as it is; a null one is tried again on each call.
    FontFace& face = cache.Entry(key);
    FT_Library library = GetFreeTypeLibrary();
    if (face == nullptr && library != nullptr && FT_New_Face(library, entry.path.c_str(), entry.faceIndex, &face) != 0)
        face = nullptr;
    return face;
}

void DestroySystemFontIndex()
{
    using namespace SystemFontIndexDetail;
    ORVEX_DELETE(s_Index, kMemFont);
    s_Index = nullptr;
}

bool ProbeFontFileFace(const char* path, long faceIndex, FontFileFaceInfo& info)
{
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    // A failed open yields no face, so there is nothing to release on this path.
    if (library == nullptr || FT_New_Face(library, path, faceIndex, &face) != 0)
        return false;
    const bool named = face->family_name != nullptr;
    if (named)
    {
        // The names belong to the face, so they must be read before FT_Done_Face. A face without a
        // family name leaves info untouched, as it could not form a key.
        info.familyName = face->family_name;
        info.styleName = face->style_name != nullptr ? face->style_name : "";
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
        info.faceCount = face->num_faces;
    }
    FT_Done_Face(face);
    return named;
}

SystemFontLookupFunction SetSystemFontLookup(SystemFontLookupFunction lookup)
{
    SystemFontLookupFunction previous = SystemFontIndexDetail::s_Lookup;
    // Null puts the platform's lookup back. Answers already in the index stay, so a new lookup is
    // asked only about keys not yet settled unless DestroySystemFontIndex is called too.
    SystemFontIndexDetail::s_Lookup = lookup != nullptr ? lookup : &FindSystemFontFile;
    return previous;
}
