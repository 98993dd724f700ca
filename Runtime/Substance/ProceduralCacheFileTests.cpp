/*
 * Checks the cache file format from outside: names and chain sizes first, then one full trip
 * through encoder and decoder, then a table of damaged files. The last two start from the small
 * texture of MakeChain, whose 684 bytes are the figure the damaged headers are measured against.
 * The refusal cases compare the exact message, so they show which check caught the damage and
 * depend on the order of checks in the decoder.
 */
#include "Runtime/Substance/ProceduralCacheFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// The alignment is dropped and malloc is used, so that the buffers can be released with std::free.
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}

// The texture points into the pixels vector. A move keeps that pointer good, but a copied Chain
// would still point at the buffer of the one it was copied from.
struct Chain
{
    std::vector<UInt8> pixels;
    SubstanceOutputTexture texture;
};

// A 16 x 8 output with its full chain (5 levels), texels numbered.
Chain MakeChain()
{
    Chain chain;
    chain.pixels.resize(ProceduralMipChainSize(16, 8, 0));
    // Values wrap at 256 and differ between neighbours, so shifted or swapped bytes would show.
    for (size_t i = 0; i < chain.pixels.size(); ++i)
        chain.pixels[i] = UInt8(i * 7 / 3);
    // The last two zeros are the pixel format and the mip count, where 0 stands for the full
    // chain.
    chain.texture = {chain.pixels.data(), chain.pixels.size(), 16, 8, 0, 0};
    return chain;
}

TEST(ProceduralCacheFile, NamesAndChainSizes)
{
    const UInt8 hash[16] = {1, 200, 0};
    // The hash has 14 zero bytes after 1 and 200: one is in the literal and 13 are appended.
    EXPECT_EQ("12000" + std::string(13, '0'), ProceduralCacheFolderName(hash));
    EXPECT_EQ("4294967295.cache", ProceduralCacheFileName(0xFFFFFFFFu));
    // 16 x 8 full chain: 16x8, 8x4, 4x2, 2x1, 1x1.
    EXPECT_EQ((128u + 32 + 8 + 2 + 1) * 4, ProceduralMipChainSize(16, 8, 0));
    EXPECT_EQ(128u * 4, ProceduralMipChainSize(16, 8, 1));
    // 9 levels are cut down to the 5 that exist.
    EXPECT_EQ(ProceduralMipChainSize(16, 8, 0), ProceduralMipChainSize(16, 8, 9));
    EXPECT_EQ(0u, ProceduralMipChainSize(0, 8, 1));
}

TEST(ProceduralCacheFile, RoundTripsAnOutput)
{
    const Chain chain = MakeChain();
    std::vector<UInt8> file;
    std::string error;
    ASSERT_TRUE(EncodeProceduralCacheFile(chain.texture, 3, file, error)) << error;
    // Channel order 3 must appear at byte 9, between the format and the mip count. It is checked
    // here in the raw bytes because the decoder does not hand it back.
    const UInt8 header[12] = {0x01, 0x0D, 0x00, 0xF0, 16, 0, 8, 0, 0, 3, 0, 0};
    ASSERT_GT(file.size(), 20u);
    EXPECT_EQ(0, std::memcmp(header, file.data(), 12));
    SubstanceOutputTexture read;
    ASSERT_TRUE(DecodeProceduralCacheFile(file.data(), file.size(), Allocate, std::free, read, error)) << error;
    EXPECT_EQ(16u, read.width);
    EXPECT_EQ(8u, read.height);
    // Builds a vector from the decoded range, so that length and content are compared together.
    EXPECT_EQ(chain.pixels, std::vector<UInt8>(read.pixels, read.pixels + read.size));
    std::free(read.pixels);
}

// Each damaged file is refused before a pixel buffer is allocated, or with it freed again.
TEST(ProceduralCacheFile, DamagedFilesAreRefused)
{
    const Chain chain = MakeChain();
    std::vector<UInt8> good;
    std::string error;
    ASSERT_TRUE(EncodeProceduralCacheFile(chain.texture, 0, good, error));
    // Copies the good file and overwrites bytes from the given offset; the length stays, so the
    // size check still passes unless the size field itself is hit.
    auto with = [&](size_t at, std::initializer_list<UInt8> bytes) {
        std::vector<UInt8> file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    // Worked values: width 32 needs 1372 bytes, a single level 512, and the altered size field
    // says 10000, while the file holds 684. In the damaged block, four 0xFF bytes announce at
    // least 15 + 3 x 255 = 780 literals, more than fit in 684.
    struct Case
    {
        const char* what;
        std::vector<UInt8> file;
        const char* message;
    } cases[] = {
        {"short", std::vector<UInt8>(good.begin(), good.begin() + 19), "the cache file ends inside its header"},
        {"magic", with(0, {0x02}), "the cache file's magic is wrong"},
        {"one byte short", std::vector<UInt8>(good.begin(), good.end() - 1),
         "the cache file's size is not its compressed size and header"},
        {"compressed 0", with(12, {0, 0, 0, 0}), "the cache file's size is not its compressed size and header"},
        {"pixel format", with(8, {7}), "the cache file holds a pixel format the kit does not generate"},
        // The header says 32 x 8 but the block holds the 16 x 8 chain: never read past it.
        {"wider header", with(4, {32}), "the cache file's uncompressed size is not the mip chain of its header"},
        {"uncompressed size", with(16, {0x10, 0x27, 0, 0}),
         "the cache file's uncompressed size is not the mip chain of its header"},
        {"huge chain", with(4, {0xFF, 0xFF, 0xFF, 0xFF}),
         "the cache file's uncompressed size is not the mip chain of its header"},
        {"fewer levels", with(10, {1}), "the cache file's uncompressed size is not the mip chain of its header"},
        // The whole chain of 16 x 8 is 5 levels: a sixth is damage, whatever the sizes say.
        {"more levels", with(10, {6}), "the cache file's mip count is more than its size's chain"},
        {"damaged block", with(20, {0xFF, 0xFF, 0xFF, 0xFF}), "the cache file's data does not decompress to its size"},
    };
    for (const Case& c : cases)
    {
        SubstanceOutputTexture read;
        // Cleared so that a message left by the case before cannot satisfy the comparison.
        error.clear();
        EXPECT_FALSE(DecodeProceduralCacheFile(c.file.data(), c.file.size(), Allocate, std::free, read, error))
            << c.what;
        EXPECT_EQ(c.message, error) << c.what;
        // The caller must be left with no pointer, including in the last case, where a buffer had
        // been allocated.
        EXPECT_EQ(nullptr, read.pixels) << c.what;
    }
}
} // namespace
