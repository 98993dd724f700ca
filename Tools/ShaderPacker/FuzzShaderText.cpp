// libFuzzer target: the bytes as a shader source of the project, packed as the data builder packs
// its shaders (parse, inline programs into compiled entries, one compressed block), then what the
// shader asset would store read back as the engine reads it: the packed text built into a runtime
// shader whose programs come from the decompressed entries. Text that packs must give packed text
// that parses. Seeds: the folder fuzz_shader_text_seeds beside this file (the project's shaders);
// keywords: fuzz_shader_text.dict. Run with
//   ./dev fuzz fuzz_shader_text 600
#include "Runtime/Core/Archive/Lz4Decompressor.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Shaders/FragmaticBuild.h"
#include "Runtime/Shaders/FragmaticParser.h"
#include "Runtime/Shaders/FragmaticPrograms.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tools/ShaderPacker/ShaderPacker.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace FuzzShaderTextDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

// The shader asset as the front end sees it: the decompressed entries, and no other shaders.
class PackedOwner : public Fragmatic::ShaderBuildOwner, public Fragmatic::ShaderResolver
{
public:
    bool GetSubProgramData(int index, const UInt8*& data, size_t& size) const override
    {
        return Fragmatic::FindSubProgramEntry(entries.data(), entries.size(), index, data, size);
    }
    int GetInstanceID() const override { return 1; }
    bool IsPersistent() const override { return true; }
    Fragmatic::ShaderResolver& GetResolver() override { return *this; }
    bool FindShader(const std::string&, Fragmatic::RuntimeShader*& shader) override
    {
        shader = nullptr;
        return false;
    }
    std::vector<UInt8> entries;
};

// Packed text larger than this is not built again (the packer's output grows with the input).
const size_t kMaxDecompressedBytes = 16 * 1024 * 1024;
} // namespace FuzzShaderTextDetail

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    RuntimeInitialize();
    static GfxDeviceNull* s_Device = new GfxDeviceNull;
    SetGfxDevice(s_Device);
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzShaderTextDetail;
    const std::string source(reinterpret_cast<const char*>(data), size);
    PackedShader packed;
    ShaderPackProblem problem;
    if (!PackShaderSource(source, packed, problem))
        return 0;

    ShaderErrors errors;
    std::unique_ptr<Fragmatic::ParserShader> parsed =
        Fragmatic::ParseShaderText(packed.text.data(), packed.text.size(), Fragmatic::kKeepAllSubPrograms, errors);
    if (parsed == nullptr)
        Fault("the packed text of a shader that packed does not parse: " + packed.text);

    PackedOwner owner;
    if (packed.decompressedSize > 0)
    {
        if (packed.decompressedSize > kMaxDecompressedBytes)
            return 0;
        owner.entries.resize(packed.decompressedSize);
        size_t sourceSize = packed.compressed.size();
        size_t destinationSize = owner.entries.size();
        Lz4Decompressor decompressor;
        if (!decompressor.Decompress(packed.compressed.data(), &sourceSize, owner.entries.data(), &destinationSize) ||
            destinationSize != packed.decompressedSize)
            Fault("the packed programs do not decompress to their size");
    }
    ShaderErrors buildErrors;
    std::unique_ptr<Fragmatic::ParserShader> built;
    Fragmatic::RuntimeShader* shader = Fragmatic::CreateShaderFromSource(packed.text.data(), packed.text.size(), built,
                                                                         buildErrors, kGfxRendererOpenGLES3x, &owner);
    if (shader != nullptr)
        ORVEX_DELETE(shader, kMemShader);
    return 0;
}
