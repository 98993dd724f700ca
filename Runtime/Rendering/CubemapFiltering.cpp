/*
 * Renders cubemap blends and blurred mip chains one face and one level at a time, as quads whose
 * texture coordinates are cube directions. BlendCubemaps and BlurCubemap fetch their materials
 * through FilterMaterial, set the inputs and leave the drawing to DrawCubeFace, which the blur
 * reaches through DrawMaskedFaces. The blur alternates between its two cubes, then gathers the
 * results back into the source. The materials are shared by all calls through static instance IDs
 * until ReleaseCubemapFilterMaterials clears them.
 */
#include "Runtime/Rendering/CubemapFiltering.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CubemapFilteringDetail
{
// Each row walks round the edge of one face, so the face's own axis keeps its sign: x is 1
// throughout row 0. The directions are not normalised.
const float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

const UInt32 kFaceMaskLastFace = 1U << 5;

// Just in front of the far end of the depth range; the blur steps back by one 16-bit depth step per
// face so that no face is rejected by an earlier one on devices that keep the depth buffer.
float StartDepth()
{
    // These bits are the float 1 - 1/65536, so the start lies one of the blur's depth steps in
    // front of 1.
    const UInt32 bits = 0x3F7FFF00U;
    float z;
    std::memcpy(&z, &bits, sizeof(z));
    return z;
}

struct PropertyIDs
{
    int mainTex, texel, level, scale, radius, texA, texB, value;
};

const PropertyIDs& IDs()
{
    // Looked up once, on first use. The initialisers are positional and must stay in the order of
    // the struct's fields.
    static const PropertyIDs ids = {
        FastPropertyName("_MainTex").GetID(), FastPropertyName("_Texel").GetID(),  FastPropertyName("_Level").GetID(),
        FastPropertyName("_Scale").GetID(),   FastPropertyName("_Radius").GetID(), FastPropertyName("_TexA").GetID(),
        FastPropertyName("_TexB").GetID(),    FastPropertyName("_value").GetID(),
    };
    return ids;
}

// The material of a hidden shader, made once the shader exists and kept by instance ID, so that a
// material destroyed with the scene is made again.
Orvex::Material* FilterMaterial(SInt32& instanceID, const char* shaderName, const char* builtinFile)
{
    if (auto* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(instanceID)))
        return material;
    Shader* shader = FindColorUVShader(shaderName, builtinFile);
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    Orvex::Material* material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
    // A failed creation stores 0, so the next call tries again.
    instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

SInt32 s_BlendMaterial = 0;
SInt32 s_CopyMaterial = 0;
SInt32 s_BlurMaterial = 0;

int LevelCount(int size)
{
    // Counts the levels down to one texel: 8 gives 8, 4, 2, 1, so 4. Level 0 is counted even for a
    // size of 0.
    int count = 1;
    while ((size >> count) >= 1)
        ++count;
    return count;
}

// Draws face f of level m of the target with the material's pass 0 at depth z.
void DrawCubeFace(GfxDevice& device, Orvex::Material& material, RenderTexture& target, int level, int face, float z)
{
    RenderTexture::BindTarget(&target, level, face);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiled GPUs would otherwise load the old contents of the face before drawing over it.
    if (caps.gles.tiledGpuQuirk || caps.gles.adrenoQuirk)
        device.Clear(kGfxClearAll, ColorRGBA(1, 0, 0, 0), 1.0F, 0);
    LoadFullScreenOrtho(device, -1.0F, 100.0F, false);
    Shader* shader = material.GetShader();
    // The pass has to be activated before ImmediateBegin, which needs the channel bindings it
    // returns.
    const VertexInputBindings* channels =
        material.ActivatePass(0, GetShaderPassContext(), shader != nullptr ? shader->ActiveSubShaderIndex() : 0);
    const float(*corners)[3] = kFaceCorners[face];
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Pairs the positions with the corners so that x runs from A to B and y from A to D. For face
    // 0, position (0, 1) gets D, the direction (1, -1, 1).
    const int corner[4] = {0, 3, 2, 1}; // A, D, C, B
    for (int i = 0; i < 4; ++i)
    {
        const float* d = corners[corner[i]];
        // The texture coordinate is set before its vertex, since ImmediateVertex emits the vertex
        // with the current one.
        device.ImmediateTexCoordAll(d[0], d[1], d[2]);
        device.ImmediateVertex(positions[i][0], positions[i][1], z);
    }
    device.ImmediateEnd();
}

// The copy or blur material drawn into every masked face of one level, z stepping per face.
void DrawMaskedFaces(GfxDevice& device, Orvex::Material& material, RenderTexture& target, int level, UInt32 faceMask,
                     float& z, bool& drew)
{
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1U << face)) == 0)
            continue;
        DrawCubeFace(device, material, target, level, face, z);
        // z belongs to the caller and keeps falling across levels and passes, so each face lies
        // nearer than those drawn before it. Faces outside the mask use up no step.
        z -= 1.0F / 65536.0F;
        drew = true;
    }
}

