#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tools/ShaderPacker/ShaderPacker.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace ShaderTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

PackedShader Pack(const std::string& source)
{
    PackedShader packed;
    ShaderPackProblem problem;
    EXPECT_TRUE(PackShaderSource(source, packed, problem)) << problem.line << ": " << problem.message;
    return packed;
}

// A shader asset in its stored form, read as the loading thread reads it (not yet built).
Shader* ReadStoredShader(const std::string& text, const dynamic_array<UInt8>& compressed, UInt32 decompressedSize)
{
    Shader* built = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    built->SetScriptTextForShader(CoreString(text.c_str(), text.size()));
    built->SetStoredSubProgramData(compressed, decompressedSize, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*built, bytes, 0);
    DestroySingleObject(built);
    Shader* loaded =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    ReadObjectFromVector(*loaded, bytes, 0);
    loaded->PostLoadOnLoadingThread();
    return loaded;
}

// A shader asset made as the data builder makes one, then read back and built as the player does.
Shader* LoadPackedShader(const std::string& source)
{
    const PackedShader packed = Pack(source);
    Shader* loaded = ReadStoredShader(packed.text, packed.compressed, packed.decompressedSize);
    loaded->PostLoad(0);
    return loaded;
}

// The shader's own stored fields, read from its binary form after the text-asset fields.
struct StoredShaderFields
{
    UInt32 decompressedSize = 0;
    SInt32 blobSize = -1;
    SInt32 dependencyCount = -1;
    bool baked = false;
};

StoredShaderFields ReadStoredFields(const dynamic_array<UInt8>& bytes)
{
    StoredShaderFields fields;
    size_t at = 0;
    auto readInt = [&](size_t pos) {
        UInt32 value = 0;
        std::memcpy(&value, bytes.data() + pos, 4);
        return value;
    };
    for (int s = 0; s < 3; ++s) // m_Name, m_Script, m_PathName
        at += (4 + readInt(at) + 3) & ~size_t(3);
    if (at + 13 > bytes.size())
        return fields;
    fields.decompressedSize = readInt(at);
    fields.blobSize = SInt32(readInt(at + 4));
    fields.dependencyCount = SInt32(readInt(at + 8));
    fields.baked = bytes[at + 12] != 0;
    EXPECT_EQ(at + 16, bytes.size());
    return fields;
}

const char* const kDeclaredShader =
    "Shader \"Declared/Name\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3\" { "
    "\"a\" } } Program \"fp\" { SubProgram \"gles3\" { \"a\" } } } } }";

} // namespace ShaderTestsDetail

class ProjectShaders : public GfxDeviceGLESTest
{};

