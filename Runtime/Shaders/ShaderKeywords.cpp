/*
 * Gives each shader keyword name a small fixed index and turns keyword sets into text and back
 * through those indices. One registry, guarded by a mutex, is created on first use with the
 * built-in names first; further names get the next free index until kMaxShaderKeywords is reached.
 * Helpers ending in Locked expect the caller to hold the mutex. The mutex is recursive, so a
 * thread that already holds it can call the public functions.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <string_view>

namespace ShaderKeywordsDetail
{
// The position here is the keyword's index, "SPOT" being 0 and "DIRECTIONAL" 1, because these are
// registered first and in this order. Inserting or moving a name renumbers those after it.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
    "ENABLE_LOD_FADE",
    "ORVEX_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "ETC1_EXTERNAL_ALPHA",
};

struct Registry
{
    std::map<std::string, int, std::less<>> indices; // byte order
    // Points at the keys inside the map, whose nodes do not move when others are added. Erasing an
    // entry would leave a dangling pointer here.
    std::vector<const std::string*> names;           // by index
};

// Keywords are registered while content loads, which may be off the main thread.
std::recursive_mutex s_Mutex;
Registry* s_Registry = nullptr;

// Returns the index of a known name or registers a new one. The registry must already exist.
int RegisterLocked(std::string_view name)
{
    auto found = s_Registry->indices.find(name);
    if (found != s_Registry->indices.end())
        return found->second;
    const int count = static_cast<int>(s_Registry->names.size());
    if (count < kMaxShaderKeywords)
    {
        auto inserted = s_Registry->indices.emplace(std::string(name), count).first;
        s_Registry->names.push_back(&inserted->first);
        return count;
    }
    // With the registry full, the name is not stored, and the message lists every keyword in use
    // to show what takes up the room.
    std::string message = FormatString(
        "Maximum number (%i) of shader keywords exceeded, keyword %.*s will be ignored.\nYou will have to delete "
        "some shaders or make them use less keywords.\nKeywords used in project now:",
        static_cast<int>(kMaxShaderKeywords), static_cast<int>(name.size()), name.data());
    for (const auto& entry : s_Registry->indices)
    {
        message += ' ';
        message += entry.first;
    }
    LogOnce(message.c_str(), kScriptingError);
    return kNoShaderKeyword;
}

void EnsureRegistryLocked()
{
    if (s_Registry != nullptr)
        return;
    // Assigned before the loop because RegisterLocked works on s_Registry.
    s_Registry = new Registry();
    for (const char* name : kBuiltinKeywords)
        RegisterLocked(name);
}
}

void RegisterBuiltinShaderKeywords()
{
    std::lock_guard<std::recursive_mutex> lock(ShaderKeywordsDetail::s_Mutex);
    ShaderKeywordsDetail::EnsureRegistryLocked();
}

void DestroyShaderKeywordRegistry()
{
    std::lock_guard<std::recursive_mutex> lock(ShaderKeywordsDetail::s_Mutex);
    delete ShaderKeywordsDetail::s_Registry;
    // Cleared so that the next use builds a new registry. Indices of keywords that are not built
    // in may then differ, and name pointers handed out earlier are no longer valid.
    ShaderKeywordsDetail::s_Registry = nullptr;
}

int ShaderKeywordIndexFor(const char* name)
{
    if (name == nullptr)
        return kNoShaderKeyword;
    std::lock_guard<std::recursive_mutex> lock(ShaderKeywordsDetail::s_Mutex);
    ShaderKeywordsDetail::EnsureRegistryLocked();
    return ShaderKeywordsDetail::RegisterLocked(name);
}

const char* ShaderKeywordNameFor(int index)
{
    using namespace ShaderKeywordsDetail;
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    EnsureRegistryLocked();
    if (index < 0 || index >= static_cast<int>(s_Registry->names.size()))
        return "";
    // The pointer stays valid until the registry is destroyed.
    return s_Registry->names[index]->c_str();
}

int GetShaderKeywordCount()
{
    using namespace ShaderKeywordsDetail;
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // Unlike the lookups, this does not create the registry, so the count is 0 before first use.
    return s_Registry != nullptr ? static_cast<int>(s_Registry->names.size()) : 0;
}

int ShaderKeywordSet::Count() const
{
    return std::popcount(m_Words[0]) + std::popcount(m_Words[1]) + std::popcount(m_Words[2]) +
           std::popcount(m_Words[3]);
}

size_t ShaderKeywordSet::Hash() const
{
    UInt64 hash = 0xcbf29ce484222325ULL;
    for (UInt32 word : m_Words)
        hash = (hash ^ word) * 0x100000001b3ULL;
    // Folds high bits into the low ones, which are all that remains where size_t has 32 bits.
    return static_cast<size_t>(hash ^ (hash >> 29));
}

// Replaces the set with the keywords named in the text, registering new names on the way. Null or
// empty text gives an empty set.
void ShaderKeywordSet::SetFromString(const char* text)
{
    using namespace ShaderKeywordsDetail;
    Reset();
    if (text == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    EnsureRegistryLocked();
    std::string_view rest(text);
    while (!rest.empty())
    {
        const size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        // Repeated spaces give empty tokens: in "A  B" the second token is empty and is skipped.
        if (!token.empty())
            Enable(RegisterLocked(token));
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
}

void ShaderKeywordSet::GetNames(std::vector<std::string>& names) const
{
    names.clear();
    for (int index = 0; index < kMaxShaderKeywords; ++index)
    {
        if (IsEnabled(index))
            names.emplace_back(ShaderKeywordNameFor(index));
    }
    // Sorted by name, so the text does not depend on the order of registration.
    std::sort(names.begin(), names.end());
}

void ShaderKeywordSet::ToString(std::string& text) const
{
    std::vector<std::string> names;
    GetNames(names);
    // Counts the separators first: three names need two spaces.
    size_t length = names.empty() ? 0 : names.size() - 1;
    for (const std::string& name : names)
        length += name.size();
    text.clear();
    text.reserve(length);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += ' ';
        text += names[i];
    }
}

std::string ShaderKeywordSet::ToString() const
{
    std::string text;
    ToString(text);
    return text;
}
