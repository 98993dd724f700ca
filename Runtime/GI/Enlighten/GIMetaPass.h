#pragma once
// The rules of the albedo and emission meta pass and of the environment capture that do not need
// a device: which materials the emission image draws, the meta pass's fragment and vertex
// controls, the skybox pass of each cube face.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector4.h"

enum GIMetaPassFlags
{
    kGIMetaAlbedo = 1,
    kGIMetaRealtimeEmission = 2,
    kGIMetaBakedEmission = 4,
    kGIMetaAlternativeVertexControl = 8,
};

// A material's m_LightmapFlags: 1 realtime emissive, 2 baked emissive, 4 emissive is black.
bool IsRealtimeEmissive(UInt32 lightmapFlags);
bool IsBakedEmissive(UInt32 lightmapFlags);
// Mode 0 albedo draws every material; mode 1 emission only those emissive in a way the flags ask.
bool IsDrawnInMetaMode(int mode, int flags, UInt32 lightmapFlags);
// "orvex_MetaVertexControl" and "orvex_MetaFragmentControl".
Vector4f GetMetaVertexControl(int flags);
Vector4f GetMetaFragmentControl(int flags, int mode);
// A material of exactly six passes draws the face's pass (2, 3, 4, 5, 0, 1 for faces 0 to 5);
// -1: draw the whole skybox.
int GetSkyboxPassForFace(int face, int passCount);
