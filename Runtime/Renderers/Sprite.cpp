/*
 * Loads a sprite's rectangle and mesh, derives the texture coordinates of its vertices, and
 * answers queries about its bounds and UV rectangles. Reading first makes the shared mesh block
 * private, then fills it and checks its indices; PostLoad afterwards turns the stored positions
 * into UVs. A dirty flag decides whether that last step runs, and it stays set while the texture
 * does not resolve. Code that writes the block calls MakePrivate first, because render jobs may
 * still hold the old one. The bounds and UV queries compute from the rectangles alone and never
 * touch the mesh.
 */
#include "Runtime/Renderers/Sprite.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/TextureAssets/Texture2D.h"

ORVEX_IMPLEMENT_CLASS(Sprite, Sprite, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Sprite)

// --- Render data ------------------------------------------------------------------------------------

SpriteRenderData::SpriteRenderData()
    : settingsRaw(0), uvTransform(1.0F, 0.0F, 1.0F, 0.0F), uvsDirty(true),
      shared(ORVEX_NEW(SharedSpriteRenderData, kMemSprites)())
{
}

SpriteRenderData::~SpriteRenderData()
{
    // Gives up this holder's reference only; a job that still holds the block keeps it alive.
    ThreadSharedObject::Release(shared, kMemSprites);
}

SharedSpriteRenderData* SpriteRenderData::AcquireShared()
{
    if (shared == nullptr)
        shared = ORVEX_NEW(SharedSpriteRenderData, kMemSprites)();
    return shared;
}

// Copy-on-write step: a count of 1 means this object is the sole holder and may write in place.
// Pointers from an earlier AcquireShared may refer to the old block afterwards, so fetch the block
// again.
void SpriteRenderData::MakePrivate()
{
    SharedSpriteRenderData* current = AcquireShared();
    if (current->GetRefCount() == 1)
        return;
    shared = ORVEX_NEW(SharedSpriteRenderData, kMemSprites)(*current);
    // Released only after the copy is made, since the copy reads from this block and our reference
    // keeps it alive until then.
    ThreadSharedObject::Release(current, kMemSprites);
}

template<typename TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Must precede the reads below, which overwrite the vertex and index arrays in place.
    if constexpr (TransferFunction::IsReading())
        MakePrivate();
    // A remapping pass is concerned with object references, and the two textures above are the
    // only ones here.
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        SharedSpriteRenderData& data = *AcquireShared();
        transfer.Transfer(data.vertices, "vertices");
        transfer.Transfer(data.indices, "indices");
        // An odd number of 2-byte indices would otherwise leave the following fields unaligned in
        // the stream.
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform", kVectorValueMetaFlag);
    }
}

// --- Sprite ----------------------------------------------------------------------------------------

Sprite::Sprite(MemoryLabel label) : NamedObject(label), m_PixelsToUnits(100.0F), m_Extrude(0), m_IsPolygon(false) {}

Sprite::~Sprite() = default;

// The order of these calls is the stored layout, so moving one changes how existing data is read.
template<typename TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    // Runs last because it needs the mesh in place; a remapping pass transfers no mesh, so there
    // is nothing to check.
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapping())
        CheckLoadedMesh();
}

void Sprite::CheckLoadedMesh()
{
    SharedSpriteRenderData& data = *m_RD.AcquireShared();
    if (data.vertices.size() > kMaxVertices)
    {
        ErrorStringObject(FormatString("Sprite '%s' has %u vertices; its 16-bit indices reach the first %u, so the "
                                       "others are dropped.",
                                       GetName(), UInt32(data.vertices.size()), kMaxVertices),
                          this);
        data.vertices.resize_uninitialized(kMaxVertices);
    }
    // Taken after the trim, so indices are compared with the vertices that remain. With 4
    // vertices, index 3 stays and index 4 becomes 0.
    const size_t vertexCount = data.vertices.size();
    bool cleared = false;
    for (UInt16& index : data.indices)
    {
        if (index < vertexCount)
            continue;
        index = 0;
        cleared = true;
    }
    // One error covers the whole mesh, however many indices were changed.
    if (cleared)
        ErrorStringObject(FormatString("Sprite '%s' has indices beyond its %u vertices; they are set to 0.", GetName(),
                                       UInt32(vertexCount)),
                          this);
}

Vector2f Sprite::GetPivot() const
{
    // The position cancels out, leaving (offset + size / 2) / size. A 64 x 32 rectangle with
    // offset (16, 0) gives (48 / 64, 16 / 32) = (0.75, 0.5). Width and height must not be zero.
    const Rectf& rect = m_RD.textureRect;
    // The offset is from the rectangle's centre, in pixels.
    const Vector2f position(rect.x, rect.y);
    const Vector2f size(rect.width, rect.height);
    const Vector2f relative = m_Offset + position + size * 0.5F - position;
    return Vector2f(relative.x / size.x, relative.y / size.y);
}

void Sprite::PostLoad(int mode)
{
    Super::PostLoad(mode);
    GenerateUVs(m_RD, false, GetPivot(), m_Rect);
}

