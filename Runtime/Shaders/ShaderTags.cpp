/*
 * Turns shader tag text into small integer IDs and back, and translates light mode names and
 * render queue expressions into numbers. The tag registry is shared, guarded by one mutex and
 * built on first use, with the built-in tags registered first so that their IDs are fixed. Light
 * mode and queue parsing use constant tables only and take no lock. All text matching ignores
 * ASCII case.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Core/Kernel/AsciiCase.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ShaderTagsDetail
{
// Position is the ID: the entries are registered in this order into an empty registry. Moving one
// changes its ID, and two entries differing only in case would share an ID and shift all later
// ones.
const char* const kBuiltinTags[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT",
};

// The index in this table is the light mode number that FindLightMode returns.
const char* const kLightModes[kLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",    "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",    "META",
};

// Runs parallel to kLightModes, so a new mode needs an entry at the same position in both. Index
// 3, for example, pairs VERTEXLMRGBM with the lightmapped vertex path.
const int kLightModePaths[kLightModeCount] = {
    kRenderPathNone,
    kRenderPathVertexLit,
    kRenderPathVertexLitLightmaps,
    kRenderPathVertexLitLightmaps,
    kRenderPathForward,
    kRenderPathForward,
    kRenderPathPrepass,
    kRenderPathPrepass,
    kRenderPathNone,
    kRenderPathNone,
    kRenderPathDeferred,
    kRenderPathNone,
};

// Being transparent, it lets the map search by string_view without building a std::string.
struct LessIgnoringCase
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        const size_t length = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < length; ++i)
        {
            // Compared as unsigned, so bytes above 127 sort the same way whether or not char is
            // signed.
            const unsigned char ca = static_cast<unsigned char>(ToLowerASCII(a[i]));
            const unsigned char cb = static_cast<unsigned char>(ToLowerASCII(b[i]));
            if (ca != cb)
                return ca < cb;
        }
        // With a common prefix the shorter text sorts first, as VERTEX before VertexLM; equal
        // lengths mean the same key.
        return a.size() < b.size();
    }
};

struct Registry
{
    std::map<std::string, ShaderTagID, LessIgnoringCase> ids;
    // Points at the keys inside the map. Map nodes do not move on insertion, so the pointers stay
    // good as long as no entry is erased.
    std::vector<const std::string*> strings; // by id
};

// Tags are registered while shaders are parsed, which may be off the main thread.
std::mutex s_Mutex;
Registry* s_Registry = nullptr;

// Expects s_Mutex to be held and the registry to exist. A new text gets the next free position as
// its ID. The first spelling is the one kept: looking up "lightmode" finds LIGHTMODE and adds
// nothing.
ShaderTagID LookupLocked(std::string_view text)
{
    auto found = s_Registry->ids.find(text);
    if (found != s_Registry->ids.end())
        return found->second;
    const ShaderTagID id = static_cast<ShaderTagID>(s_Registry->strings.size());
    auto inserted = s_Registry->ids.emplace(std::string(text), id).first;
    s_Registry->strings.push_back(&inserted->first);
    return id;
}

// Takes no lock itself, because the caller already holds the mutex and std::mutex cannot be locked
// twice by one thread.
void EnsureRegistryLocked()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = new Registry();
    for (const char* text : kBuiltinTags)
        LookupLocked(text);
}

struct QueueName
{
    const char* name;
    int queue;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", kBackgroundRenderQueue},   {"GEOMETRY", kGeometryRenderQueue}, {"ALPHATEST", kAlphaTestRenderQueue},
    {"TRANSPARENT", kTransparentRenderQueue}, {"OVERLAY", kOverlayRenderQueue},
};
}

void RegisterBuiltinShaderTags()
{
    std::lock_guard<std::mutex> lock(ShaderTagsDetail::s_Mutex);
    ShaderTagsDetail::EnsureRegistryLocked();
}

// Pointers from ShaderTagIDToString dangle after this. A later lookup builds a new registry in
// which built-in tags get their old IDs back, but other tags are numbered by order of arrival.
void DestroyShaderTagRegistry()
{
    std::lock_guard<std::mutex> lock(ShaderTagsDetail::s_Mutex);
    delete ShaderTagsDetail::s_Registry;
    ShaderTagsDetail::s_Registry = nullptr;
}

ShaderTagID LookupShaderTagID(const char* text)
{
    if (text == nullptr)
        return kShaderTagNone;
    std::lock_guard<std::mutex> lock(ShaderTagsDetail::s_Mutex);
    ShaderTagsDetail::EnsureRegistryLocked();
    return ShaderTagsDetail::LookupLocked(text);
}

// The returned pointer outlives the lock, since stored keys are not changed or removed before
// DestroyShaderTagRegistry. Does not create the registry: without one, every ID is unknown.
const char* ShaderTagIDToString(ShaderTagID id)
{
    using namespace ShaderTagsDetail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Registry == nullptr || id < 0 || id >= static_cast<ShaderTagID>(s_Registry->strings.size()))
        return "<unknown tag>";
    return s_Registry->strings[id]->c_str();
}

ShaderTagID FindTagValue(const ShaderTagMap& tags, ShaderTagID key)
{
    auto found = tags.find(key);
    return found != tags.end() ? found->second : kShaderTagNone;
}

int FindLightMode(const char* text)
{
    if (text == nullptr)
        return -1;
    for (int mode = 0; mode < kLightModeCount; ++mode)
    {
        if (EqualsIgnoringCaseASCII(text, ShaderTagsDetail::kLightModes[mode]))
            return mode;
    }
    return -1;
}

const char* GetLightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? ShaderTagsDetail::kLightModes[lightMode] : "";
}

int GetRenderingPathOfLightMode(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? ShaderTagsDetail::kLightModePaths[lightMode]
                                                         : kRenderPathNone;
}

// Accepts a queue name alone or followed by a signed number, so "Geometry+10" gives the geometry
// queue plus 10. On failure outQueue is left untouched.
bool ParseRenderQueue(const char* value, int& outQueue)
{
    if (value == nullptr)
        return false;
    std::string upper(value);
    for (char& c : upper)
        c = ToUpperASCII(c);
    for (const ShaderTagsDetail::QueueName& entry : ShaderTagsDetail::kQueueNames)
    {
        const std::string_view name(entry.name);
        // Tests for a prefix; a value shorter than the name simply fails to match. No name in the
        // table begins another, so the first match is the only one.
        if (upper.compare(0, name.size(), name) != 0)
            continue;
        if (upper.size() == name.size())
        {
            outQueue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + name.size();
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        // Nothing numeric follows the name, as in "GeometryX", so the value is refused rather than
        // read as the bare queue.
        if (end == rest)
            return false;
        // Numbers beyond the int range saturate rather than wrap.
        const long long queue = static_cast<long long>(entry.queue) + offset;
        outQueue = queue > INT_MAX ? INT_MAX : queue < INT_MIN ? INT_MIN : static_cast<int>(queue);
        return true;
    }
    return false;
}
