/*
 * Checks which sizes and formats a pixel buffer accepts, and that a Metal cache turns a buffer
 * into a texture with the same bytes. The first test works in memory alone, while the second needs
 * a device and is skipped without one. There the bytes go from an array into a buffer, through the
 * cache into a texture and back out, so one comparison covers the whole path.
 */
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Metal/MTLDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace CoreVideoTests
{

TEST(PixelBuffers, OnlyBGRAOfABoundedSize)
{
    // Each refused row breaks a single rule, so its status can have one cause: 8193 x 1, for
    // example, is one past the largest side.
    struct
    {
        int width, height;
        uint32_t format;
        int status;
    } cases[] = {
        {64, 48, kCVPixelFormatType_32BGRA, kCVReturnSuccess},
        {0, 48, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
        {64, -1, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
        {kCVPixelBufferMaxSide + 1, 1, kCVPixelFormatType_32BGRA, kCVReturnInvalidSize},
        {64, 48, 0x34323076, kCVReturnInvalidPixelFormat},
    };
    for (const auto& c : cases)
    {
        PixelBufferAttributes attributes;
        attributes.pixelFormat = c.format;
        // 1 is none of the layer's statuses, so a Create that left it unwritten would fail the
        // comparison.
        int status = 1;
        std::shared_ptr<PixelBuffer> buffer = PixelBuffer::Create(c.width, c.height, attributes, status);
        EXPECT_EQ(c.status, status) << c.width << "x" << c.height;
        EXPECT_EQ(c.status == kCVReturnSuccess, buffer != nullptr);
    }
    int status = 0;
    const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two BGRA pixels take 8 bytes, so rows 4 bytes apart are too short for the width.
    EXPECT_EQ(nullptr, PixelBuffer::CreateWithBytes(2, 1, row, 4, status));
    EXPECT_EQ(kCVReturnInvalidArgument, status);
}

// On the Metal device (over Vulkan) a cache makes BGRA 8-bit textures holding the buffer's pixels.
TEST(MetalTextureCache, MakesBGRATexturesOfPixelBuffers)
{
    std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
    if (device == nullptr)
        GTEST_SKIP() << "No Vulkan device.";
    std::shared_ptr<TextureCache> cache;
    ASSERT_EQ(kCVReturnSuccess, TextureCache::CreateMetal(device, cache));
    EXPECT_TRUE(cache->IsMetal());
    // All four pixels differ, so swapped channels, rows or columns would show in the comparison.
    const uint8_t bgra[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    int status = 0;
    std::shared_ptr<PixelBuffer> image = PixelBuffer::CreateWithBytes(2, 2, bgra, 8, status);
    std::shared_ptr<CVTexture> texture;
    ASSERT_EQ(kCVReturnSuccess, cache->CreateMetalTextureFromImage(image, MTLPixelFormatBGRA8Unorm, 2, 2, texture));
    ASSERT_NE(nullptr, texture->GetMetalTexture());
    EXPECT_EQ(0u, texture->GetName());
    EXPECT_EQ(MTLPixelFormatBGRA8Unorm, texture->GetMetalTexture()->pixelFormat());
    uint8_t back[16] = {};
    MTLRegion region;
    region.origin = {0, 0, 0};
    region.size = {2, 2, 1};
    texture->GetMetalTexture()->getBytes(back, 8, region, 0);
    EXPECT_EQ(0, std::memcmp(bgra, back, sizeof(back)));

    // The image is still valid and 2 x 2, so each refusal comes from the one changed argument: the
    // format here, the width below.
    EXPECT_EQ(kCVReturnInvalidArgument,
              cache->CreateMetalTextureFromImage(image, MTLPixelFormatRGBA8Unorm, 2, 2, texture));
    EXPECT_EQ(kCVReturnInvalidArgument,
              cache->CreateMetalTextureFromImage(image, MTLPixelFormatBGRA8Unorm, 3, 2, texture));
    EXPECT_EQ(kCVReturnInvalidArgument, TextureCache::CreateMetal(nullptr, cache));
}

} // namespace CoreVideoTests