void Sprite::GenerateUVs(SpriteRenderData& data, bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!data.uvsDirty && !force)
        return;
    // Without a texture there is no size to divide by. Returning here leaves the flag dirty, so a
    // later call can try again, and avoids a needless copy of the block.
    Texture2D* texture = data.texture.Dereference();
    if (texture == nullptr)
        return;
    data.MakePrivate();
    SharedSpriteRenderData& shared = *data.AcquireShared();

    const float width = float(texture->GetGLWidth());
    const float height = float(texture->GetGLHeight());
    const Rectf& t = data.textureRect;
    const Vector2f& o = data.textureRectOffset;
    const Vector4f& u = data.uvTransform;
    // With uvTransform's y and w as the pivot's texture pixel, l and m are the right and top edges
    // of the texture rectangle in pixels.
    const float l = o.x + t.width + u.y - pivot.x * rect.width;
    const float m = o.y + t.height + u.w - pivot.y * rect.height;
    // Mirroring about the rectangle's centre is (left + right) - u, and left + right equals 2 * l
    // - t.width. For a rectangle from pixel 10 to 50, l is 50 and the sum 100 - 40 = 60, so pixel
    // 10 maps to 50 and 50 to 10.
    const float mirrorU = (2.0F * l - t.width) / width;
    const float mirrorV = (2.0F * m - t.height) / height;
    const int rotation = GetSpritePackingRotation(data.settingsRaw);
    for (SpriteVertex& vertex : shared.vertices)
    {
        const float ub = (u.y + u.x * vertex.pos.x) / width;
        const float vb = (u.w + u.z * vertex.pos.y) / height;
        switch (rotation)
        {
            case 0: vertex.uv = Vector2f(ub, vb); break;
            case 1: vertex.uv = Vector2f(mirrorU - ub, vb); break;
            case 2: vertex.uv = Vector2f(ub, mirrorV - vb); break;
            case 3: vertex.uv = Vector2f(mirrorU - ub, mirrorV - vb); break;
            // Swaps the axes: pos.y drives u and pos.x drives v, each still using the scale and
            // offset of its target axis.
            case 4:
                vertex.uv = Vector2f((u.y + u.x * vertex.pos.y) / width, (u.w + u.z * vertex.pos.x) / height);
                break;
            // Other rotation values leave the vertex's uv as it was, yet the flag is still cleared
            // below.
            default: break;
        }
    }
    data.uvsDirty = false;
}

// Works in units with the pivot at the origin. A 200-pixel width at 100 pixels per unit with
// m_Offset.x = 50 spans -1.5 to 0.5; flipX turns that into -0.5 to 1.5. The caller's offset is
// added before the flip, so it is mirrored too.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width / p;
    const float h = m_Rect.height / p;
    const float ox = m_Offset.x / p;
    const float oy = m_Offset.y / p;
    float x0 = -w * 0.5F - ox + offset.x;
    float x1 = w * 0.5F - ox + offset.x;
    float y0 = -h * 0.5F - oy + offset.y;
    float y1 = h * 0.5F - oy + offset.y;
    if (flipX)
    {
        // Negating swaps the ends, so the old maximum becomes the new minimum; the temporary keeps
        // x1 readable until x0 is replaced.
        const float low = -x1;
        x1 = -x0;
        x0 = low;
    }
    if (flipY)
    {
        const float low = -y1;
        y1 = -y0;
        y0 = low;
    }
    return AABB(Vector3f((x0 + x1) * 0.5F, (y0 + y1) * 0.5F, 0.0F), Vector3f((x1 - x0) * 0.5F, (y1 - y0) * 0.5F, 0.1F));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* texture = m_RD.texture.Dereference();
    if (texture == nullptr)
        return Vector4f(0.0F, 0.0F, 1.0F, 1.0F);
    const float width = float(texture->GetGLWidth());
    const float height = float(texture->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    return Vector4f(t.x / width, t.y / height, (t.x + t.width) / width, (t.y + t.height) / height);
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* texture = m_RD.texture.Dereference();
    if (texture == nullptr)
        return Vector4f(0.0F, 0.0F, 1.0F, 1.0F);
    const float width = float(texture->GetGLWidth());
    const float height = float(texture->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // Subtracting o steps back from the trimmed rectangle to the untrimmed one, from which the
    // borders are measured. With t.x = 10, o.x = 2, a width of 40 and side borders of 5, the inner
    // span is pixels 13 to 43.
    return Vector4f((t.x + m_Border.x - o.x) / width, (t.y + m_Border.y - o.y) / height,
                    (t.x + m_Rect.width - o.x - m_Border.z) / width, (t.y + m_Rect.height - o.y - m_Border.w) / height);
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // A 40-pixel width trimmed to 36 with o.x = 2 leaves 2 on the left and 40 - (2 + 36) = 2 on
    // the right.
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

// Only sets the flags; the coordinates change at the next GenerateUVs call for each sprite.
void Sprite::RefreshAllSprites()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindObjectsOfType(ClassID(Sprite), sprites, true);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.uvsDirty = true;
}
