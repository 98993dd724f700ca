#include "Runtime/Core/Files/FileUtilities.h"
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

#include <filesystem>

namespace ShaderTestsDetail
{
const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment);

// A shader asset made as the data builder makes one, then read back as the player reads it.
Shader* LoadPackedShader(const std::string& source)
{
    PackedShader packed;
    ShaderPackProblem problem;
    EXPECT_TRUE(PackShaderSource(source, packed, problem)) << problem.line << ": " << problem.message;
    Shader* built = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    built->SetScriptTextForShader(CoreString(packed.text.c_str(), packed.text.size()));
    built->SetStoredSubProgramData(packed.compressed, packed.decompressedSize, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*built, bytes, 0);
    DestroySingleObject(built);
    Shader* loaded =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    ReadObjectFromVector(*loaded, bytes, 0);
    loaded->PostLoadOnLoadingThread();
    loaded->PostLoad(0);
    return loaded;
}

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

TEST(ShaderAsset, AnswersItsDeclaredNameAndWritesTheLoadedForm)
{
    LogCapture log;
    Shader* shader = ShaderTestsDetail::LoadPackedShader(
        "Shader \"Declared/Name\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3\" { \"a\" } } "
        "Program \"fp\" { SubProgram \"gles3\" { \"a\" } } } } }");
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
