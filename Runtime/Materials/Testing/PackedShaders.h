#pragma once
// Shaders packed as the data builder packs them and loaded as the player loads them, for tests
// and benchmarks that draw with the project's shaders (ORVEX_PROJECT_SHADER_FOLDER names their
// folder).
//
//   Shader* tile = LoadPackedShaderSource(ReadProjectShaderSource("Map-Tile.shader"));

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Tools/ShaderPacker/ShaderPacker.h"

#include <cstdio>
#include <string>

// The shader's stored form read into a new object (under the instance ID given, else a runtime
// one) and post-loaded on the current device; null (the problem printed) when it does not pack.
// On the Metal device the stored form carries the SPIR-V sub-programs too, as the data build makes.
inline Shader* LoadPackedShaderSource(const std::string& source, SInt32 instanceID = 0)
{
    PackedShader packed;
    ShaderPackProblem problem;
    ShaderPackOptions options;
    options.spirvPrograms = GetGfxDevice() != nullptr && GetGfxDevice()->GetRenderer() == kGfxRendererMetal;
    if (!PackShaderSource(source, packed, problem, options))
    {
        std::fprintf(stderr, "The shader did not pack (line %d): %s\n", int(problem.line), problem.message.c_str());
        return nullptr;
    }
    Shader* built = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    built->SetScriptTextForShader(CoreString(packed.text.c_str(), packed.text.size()));
    built->SetStoredSubProgramData(packed.compressed, packed.decompressedSize, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*built, bytes, 0);
    DestroySingleObject(built);
    Shader* loaded =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), instanceID, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*loaded, bytes, 0);
    loaded->PostLoadOnLoadingThread();
    loaded->PostLoad(0);
    return loaded;
}

// The text of a shader of the project's folder; empty when it cannot be read.
inline std::string ReadProjectShaderSource(const char* fileName)
{
    std::string source;
    if (!ReadStringFromFile(&source, std::string(ORVEX_PROJECT_SHADER_FOLDER) + "/" + fileName))
        std::fprintf(stderr, "The project shader %s could not be read\n", fileName);
    return source;
}
