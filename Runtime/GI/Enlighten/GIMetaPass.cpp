/*
 * Turns mode numbers and flag bits into draw decisions and shader controls, without state or a
 * device. A material marked as black emission counts as not emissive, whatever its other bits say.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"

bool IsRealtimeEmissive(UInt32 lightmapFlags)
{
    return (lightmapFlags & 1) != 0 && (lightmapFlags & 4) == 0;
}

bool IsBakedEmissive(UInt32 lightmapFlags)
{
    return (lightmapFlags & 2) != 0 && (lightmapFlags & 4) == 0;
}

bool IsDrawnInMetaMode(int mode, int flags, UInt32 lightmapFlags)
{
    if (mode != 1)
        return true;
    return ((flags & kGIMetaRealtimeEmission) != 0 && IsRealtimeEmissive(lightmapFlags)) ||
           ((flags & kGIMetaBakedEmission) != 0 && IsBakedEmissive(lightmapFlags));
}

Vector4f GetMetaVertexControl(int flags)
{
    return (flags & kGIMetaAlternativeVertexControl) != 0 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0);
}

Vector4f GetMetaFragmentControl(int flags, int mode)
{
    // Mode 0 turns albedo on even when the flag is missing.
    const float albedo = (flags & kGIMetaAlbedo) != 0 || mode == 0 ? 1.0F : 0.0F;
    const float emission = (flags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0 ? 1.0F : 0.0F;
    return Vector4f(albedo, emission, 0, 0);
}

int GetSkyboxPassForFace(int face, int passCount)
{
    static const int kPasses[6] = {2, 3, 4, 5, 0, 1};
    // Any other pass count or a face outside 0 to 5 gives -1.
    return passCount == 6 && face >= 0 && face < 6 ? kPasses[face] : -1;
}
