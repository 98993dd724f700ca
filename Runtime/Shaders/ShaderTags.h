#pragma once
// Shader tags: the key and value strings of sub-shader and pass tags ("LIGHTMODE" = "FORWARDBASE",
// "QUEUE" = "Transparent"), interned into small ids so that code compares integers. Strings
// compare ignoring ASCII case, so "true" and "TRUE" are one id. The registry starts with twelve
// strings whose ids are fixed (BuiltinShaderTag); a new string gets the next id.
//
// Also the vocabulary the engine reads from tags: light modes with their rendering paths, and
// render queue names.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <map>

typedef int ShaderTagID;
// Tag maps of sub-shaders and passes: key id to value id.
typedef std::map<ShaderTagID, ShaderTagID> ShaderTagMap;

enum BuiltinShaderTag : ShaderTagID
{
    kShaderTagNone = -1,
    kShaderTagLightMode = 0,            // "LIGHTMODE"
    kShaderTagShadowCaster = 1,         // "SHADOWCASTER"
    kShaderTagShadowCollector = 2,      // "SHADOWCOLLECTOR"
    kShaderTagVertex = 3,               // "Vertex"
    kShaderTagVertexLM = 4,             // "VertexLM"
    kShaderTagVertexLMRGBM = 5,         // "VertexLMRGBM"
    kShaderTagTrue = 6,                 // "true"
    kShaderTagQueue = 7,                // "QUEUE"
    kShaderTagRequireOptions = 8,       // "REQUIREOPTIONS"
    kShaderTagForceNoShadowCasting = 9, // "FORCENOSHADOWCASTING"
    kShaderTagIgnoreProjector = 10,     // "IGNOREPROJECTOR"
    kShaderTagShadowSupport = 11,       // "SHADOWSUPPORT"
    kBuiltinShaderTagCount = 12,
};

// The id of the string, registered when new.
ShaderTagID LookupShaderTagID(const char* text);
// The registered string, or "<unknown tag>".
const char* ShaderTagIDToString(ShaderTagID id);
// Creates the registry with the twelve built-in strings (nothing when it exists); Destroy forgets
// every string.
void RegisterBuiltinShaderTags();
void DestroyShaderTagRegistry();

// The value of the key in the map, kShaderTagNone when absent.
ShaderTagID FindTagValue(const ShaderTagMap& tags, ShaderTagID key);

// Light modes: the index of a pass's "LIGHTMODE" value in this list (ignoring case), 0 without the
// tag.
enum ShaderLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrepassBase = 6,
    kLightModePrepassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeDeferred = 10,
    kLightModeMeta = 11,
    kLightModeCount = 12,
};

// Rendering paths: the bits of a sub-shader's path mask, and "none" for passes tied to no path.
enum RenderingPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathPrepass = 3,
    kRenderPathDeferred = 4,
    kRenderPathNone = 5,
    kRenderPathCount = 5,
};

// The light mode whose name the text is (ignoring case), -1 when none.
int FindLightMode(const char* text);
// "ALWAYS", "VERTEX", ... in upper case; "" outside the list.
const char* GetLightModeName(int lightMode);
// The rendering path a light mode belongs to (kRenderPathNone for 0, 8, 9, 11 and unknown modes).
int GetRenderingPathOfLightMode(int lightMode);

// Render queues by name: "BACKGROUND" 1000, "GEOMETRY" 2000, "ALPHATEST" 2450, "TRANSPARENT" 3000,
// "OVERLAY" 4000.
enum
{
    kBackgroundRenderQueue = 1000,
    kGeometryRenderQueue = 2000,
    kAlphaTestRenderQueue = 2450,
    kTransparentRenderQueue = 3000,
    kOverlayRenderQueue = 4000,
};
// A "QUEUE" value: a queue name (any case), alone or followed by a decimal integer added to it
// ("Geometry+1" is 2001, "Overlay-10" 3990; white space before the number and text after it are
// allowed). False for anything else, a bare number included; the result then stays unchanged.
bool ParseRenderQueue(const char* value, int& outQueue);
