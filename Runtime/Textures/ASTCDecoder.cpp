/*
 * Decodes ASTC blocks into an RGBA image and crops that image into the caller's rows.
 * DecodeASTCImage checks its arguments, completes short data with constant blocks, borrows a codec
 * context, decodes into a temporary image and copies the overlapping part out. The contexts live
 * in one pool shared by all threads, sorted by block edge. A context must go back under the edge
 * index it was taken with.
 */
#include "Runtime/Textures/ASTCDecoder.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"

#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ASTCDecoderDetail
{
// The position of an edge here is also its list number in the pool: edge 8 is found at index 3, so
// its contexts lie in m_Free[3]. The array and m_Free must keep the same length.
const int kBlockEdges[6] = {4, 5, 6, 8, 10, 12};

// A constant-colour block of transparent black: stands in for blocks the data does not hold.
const UInt8 kTransparentBlock[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};

// Codec contexts hold the block-size tables, which take time to build; each decode borrows one for
// its block edge and gives it back, so decodes on several threads never share a context.
class ContextPool
{
public:
    ~ContextPool()
    {
        for (std::vector<astcenc_context*>& list : m_Free)
            for (astcenc_context* context : list)
                astcenc_context_free(context);
    }

    // Lends an idle context, or builds one if the list is empty; null means that the codec
    // refused. Building happens after the lock is released, so a slow build does not hold up other
    // threads. Two threads may then build for the same edge at once, and both contexts end up in
    // the pool.
    astcenc_context* Take(int edgeIndex, int edge)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            std::vector<astcenc_context*>& list = m_Free[edgeIndex];
            if (!list.empty())
            {
                astcenc_context* context = list.back();
                list.pop_back();
                return context;
            }
        }
        astcenc_config config;
        if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(edge), unsigned(edge), 1, ASTCENC_PRE_FASTEST,
                                ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
            return nullptr;
        astcenc_context* context = nullptr;
        if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
            return nullptr;
        return context;
    }

    void Give(int edgeIndex, astcenc_context* context)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free[edgeIndex].push_back(context);
    }

private:
    std::mutex m_Mutex;
    // Holds idle contexts only. One that is lent out belongs to its borrower until Give, and the
    // destructor does not see it.
    std::vector<astcenc_context*> m_Free[6];
};

ContextPool s_Contexts;
}

void DecodeASTCImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height, int blockEdge,
                     int destinationWidth, int destinationHeight)
{
    using namespace ASTCDecoderDetail;
    const int* edgeFound = std::find(kBlockEdges, kBlockEdges + 6, blockEdge);
    if (destination == nullptr || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0 ||
        edgeFound == kBlockEdges + 6)
        return;
    const int edgeIndex = int(edgeFound - kBlockEdges);
    // Partly covered blocks count as whole ones: 7 x 7 texels with edge 5 give (7 + 4) / 5 = 2
    // blocks each way, so 4 blocks and 64 bytes.
    const size_t blocks = size_t((width + blockEdge - 1) / blockEdge) * size_t((height + blockEdge - 1) / blockEdge);
    const size_t needed = blocks * 16;
    if (source == nullptr)
        sourceBytes = 0;

    // Short data is completed with transparent blocks so that the codec never reads past it.
    UInt8* padded = nullptr;
    const UInt8* data = source;
    if (sourceBytes < needed)
    {
        padded = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, needed));
        // Cuts off an incomplete last block: of 20 bytes, 16 are copied and the other 4 are
        // ignored.
        const size_t whole = sourceBytes / 16 * 16;
        if (whole > 0)
            std::memcpy(padded, source, whole);
        for (size_t offset = whole; offset < needed; offset += 16)
            std::memcpy(padded + offset, kTransparentBlock, 16);
        data = padded;
    }

    const size_t imageBytes = size_t(width) * size_t(height) * 4;
    UInt8* pixels = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, imageBytes));
    // Cleared first, so texels the codec never writes, or all of them when there is no context,
    // come out as transparent black.
    std::memset(pixels, 0, imageBytes);
    astcenc_context* context = s_Contexts.Take(edgeIndex, blockEdge);
    if (context == nullptr)
        ASTCencInternalError(__FILE__, __LINE__);
    else
    {
        void* slices[1] = {pixels};
        astcenc_image image;
        image.dim_x = unsigned(width);
        image.dim_y = unsigned(height);
        image.dim_z = 1;
        image.data_type = ASTCENC_TYPE_U8;
        image.data = slices;
        const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // Errors are reported; the texels decoded so far are still used.
        if (astcenc_decompress_image(context, data, needed, &image, &swizzle, 0) != ASTCENC_SUCCESS)
            ASTCencInternalError(__FILE__, __LINE__);
        // Readies the context for another image before it returns to the pool, also after a failed
        // decode.
        astcenc_decompress_reset(context);
        s_Contexts.Give(edgeIndex, context);
    }

    const int rows = std::min(height, destinationHeight);
    // The two images have different strides. A 7 x 7 image in an 8 x 8 destination copies 28 bytes
    // into each 32-byte row, and the eighth texel and the eighth row keep their old contents.
    const size_t rowBytes = size_t(std::min(width, destinationWidth)) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + size_t(y) * size_t(destinationWidth) * 4, pixels + size_t(y) * size_t(width) * 4,
                    rowBytes);
    ORVEX_FREE(kMemTempAlloc, pixels);
    ORVEX_FREE(kMemTempAlloc, padded);
}
