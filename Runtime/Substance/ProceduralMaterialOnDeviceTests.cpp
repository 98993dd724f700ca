// A procedural material computed by the system, its output uploaded to the OpenGL ES device
// (Mesa, headless) and drawn on a quad; then the same material loaded again, its output read from
// the disk cache instead of the kit, drawn the same.
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Substance/ProceduralGraph.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"

#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace ProceduralMaterialOnDeviceTests
{
// Builds a small graph, runs it through SubstanceSystem on the test's own thread and compares what
// the device draws with a golden picture. SetUp writes the graph into m_Package, LoadMaterial
// makes a texture and material over it and pumps the system until idle, and DrawTexture reads back
// the pixels for MatchesGolden. DestroyAssets drops only the material and texture. The system, the
// package and the cache folder live on, so the second LoadMaterial can find the output of the
// first. The device and then m_System must exist before LoadMaterial is called.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
constexpr int kSize = 64;

// The scene's quads cover the lower three quarters of the unit square: texture coordinates from
// the positions, stretched over the whole target by the world matrix.
const char* const kTexturedProgram = "#version 300 es\n"
                                     "#ifdef VERTEX\n"
                                     "in highp vec4 in_POSITION0;\n"
                                     "uniform highp mat4 glstate_matrix_mvp;\n"
                                     "out highp vec2 uv;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                                     "    uv = in_POSITION0.xy * vec2(1.0, 4.0 / 3.0);\n"
                                     "}\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "precision highp float;\n"
                                     "uniform sampler2D _MainTex;\n"
                                     "in highp vec2 uv;\n"
                                     "out vec4 fragColor;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    fragColor = texture(_MainTex, uv);\n"
                                     "}\n"
                                     "#endif\n";

// Eight checker cells whose even cells mix toward "tint", blended with an orange by "amount".
procedural::Graph CheckerGraph()
{
    using namespace procedural;
    Graph graph;
    // Both inputs hold defaults that LoadMaterial copies into the material, so the package and the
    // material agree on them.
    graph.inputs.push_back({101, kInputFloat4, "tint", {0.1f, 0.4f, 0.9f, 1.0f}});
    graph.inputs.push_back({102, kInputFloat1, "amount", {0.35f, 0, 0, 0}});
    GraphNode checker;
    checker.kind = NodeKind::kChecker;
    checker.params[0] = 8;
    checker.params[4] = 0.95f;
    checker.params[5] = 0.9f;
    checker.params[6] = 0.8f;
    checker.params[7] = 1.0f;
    GraphNode mix;
    mix.kind = NodeKind::kMix;
    // Sources are node indices from zero in the order of graph.nodes: checker 0, mix 1, orange 2,
    // blend 3. boundInput counts the inputs from one, so 1 is "tint" and 2 is "amount". Reordering
    // either list means renumbering these.
    mix.sourceA = 0;
    mix.params[4] = 0.3f;
    mix.boundInput = 1;
    GraphNode orange;
    orange.kind = NodeKind::kUniform;
    orange.params[0] = 1.0f;
    orange.params[1] = 0.5f;
    orange.params[3] = 1.0f;
    // With the defaults, a cell of (0.95, 0.9, 0.8) mixed 0.3 toward the tint (0.1, 0.4, 0.9)
    // gives (0.695, 0.75, 0.83). Blended 0.35 toward orange (1, 0.5, 0) it ends near (0.802,
    // 0.663, 0.540).
    GraphNode blend;
    blend.kind = NodeKind::kBlend;
    blend.sourceA = 1;
    blend.sourceB = 2;
    blend.boundInput = 2;
    graph.nodes = {checker, mix, orange, blend};
    // Output 201 is taken from node 3, the blend. LoadMaterial repeats this UID in the texture's
    // description and in the inputs' altered sets, so the three must change together.
    graph.outputs = {{201, 3, 6, 6}};
    return graph;
}

class ProceduralMaterialOnDevice : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ProceduralMaterial::RegisterClass();
        ProceduralTexture::RegisterClass();
        // The library folder is redirected before the caching manager starts, so the cache is set
        // up under the temporary folder and an earlier run can't supply the output.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library"));
        GetCachingManager().Initialize();
        GetCachingManager().GetCurrentCache().WaitForIndex();
        m_Package.assembly = procedural::WriteGraph(CheckerGraph());
    }
    void TearDown() override
    {
        // The assets go while the system still exists, and the system goes before the base class
        // tears down.
        DestroyAssets();
        m_System.reset();
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, std::string());
        GfxDeviceGLESTest::TearDown();
    }

    // A loaded material of loading behaviour 4 (generated at load, through the cache) with its
    // one output, queued as loading queues it.
    ProceduralMaterial& LoadMaterial()
    {
        m_Texture = ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode);
        // Nearest filtering with a 64 pixel texture on a 64 pixel target keeps cell edges sharp
        // instead of blending neighbouring texels.
        m_Texture->SetFilterMode(kTexFilterNearest);
        ProceduralOutputDesc& desc = m_Texture->GetOutputDescForWriting();
        desc.uid = desc.declaredUid = 201;
        desc.compression = 1;
        desc.mipmaps = 1;
        // The description was edited in place after Create had post-loaded the texture, so the
        // format is worked out again from the new settings.
        m_Texture->UpdateFormat();
        m_Material = ProceduralMaterial::Create(kMemBaseObject, kPostLoadCreatedFromCode);
        m_Material->SetName("Checker");
        m_Material->SetPackage(&m_Package);
        m_Material->SetLoadingBehavior(4);
        m_Material->GetTextures().push_back(m_Texture);
        ProceduralMaterialData& data = m_Material->GetDataForWriting();
        // The hash, like the inputs below, is the same in both loads, so the reload describes the
        // same content.
        data.hash.bytes[0] = 42;
        const procedural::Graph graph = CheckerGraph();
        for (UInt32 i = 0; i < graph.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = graph.inputs[i].name;
            input.uid = input.declaredUid = graph.inputs[i].uid;
            input.internalType = graph.inputs[i].type;
            input.flags = kSubstanceInputMustApply;
            std::memcpy(input.value, graph.inputs[i].value, sizeof(input.value));
            // The 0 is the index of the graph's single output, and i counts inputs from zero,
            // unlike boundInput. Tint reaches the output through mix and blend, amount through
            // blend, so both inputs list 201.
            if (procedural::OutputDependsOnInput(graph, 0, i))
                input.alteredTexturesUID.insert(201);
            data.inputs.push_back(input);
        }
        m_Material->Flags() = kProceduralRegenerateAll;
        m_Material->InitOutputs();
        m_Material->IncrementOutstandingRequests();
        m_System->QueueSubstance(*m_Material, 0);
        // This system has no worker thread of its own, so each turn runs the main thread's update
        // and then one worker batch here. The limit of 50 turns makes a stuck request fail the
        // check below instead of hanging.
        for (int frame = 0; frame < 50 && m_System->IsProcessing(); ++frame)
        {
            m_System->Update(false);
            m_System->RunWorkerBatch();
        }
        EXPECT_FALSE(m_System->IsProcessing());
        return *m_Material;
    }

    void DestroyAssets()
    {
        // The material goes first because its texture list points at the texture. Clearing both
        // pointers lets TearDown call this again after a reload or a test that stopped early.
        if (m_Material)
            DestroySingleObject(m_Material);
        if (m_Texture)
            DestroySingleObject(m_Texture);
        m_Material = nullptr;
        m_Texture = nullptr;
    }

    std::vector<UInt8> DrawTexture(GfxThreadableDevice& device)
    {
        ColoredQuadsScene scene(device, kSize, kTexturedProgram);
        // EXPECT is used because gtest's ASSERT macros can't return from a function with a result.
        EXPECT_TRUE(scene.program->IsSupported());
        const dynamic_array<TextureParameter>& samplers = scene.output.m_Parameters->GetTextureParams();
        EXPECT_EQ(1U, samplers.size());
        scene.Bind();
        // The quads reach y = 0.75, and 0.75 * 64 * 4/3 = 64, the full target height. The shader
        // scales v by the same 4/3, so v ends at 1.
        const float stretch[16] = {float(kSize), 0, 0, 0, 0, float(kSize) * 4.0F / 3.0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        scene.SetMatrices(stretch);
        // With no sampler found, unit 0 stands in, so the failed check above isn't followed by a
        // read past the array.
        const GfxTextureParam binding = {samplers.empty() ? 0 : samplers[0].textureUnit, -1, m_Texture->GPUTextureID()};
        device.SetTextures(kShaderFragment, 1, &binding);
        scene.DrawMesh();
        return scene.ReadTarget();
    }

    ::testing::AssertionResult MatchesGolden(std::vector<UInt8> pixels)
    {
        dynamic_array<UInt8> png(kMemTempAlloc);
        if (!EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data()), png))
            return ::testing::AssertionFailure() << "the picture could not be encoded";
        const std::string picture = m_Folder.Path("procedural-checker.png");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the comparison opens it.
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Substance/Golden/procedural-checker.png",
                                  {2, 0.0, GetGraphicsCaps().rendererString});
    }

    TestTemporaryFolder m_Folder;
    ProceduralAssetHost m_Host;
    // Created by the test once the device exists. It is declared after m_Host, which it uses, so
    // it is also destroyed before it.
    std::unique_ptr<SubstanceSystem> m_System;
    SubstancePackageData m_Package;
    ProceduralMaterial* m_Material = nullptr;
    ProceduralTexture* m_Texture = nullptr;
};