// Every shader of the project's data compiles on the OpenGL ES 3 device (Mesa) with no error: the
// vertex program of each pass has a device program that runs.
TEST_F(ProjectShaders, EveryProjectShaderCompilesOnTheDevice)
{
    MakeGLESDevice(3);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_PROJECT_SHADER_FOLDER))
    {
        std::string source;
        ASSERT_TRUE(ReadStringFromFile(&source, entry.path().string()));
        SCOPED_TRACE(entry.path().filename().string());
        Shader* shader = ShaderTestsDetail::LoadPackedShader(source);
        ASSERT_TRUE(shader->IsSupported());
        const Fragmatic::RuntimeShader& runtime = *shader->GetRuntimeShader();
        for (int s = 0; s < runtime.GetSubShaderCount(); ++s)
        {
            for (int p = 0; p < runtime.GetSubShader(s).GetPassCount(); ++p)
            {
                Fragmatic::Program* vertex = runtime.GetSubShader(s).GetPass(p)->GetState().GetProgram(kShaderVertex);
                ASSERT_NE(nullptr, vertex);
                ASSERT_GT(vertex->GetVariantCount(), 0);
                EXPECT_TRUE(vertex->GetVariantAt(0)->HasUsableDeviceProgram());
            }
        }
        DestroySingleObject(shader);
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

// The player runs on OpenGL ES 2.0 when its data names no graphics API. Every shader it draws
// with there (the map, its screens and GUI, lens effects, image filters and blits, the GI meta
// pass and debug views, the shadowed diffuse) has a GLSL ES 1.00 program for each pass and
// keyword variant, and each one compiles and links on the device: nothing falls back to the
// error shader's magenta.
TEST_F(ProjectShaders, TheShadersThePlayerDrawsWithRunOnTheOpenGLES2Device)
{
    MakeGLESDevice(2);
    ASSERT_EQ(kGfxRendererOpenGLES20, Device().GetRenderer());
    const struct
    {
        const char* file;
        const char* name;
        int passes;
        // The first pass's variants, and how many of them compare depths in the sampler: those
        // are made only where the device offers shadow samplers.
        int variants = 1;
        int nativeShadowVariants = 0;
    } cases[] = {
        {"Internal-ErrorShader.shader", "Hidden/InternalErrorShader", 1},
        {"Map-Tile.shader", "Map/Tile", 1, 4},
        {"UI-Default.shader", "UI/Default", 1, 2},
        {"GUI-TextShader.shader", "GUI/Text Shader", 1},
        {"Sprites-Default.shader", "Sprites/Default", 1},
        {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", 1},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", 1},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", 1},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", 1},
        {"Internal-Halo.shader", "Hidden/Internal-Halo", 1},
        {"App-ScreenRipple.shader", "App/ScreenRipple", 1},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", 1},
        {"Unlit-Color.shader", "Unlit/Color", 1},
        {"Internal-GIDebugTextureUV.shader", "Hidden/GIDebug/TextureUV", 1},
        {"Internal-GIDebugUV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions", 1},
        {"GI-MetaDiffuse.shader", "GI/Meta Diffuse", 1},
        // Forward base, forward add and shadow caster, each with its shadow variants.
        {"Lit-ShadowedDiffuse.shader", "Lit/Shadowed Diffuse", 3, 4, 1},
    };
    // A shader the device cannot run says so on the console.
    LogCapture log;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.file);
        std::string source;
        ASSERT_TRUE(ReadStringFromFile(&source, std::string(ORVEX_PROJECT_SHADER_FOLDER) + "/" + entry.file));
        Shader* shader = ShaderTestsDetail::LoadPackedShader(source);
        EXPECT_STREQ(entry.name, shader->GetName());
        ASSERT_TRUE(shader->IsSupported());
        const Fragmatic::RuntimeShader& runtime = *shader->GetRuntimeShader();
        const Fragmatic::SubShader& subShader = runtime.GetSubShader(runtime.GetActiveSubShaderIndex());
        ASSERT_EQ(entry.passes, subShader.GetPassCount());
        const int variants = entry.variants - (GetGraphicsCaps().hasShadowSamplers ? 0 : entry.nativeShadowVariants);
        EXPECT_EQ(variants, subShader.GetPass(0)->GetState().GetProgram(kShaderVertex)->GetVariantCount());
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            for (ShaderType stage : {kShaderVertex, kShaderFragment})
            {
                const Fragmatic::Program* program = subShader.GetPass(p)->GetState().GetProgram(stage);
                ASSERT_NE(nullptr, program) << "pass " << p << ", stage " << stage;
                ASSERT_GT(program->GetVariantCount(), 0) << "pass " << p << ", stage " << stage;
                // Only the first variant is made at load; the others would be made on first use.
                for (int v = 0; v < program->GetVariantCount(); ++v)
                {
                    program->GetVariantAt(v)->EnsureDeviceProgram();
                    EXPECT_TRUE(program->GetVariantAt(v)->HasUsableDeviceProgram())
                        << "pass " << p << ", stage " << stage << ", variant " << v;
                }
            }
        }
        DestroySingleObject(shader);
    }
    EXPECT_EQ(std::string::npos, log.ConsoleText().find("Shader Unsupported")) << log.ConsoleText();
    EXPECT_EQ(std::string::npos, log.ConsoleText().find("failed")) << log.ConsoleText();
}

TEST(ShaderAsset, AnswersItsDeclaredNameAndWritesTheLoadedForm)
{
    LogCapture log;
    Shader* shader = ShaderTestsDetail::LoadPackedShader(ShaderTestsDetail::kDeclaredShader);
    shader->SetName("Other");
    EXPECT_STREQ("Declared/Name", shader->GetName());
    // A loaded shader writes no compiled data and says its dependencies are complete.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*shader, bytes, 0);
    Shader* copy =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    ReadObjectFromVector(*copy, bytes, 0);
    EXPECT_TRUE(copy->IsBaked());
    const UInt8* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(copy->GetSubProgramData(0, data, size));
    DestroySingleObject(copy);

    // Unparsable text: the shader draws with the default runtime shader.
    EXPECT_FALSE(shader->SetScriptTextAndReparse(CoreString("Shader \"Broken\" { SubShader { } }")));
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("WARNING: Shader Unsupported: 'Broken' - Setting to default shader."));
    EXPECT_FALSE(shader->IsSupported());
    DestroySingleObject(shader);
}

