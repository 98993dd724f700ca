/*
 * Draws a texture as a handful of snapped screen-space triangles: the geometry is built once on
 * the stack, then copied into the device's dynamic buffer and drawn again for each material pass.
 * The simple and bordered entry points forward to DrawGUITexture with the whole texture as source.
 * That function first offers the draw to the GUI recorder and only then touches the device and the
 * material. The fallback material is shared state kept between draws, together with a flag that
 * stops repeated attempts to make it, until the cleanup resets both.
 */
#include "Runtime/Rendering/GUITexture.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <cmath>
#include <cstring>

namespace GUITextureDetail
{
// An instance ID instead of a pointer, so a material destroyed elsewhere shows up as a failed
// lookup; 0 stands for none.
SInt32 s_DefaultMaterial = 0;
bool s_DefaultShaderMissing = false;

float Snap(float value)
{
    // Halves go up on both sides of zero: 10.5 becomes 11 and -0.5 becomes 0, where std::round
    // would give -1.
    return std::floor(value + 0.5F);
}
} // namespace GUITextureDetail

void BuildGUITextureGeometry(const Rectf& rect, int textureWidth, int textureHeight, const Rectf& source, int left,
                             int right, int top, int bottom, ColorRGBA32 color,
                             GUITextureVertex (&vertices)[kGUITextureMaxVertices], int& vertexCount,
                             UInt16 (&indices)[kGUITextureMaxIndices], int& indexCount)
{
    using GUITextureDetail::Snap;
    // Each edge is snapped by itself, not the size, so rectangles meeting at one coordinate leave
    // neither gap nor overlap. The drawn size may therefore differ by a pixel: x 10.4 with width
    // 10.2 runs from 10 to 21, 11 pixels wide.
    const float x0 = Snap(rect.x);
    const float x1 = Snap(rect.x + rect.width);
    const float y0 = Snap(rect.y);
    const float y1 = Snap(rect.y + rect.height);
    const float u0 = source.x;
    const float u1 = source.x + source.width;
    const float v0 = source.y;
    const float v1 = source.y + source.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // The larger y takes the smaller v, which keeps the image upright with screen y growing
        // downwards and v growing upwards.
        vertices[0] = GUITextureVertex{x0, y1, 0.0F, color, u0, v0};
        vertices[1] = GUITextureVertex{x1, y1, 0.0F, color, u1, v0};
        vertices[2] = GUITextureVertex{x0, y0, 0.0F, color, u0, v1};
        vertices[3] = GUITextureVertex{x1, y0, 0.0F, color, u1, v1};
        static const UInt16 kQuad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, kQuad, sizeof(kQuad));
        vertexCount = 4;
        indexCount = 6;
        return;
    }
    // A size of zero or less counts as 1, so the inset shares below never divide by zero.
    const float w = float(textureWidth > 0 ? textureWidth : 1);
    const float h = float(textureHeight > 0 ? textureHeight : 1);
    // Insets are whole pixels added to snapped edges, so the inner columns fall on whole pixels
    // too.
    const float xs[4] = {x0, x0 + float(left), x1 - float(right), x1};
    // Insets are measured in texels of the whole texture, whatever the source rectangle. With a 32
    // texel wide texture, the full source, left 8 and right 4, u runs 0, 0.25, 0.875, 1, so a
    // border shows one texel per pixel.
    const float us[4] = {u0, u0 + float(left) / w, u1 - float(right) / w, u1};
    // Rows start at the largest y, so the bottom inset belongs to the second row and the top inset
    // to the third, in step with vs.
    const float ys[4] = {y1, y1 - float(bottom), y0 + float(top), y0};
    const float vs[4] = {v0, v0 + float(bottom) / h, v1 - float(top) / h, v1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUITextureVertex{xs[column], ys[row], 0.0F, color, us[column], vs[row]};
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's corner with the smallest index; i + 4 is the same column one row on. Row
            // 1, column 2 gives i = 6 and the triangles 6, 10, 7 and 7, 10, 11, wound like the
            // plain quad. Cells of a zero inset are still emitted, with no area.
            const UInt16 i = UInt16(4 * row + column);
            const UInt16 cell[6] = {i, UInt16(i + 4), UInt16(i + 1), UInt16(i + 1), UInt16(i + 4), UInt16(i + 5)};
            std::memcpy(&indices[n], cell, sizeof(cell));
            n += 6;
        }
    vertexCount = 16;
    indexCount = n;
}

Orvex::Material* CreateGUIMaterialFromBuiltinShader(const char* shaderName)
{
    Shader* shader = GetBuiltinResource<Shader>(shaderName);
    if (shader == nullptr)
        return nullptr;
    return Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
}

