#pragma once
// Which vertex channel feeds which shader input. Programs fill it when they are created; draws
// hand it to the back end with the vertex declaration.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum
{
    kMaxVertexInputs = 28
};

struct VertexInputBindings
{
    UInt32 inputMask;                     // bit i: input i is bound (inputs below 32)
    UInt32 channelMask;                   // bit c: channel c is used
    SInt8 inputChannel[kMaxVertexInputs]; // the channel bound to each input, -1 when none

    // No input bound, no channel used.
    void Reset();
    // Binds the channel to the input; input -1 only marks the channel as used.
    void Bind(int channel, int input);
};
static_assert(sizeof(VertexInputBindings) == 36, "vertex input bindings are 36 bytes");

// The vertex channel a shader-language semantic names ("VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1" .. "TEXCOORD3", "TANGENT"), or kShaderChannelNone.
ShaderChannel GetShaderChannelFromName(const char* name);
