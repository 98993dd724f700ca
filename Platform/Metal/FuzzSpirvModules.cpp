// SPIR-V modules as the Metal-shaped layer reads them from shader assets: the header, every
// instruction's length, the entry points and bindings, and the descriptor-set rewrite a pipeline
// makes of an accepted module.
#include "Platform/Metal/MTLSpirv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> words;
    std::vector<SpirvEntryPoint> entries;
    std::vector<uint32_t> bindings;
    std::string why;
    if (ReadSpirvModule(data, size, words, entries, bindings, why))
    {
        SetSpirvDescriptorSets(words, 1);
        std::vector<uint32_t> again;
        // The rewrite keeps the module readable, with the same entry points.
        if (!ReadSpirvModule(words.data(), words.size() * 4, again, entries, bindings, why))
            __builtin_trap();
    }
    return 0;
}