void SetCopy(Orvex::Material& copy, Texture* texture, float level)
{
    copy.SetTexture(IDs().mainTex, texture);
    copy.SetFloat(IDs().level, level);
}
} // namespace CubemapFilteringDetail

const float (*CubeFaceCornerDirections(int face))[3]
{
    // An index out of range gets the nearest face: -1 reads face 0 and 9 reads face 5.
    return CubemapFilteringDetail::kFaceCorners[std::clamp(face, 0, 5)];
}

void ReleaseCubemapFilterMaterials()
{
    using namespace CubemapFilteringDetail;
    for (SInt32* id : {&s_BlendMaterial, &s_CopyMaterial, &s_BlurMaterial})
    {
        // The material may already be gone, so it is looked up by ID first. The ID is cleared
        // either way, which makes FilterMaterial create a new one.
        if (Object* material = Object::IDToPointer(*id))
            DestroySingleObject(material);
        *id = 0;
    }
}

float CubeRoughnessSampleLevel(int n, int m)
{
    // The one-texel level takes a fixed sample level instead of the curve below.
    if ((n >> m) == 1)
        return 7.0F;
    const float r = float(m) / 6.0F;
    const float v = std::pow(r, 1.9F) * 2.0F * float(n);
    if (v < 1.0F)
        return v - 2.0F;
    // Finds the power of two at or below v and interpolates linearly up to the next, approximating
    // log2(v) - 1. For n = 128 and m = 3, v is about 68.6, so k = 5, step = 64 and the result is
    // about 5.07. At v = 1 this gives -1, meeting the branch above without a jump. Once k reaches
    // 7 the last segment simply continues.
    int k = -1;
    while (k < 7 && std::ldexp(1.0F, k + 2) <= v)
        ++k;
    const float step = std::ldexp(1.0F, k + 1);
    return float(k) + (v - step) / step;
}

bool BlendCubemaps(Texture* a, Texture* b, float blend, RenderTexture* destination)
{
    using namespace CubemapFilteringDetail;
    Orvex::Material* material = FilterMaterial(s_BlendMaterial, "Hidden/CubeBlend", "Internal-CubeBlend.shader");
    if (material == nullptr)
        return false;
    GfxDevice* device = GetGfxDevice();
    // Only a missing material returns false; without a device or destination nothing is drawn and
    // the result is still true.
    if (device == nullptr || destination == nullptr)
        return true;
    material->SetTexture(IDs().texA, a);
    material->SetTexture(IDs().texB, b);
    material->SetFloat(IDs().value, std::clamp(blend, 0.0F, 1.0F));
    const float z = StartDepth();
    const int levels = destination->GetMipMap() ? LevelCount(destination->GetWidth()) : 1;
    for (int level = 0; level < levels; ++level)
    {
        material->SetFloat(IDs().level, float(level));
        for (int face = 0; face < 6; ++face)
            DrawCubeFace(*device, *material, *destination, level, face, z);
    }
    RenderTexture::BindTarget(nullptr);
    return true;
}