// An unparsable shader read with its compiled data: it warns, draws with the default runtime
// shader, and writes the loaded form (no compiled data, dependencies complete) like any other.
TEST(ShaderAsset, AnUnparsableShaderWritesNoCompiledData)
{
    LogCapture log;
    const PackedShader packed = ShaderTestsDetail::Pack(ShaderTestsDetail::kDeclaredShader);
    ASSERT_GT(packed.decompressedSize, 0u);
    Shader* shader = ShaderTestsDetail::ReadStoredShader("Shader \"Broken\" { SubShader { Pass { Cull Sideways } } }",
                                                         packed.compressed, packed.decompressedSize);
    const UInt8* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(shader->GetSubProgramData(0, data, size)) << "read, not yet built";
    shader->PostLoad(0);
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("WARNING: Shader Unsupported: 'Broken' - Setting to default shader."));
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_FALSE(shader->GetSubProgramData(0, data, size)) << "the compiled data goes once the shader is built";

    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*shader, bytes, 0);
    const ShaderTestsDetail::StoredShaderFields fields = ShaderTestsDetail::ReadStoredFields(bytes);
    EXPECT_EQ(0u, fields.decompressedSize);
    EXPECT_EQ(0, fields.blobSize);
    EXPECT_EQ(0, fields.dependencyCount);
    EXPECT_TRUE(fields.baked);
    DestroySingleObject(shader);
}

// Stored compiled data is taken only when it decompresses to exactly the size it declares, and
// never when it declares more than the cap: otherwise the shader holds none (every entry missing)
// rather than reading bytes the decoder did not write.
TEST(ShaderAsset, CompiledDataMustDecompressToItsDeclaredSize)
{
    const PackedShader packed = ShaderTestsDetail::Pack(ShaderTestsDetail::kDeclaredShader);
    ASSERT_GT(packed.decompressedSize, 8u);
    dynamic_array<UInt8> garbage(kMemTempAlloc);
    garbage.assign(packed.compressed.begin(), packed.compressed.end());
    for (UInt8& byte : garbage)
        byte ^= 0xA5;
    dynamic_array<UInt8> truncated(kMemTempAlloc);
    truncated.assign(packed.compressed.begin(), packed.compressed.begin() + packed.compressed.size() / 2);
    const char* const kUndecodable =
        "Shader sub-program data could not be decompressed; the shader has no compiled programs.";
    // More than any LZ4 data of that length decompresses to: refused before the blob is allocated.
    const UInt32 beyondExpansion = UInt32(truncated.size()) * 255 + 1;
    const std::string tooMuch = "Shader sub-program data claims " + std::to_string(beyondExpansion) +
                                " bytes, more than its " + std::to_string(truncated.size()) +
                                " compressed bytes can hold; the shader has no compiled programs.";
    const struct
    {
        const char* what;
        const dynamic_array<UInt8>& compressed;
        UInt32 decompressedSize;
        const char* error; // null: the data is taken
    } cases[] = {
        {"as packed", packed.compressed, packed.decompressedSize, nullptr},
        {"declares more than it holds", packed.compressed, packed.decompressedSize + 64, kUndecodable},
        {"declares less than it holds", packed.compressed, packed.decompressedSize - 8, kUndecodable},
        {"corrupted", garbage, packed.decompressedSize, kUndecodable},
        {"cut short", truncated, packed.decompressedSize, kUndecodable},
        {"over the cap", packed.compressed, UInt32(Shader::kMaxSubProgramDataSize) + 1,
         "Shader sub-program data of 268435457 bytes is larger than the 268435456 bytes allowed."},
        {"declared empty", packed.compressed, 0, nullptr},
        {"claims more than its bytes expand to", truncated, beyondExpansion, tooMuch.c_str()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        Shader* shader = ShaderTestsDetail::ReadStoredShader("", c.compressed, c.decompressedSize);
        const UInt8* data = nullptr;
        size_t size = 0;
        const bool taken = c.error == nullptr && c.decompressedSize != 0;
        EXPECT_EQ(taken, shader->GetSubProgramData(0, data, size));
        EXPECT_EQ(taken, size > 0);
        DestroySingleObject(shader);
    }
}
