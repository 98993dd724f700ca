// Texture batching through the forward loop on the OpenGL ES device (Mesa, headless): quads that
// each show their own texture, read back from an off-screen target and counted in draw calls.
// Skipped, saying why, where no EGL display can be opened.
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Rendering/TextureBatching.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace TextureBatchingTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// A 4 x 4 grid of quads over the unit square, each a quarter of it wide.
const int kSize = 32;
const int kGrid = 4;

// The batch variant's program with the first `slots` slots: under ORVEX_TEXTURE_BATCH alone for
// all eight, beside ORVEX_TEXTURE_BATCH_<slots> for the narrow ones, which write their slot count
// as green (n / 8) so that a picture tells which variant drew it.
std::string BatchedProgram(int slots)
{
    std::string samplers, cases;
    for (int i = 0; i < slots; ++i)
    {
        const std::string name = i == 0 ? "_MainTex" : "_MainTex" + std::to_string(i);
        samplers += "uniform lowp sampler2D " + name + ";\n";
        cases += "        case " + std::to_string(i) + ": t = texture(" + name + ", uv); break;\n";
    }
    const bool narrow = slots < kTextureBatchSlots;
    const std::string keywords = narrow
                                     ? "\"ORVEX_TEXTURE_BATCH\" \"ORVEX_TEXTURE_BATCH_" + std::to_string(slots) + "\""
                                     : std::string("\"ORVEX_TEXTURE_BATCH\"");
    const std::string marker = narrow ? "    fragColor.g = " + std::to_string(slots) + ".0 / 8.0;\n" : std::string();
    return "{ Keywords { " + keywords + R"( } "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out lowp float alpha;
flat out mediump int slot;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    alpha = in_COLOR0.a;
    slot = int(in_TEXCOORD1.x + 0.5);
}
#endif
#ifdef FRAGMENT
precision mediump float;
)" + samplers +
           R"(uniform mediump float _Level;
in highp vec2 uv;
in lowp float alpha;
flat in mediump int slot;
out lowp vec4 fragColor;
void main()
{
    lowp vec4 t = vec4(0.0);
    switch (slot)
    {
)" + cases +
           R"(    }
    fragColor = vec4(t.rgb * _Level, t.a * alpha);
)" + marker +
           R"(}
#endif
" })";
}

// The tile shader's shape: the main texture faded by the colour's alpha, blended, in the
// transparent queue; with the tag and the batch variant unless asked otherwise (and with the
// narrow variants of two and four slots when asked). _Level is a property that does not batch when
// it differs.
std::string TileShader(bool tagged, bool withVariant, bool withNarrowVariants = false)
{
    const std::string plain = R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump float _Level;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { lowp vec4 t = texture(_MainTex, uv); fragColor = vec4(t.rgb * _Level, t.a * _Color.a); }
#endif
")";
    std::string programs = "SubProgram \"gles3\" { " + plain + " }";
    if (withVariant)
        programs += " SubProgram \"gles3\" " + BatchedProgram(kTextureBatchSlots);
    if (withNarrowVariants)
        programs += " SubProgram \"gles3\" " + BatchedProgram(2) + " SubProgram \"gles3\" " + BatchedProgram(4);
    return std::string("Shader \"Test/BatchedTile\" {\n"
                       "Properties { _MainTex (\"Tile\", 2D) = \"white\" {} _Color (\"Fade\", Color) = (1, 1, 1, 1) "
                       "_Level (\"Level\", Float) = 1 }\n"
                       "SubShader {\n    Tags { \"Queue\" = \"Transparent\"") +
           (tagged ? " \"TextureBatching\" = \"True\"" : "") +
           " }\n    Pass {\n        Cull Off\n        ZWrite Off\n        Blend SrcAlpha OneMinusSrcAlpha\n"
           "        Program \"vp\" { " +
           programs + " }\n        Program \"fp\" { " + programs + " }\n    }\n}\nFallback Off\n}\n";
}

