/*
 * Turns a rect and a sprite's numbers into textured quads in a VertexHelper, and maps points of
 * the rect back to sprite pixels. Each of the four generators clears the helper before it adds
 * anything, so a call replaces the mesh and does not extend it. Sliced and tiled meshes divide
 * pixel sizes by pixelsPerUnit, shrink the borders to the rect, lay out the edges and append quads
 * through AddQuad. Radial fills build four-vertex arrays, cut them in place with RadialCut and
 * append what is left. Positions and UVs go through the same fractions, so the texture is cut and
 * not squeezed. No state is kept between calls.
 */
#include "Scripts/UI/Image/ImageMeshes.h"

#include <cmath>

namespace OrvexEngine
{
namespace UI
{
namespace ImageMeshes
{
namespace
{
// The factor is held to 0..1, so a result cannot leave the span from a to b; the cuts and
// MapCoordinate rely on this to stay inside the quad or the sprite's inside.
float Lerp(float a, float b, float t)
{
    t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
    return a + (b - a) * t;
}

float Clamp01(float value)
{
    return value < 0.0F ? 0.0F : (value > 1.0F ? 1.0F : value);
}

// Turns a border or padding from sprite pixels into rect units when the divisor is pixelsPerUnit:
// 20 pixels at 2 pixels per unit are 10 units.
Vector4 Divided(Vector4 value, float divisor)
{
    return Vector4{value.x / divisor, value.y / divisor, value.z / divisor, value.w / divisor};
}

// Near and Far pick the two borders of one axis from (left, bottom, right, top): axis 0 gives left
// and right, axis 1 gives bottom and top. This lets MapCoordinate run one piece of code for both
// axes.
float Near(const Vector4& border, std::int32_t axis)
{
    return axis == 0 ? border.x : border.y;
}

float Far(const Vector4& border, std::int32_t axis)
{
    return axis == 0 ? border.z : border.w;
}

float Along(const Vector2& value, std::int32_t axis)
{
    return axis == 0 ? value.x : value.y;
}

// The share of the inside each of the padding sides trims, as fractions of the rounded size; an axis
// whose size rounds to 0 keeps the whole rect.
void PaddingFractions(const ImageSpriteData& sprite, float (&fractions)[4])
{
    // Rounding comes first because the result is both the divisor and the zero test: a size of 0.2
    // rounds to 0 and skips the division below.
    const std::int32_t width = static_cast<std::int32_t>(std::lround(sprite.size.x));
    const std::int32_t height = static_cast<std::int32_t>(std::lround(sprite.size.y));
    const Vector4 p = sprite.present ? sprite.padding : Vector4{0.0F, 0.0F, 0.0F, 0.0F};
    // The order is left, bottom, right, top. The last two are positions of the far edges and not
    // trimmed amounts, hence the start at 1. A sprite 64 wide with 8 pixels of padding on the left
    // and 16 on the right gives 0.125 and 0.75.
    fractions[0] = 0.0F;
    fractions[1] = 0.0F;
    fractions[2] = 1.0F;
    fractions[3] = 1.0F;
    if (width != 0)
    {
        fractions[0] = p.x / static_cast<float>(width);
        fractions[2] = (static_cast<float>(width) - p.z) / static_cast<float>(width);
    }
    if (height != 0)
    {
        fractions[1] = p.y / static_cast<float>(height);
        fractions[3] = (static_cast<float>(height) - p.w) / static_cast<float>(height);
    }
}

// One axis of the one-array cut.
void CutArray(Vector3 (&p)[4], float c, float s, bool invert, std::int32_t corner)
{
    // Corner numbers are vertex indices: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    // i0 is the corner the sweep turns around and stays put, and i2 lies diagonally opposite. From
    // an even corner i1 is the neighbour along the vertical edge and i3 the one along the
    // horizontal edge; from an odd corner these two swap, which is why the code has two mirrored
    // halves.
    const std::int32_t i0 = corner;
    const std::int32_t i1 = (corner + 1) % 4;
    const std::int32_t i2 = (corner + 2) % 4;
    const std::int32_t i3 = (corner + 3) % 4;
    if ((corner & 1) == 0)
    {
        // Dividing by the larger of the two moves the end of the ray from the unit circle onto the
        // outline of the quad. At 67.5 degrees, c = 0.383 and s = 0.924 become c = 0.414 and s =
        // 1, so the ray leaves through the horizontal edge at 41.4 percent of its length.
        if (c > s)
        {
            s /= c;
            c = 1.0F;
            if (!invert)
            {
                // The new height has to be worked out before p[i2].y is overwritten, since it is
                // read from there. With both vertices on the ray's end the quad collapses to a
                // triangle, yet it still has four vertices for AddQuad.
                p[i1].y = Lerp(p[i0].y, p[i2].y, s);
                p[i2].y = p[i1].y;
            }
        }
        else if (s > c)
        {
            c /= s;
            s = 1.0F;
            if (invert)
            {
                p[i2].x = Lerp(p[i0].x, p[i2].x, c);
                p[i3].x = p[i2].x;
            }
        }
        else
        {
            c = 1.0F;
            s = 1.0F;
        }
        // Moves the last coordinate of the neighbour on the side that is cut away. It reads only
        // the coordinate of p[i2] that the branches above left alone, so running after them does
        // no harm.
        if (invert)
            p[i3].y = Lerp(p[i0].y, p[i2].y, s);
        else
            p[i1].x = Lerp(p[i0].x, p[i2].x, c);
        return;
    }
    if (s > c)
    {
        c /= s;
        s = 1.0F;
        if (invert)
        {
            p[i1].x = Lerp(p[i0].x, p[i2].x, c);
            p[i2].x = p[i1].x;
        }
    }
    else if (c > s)
    {
        s /= c;
        c = 1.0F;
        if (!invert)
        {
            p[i2].y = Lerp(p[i0].y, p[i2].y, s);
            p[i3].y = p[i2].y;
        }
    }
    else
    {
        c = 1.0F;
        s = 1.0F;
    }
    if (!invert)
        p[i3].x = Lerp(p[i0].x, p[i2].x, c);
    else
        p[i1].y = Lerp(p[i0].y, p[i2].y, s);
}

// The part of the quad between the fractions fx0..fx1 and fy0..fy1, positions and UVs alike.
void SubQuad(const Vector4& v, float tx0, float ty0, float tx1, float ty1, float fx0, float fx1, float fy0, float fy1,
             Vector3 (&positions)[4], Vector3 (&uvs)[4])
{
    // Both positions and UVs are interpolated with the same fractions, so a half or quarter of the
    // rect shows the matching part of the texture. The vertices follow the corner numbering that
    // CutArray expects.
    const float x0 = Lerp(v.x, v.z, fx0);
    const float x1 = Lerp(v.x, v.z, fx1);
    const float y0 = Lerp(v.y, v.w, fy0);
    const float y1 = Lerp(v.y, v.w, fy1);
    positions[0] = Vector3{x0, y0, 0.0F};
    positions[1] = Vector3{x0, y1, 0.0F};
    positions[2] = Vector3{x1, y1, 0.0F};
    positions[3] = Vector3{x1, y0, 0.0F};
    const float u0 = Lerp(tx0, tx1, fx0);
    const float u1 = Lerp(tx0, tx1, fx1);
    const float w0 = Lerp(ty0, ty1, fy0);
    const float w1 = Lerp(ty0, ty1, fy1);
    uvs[0] = Vector3{u0, w0, 0.0F};
    uvs[1] = Vector3{u0, w1, 0.0F};
    uvs[2] = Vector3{u1, w1, 0.0F};
    uvs[3] = Vector3{u1, w0, 0.0F};
}

// How many steps of size step from start stay below end.
double StepCount(float start, float end, float step)
{
    // Counting in double keeps the result usable where a 32-bit integer would overflow: 5000 units
    // in steps of 0.001 are 5 million steps per axis. A last partial step counts as a whole one,
    // so 100 units in steps of 32 give ceil(3.125) = 4. An empty or reversed span gives 0.
    return end > start ? std::ceil((static_cast<double>(end) - static_cast<double>(start)) / static_cast<double>(step))
                       : 0.0;
}
} // namespace

Vector4 AdjustedBorders(Vector4 border, Rect rect)
{
    const float width = rect.m_Width;
    const float horizontal = border.x + border.z;
    // Both borders are scaled by the same ratio, taken from the sum before either changes. Borders
    // of 10 and 10 in a height of 15 become 7.5 each. The test against 0 keeps a negative size
    // with no borders from dividing by zero.
    if (width < horizontal && horizontal != 0.0F)
    {
        border.x *= width / horizontal;
        border.z *= width / horizontal;
    }
    const float height = rect.m_Height;
    const float vertical = border.y + border.w;
    if (height < vertical && vertical != 0.0F)
    {
        border.y *= height / vertical;
        border.w *= height / vertical;
    }
    return border;
}

Vector4 DrawingDimensions(const ImageSpriteData& sprite, Rect rect, Vector2 pivot, bool preserveAspect)
{
    float f[4];
    PaddingFractions(sprite, f);
    const Vector2 size = sprite.present ? sprite.size : Vector2{0.0F, 0.0F};
    // A size of zero has no aspect, so the rect is then used as it is. Otherwise the rect shrinks
    // along one axis only and never grows.
    if (preserveAspect && (size.x * size.x + size.y * size.y) > 0.0F)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = rect.m_Width / rect.m_Height;
        if (spriteRatio > rectRatio)
        {
            // The sprite is wider in proportion than the rect, so the height gives way, and the
            // pivot decides how the freed space is split. A 64 by 32 sprite in a 100 by 100 rect
            // from -50 gets a height of 50; with a pivot of 0.5 the bottom moves up by 25 to -25.
            const float oldHeight = rect.m_Height;
            rect.m_Height = rect.m_Width * (1.0F / spriteRatio);
            rect.m_YMin += (oldHeight - rect.m_Height) * pivot.y;
        }
        else
        {
            const float oldWidth = rect.m_Width;
            rect.m_Width = rect.m_Height * spriteRatio;
            rect.m_XMin += (oldWidth - rect.m_Width) * pivot.x;
        }
    }
    // The padding is applied last, as a share of the rect already fitted to the aspect, so the
    // trimmed margins scale with the drawn sprite.
    return Vector4{rect.m_XMin + rect.m_Width * f[0], rect.m_YMin + rect.m_Height * f[1],
                   rect.m_XMin + rect.m_Width * f[2], rect.m_YMin + rect.m_Height * f[3]};
}

void AddQuad(VertexHelper* helper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    // Taken before the vertices go in, since triangle indices count from the start of the whole
    // mesh. This lets many quads share one helper.
    const std::int32_t start = helper->get_currentVertCount();
    helper->AddVert(Vector3{posMin.x, posMin.y, 0.0F}, color, Vector2{uvMin.x, uvMin.y});
    helper->AddVert(Vector3{posMin.x, posMax.y, 0.0F}, color, Vector2{uvMin.x, uvMax.y});
    helper->AddVert(Vector3{posMax.x, posMax.y, 0.0F}, color, Vector2{uvMax.x, uvMax.y});
    helper->AddVert(Vector3{posMax.x, posMin.y, 0.0F}, color, Vector2{uvMax.x, uvMin.y});
    helper->AddTriangle(start, start + 1, start + 2);
    helper->AddTriangle(start + 2, start + 3, start);
}

// Takes vertices that need not form a rectangle, such as those left by RadialCut. Only x and y of
// each UV are used, and the arrays must be in the usual corner order for the triangles to cover
// the shape.
void AddQuad(VertexHelper* helper, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4])
{
    const std::int32_t start = helper->get_currentVertCount();
    for (std::int32_t i = 0; i < 4; ++i)
        helper->AddVert(positions[i], color, Vector2{uvs[i].x, uvs[i].y});
    helper->AddTriangle(start, start + 1, start + 2);
    helper->AddTriangle(start + 2, start + 3, start);
}

void GenerateSimple(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool preserveAspect)
{
    const Vector4 v = DrawingDimensions(sprite, rect, pivot, preserveAspect);
    const Vector4 uv = sprite.present ? sprite.outerUV : Vector4{0.0F, 0.0F, 0.0F, 0.0F};
    helper->Clear();
    AddQuad(helper, Vector2{v.x, v.y}, Vector2{v.z, v.w}, color, Vector2{uv.x, uv.y}, Vector2{uv.z, uv.w});
}

void GenerateSliced(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool fillCenter, float pixelsPerUnit)
{
    // Without borders there are no inner lines to build a grid from, so the sprite is simply
    // stretched.
    if (!sprite.present || !sprite.HasBorder())
    {
        GenerateSimple(helper, sprite, rect, pivot, color, false);
        return;
    }
    const Vector4 b = AdjustedBorders(Divided(sprite.border, pixelsPerUnit), rect);
    const Vector4 pad = Divided(sprite.padding, pixelsPerUnit);
    // Four points on the diagonal hold all the grid lines: the x values are the columns' edges and
    // the y values the rows'. The outer lines are moved in by the padding, the inner ones by the
    // fitted borders. The UV table below is indexed the same way, so line i of the mesh carries
    // line i of the texture.
    const Vector2 positions[4] = {
        Vector2{rect.m_XMin + pad.x, rect.m_YMin + pad.y},
        Vector2{rect.m_XMin + b.x, rect.m_YMin + b.y},
        Vector2{rect.m_XMin + rect.m_Width - b.z, rect.m_YMin + rect.m_Height - b.w},
        Vector2{rect.m_XMin + rect.m_Width - pad.z, rect.m_YMin + rect.m_Height - pad.w},
    };
    const Vector2 uvs[4] = {
        Vector2{sprite.outerUV.x, sprite.outerUV.y},
        Vector2{sprite.innerUV.x, sprite.innerUV.y},
        Vector2{sprite.innerUV.z, sprite.innerUV.w},
        Vector2{sprite.outerUV.z, sprite.outerUV.w},
    };
    helper->Clear();
    for (std::int32_t x = 0; x < 3; ++x)
    {
        for (std::int32_t y = 0; y < 3; ++y)
        {
            if (!fillCenter && x == 1 && y == 1)
                continue;
            AddQuad(helper, Vector2{positions[x].x, positions[y].y}, Vector2{positions[x + 1].x, positions[y + 1].y},
                    color, Vector2{uvs[x].x, uvs[y].y}, Vector2{uvs[x + 1].x, uvs[y + 1].y});
        }
    }
}

void GenerateTiled(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Color32 color, bool fillCenter,
                   float pixelsPerUnit)
{
    const Vector4 zero{0.0F, 0.0F, 0.0F, 0.0F};
    const Vector4 outer = sprite.present ? sprite.outerUV : zero;
    const Vector4 inner = sprite.present ? sprite.innerUV : zero;
    const Vector4 border = sprite.present ? sprite.border : zero;
    // Without a sprite the tile is 100 by 100 pixels and all UVs are 0.
    const Vector2 spriteSize = sprite.present ? sprite.size : Vector2{100.0F, 100.0F};

    // Uses the borders as given in the sprite and not the fitted ones: the repeated inside keeps
    // its pixel size even where the rect squeezes the frame. The edges below are measured from the
    // rect's own corner, and the origin is added only when a quad is written.
    float tileWidth = (spriteSize.x - border.x - border.z) / pixelsPerUnit;
    float tileHeight = (spriteSize.y - border.y - border.w) / pixelsPerUnit;
    const Vector4 b = AdjustedBorders(Divided(border, pixelsPerUnit), rect);
    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    const float xMin = b.x;
    const float xMax = rect.m_Width - b.z;
    const float yMin = b.y;
    const float yMax = rect.m_Height - b.w;
    helper->Clear();
    // A rect, border or density that is not finite has no tiles to count: nothing is drawn.
    const float extents[] = {rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height, xMin, xMax, yMin, yMax};
    // A density of 0 is caught here as well: dividing the borders by it gives infinity or NaN,
    // which carries over into the edges. The helper is already cleared, so returning leaves an
    // empty mesh.
    for (float value : extents)
    {
        if (!std::isfinite(value))
            return;
    }

    // A tile that takes no room (or less than none) is one tile over the inside.
    if (!(tileWidth > 0.0F))
        tileWidth = xMax - xMin;
    if (!(tileHeight > 0.0F))
        tileHeight = yMax - yMin;
    // Tiles so small that the mesh would not fit grow until it does: a finite inside fits before a tile
    // reaches infinity, and an infinite tile counts no steps.
    for (;;)
    {
        const double columns = tileWidth > 0.0F ? StepCount(xMin, xMax, tileWidth) : 0.0;
        const double rows = tileHeight > 0.0F ? StepCount(yMin, yMax, tileHeight) : 0.0;
        // The sum is the worst case with a full frame: the centre tiles, two side strips for each
        // row, two for each column, and four corners. It is used even if the centre or frame is
        // not drawn. Both tile sizes double together, which keeps the tile's proportions.
        if (columns * rows + 2.0 * (columns + rows) + 4.0 <= static_cast<double>(kMaxTiledQuads))
            break;
        tileWidth *= 2.0F;
        tileHeight *= 2.0F;
    }

    const Vector2 origin{rect.m_XMin, rect.m_YMin};
    const auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv0, Vector2 uv1) {
        AddQuad(helper, Vector2{origin.x + x1, origin.y + y1}, Vector2{origin.x + x2, origin.y + y2}, color, uv0, uv1);
    };
    // Steps by multiplication, so that a step too small for the start value still advances.
    const auto cut = [](float start, float end, float step, std::int32_t i, float uvLow, float uvHigh, float& a,
                        float& z, float& clip) {
        a = start + step * static_cast<float>(i);
        // Written as a negation so that a NaN start also ends the loop. The caller's loops have no
        // other end condition.
        if (!(a < end))
            return false;
        z = a + step;
        clip = uvHigh;
        if (z > end)
        {
            // The clipped UV must be worked out before z is cut back to the end, because it
            // divides by the full tile length. For a tile from 96 to 128 that ends at 100, the UV
            // reaches 4/32 = 0.125 of the way.
            clip = uvLow + (uvHigh - uvLow) * (end - a) / (z - a);
            z = end;
        }
        return true;
    };
    float x1 = 0.0F;
    float x2 = 0.0F;
    float y1 = 0.0F;
    float y2 = 0.0F;
    float clipU = 0.0F;
    float clipV = 0.0F;
    // Borders that meet leave an inside of zero size, so the tile size is zero too and both the
    // centre and the strips along that axis are skipped.
    if (fillCenter && tileWidth > 0.0F && tileHeight > 0.0F)
    {
        for (std::int32_t row = 0; cut(yMin, yMax, tileHeight, row, uvMin.y, uvMax.y, y1, y2, clipV); ++row)
            for (std::int32_t column = 0; cut(xMin, xMax, tileWidth, column, uvMin.x, uvMax.x, x1, x2, clipU); ++column)
                quad(x1, y1, x2, y2, uvMin, Vector2{clipU, clipV});
    }
    if (!sprite.present || !sprite.HasBorder())
        return;
    if (tileHeight > 0.0F)
    {
        // The rows are cut with the same arguments as the centre, so the seams of the side strips
        // line up with those of the tiles. Across its width each strip spans the whole border and
        // is never repeated.
        for (std::int32_t row = 0; cut(yMin, yMax, tileHeight, row, uvMin.y, uvMax.y, y1, y2, clipV); ++row)
        {
            quad(0.0F, y1, xMin, y2, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, clipV});
            quad(xMax, y1, rect.m_Width, y2, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, clipV});
        }
    }
    if (tileWidth > 0.0F)
    {
        for (std::int32_t column = 0; cut(xMin, xMax, tileWidth, column, uvMin.x, uvMax.x, x1, x2, clipU); ++column)
        {
            quad(x1, 0.0F, x2, yMin, Vector2{uvMin.x, outer.y}, Vector2{clipU, uvMin.y});
            quad(x1, yMax, x2, rect.m_Height, Vector2{uvMin.x, uvMax.y}, Vector2{clipU, outer.w});
        }
    }
    quad(0.0F, 0.0F, xMin, yMin, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
    quad(xMax, 0.0F, rect.m_Width, yMin, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
    quad(0.0F, yMax, xMin, rect.m_Height, Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
    quad(xMax, yMax, rect.m_Width, rect.m_Height, Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
}

bool RadialCut(Vector3 (&positions)[4], Vector3 (&uvs)[4], float fill, bool invert, std::int32_t corner)
{
    if (fill < 0.001F)
        return false;
    // Without the flag the cut keeps the part beside the quad's horizontal edge, with it the part
    // beside the vertical one. A clockwise sweep starts at the vertical edge for corners 0 and 2
    // but at the horizontal edge for 1 and 3, so odd corners flip the flag.
    if ((corner & 1) == 1)
        invert = !invert;
    // A nearly full sweep leaves the quad as it is, without going through the cosine of a right
    // angle. The flipped case needs no shortcut: its angle becomes 0 at a full sweep and the cut
    // then moves nothing.
    if (!invert && fill > 0.999F)
        return true;
    float angle = Clamp01(fill);
    // The angle is measured from the horizontal edge, so a sweep from the vertical edge uses the
    // remainder. A fill of 0.25 from corner 0 gives 0.25 * 90 = 22.5 degrees without the flag and
    // 67.5 degrees with it.
    if (invert)
        angle = 1.0F - angle;
    angle *= 1.5707964F;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // CutArray takes c and s by value and rescales its own copies, so the UVs start from the same
    // angle as the positions.
    CutArray(positions, c, s, invert, corner);
    CutArray(uvs, c, s, invert, corner);
    return true;
}

void GenerateFilled(VertexHelper* helper, const ImageSpriteData& sprite, Rect rect, Vector2 pivot, Color32 color,
                    bool preserveAspect, FillShape shape, float fillAmount, bool clockwise, std::int32_t origin)
{
    helper->Clear();
    if (fillAmount < 0.001F)
        return;
    Vector4 v = DrawingDimensions(sprite, rect, pivot, preserveAspect);
    const Vector4 outer = sprite.present ? sprite.outerUV : Vector4{0.0F, 0.0F, 0.0F, 0.0F};
    float tx0 = outer.x;
    float ty0 = outer.y;
    float tx1 = outer.z;
    float ty1 = outer.w;
    if (shape == FillShape::Horizontal)
    {
        // The UV span shrinks with the quad, so the fill reveals the texture instead of squeezing
        // it. A fill of 0.25 from the right on a rect from 0 to 100 draws 75 to 100 with u from
        // 0.75 to 1.
        const float du = (tx1 - tx0) * fillAmount;
        if (origin == 1)
        {
            v.x = v.z - (v.z - v.x) * fillAmount;
            tx0 = tx1 - du;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * fillAmount;
            tx1 = tx0 + du;
        }
    }
    else if (shape == FillShape::Vertical)
    {
        const float dv = (ty1 - ty0) * fillAmount;
        if (origin == 1)
        {
            v.y = v.w - (v.w - v.y) * fillAmount;
            ty0 = ty1 - dv;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * fillAmount;
            ty1 = ty0 + dv;
        }
    }
    Vector3 positions[4];
    Vector3 uvs[4];
    SubQuad(v, tx0, ty0, tx1, ty1, 0.0F, 1.0F, 0.0F, 1.0F, positions, uvs);
    // Straight fills are already cut above, and a full radial fill needs no cut, so each of them
    // is a single quad.
    if (fillAmount >= 1.0F || shape == FillShape::Horizontal || shape == FillShape::Vertical)
    {
        AddQuad(helper, positions, color, uvs);
        return;
    }
    switch (shape)
    {
        case FillShape::QuarterCircle:
            // The origin is itself the corner index the sweep turns around.
            if (RadialCut(positions, uvs, fillAmount, clockwise, origin))
                AddQuad(helper, positions, color, uvs);
            break;
        case FillShape::HalfCircle:
        {
            // Origins 0 to 3 put the turning point at the middle of the bottom, left, top and
            // right edge. Side 0 is the half that a clockwise sweep covers first: the left half
            // for origin 0, the upper for 1, the right for 2 and the lower for 3. The flag swaps
            // the halves for origins 2 and 3.
            const std::int32_t even = origin > 1 ? 1 : 0;
            for (std::int32_t side = 0; side < 2; ++side)
            {
                float fx0 = 0.0F;
                float fx1 = 1.0F;
                float fy0 = 0.0F;
                float fy1 = 1.0F;
                if (origin == 0 || origin == 2)
                {
                    fx0 = side == even ? 0.0F : 0.5F;
                    fx1 = side == even ? 0.5F : 1.0F;
                }
                else
                {
                    fy0 = side == even ? 0.5F : 0.0F;
                    fy1 = side == even ? 1.0F : 0.5F;
                }
                SubQuad(v, tx0, ty0, tx1, ty1, fx0, fx1, fy0, fy1, positions, uvs);
                // Each half takes its own share of the doubled amount. At 0.75 the value 1.5 fills
                // the first half completely and leaves 0.5 for the second; going the other way,
                // side 1 comes first.
                const float value = clockwise ? fillAmount * 2.0F - static_cast<float>(side)
                                              : fillAmount * 2.0F - static_cast<float>(1 - side);
                // The corner is the one both halves share at the turning point: for origin 0 this
                // is corner 3 of the left half and corner 0 of the right half, both at the bottom
                // middle.
                if (RadialCut(positions, uvs, Clamp01(value), clockwise, (side + origin + 3) % 4))
                    AddQuad(helper, positions, color, uvs);
            }
            break;
        }
        case FillShape::FullCircle:
            for (std::int32_t corner = 0; corner < 4; ++corner)
            {
                const float fx0 = corner < 2 ? 0.0F : 0.5F;
                const float fy0 = (corner == 0 || corner == 3) ? 0.0F : 0.5F;
                SubQuad(v, tx0, ty0, tx1, ty1, fx0, fx0 + 0.5F, fy0, fy0 + 0.5F, positions, uvs);
                // The quarter's place in the clockwise order. The origin shifts the start: with
                // origin 0 the bottom-left quarter is first, with origin 1 the bottom-right. At a
                // fill of 0.5 clockwise the places 0 to 3 get 2, 1, 0 and -1, which clamp to two
                // full and two empty quarters.
                const std::int32_t k = (corner + origin) % 4;
                const float value = clockwise ? fillAmount * 4.0F - static_cast<float>(k)
                                              : fillAmount * 4.0F - static_cast<float>(3 - k);
                // The corner opposite the quarter's own one is the centre of the rect, which all
                // four quarters turn around.
                if (RadialCut(positions, uvs, Clamp01(value), clockwise, (corner + 2) % 4))
                    AddQuad(helper, positions, color, uvs);
            }
            break;
        default: break;
    }
}

Vector2 MapCoordinate(Vector2 local, Rect rect, ImageKind kind, const ImageSpriteData& sprite, float pixelsPerUnit)
{
    const Vector2 spriteSize = sprite.size;
    const Vector2 rectSize{rect.m_Width, rect.m_Height};
    if (kind == ImageKind::Simple || kind == ImageKind::Filled)
        return Vector2{local.x * spriteSize.x / rect.m_Width, local.y * spriteSize.y / rect.m_Height};
    const Vector4 border = sprite.border;
    // The borders have to be fitted exactly as in the mesh generators, or a point would be
    // assigned to a different zone than the one drawn under it.
    const Vector4 adjusted = AdjustedBorders(Divided(border, pixelsPerUnit), rect);
    float mapped[2] = {local.x, local.y};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const float size = Along(rectSize, axis);
        const float near = Near(adjusted, axis);
        const float far = Far(adjusted, axis);
        const float spriteNear = Near(border, axis);
        const float spriteFar = Far(border, axis);
        const float spriteLength = Along(spriteSize, axis);
        float& value = mapped[axis];
        if (value <= near)
        {
            // Rect units to sprite pixels, in the border's own proportion.
            if (near > 0.0F)
                value = value / near * spriteNear;
        }
        else if (size - value <= far)
        {
            // Measured from the far edge so that the far border stays tied to it. With 300 units,
            // a border of 20 pixels drawn 10 units wide and a point at 295, 5 / 10 * 20 = 10
            // pixels from the end of a 100 pixel sprite gives 90.
            const float fromFarEdge = size - value;
            value = spriteLength - (far > 0.0F ? fromFarEdge / far * spriteFar : fromFarEdge);
        }
        else if (kind == ImageKind::Sliced)
        {
            // The stretched inside is mapped by its share: at 150 of 300 units with borders of 20,
            // (150 - 20) / 260 = 0.5, which lands halfway between pixels 20 and 80, at 50.
            const float inside = size - far - near;
            const float k = inside != 0.0F ? Clamp01((value - near) / inside) : 0.0F;
            value = Lerp(spriteNear, spriteLength - spriteFar, k);
        }
        else
        {
            const float length = spriteLength - spriteNear - spriteFar;
            // Tiles keep their pixel size, so the distance is converted to pixels and wrapped by
            // the inside's length: 50 units at 2 pixels per unit are 100 pixels, and 100 - 64 = 36
            // in the second tile. An inside without length maps to the near border's end.
            const float x = (value - near) * pixelsPerUnit;
            value = (length > 0.0F ? x - std::floor(x / length) * length : 0.0F) + spriteNear;
        }
    }
    return Vector2{mapped[0], mapped[1]};
}
} // namespace ImageMeshes
} // namespace UI
} // namespace OrvexEngine