int BlurCubemap(RenderTexture* source, RenderTexture* destination, bool noCopy, UInt32 faceMask, int firstLevel,
                int lastLevel, bool copyBack)
{
    using namespace CubemapFilteringDetail;
    if (source == nullptr || destination == nullptr)
        return -1;
    Orvex::Material* copy = FilterMaterial(s_CopyMaterial, "Hidden/CubeCopy", "Internal-CubeCopy.shader");
    Orvex::Material* blur = FilterMaterial(s_BlurMaterial, "Hidden/CubeBlur", "Internal-CubeBlur.shader");
    GfxDevice* device = GetGfxDevice();
    if (copy == nullptr || blur == nullptr || device == nullptr)
        return -1;

    // Both cubes stay on nearest filtering while levels are blurred and copied one to one. The
    // source returns to trilinear only in a call that returns 1.
    source->SetFilterMode(kTexFilterNearest);
    destination->SetFilterMode(kTexFilterNearest);
    // Each DrawCubeFace loads its own projection, so the matrices in use before the call are kept
    // here.
    SavedDeviceMatrices savedMatrices(*device);
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();

    // The levels compare unsigned, so -1 as the last level reaches the end of the chain.
    const UInt32 first = UInt32(firstLevel);
    const UInt32 last = UInt32(lastLevel);
    const int n = source->GetWidth();
    const bool sameCube = source == destination;
    float z = StartDepth();
    bool drew = false;
    int lastProcessed = -1;
    int onePixelLevel = 0;
    for (int m = 1; (n >> m) >= 1; ++m)
    {
        onePixelLevel = m;
        // Tracks the highest existing level not above last, even when it is below first. It equals
        // onePixelLevel only if the requested range reaches the end of the chain.
        if (UInt32(m) <= last)
            lastProcessed = m;
        if (UInt32(m) >= first && UInt32(m) <= last)
        {
            blur->SetFloat(IDs().texel, 1.0F / float(n >> m));
            blur->SetFloat(IDs().scale, 1.0F);
            blur->SetFloat(IDs().radius, 3.0F);
            blur->SetFloat(IDs().level, float(m - 1));
            const bool odd = (m & 1) != 0;
            // Level m is blurred from level m - 1 of the other cube. Level 1 reads the source and
            // writes the destination, level 2 reads that result and writes the source, so two
            // distinct cubes are never read and written in the same pass.
            blur->SetTexture(IDs().mainTex, odd ? source : destination);
            DrawMaskedFaces(*device, *blur, odd ? *destination : *source, m, faceMask, z, drew);
        }
        else if (UInt32(m) + 1 == first && (m & 1) != 0 && !sameCube && !noCopy)
        {
            // When first is even, its blur reads the odd level before it from the destination.
            // With first = 4, level 3 is therefore copied over from the source, unless noCopy is
            // set.
            SetCopy(*copy, source, float(m));
            DrawMaskedFaces(*device, *copy, *destination, m, faceMask, z, drew);
        }
    }

    int status = 0;
    if (n >= 2 && lastProcessed == onePixelLevel && copyBack)
    {
        // Gather the whole blurred chain in the destination, then sample it at growing roughness
        // into the source.
        for (int h = 0; (n >> h) >= 1; ++h)
        {
            // The destination already holds the odd levels from first on. The even ones and those
            // below first are in the source, so first = 3 copies levels 0, 1, 2, 4, 6 and so on.
            if (UInt32(h) < first || (h & 1) == 0)
            {
                SetCopy(*copy, source, float(h));
                DrawMaskedFaces(*device, *copy, *destination, h, faceMask, z, drew);
            }
        }
        // The roughness levels are fractional, and trilinear filtering blends the two neighbouring
        // mips.
        destination->SetFilterMode(kTexFilterTrilinear);
        // Level 0 is left out, so the source keeps its unblurred image.
        for (int m = 1; (n >> m) >= 1; ++m)
        {
            SetCopy(*copy, destination, CubeRoughnessSampleLevel(n, m));
            DrawMaskedFaces(*device, *copy, *source, m, faceMask, z, drew);
        }
        // A caller that spreads faces over several calls gets 1 from the call whose mask includes
        // face 5, so that face should come last: 0x1F gives 0, then 0x20 gives 1.
        status = (faceMask & kFaceMaskLastFace) != 0 ? 1 : 0;
    }
    else if (!sameCube && n >= 2)
    {
        bool copiedOnePixel = false;
        // Even levels were blurred straight into the source, so only the odd ones have to come
        // back from the destination.
        for (int m = 1; (n >> m) >= 1; m += 2)
        {
            if (UInt32(m) < first || UInt32(m) > last)
                continue;
            SetCopy(*copy, destination, float(m));
            // A flag of its own for each level, so that faces drawn for earlier levels do not
            // count as the one-texel level.
            bool drewLevel = false;
            DrawMaskedFaces(*device, *copy, *source, m, faceMask, z, drewLevel);
            if (drewLevel && (n >> m) == 1)
                copiedOnePixel = true;
        }
        status = copiedOnePixel && (faceMask & kFaceMaskLastFace) != 0 ? 1 : 0;
    }

    RenderTexture::BindTarget(nullptr);
    if (status != 0)
        source->SetFilterMode(kTexFilterTrilinear);
    // Ends only a frame begun here; one that was already open stays open for the caller.
    if (beganFrame)
        device->EndFrame();
    return status;
}
