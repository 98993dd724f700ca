#pragma once
// The geometry of images: a sprite drawn whole (simple), as a nine-part frame whose corners keep
// their size (sliced), with its inside repeated at its pixel size inside the frame (tiled), or in
// part, grown from an edge or swept around a corner, an edge's middle or the centre (filled). Every
// quad goes in as bottom-left, top-left, top-right, bottom-right with the triangles (0, 1, 2) and
// (2, 3, 0). MapCoordinate undoes the stretching of a point for the alpha hit test.
// The sprite's values are read once into ImageSpriteData, so the geometry is plain arithmetic.
//   ImageMeshes::GenerateSliced(helper, sprite, rect, white, true, 1.0F);

#include "Scripts/UI/Core/VertexHelper.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
enum class ImageKind : std::int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

enum class FillShape : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
    QuarterCircle = 2,
    HalfCircle = 3,
    FullCircle = 4,
};

// What the geometry reads of a sprite (all zero without one), in sprite pixels: the UV rectangles
// of the whole sprite and of its inside as (u min, v min, u max, v max), the trimmed transparent
// margins and the borders as (left, bottom, right, top), its size and its minimum size.
struct ImageSpriteData
{
    bool present;
    Vector4 outerUV;
    Vector4 innerUV;
    Vector4 padding;
    Vector4 border;
    Vector2 size;
    Vector2 minSize;

    bool HasBorder() const { return border.x != 0.0F || border.y != 0.0F || border.z != 0.0F || border.w != 0.0F; }
};

namespace ImageMeshes
{
// The most quads a tiled image makes: beyond it the tiles grow so that the mesh stays inside the
// vertex helper's limit.
constexpr std::int32_t kMaxTiledQuads = 16000;

// Borders that do not fit the rect along an axis shrink in proportion until they meet.
Vector4 AdjustedBorders(Vector4 border, Rect rect);
// The drawn rectangle (x min, y min, x max, y max): the rect less the sprite's trimmed margins as a
// share of the sprite, with the sprite's aspect kept around the pivot when asked.
Vector4 DrawingDimensions(const ImageSpriteData& sprite, Rect rect, Vector2 pivot, bool preserveAspect);

void AddQuad(VertexHelper* helper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax);
void AddQuad(VertexHelper* helper, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4]);

void GenerateSimple(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool preserveAspect);
// Without a border: the simple mesh without kept aspect.
void GenerateSliced(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool fillCenter, float pixelsPerUnit);
// A tile size that is not positive counts as one tile over the inside; at most kMaxTiledQuads.
void GenerateTiled(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Color32 color, bool fillCenter,
                   float pixelsPerUnit);
// Nothing below a fill amount of 0.001.
void GenerateFilled(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool preserveAspect, FillShape shape, float fillAmount, bool clockwise, std::int32_t origin);
// Cuts the quad (positions and UVs alike) to the part swept from the corner; false when nothing of
// it is drawn.
bool RadialCut(Vector3 (&positions)[4], Vector3 (&uvs)[4], float fill, bool invert, std::int32_t corner);

// A point measured from the rect's bottom-left corner, in sprite pixels: scaled for the simple and
// filled kinds; for the sliced and tiled kinds the border zones keep their distance from their edge
// (converted from rect units to sprite pixels) and the inside is stretched back or wrapped.
Vector2 MapCoordinate(Vector2 local, Rect rect, ImageKind kind, const ImageSpriteData& sprite, float pixelsPerUnit);
} // namespace ImageMeshes
} // namespace UI
} // namespace OrvexEngine
