/*
 * Checks the bytes PackMetalValue writes and how a GpuProgramMetal ends up after a good, a
 * warned-about and a broken source. The packing test needs plain memory alone, while the others
 * take a device from the fixture and are skipped without one. Each of those builds a program and
 * compares its state with the console text in a LogCapture, which must exist before the program
 * because compiling happens in the constructor.
 */
#include "Platform/Metal/MTLSpirv.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(GpuProgramMetalValues, ValuesArePackedAsTheShaderDeclaredThem)
{
    const struct
    {
        const char* what;
        float values[16];
        int type;
        bool matrix;
        int components;
        // Expected leading bytes, lowest first: 1.0 as a half is 0x3C00, hence 00 3C. A case may
        // list fewer bytes than are written, as the int16 matrix does with 4 of its 32.
        std::vector<UInt8> bytes;
    } cases[] = {
        {"bool vector", {0.0F, 2.5F, 0.0F, 0.0F}, 2, false, 2, {0, 1}},
        {"half 1.0", {1.0F}, 3, false, 1, {0x00, 0x3C}},
        {"int16 vector -3", {-3.0F}, 4, false, 1, {0xFD, 0xFF}},
        {"int16 matrix -3", {-3.0F, 7.0F}, 4, true, 0, {0, 0, 7, 0}},
        {"int32 vector", {-2.0F, 5.9F}, 1, false, 2, {0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}},
        {"float vector", {1.5F}, 0, false, 1, {0, 0, 0xC0, 0x3F}},
    };
    for (const auto& c : cases)
    {
        UInt8 out[64];
        // The filler matches none of the expected bytes, so a byte the packer leaves untouched
        // fails the comparison.
        std::memset(out, 0xAA, sizeof(out));
        const size_t written = PackMetalValue(out, c.values, c.type, c.matrix, c.components);
        ASSERT_LE(c.bytes.size(), written) << c.what;
        EXPECT_EQ(c.bytes, std::vector<UInt8>(out, out + c.bytes.size())) << c.what;
    }
    UInt8 matrix[64];
    const float sixteen[16] = {};
    EXPECT_EQ(32U, PackMetalValue(matrix, sixteen, 3, true, 0)) << "a half matrix is 16 halves";
    EXPECT_EQ(16U, PackMetalValue(matrix, sixteen, 2, true, 0));
}

class GpuProgramMetalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        // Skipping in SetUp keeps the test body from running, so the tests use device without a
        // null check.
        if (device == nullptr)
            GTEST_SKIP() << "no Vulkan device";
    }
    std::shared_ptr<MTLDevice> device;
};

TEST_F(GpuProgramMetalTest, AModuleWithoutTheEntryPointLeavesTheProgramFailed)
{
    std::vector<CompiledStage> stages;
    std::string error;
    std::string warnings;
    MTLCompileOptions options;
    // The module itself is valid, but its entry point is called main, so the lookup of xlatMtlMain
    // is what fails.
    options.vertexFunctionName = "main";
    options.onlyStage = MTLFunctionTypeVertex;
    ASSERT_TRUE(CompileGLSLToSpirv("#version 310 es\nvoid main() { gl_Position = vec4(0.0); }\n", options, stages,
                                   error, warnings))
        << error;
    LogCapture log;
    // The constructor takes a size in bytes, while the vector counts 32-bit words.
    GpuProgramMetal program(kShaderGpuProgramMetalVS, device.get(),
                            reinterpret_cast<const char*>(stages[0].spirv.data()), stages[0].spirv.size() * 4);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(nullptr, program.GetFunction());
    EXPECT_EQ("Metal: Failed to get shader entry point 'xlatMtlMain'\n", log.ConsoleText());
}

TEST_F(GpuProgramMetalTest, ASourceWithOnlyWarningsStillGivesItsFunction)
{
    // With warn, an unknown extension gives a warning and compiling goes on; require would make it
    // an error.
    const std::string source = "#version 310 es\n#extension GL_EXT_no_such_thing : warn\n"
                               "void main() { gl_Position = vec4(0.0); }\n";
    LogCapture log;
    GpuProgramMetal program(kShaderGpuProgramMetalVS, device.get(), source.data(), source.size());
    EXPECT_TRUE(program.IsSupported());
    ASSERT_NE(nullptr, program.GetFunction());
    EXPECT_EQ(MTLFunctionTypeVertex, program.GetFunction()->functionType());
    EXPECT_EQ(kShaderVertex, program.GetStage());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("GL_EXT_no_such_thing")) << "the warnings are shown";
}

TEST_F(GpuProgramMetalTest, ACompileErrorIsLoggedWithTheSource)
{
    const std::string source = "#version 310 es\nvoid main() { gl_Position = oops; }\n";
    LogCapture log;
    GpuProgramMetal program(kShaderGpuProgramMetalFS + 0, device.get(), source.data(), source.size());
    EXPECT_FALSE(program.IsSupported());
    const std::string text = log.ConsoleText();
    EXPECT_EQ(0U, text.find("Compilation failed\n")) << text;
    EXPECT_NE(std::string::npos, text.find("gl_Position = oops")) << "the source follows the message";
    EXPECT_EQ(kShaderFragment, program.GetStage());
}
} // namespace
