#pragma once
// Cubemap filters of the reflection probes: blending two cubemaps into a cube render texture, and
// blurring a cube into a mip chain of growing roughness. Each face of each level is one quad drawn
// with a built-in hidden shader ("Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy") whose
// texture coordinates are the face's corner directions.
//   BlendCubemaps(dayProbe, nightProbe, 0.25F, blended);
//   // all faces and levels in one call; a caller may spread faces and levels over several calls
//   if (BlurCubemap(probe, scratch, false, 0x3F, 1, -1, true) == 1) ... // the chain is complete

#include "Runtime/Core/Kernel/BaseTypes.h"

class Texture;
class RenderTexture;

// The face corner directions A, B, C, D of face f (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z).
const float (*CubeFaceCornerDirections(int face))[3];

// Blends a and b (blend clamped to [0, 1]) into every face and level of the destination. False
// when "Hidden/CubeBlend" is missing.
bool BlendCubemaps(Texture* a, Texture* b, float blend, RenderTexture* destination);

// Blurs the masked faces of source from firstLevel to lastLevel (unsigned: -1 is every level),
// ping-ponging between source and destination, and with copyBack writes the roughness chain into
// the source. -1 when a cube or a shader is missing; 1 when this call completed the chain; else 0.
int BlurCubemap(RenderTexture* source, RenderTexture* destination, bool noCopy, UInt32 faceMask, int firstLevel,
                int lastLevel, bool copyBack);

// Destroys the filter materials (made again on the next call), e.g. before the device goes.
void ReleaseCubemapFilterMaterials();

// The level the roughness chain samples for level m of a source n texels wide.
float CubeRoughnessSampleLevel(int n, int m);