class TextureBatching : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

    // A 2 x 2 texture of one colour, clamped and point-sampled.
    Texture2D* NewTexture(const ColorRGBAf& color)
    {
        Texture2D* texture = Texture2D::CreateFromCode(2, 2, kTexFormatRGBA32, false, true, 0);
        EXPECT_NE(nullptr, texture);
        Track(texture);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                texture->SetPixel(0, x, y, color);
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->Apply(false, false);
        return texture;
    }

    Orvex::Material* NewTile(Shader* shader, Texture* texture, float alpha, float level = 1.0F)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetTexture(FastPropertyName::AssignID("_MainTex"), texture);
        material->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(1, 1, 1, alpha));
        material->SetFloat(FastPropertyName::AssignID("_Level"), level);
        return material;
    }

    // One quad mesh shared by every cell; the cells are placed by their transforms, a little
    // nearer the camera each (so that the transparent sort keeps them in cell order).
    void AddCells(TestMeshRenderers& renderers, const std::vector<Orvex::Material*>& materials)
    {
        Mesh* quad = renderers.NewMesh("Cell");
        SetQuad(*quad, 0, 0, 1.0F / kGrid, 1.0F / kGrid);
        for (size_t i = 0; i < materials.size(); ++i)
        {
            const std::string name = "Cell" + std::to_string(i);
            MeshRenderer& renderer = renderers.Add(name.c_str(), quad, {materials[i]->GetInstanceID()});
            const float x = float(i % kGrid) / kGrid, y = float(i / kGrid) / kGrid;
            renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(x, y, -0.01F * float(i)));
        }
    }

    // Renders and answers the draw calls of the camera's render.
    UInt32 Render(Camera& camera)
    {
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        Device().ResetFrameStats();
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        return DeviceStatsWhenDone().counters.drawCalls;
    }

    std::vector<UInt8> Read()
    {
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        // The cameras go with their case: their target must not be current then.
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // The pixel at the centre of the cell.
    static const UInt8* Cell(const std::vector<UInt8>& pixels, int index)
    {
        const int step = kSize / kGrid;
        const int x = (index % kGrid) * step + step / 2, y = (index / kGrid) * step + step / 2;
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }
};

// Sixteen colours, one per cell.
ColorRGBAf CellColor(int i)
{
    return ColorRGBAf(float(i % 4) / 3.0F, float(i / 4) / 3.0F, float((i * 7) % 5) / 4.0F, 1.0F);
}

// Every channel within one step of the other picture's.
::testing::AssertionResult SamePictures(const std::vector<UInt8>& a, const std::vector<UInt8>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::abs(int(a[i]) - int(b[i])) > 1)
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(a[i]) << " against " << int(b[i]);
    }
    return ::testing::AssertionSuccess();
}
} // namespace TextureBatchingTestsDetail
using TextureBatchingTestsDetail::TextureBatching;

TEST_F(TextureBatching, QuadsOfOneShaderDrawEightTexturesPerDrawAndLookAsIfDrawnAlone)
{
    using namespace TextureBatchingTestsDetail;
    ForwardCameraRenderSteps steps;
    struct Case
    {
        const char* what;
        int cells;
        int distinctTextures; // the cells cycle through this many textures
        UInt32 batchedDraws;
    } cases[] = {
        {"one cell draws as usual", 1, 1, 1},
        {"eight textures fill one draw", 8, 8, 1},
        {"a ninth texture needs a second draw", 9, 9, 2},
        {"repeated textures share their slots", 16, 8, 1},
        {"sixteen textures take two draws", 16, 16, 2},
        {"one texture for every cell", 16, 1, 1},
    };
    Shader* batchedShader = LoadShader(TileShader(true, true));
    Shader* plainShader = LoadShader(TileShader(false, true));
    ASSERT_TRUE(batchedShader != nullptr && plainShader != nullptr);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 16; ++i)
        textures.push_back(NewTexture(CellColor(i)));
    RenderTexture* target = Track(NewTestRenderTarget(kSize, kSize));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> pictures[2];
        UInt32 draws[2] = {};
        for (int batched = 0; batched < 2; ++batched)
        {
            std::vector<Orvex::Material*> materials;
            for (int i = 0; i < c.cells; ++i)
                materials.push_back(NewTile(batched ? batchedShader : plainShader,
                                            textures[size_t(i % c.distinctTextures)], i % 3 == 0 ? 0.5F : 1.0F));
            TestMeshRenderers renderers;
            AddCells(renderers, materials);
            TestCameras cameras;
            Camera& camera = AddUnitSquareCamera(cameras, target, ColorRGBA(0, 0, 0, 1));
            draws[batched] = Render(camera);
            pictures[batched] = Read();
        }
        EXPECT_EQ(UInt32(c.cells), draws[0]);
        EXPECT_EQ(c.batchedDraws, draws[1]);
        EXPECT_TRUE(SamePictures(pictures[0], pictures[1]));
        // Half-faded cells show half their colour over black.
        const ColorRGBAf first = CellColor(0);
        EXPECT_NEAR(first.g * 0.5F * 255.0F, Cell(pictures[1], 0)[1], 2.0F);
        if (c.cells > 1)
        {
            const ColorRGBAf second = CellColor(1 % c.distinctTextures);
            EXPECT_NEAR(second.r * 255.0F, Cell(pictures[1], 1)[0], 2.0F);
        }
    }
}

