/*
 * Holds the channel binding rules, the fog defaults of a fresh state and the platform filter that
 * the shader-text parser calls as it builds its objects. A source name becomes a channel number,
 * CheckChannelBinding judges the pair and ParserChannels records it in an array and two bit masks.
 */
#include "Runtime/Shaders/FragmaticParseObjects.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <cstring>

namespace Fragmatic
{
ParserChannels::ParserChannels() : targetMask(0), sourceMask(0)
{
    // -1 means that no source feeds the target; 0 would not do, as it is the vertex channel.
    for (int& channel : source)
        channel = -1;
}

void ParserChannels::Bind(int sourceChannel, int target)
{
    // A target of -1 skips this part and marks just the source. Binding a target again replaces
    // its source, but the earlier source keeps its bit in sourceMask.
    if (target >= 0 && target < kParserChannelTargetCount)
    {
        source[target] = sourceChannel;
        targetMask |= 1U << target;
    }
    // The bounds keep the shift inside the 32-bit mask and leave out the -1 of an unknown name.
    if (sourceChannel >= 0 && sourceChannel < 32)
        sourceMask |= 1U << sourceChannel;
}

int ParserSourceChannelFromName(const char* name)
{
    // The index is the channel number, so the order matters: "texcoord1" becomes "TEXCOORD1",
    // which is entry 4.
    static const char* const kNames[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                         "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    std::string upper(name != nullptr ? name : "");
    for (char& c : upper)
        c = ToUpperASCII(c);
    for (int i = 0; i < int(sizeof(kNames) / sizeof(kNames[0])); ++i)
    {
        if (upper == kNames[i])
            return i;
    }
    return -1;
}

ParserState::ParserState()
{
    fogStart = ParserValue::Property(FastPropertyName::AssignID("orvex_FogStart"));
    fogEnd = ParserValue::Property(FastPropertyName::AssignID("orvex_FogEnd"));
    fogDensity = ParserValue::Property(FastPropertyName::AssignID("orvex_FogDensity"));
    fogColor.nameID = FastPropertyName::AssignID("orvex_FogColor");
    for (ParserColor* color : {&materialDiffuse, &materialAmbient, &materialSpecular, &materialEmission})
        *color = ParserColor();
}

bool CheckChannelBinding(int source, int target, ShaderErrors& errors, ParserChannels& channels)
{
    // Colour and normal are numbered the other way round on the two sides: source 2 to target 1 is
    // allowed, 2 to 2 is refused.
    const bool allowed = (source == 0 && target == 0) || target == -1 ||
                         (target >= kParserFirstAttributeTarget && target < kParserChannelTargetCount) ||
                         (source == 1 && target == 2) || (source == 2 && target == 1) ||
                         (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!allowed)
    {
        errors.AddError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false);
        return false;
    }
    channels.Bind(source, target);
    return true;
}

bool SubProgramWantedOnRenderer(int renderer, const char* platform)
{
    if (platform == nullptr || platform[0] == '\0')
        return true;
    const char* wanted = nullptr;
    switch (renderer)
    {
        case 0: wanted = "opengl"; break;
        case 1: wanted = "d3d9"; break;
        case 2: wanted = "d3d11"; break;
        case 3: wanted = "ps3"; break;
        case 6: wanted = "xbox360"; break;
        case 12: wanted = "psp2"; break;
        case 13: wanted = "ps4"; break;
        case 14: wanted = "xboxone"; break;
        // The OpenGL devices' shader platform names.
        case kGfxRendererOpenGLES20: wanted = "gles"; break;
        case kGfxRendererOpenGLES3x: wanted = "gles3"; break;
        case kGfxRendererOpenGLCore: wanted = "glcore"; break;
        default: return true;
    }
    // A case-sensitive substring test: "d3d11" is kept for renderer 2 and dropped for renderer 1,
    // which looks for "d3d9".
    return std::strstr(platform, wanted) != nullptr;
}
}
