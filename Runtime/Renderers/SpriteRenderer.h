#pragma once
// SpriteRenderer (class 212): draws one Sprite as a tinted, optionally mirrored quad or polygon.
// It has no mesh: at draw time the sprite's vertices, transformed and coloured, are written into
// the device's per-frame dynamic vertex buffer. Runs of sprite renderers drawn with the same
// material pass become one draw whose vertices geometry jobs write in parallel, 64 sprites a job.
// The sprite's texture reaches the material through the renderer's own property sheet
// ("_MainTex", "_MainTex_TexelSize", "_AlphaTex").
//
//   SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
//   renderer->SetSprite(sprite);
//   renderer->SetColor(ColorRGBA(1, 0.5F, 0, 1));
//
// Main thread, except the geometry jobs, which own their records.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Renderers/Renderer.h"

class Sprite;
class SharedSpriteRenderData;
class VertexDeclaration;
struct SpriteRenderData;

// The tint as vertex colour bytes (r, g, b, a in memory order): converted to linear space first
// when the project renders in linear space; NaN, zero and negative give 0, above 1 gives 255.
UInt32 SpriteColorToBytes(const ColorRGBA& color);

// The channels a sprite vertex carries for a pass: position, colour and first texture coordinate,
// plus normal and tangent when the pass reads them (a tangent only with a normal).
UInt32 SpriteChannelMaskForPass(UInt32 passChannelMask);

class SpriteRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    ORVEX_DECLARE_SERIALIZE

public:
    // A batch stays below this many vertices (16-bit indices); at most kSpritesPerJob sprites go
    // into one geometry job and kMaxJobsPerBatch jobs into one draw.
    static constexpr UInt32 kMaxBatchVertices = 32768;
    static constexpr int kSpritesPerJob = 64;
    static constexpr int kMaxJobsPerBatch = 128;

    explicit SpriteRenderer(MemoryLabel label);
    ~SpriteRenderer() override;

    void PostLoad(int mode) override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;

    // --- BaseRenderer ---------------------------------------------------------------------------
    void RenderSubset(int subsetIndex, const VertexInputBindings* channels) override;
    bool CanBeBatched() const override { return true; }
    void RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings* channels,
                     bool dynamicBatchingAllowed = true) override;

    // --- Sprite and settings --------------------------------------------------------------------
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    void SetFlipX(bool flip);
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipY(bool flip);

    // The sprite's shared vertices and indices with one reference taken for the caller, or null
    // without a sprite or when it has no vertex or no index.
    SharedSpriteRenderData* GetSpriteRenderDataForDraw();
    // Feeds the sprite's textures to the renderer's property sheet and switches
    // "ETC1_EXTERNAL_ALPHA" on the materials by whether the sprite has a separate alpha texture.
    void UpdateExternalAlphaKeyword();

    // The material a new sprite renderer gets ("Sprites-Default.mat"), null before graphics start.
    static PPtr<Orvex::Material> GetDefaultSpriteMaterial();
    static void SetDefaultSpriteMaterial(PPtr<Orvex::Material> material);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    // A sprite too large to share a batch, written through its world matrix (with its mirroring) and
    // drawn in a draw of its own.
    static void DrawSpriteAlone(const SpriteRenderer& renderer, const SharedSpriteRenderData& data,
                                const Matrix4x4f& worldMatrix, const VertexInputBindings& bindings, UInt32 channelMask,
                                UInt32 stride, VertexDeclaration* declaration);

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color;
    bool m_FlipX;
    bool m_FlipY;
};

// Sets "_MainTex" (the texture's GPU ID, 2D) and "_MainTex_TexelSize" (texel size and data size;
// zeros without a texture) and, when the sprite has one, "_AlphaTex".
void SetSpriteTextureProperties(ShaderPropertySheet& sheet, const SpriteRenderData& data);

template<typename TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
}
