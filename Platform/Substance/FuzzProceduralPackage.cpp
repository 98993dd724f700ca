// A stored procedural package from outside: read it, and when it reads, link its outputs, give
// each image input an image of the size it is read at, and evaluate each output; its counts and
// sizes are bounded before anything is reserved for them.
#include "Platform/Substance/ProceduralGraph.h"
#include "Platform/Substance/SubstanceKit.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    procedural::Graph graph;
    std::string error;
    if (!procedural::ReadGraph(data, size, graph, error))
        return 0;
    // What reads must write back to the same bytes.
    if (procedural::WriteGraph(graph) != std::vector<UInt8>(data, data + size))
        std::abort();

    using namespace substance;
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    LinkerContextInit(&context, kLinkerVersion, 27);
    LinkerHandleInit(&linker, context);
    if (LinkerHandlePushAssemblyMemory(linker, data, size) != kOk)
        std::abort();
    for (const procedural::GraphOutput& output : graph.outputs)
        LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, output.uid);
    const void* linked = nullptr;
    size_t linkedSize = 0;
    if (LinkerHandleLink(linker, &linked, &linkedSize) == kOk)
    {
        Context* engine = nullptr;
        ContextCallbacks callbacks = {
            [](size_t bytes, size_t) { return std::malloc(bytes); }, std::free,
            [](Handle*, UInt32, const OutputTexture& texture, void*) { std::free(texture.pixels); }, nullptr};
        ContextInit(&engine, callbacks);
        Handle* handle = nullptr;
        if (HandleInit(&handle, engine, linked, linkedSize, nullptr) != kOk)
            std::abort();
        std::vector<UInt8> texels;
        InputDesc desc;
        for (UInt32 index = 0; HandleGetInputDesc(handle, index, &desc) == kOk; ++index)
        {
            if (desc.type != procedural::kInputImage)
                continue;
            const UInt32 width = 1u << UInt32(desc.defaultValue[0]), height = 1u << UInt32(desc.defaultValue[1]);
            texels.resize(size_t(width) * height * 4);
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = UInt8(i * 37 + index);
            const InputImage image = {width, height, width * 4, 0, texels.data()};
            if (HandleSetInput(handle, kSetInputValue, index, desc.type, &image, 0) != kOk)
                std::abort();
        }
        std::vector<UInt32> uids;
        for (const procedural::GraphOutput& output : graph.outputs)
            uids.push_back(output.uid);
        if (HandlePushOutputs(handle, kPushOutputsToCompute, uids.data(), UInt32(uids.size()), 0) == kOk)
            HandleCompute(handle, 0);
        HandleRelease(handle);
        ContextRelease(engine);
    }
    LinkerHandleRelease(linker);
    LinkerContextRelease(context);
    return 0;
}
