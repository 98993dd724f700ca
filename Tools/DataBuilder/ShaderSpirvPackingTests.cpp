/*
 * Packs the project's shader sources with SPIR-V programs switched on and checks the result. Both
 * tests take the same path: read a .shader file as text, run it through PackShaderSource, inflate
 * the stored entries with Unpack, then walk them by index until FindSubProgramEntry finds no more.
 * The first goes over the whole folder and checks the SPIR-V header and the block counts; the
 * second looks at the constants, textures and inputs listed for one shader.
 */
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FragmaticPrograms.h"
#include "Tools/ShaderPacker/ShaderPacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
// The sub-program entries a packed shader stores.
std::vector<UInt8> Unpack(const PackedShader& packed)
{
    // The buffer gets its full size up front: Decompress writes into it and learns how much room
    // there is from size.
    std::vector<UInt8> data(packed.decompressedSize);
    IDecompressor* decompressor = CreateDecompressor(3, kMemTempAlloc);
    size_t sourceSize = packed.compressed.size();
    size_t size = data.size();
    EXPECT_TRUE(decompressor->Decompress(packed.compressed.data(), &sourceSize, data.data(), &size));
    // Freed under the same label it was created with, kMemTempAlloc; the two have to stay in step.
    ORVEX_DELETE(decompressor, kMemTempAlloc);
    return data;
}

TEST(ShaderSpirvPacking, EveryProjectShaderCarriesSpirvBesideItsOpenGLES3Programs)
{
    int shaders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVEX_PROJECT_DATA_FOLDER) + "/Shaders"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::string source;
        ASSERT_TRUE(ReadStringFromFile(&source, entry.path().string()));
        PackedShader packed;
        ShaderPackProblem problem;
        ShaderPackOptions options;
        options.spirvPrograms = true;
        ASSERT_TRUE(PackShaderSource(source, packed, problem, options)) << problem.line << ": " << problem.message;
        const std::vector<UInt8> data = Unpack(packed);
        int metal = 0;
        for (int index = 0;; ++index)
        {
            const UInt8* bytes = nullptr;
            size_t size = 0;
            if (!Fragmatic::FindSubProgramEntry(data.data(), data.size(), index, bytes, size))
                break;
            const int type = Fragmatic::PeekSubProgramType(bytes, size);
            // The SPIR-V is stored under the Metal program types, so these two pick out the
            // entries to check and the rest are passed over.
            if (type != kShaderGpuProgramMetalVS && type != kShaderGpuProgramMetalFS)
                continue;
            ++metal;
            std::unique_ptr<Fragmatic::ParserSubProgram> sub = Fragmatic::ReadSubProgramEntry(bytes, size);
            ASSERT_NE(nullptr, sub);
            UInt32 magic = 0;
            // A SPIR-V header is five 32-bit words, 20 bytes. Being an assertion, this also ends
            // the test before the copy below could read past a shorter text.
            ASSERT_GE(sub->programText.size(), 20U);
            std::memcpy(&magic, sub->programText.data(), 4);
            EXPECT_EQ(0x07230203U, magic) << "SPIR-V";
        }
        size_t gles3 = 0;
        // Searching on from at + 1 steps past the match just counted; npos ends the loop before
        // the step is reached.
        for (size_t at = source.find("SubProgram \"gles3\""); at != std::string::npos;
             at = source.find("SubProgram \"gles3\"", at + 1))
            ++gles3;
        // Without this, a shader that got no Metal program would skip the checks above and pass.
        EXPECT_LE(1, metal);
        size_t metalBlocks = 0;
        for (size_t at = packed.text.find("SubProgram \"metal\""); at != std::string::npos;
             at = packed.text.find("SubProgram \"metal\"", at + 1))
            ++metalBlocks;
        EXPECT_EQ(gles3, metalBlocks) << "one Metal sub-program after each OpenGL ES 3 one";
        ++shaders;
    }
    // A folder with too few shaders would otherwise pass with little or nothing checked.
    EXPECT_LE(14, shaders);
}

TEST(ShaderSpirvPacking, MetalProgramsListTheirConstantsTexturesAndInputs)
{
    std::string source;
    ASSERT_TRUE(ReadStringFromFile(&source, std::string(ORVEX_PROJECT_DATA_FOLDER) + "/Shaders/Map-Tile.shader"));
    PackedShader packed;
    ShaderPackProblem problem;
    ShaderPackOptions options;
    options.spirvPrograms = true;
    ASSERT_TRUE(PackShaderSource(source, packed, problem, options)) << problem.message;
    const std::vector<UInt8> data = Unpack(packed);
    bool sawVertex = false;
    bool sawFragment = false;
    for (int index = 0;; ++index)
    {
        const UInt8* bytes = nullptr;
        size_t size = 0;
        if (!Fragmatic::FindSubProgramEntry(data.data(), data.size(), index, bytes, size))
            break;
        const int type = Fragmatic::PeekSubProgramType(bytes, size);
        std::unique_ptr<Fragmatic::ParserSubProgram> sub = Fragmatic::ReadSubProgramEntry(bytes, size);
        // A null entry is skipped as well; if that were a wanted program, its flag would stay
        // false and fail the test at the end.
        if (sub == nullptr || !sub->keywordNames.empty())
            continue; // the plain variant
        if (type == kShaderGpuProgramMetalVS)
        {
            sawVertex = true;
            ASSERT_EQ(1U, sub->constantBuffers.size());
            const Fragmatic::ParserConstantBuffer& block = sub->constantBuffers[0];
            ASSERT_EQ(1U, block.matrices.size());
            EXPECT_EQ("glstate_matrix_mvp", block.matrices[0].name);
            ASSERT_EQ(1U, block.vectors.size());
            EXPECT_EQ("_MainTex_ST", block.vectors[0].name);
            // The two may lie in either order. A 4x4 float matrix takes 64 bytes, so with the
            // matrix at 0 the vector follows at 64; with the matrix elsewhere the vector has to be
            // at 0.
            EXPECT_EQ(block.matrices[0].location == 0 ? 64 : 0, block.vectors[0].location);
            // in_POSITION0 and in_TEXCOORD0 feed inputs 12 and 13 (their locations, from 12).
            EXPECT_EQ(0, sub->channels.source[12]);
            EXPECT_EQ(3, sub->channels.source[13]);
        }
        else if (type == kShaderGpuProgramMetalFS)
        {
            sawFragment = true;
            ASSERT_EQ(1U, sub->textures.size());
            EXPECT_EQ("_MainTex", sub->textures[0].name);
            EXPECT_EQ(0, sub->textures[0].unit);
        }
    }
    EXPECT_TRUE(sawVertex);
    EXPECT_TRUE(sawFragment);
}
} // namespace