TEST_F(TextureBatching, DrawsThatCannotShareADrawDrawApartWithTheirOwnValues)
{
    using namespace TextureBatchingTestsDetail;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(TileShader(true, true));
    Shader* withoutVariant = LoadShader(TileShader(true, false));
    ASSERT_TRUE(shader != nullptr && withoutVariant != nullptr);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(NewTexture(CellColor(i + 5)));
    RenderTexture* target = Track(NewTestRenderTarget(kSize, kSize));
    struct Case
    {
        const char* what;
        std::vector<float> levels; // per cell; a change of level breaks the batch
        Shader* shader;
        UInt32 draws;
    } cases[] = {
        {"equal other properties", {1, 1, 1, 1}, shader, 1},
        {"another value of another property", {1, 1, 0.5F, 0.5F}, shader, 2},
        {"a value between equal ones", {1, 0.5F, 1, 1}, shader, 3},
        {"a pass without the batch variant", {1, 1, 1, 1}, withoutVariant, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Orvex::Material*> materials;
        for (size_t i = 0; i < c.levels.size(); ++i)
            materials.push_back(NewTile(c.shader, textures[i], 1.0F, c.levels[i]));
        TestMeshRenderers renderers;
        AddCells(renderers, materials);
        TestCameras cameras;
        Camera& camera = AddUnitSquareCamera(cameras, target, ColorRGBA(0, 0, 0, 1));
        EXPECT_EQ(c.draws, Render(camera));
        const std::vector<UInt8> pixels = Read();
        for (size_t i = 0; i < c.levels.size(); ++i)
        {
            const ColorRGBAf color = CellColor(int(i) + 5);
            EXPECT_NEAR(color.r * c.levels[i] * 255.0F, Cell(pixels, int(i))[0], 2.0F) << i;
            EXPECT_NEAR(color.b * c.levels[i] * 255.0F, Cell(pixels, int(i))[2], 2.0F) << i;
        }
    }
}

TEST_F(TextureBatching, ABatchOfFewTexturesDrawsThroughTheNarrowestVariantThatHoldsThem)
{
    using namespace TextureBatchingTestsDetail;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(TileShader(true, true, true));
    ASSERT_TRUE(shader != nullptr);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 8; ++i)
        textures.push_back(NewTexture(CellColor(i)));
    RenderTexture* target = Track(NewTestRenderTarget(kSize, kSize));
    struct Case
    {
        const char* what;
        int distinctTextures; // eight cells cycle through this many textures
        int variantSlots;     // the variant that draws them (8: the full one, whose green is the colour's)
    } cases[] = {
        {"one texture", 1, 2},   {"two textures", 2, 2},  {"three textures", 3, 4},
        {"four textures", 4, 4}, {"five textures", 5, 8}, {"eight textures", 8, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Orvex::Material*> materials;
        for (int i = 0; i < 8; ++i)
            materials.push_back(NewTile(shader, textures[size_t(i % c.distinctTextures)], 1.0F));
        TestMeshRenderers renderers;
        AddCells(renderers, materials);
        TestCameras cameras;
        Camera& camera = AddUnitSquareCamera(cameras, target, ColorRGBA(0, 0, 0, 1));
        EXPECT_EQ(1U, Render(camera));
        const std::vector<UInt8> pixels = Read();
        for (int i = 0; i < 8; ++i)
        {
            const ColorRGBAf color = CellColor(i % c.distinctTextures);
            const float green = c.variantSlots < 8 ? float(c.variantSlots) / 8.0F : color.g;
            EXPECT_NEAR(color.r * 255.0F, Cell(pixels, i)[0], 2.0F) << i;
            EXPECT_NEAR(green * 255.0F, Cell(pixels, i)[1], 2.0F) << i;
        }
    }
}