TEST_F(ProceduralMaterialOnDevice, AMaterialOnAQuadMatchesItsPictureBeforeAndAfterACachedReloadGolden)
{
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    m_System = std::make_unique<SubstanceSystem>(m_Host, 0, false);
    ProceduralMaterial& material = LoadMaterial();
    // The reload below depends on this: without cached outputs the kit would have to compute
    // again.
    EXPECT_TRUE(material.Flags() & kProceduralOutputsCached);
    EXPECT_EQ(kProceduralOutputGenerated, m_Texture->GetOutputDesc().state);
    ASSERT_EQ(kSize, m_Texture->GetDataWidth());
    const std::vector<UInt8> generated = DrawTexture(device);
    EXPECT_TRUE(MatchesGolden(generated));

    // Loaded again: the output comes from the cache, the kit computes nothing.
    DestroyAssets();
    ProceduralMaterial& reloaded = LoadMaterial();
    ASSERT_NE(nullptr, reloaded.GetLinkedData());
    substance::HandleStatistics statistics = {};
    substance::HandleGetStatistics(reloaded.GetLinkedData()->engineHandle, &statistics);
    // Zero counters together with the generated state below show that the pixels arrived without
    // the kit computing them.
    EXPECT_EQ(0u, statistics.outputsGenerated);
    EXPECT_EQ(0u, statistics.outputPushes);
    EXPECT_EQ(kProceduralOutputGenerated, m_Texture->GetOutputDesc().state);
    const std::vector<UInt8> cached = DrawTexture(device);
    // Exact equality, so a cached copy that differs in a single byte fails even if it would pass
    // as the golden picture.
    EXPECT_EQ(generated, cached);
    EXPECT_TRUE(MatchesGolden(cached));
}
} // namespace ProceduralMaterialOnDeviceTests
