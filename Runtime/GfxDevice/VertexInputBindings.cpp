/*
 * Keeps the table of which channel feeds each input in step with its two bit masks, and looks up
 * format sizes and channel names. Reset must run before the first Bind, which only adds mask bits.
 */
#include "Runtime/GfxDevice/VertexInputBindings.h"

#include <cstring>

int GetVertexChannelFormatSize(int format)
{
    static const int kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kChannelFormatCount ? kSizes[format] : 0;
}

void VertexInputBindings::Reset()
{
    inputMask = 0;
    channelMask = 0;
    // Filling with 0xFF bytes reads back as -1 because each entry is one signed byte.
    std::memset(inputChannel, -1, sizeof(inputChannel));
}

void VertexInputBindings::Bind(int channel, int input)
{
    if (input >= 0 && input < kMaxVertexInputs)
    {
        inputChannel[input] = static_cast<SInt8>(channel);
        if (input < 32)
            inputMask |= 1U << input;
    }
    // Done even when the input is out of range: Bind(7, -1) sets only bit 7, 0x80.
    if (channel >= 0 && channel < 32)
        channelMask |= 1U << channel;
}

ShaderChannel GetShaderChannelFromName(const char* name)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                                            "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    if (name == nullptr)
        return kShaderChannelNone;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (std::strcmp(name, kNames[i]) == 0)
            return static_cast<ShaderChannel>(i);
    }
    return kShaderChannelNone;
}