Orvex::Material* GetDefaultGUITextureMaterial()
{
    using namespace GUITextureDetail;
    Orvex::Material* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(s_DefaultMaterial));
    // Made again when something destroyed it; not asked for again once its shader was missing.
    if (material == nullptr && !s_DefaultShaderMissing)
    {
        material = CreateGUIMaterialFromBuiltinShader("Internal-GUITexture.shader");
        // Failure of either the shader lookup or the material's creation sets the flag, and later
        // calls then return null at once.
        s_DefaultShaderMissing = material == nullptr;
        s_DefaultMaterial = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

void CleanupGUITextureMaterials()
{
    using namespace GUITextureDetail;
    // Looked up by ID, so a material that is already gone is not destroyed a second time.
    if (Object* material = Object::IDToPointer(s_DefaultMaterial))
        DestroySingleObject(material);
    s_DefaultMaterial = 0;
    // Clearing the flag lets the next request try again, even after the shader was missing.
    s_DefaultShaderMissing = false;
}

void SetGUITextureMainTex(Orvex::Material& material, Texture* texture)
{
    static const FastPropertyName kMainTex("_MainTex");
    Vector2f scale(1.0F, 1.0F);
    const bool hasMainTex = material.GetProperties().FindPropertyIndex(kMainTex.GetID(), kPropertyGroupTexture) != -1;
    if (hasMainTex && texture != nullptr && texture->SerializedDimension() == kTexDim2D &&
        texture->GetLightmapFormat() != 6)
    {
        const int dataWidth = texture->GetDataWidth();
        const int dataHeight = texture->GetDataHeight();
        // A power of two shares no bit with its predecessor: 256 & 255 is 0, while 100 & 99 is 96.
        const bool npot = (dataWidth & (dataWidth - 1)) != 0 || (dataHeight & (dataHeight - 1)) != 0;
        const bool rescaled = texture->GetGLWidth() != dataWidth || texture->GetGLHeight() != dataHeight;
        if (npot && rescaled)
        {
            const int shift = texture->HasMipLevels() ? Texture::GetGlobalMipLimit() : 0;
            const int gpuWidth = texture->GetGLWidth() >> shift;
            const int gpuHeight = texture->GetGLHeight() >> shift;
            // Data of 100 x 60 in a 128 x 64 GPU texture gives 0.78125 and 0.9375, so coordinate 1
            // lands on the edge of the data. Both sizes are shifted alike for the mip limit; a GPU
            // size shifted down to 0 keeps scale 1.
            scale.x = gpuWidth != 0 ? float(dataWidth >> shift) / float(gpuWidth) : 1.0F;
            scale.y = gpuHeight != 0 ? float(dataHeight >> shift) / float(gpuHeight) : 1.0F;
        }
    }
    material.SetTexture(kMainTex.GetID(), texture);
    // Written even when it is 1, because the material may still carry the scale of the texture
    // drawn before.
    material.SetTextureScaleOffset(kMainTex.GetID(), scale, Vector2f(0.0F, 0.0F));
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Orvex::Material* material)
{
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // Recorded instead of drawn while the frame's GUI is being recorded.
    if (!NoteGUITextureDraw(screenRect, texture, sourceRect, left, right, top, bottom, color, material))
        return;
    GfxDevice* device = GetGfxDevice();
    Orvex::Material* used = material != nullptr ? material : GetDefaultGUITextureMaterial();
    Shader* shader = used != nullptr ? used->GetShader() : nullptr;
    if (device == nullptr || shader == nullptr)
        return;
    // The material values the draw sets are the draw's own, set again by every drawing of it.
    PictureChangeMute mute;
    GUITextureVertex vertices[kGUITextureMaxVertices];
    UInt16 indices[kGUITextureMaxIndices];
    int vertexCount = 0;
    int indexCount = 0;
    BuildGUITextureGeometry(screenRect, texture->GetDataWidth(), texture->GetDataHeight(), sourceRect, left, right, top,
                            bottom, color, vertices, vertexCount, indices, indexCount);
    // The draw changes the material's values: its own copy of the runtime data, marked changed.
    if (!used->IsPropertySheetBuilt())
        used->RebuildPropertySheet();
    used->MakeSharedDataUnique();
    used->GetSharedData().flags |= SharedMaterialData::kValuesChanged;
    SetGUITextureMainTex(*used, texture);
    ShaderPassContext& context = GetShaderPassContext();
    DynamicVBO& vbo = device->GetDynamicVBO();
    const int subShader = shader->ActiveSubShaderIndex();
    const int passCount = used->CountPasses();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass without channels is skipped, and the remaining passes still draw.
        const VertexInputBindings* channels = used->ActivatePass(pass, context, subShader);
        if (channels == nullptr)
            continue;
        DynamicVBOChunkHandle chunk;
        // Every pass fills a chunk of its own from the stack arrays; when none is to be had, just
        // this pass is lost.
        if (!vbo.GetChunk(sizeof(GUITextureVertex), UInt32(vertexCount), UInt32(indexCount), kPrimitiveTriangles,
                          &chunk))
            continue;
        std::memcpy(chunk.vertexData, vertices, sizeof(GUITextureVertex) * size_t(vertexCount));
        std::memcpy(chunk.indexData, indices, sizeof(UInt16) * size_t(indexCount));
        // The chunk is released with its final counts before it is drawn, so its memory must not
        // be written after this.
        vbo.ReleaseChunk(chunk, UInt32(vertexCount), UInt32(indexCount));
        vbo.DrawChunk(chunk, *channels, kGUITextureChannelMask, GetColorUVDeclaration(*device, channels->channelMask),
                      nullptr, 0);
    }
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Orvex::Material* material)
{
    // Zero insets select the four-vertex path of BuildGUITextureGeometry.
    DrawGUITexture(screenRect, texture, Rectf(0.0F, 0.0F, 1.0F, 1.0F), 0, 0, 0, 0, color, material);
}

void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                               ColorRGBA32 color, Orvex::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0F, 0.0F, 1.0F, 1.0F), left, right, top, bottom, color, material);
}
