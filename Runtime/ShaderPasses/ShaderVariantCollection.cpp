/*
 * Keeps shader variants by instance ID and, on the first warm-up, draws each usable one with a
 * triangle that covers no pixels. WarmUp leaves early when there is nothing to draw or no way to
 * draw it, and otherwise fills one vertex chunk that all its draws share. For each variant it
 * finds a pass, puts the variant's keywords into the context, applies the pass and draws, in that
 * order, because ApplyPass is handed the keywords through the context. Scope objects close the
 * frame and restore the matrices; the keywords are put back by hand.
 */
#include "Runtime/ShaderPasses/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>

namespace ShaderVariantCollectionDetail
{
// Three positions of three floats, all at the origin: nothing is covered, every stage runs.
constexpr UInt32 kTriangleStride = 3 * sizeof(float);
constexpr UInt32 kTriangleVertexCount = 3;

// The first pass of the light mode in the first sub-shader that has one, among those with passes
// within the global maximum level of detail; null when none has it.
Fragmatic::Pass* FindPassForLightMode(Fragmatic::RuntimeShader& shader, int lightMode)
{
    const int maximumLOD = Fragmatic::GetGlobalMaximumShaderLOD();
    for (int index = 0; index < shader.GetSubShaderCount(); ++index)
    {
        const Fragmatic::SubShader& subShader = shader.GetSubShader(index);
        // With a limit of 200, a sub-shader of level 300 is passed over and one of level 100 is
        // searched.
        if (subShader.GetPassCount() == 0 || subShader.GetLOD() > maximumLOD)
            continue;
        for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
        {
            // The first match ends the search whatever its kind. WarmUp then drops a pass that is
            // not a normal one, without trying later sub-shaders.
            if (subShader.GetPass(pass)->GetLightMode() == lightMode)
                return subShader.GetPass(pass);
        }
    }
    return nullptr;
}

// The device frame the warm-up draws in: the open one, or one begun (and ended) for it.
class WarmUpFrame
{
public:
    explicit WarmUpFrame(GfxDevice& device) : m_Device(device)
    {
        // m_Began stays false here, so the destructor leaves the caller's frame open.
        if (device.IsInsideFrame())
            m_Usable = true;
        else if (device.IsValidState())
        {
            device.BeginFrame();
            m_Began = true;
            m_Usable = true;
        }
    }
    ~WarmUpFrame()
    {
        if (m_Began)
            m_Device.EndFrame();
    }
    // A copy would end the same frame a second time.
    WarmUpFrame(const WarmUpFrame&) = delete;
    WarmUpFrame& operator=(const WarmUpFrame&) = delete;

    bool IsUsable() const { return m_Usable; }

private:
    GfxDevice& m_Device;
    bool m_Began = false;
    bool m_Usable = false;
};
} // namespace ShaderVariantCollectionDetail

void ShaderVariantCollection::Add(Shader& shader, int lightMode, const ShaderKeywordSet& keywords)
{
    // The first variant of a shader creates its list. Duplicates are kept, so a variant added
    // twice is drawn twice.
    m_Variants[shader.GetInstanceID()].push_back(Variant{lightMode, keywords});
}

void ShaderVariantCollection::WarmUp(ShaderPassContext& context)
{
    using namespace ShaderVariantCollectionDetail;
    if (m_WarmedUp)
        return;
    // Set ahead of the checks below, so a call that finds no variants, device or usable frame also
    // uses up the one warm-up.
    m_WarmedUp = true;
    GfxDevice* device = GetGfxDevice();
    if (m_Variants.empty() || device == nullptr)
        return;
    WarmUpFrame frame(*device);
    if (!frame.IsUsable())
        return;

    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk = DynamicVBO::NewChunkHandle(vbo);
    if (!vbo.GetChunk(kTriangleStride, kTriangleVertexCount, 0, kPrimitiveTriangles, &chunk))
        return;
    // All-zero bytes read as 0.0F, which puts the three vertices, 36 bytes in all, at the origin.
    std::memset(chunk.vertexData, 0, kTriangleStride * kTriangleVertexCount);
    vbo.ReleaseChunk(chunk, kTriangleVertexCount, 0);
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexInputBindings noInputs;
    noInputs.Reset();

    // Created after the frame and so destroyed before it: the matrices are restored while the
    // frame is still open.
    ScopedFullScreenOrtho ortho(*device, -1.0F, 100.0F);
    const ShaderKeywordSet savedKeywords = context.keywords;
    for (const auto& [shaderID, variants] : m_Variants)
    {
        // The ID is resolved only now, so a shader destroyed since Add yields null and its
        // variants are skipped.
        Shader* shader = CastObjectTo<Shader>(Object::IDToPointer(shaderID));
        Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        for (const Variant& variant : variants)
        {
            if (variant.lightMode < 0 || variant.lightMode >= kLightModeCount)
                continue;
            Fragmatic::Pass* pass = FindPassForLightMode(*runtime, variant.lightMode);
            if (pass == nullptr || pass->GetKind() != Fragmatic::Pass::kNormalPass)
                continue;
            context.keywords = variant.keywords;
            const VertexInputBindings* channels =
                ApplyPass(*pass, 0, runtime->GetDefaultProperties(), context, &shader->GetShaderOwner());
            // When the pass reports no bindings, the draw still gets a valid, reset set.
            const VertexInputBindings& bindings = channels != nullptr ? *channels : noInputs;
            vbo.DrawChunk(chunk, bindings, 1U << kShaderChannelVertex, declaration, nullptr, 0);
        }
    }
    // The returns above come before any keyword change and the loop only uses continue, so this
    // one restore covers every path.
    context.keywords = savedKeywords;
}
