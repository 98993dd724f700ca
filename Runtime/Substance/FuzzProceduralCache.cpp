// An output-cache file read back from disk: header, sizes and the LZ4 block.
#include "Runtime/Substance/ProceduralCacheFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubstanceOutputTexture output;
    std::string error;
    if (DecodeProceduralCacheFile(
            data, size, [](size_t bytes, size_t) { return std::malloc(bytes); }, std::free, output, error))
    {
        // What reads must hold exactly the chain its header names.
        if (output.size != ProceduralMipChainSize(output.width, output.height, output.mipCount))
            std::abort();
        std::free(output.pixels);
    }
    return 0;
}
