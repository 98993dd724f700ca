#pragma once
// Texture batching: consecutive draws of one shader pass whose materials differ only in their main
// texture and their colour become one draw. Many small objects that each show their own picture
// (map tiles, marker icons) would otherwise cost a draw call each, since no two of them share a
// material.
//
// A sub-shader asks for it with the tag "TextureBatching" = "True", and its passes then have a
// variant under the keyword ORVEX_TEXTURE_BATCH that
//   - samples _MainTex, _MainTex1, ... _MainTex7, the one named by the vertex's slot, the x of its
//     second texture coordinate (0 to 7);
//   - takes the material colour from the vertex colour (four floats, the colour as stored);
//   - reads positions in world space (the batch's world matrix is the identity).
// It may also have variants under ORVEX_TEXTURE_BATCH together with ORVEX_TEXTURE_BATCH_2 or
// ORVEX_TEXTURE_BATCH_4 that hold only the first two or four slots: a batch of that few textures
// draws through them. Their pictures are the full variant's; they sample less, which counts where
// every branch of a shader runs for every fragment (a software rasterizer does that).
// A batch holds up to kTextureBatchSlots distinct textures; its meshes must be small enough for
// dynamic batching and have no colours and no second texture coordinates of their own. A pass
// whose variant is missing draws every object alone, as without batching.
//
//   TextureBatch batch;
//   if (!batch.TryAdd(draw))           // a draw of another kind, or no room left
//   {
//       batch.Flush(context);
//       if (!batch.TryAdd(draw))       // not batchable at all: the usual path
//           DrawAsUsual(draw);
//   }
//   ...
//   batch.Flush(context);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Rendering/BaseRenderer.h"

class Shader;
class Mesh;
struct ShaderPassContext;
struct VertexInputBindings;
namespace Orvex
{
class Material;
}
namespace Fragmatic
{
class Pass;
class SubShader;
} // namespace Fragmatic

enum
{
    kTextureBatchSlots = 8,
};

// The name of the variant's keyword, and those of the narrow variants' keywords (beside it).
extern const char* const kTextureBatchKeyword;
extern const char* const kTextureBatchKeywordOf2;
extern const char* const kTextureBatchKeywordOf4;

// Whether the sub-shader has the tag "TextureBatching" = "True".
bool SubShaderWantsTextureBatching(const Fragmatic::SubShader& subShader);

// Whether a draw with material b may join a batch whose first draw has material a: one shader,
// the same keywords and the same properties with the same values, except the main texture (a 2D
// texture in both), its texel size and decode vectors, and the colour.
bool MaterialsBatchByTexture(Orvex::Material& a, Orvex::Material& b);

// Whether the mesh's sub-mesh may be drawn in a texture batch: its vertices readable, at most the
// dynamic-batching limit of them, indexed triangles, and no colour or second texture coordinate.
bool MeshFitsTextureBatch(const Mesh& mesh, int subsetIndex);

// One draw as the forward loop sees it.
struct TextureBatchDraw
{
    Orvex::Material* material = nullptr;
    Shader* shader = nullptr;
    Fragmatic::Pass* pass = nullptr;
    int subShader = 0;
    BaseRenderer* renderer = nullptr;
    const RendererTransformInfo* transform = nullptr;
    int subsetIndex = 0;
};

class TextureBatch
{
public:
    TextureBatch();
    TextureBatch(const TextureBatch&) = delete;
    TextureBatch& operator=(const TextureBatch&) = delete;

    // Takes the draw when it fits the pending ones (or starts a batch with it when none is
    // pending and it is batchable). False leaves the batch as it was.
    bool TryAdd(const TextureBatchDraw& draw);
    bool IsEmpty() const { return m_Entries.empty(); }
    int GetPendingCount() const { return int(m_Entries.size()); }

    // Draws what is pending and empties the batch: one draw for two or more, the plain pass for
    // one (or for all, each alone, when the pass has no batch variant). Afterwards the device's
    // pass state is whatever the last draw set up.
    void Flush(ShaderPassContext& context);

private:
    struct Entry
    {
        TextureBatchDraw draw;
        Mesh* mesh = nullptr;
        Vector4f color;
        int slot = 0;
    };

    void DrawAlone(const Entry& entry, ShaderPassContext& context);
    bool DrawBatched(ShaderPassContext& context);

    dynamic_array<Entry> m_Entries;
    TextureID m_Textures[kTextureBatchSlots];
    int m_TextureCount = 0;
    // The pending sub-meshes' vertices and indices.
    UInt32 m_VertexCount = 0;
    UInt32 m_IndexCount = 0;
};
