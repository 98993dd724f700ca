#pragma once
// Sprite (class 213): an asset naming a rectangle of a texture, with the small mesh (positions and
// 16-bit indices) that draws it. Positions are stored; texture coordinates are made when the sprite
// loads, from the texture's size, the sprite's rectangle in it and its packing rotation.
//
// The vertices and indices live in a reference-counted block that the sprite renderer's geometry
// jobs hold while they write vertices; the sprite copies the block before changing it whenever
// another holder has it.
//
//   Sprite* sprite = ...;
//   AABB bounds = sprite->GetBounds(Vector2f(0, 0), flipX, flipY);
//   Vector4f uv = sprite->GetOuterUV();   // (0, 0, 1, 1) without a texture
//
// Main thread only; render jobs read the shared block through their own reference.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <type_traits>

class Texture2D;
class ConvertingReadTransfer;

struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 20, "the vertex builders read 20-byte sprite vertices");

// The vertices and indices of a sprite, shared by copies of the sprite and by render jobs.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData() : vertices(kMemDynamicArray), indices(kMemDynamicArray) {}
    SharedSpriteRenderData(const SharedSpriteRenderData& other)
        : ThreadSharedObject(), vertices(other.vertices), indices(other.indices)
    {
    }

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<UInt16> indices;
};

// Packing settings (settingsRaw): bit 0 packed, bit 1 rectangle packing, bits 2-5 the rotation.
inline int GetSpritePackingRotation(UInt32 settingsRaw)
{
    return int((settingsRaw >> 2) & 15);
}

struct SpriteRenderData
{
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // The shared block, made (empty) when there is none.
    SharedSpriteRenderData* AcquireShared();
    // Replaces a block another holder also references by a private copy.
    void MakePrivate();

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    UInt32 settingsRaw;
    // u pixel = x * pos.x + y; v pixel = z * pos.y + w.
    Vector4f uvTransform;
    bool uvsDirty;
    SharedSpriteRenderData* shared;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Sprite : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit Sprite(MemoryLabel label);
    ~Sprite() override;

    void PostLoad(int mode) override;

    SpriteRenderData& RenderDataRef() { return m_RD; }
    const SpriteRenderData& RenderDataRef() const { return m_RD; }
    SharedSpriteRenderData* GetSharedRenderData() { return m_RD.AcquireShared(); }
    void MakeRenderDataPrivate() { m_RD.MakePrivate(); }

    // Makes the texture coordinates of every vertex when they are dirty (or forced) and the texture
    // resolves. pivot is relative to the texture rectangle (0.5, 0.5 its centre).
    static void GenerateUVs(SpriteRenderData& data, bool force, const Vector2f& pivot, const Rectf& rect);
    // The pivot PostLoad generates the UVs with.
    Vector2f GetPivot() const;

    // The local box, offset and mirrored; 0.2 deep.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;
    // (xmin, ymin, xmax, ymax) of the texture rectangle in the texture, (0, 0, 1, 1) without one.
    Vector4f GetOuterUV() const;
    // The same inside the borders.
    Vector4f GetInnerUV() const;
    // (left, bottom, right, top) transparent margins trimmed off the rectangle.
    Vector4f GetPadding() const;

    // Marks the UVs of every loaded sprite dirty (after the textures were uploaded again).
    static void RefreshAllSprites();

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }

    // The most vertices 16-bit indices reach.
    static constexpr UInt32 kMaxVertices = 65536;
    // After a read: vertices beyond what indices reach are dropped and indices beyond the vertices
    // are set to 0, each with an error, so that no index fetches memory the sprite does not own.
    void CheckLoadedMesh();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    UInt32 m_Extrude;
    bool m_IsPolygon;
};

// Stored: the position only (12 bytes); data of version 1 also carries the uv.
template<>
struct SerializeTraits<SpriteVertex> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 12; }
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<typename TransferFunction>
    static void Transfer(SpriteVertex& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.pos, "pos");
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            if (transfer.IsVersionAtMost(1))
                transfer.Transfer(data.uv, "uv");
        }
    }
};

template<>
struct SerializeTraits<SpriteRenderData> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return true; }
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<typename TransferFunction>
    static void Transfer(SpriteRenderData& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
