#pragma once
// The GI debug view's drawing: a GI debug texture in the lower-left corner of the target inside a
// one-texel frame, the selected renderer's lightmap UV layout over it, and the renderer's bounding
// box in the scene, with three small debug materials made on first use from the shaders
// "Hidden/GIDebug/TextureUV", "Unlit/Color" and "Hidden/GIDebug/UV1sAsPositions". Any missing
// piece draws nothing. Main thread only.
//
//   DrawDebugTextureView(texture, 1, renderer, 3, 1.0F, screenWidth, screenHeight);

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;
class Object;
class Texture;
struct VertexInputBindings;

// The texture at its own size (screenFraction 0 or less) or scaled into the screen; the UV layout
// of a mesh renderer only when scaled.
void DrawDebugTextureView(Texture* texture, int uvSet, Object* object, int type, float screenFraction, int screenWidth,
                          int screenHeight);
void DrawBoundsBox(const AABB& bounds);
// The box grown by 1% of its extents, as its 12 edges.
void DrawWireBox(GfxDevice& device, const AABB& bounds);
void DrawRendererUVLayout(int uvSet, Object& renderer);

const VertexInputBindings* SetupTextureUVMaterial(Texture* texture, int type, const Vector4f& scaleOffset);
const VertexInputBindings* SetupColorMaterial(const ColorRGBA& color);
const VertexInputBindings* SetupUV1sAsPositionsMaterial(const ColorRGBA& color, const Vector4f& scaleOffset, int uvSet);
// Both lightmap scale-offsets of the device's built-in values.
void SetLightmapScaleOffsets(const Vector4f& scaleOffset);
// Destroys the debug materials (they are made again on next use).
void DestroyGIDebugMaterials();
