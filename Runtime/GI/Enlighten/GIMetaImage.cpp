/*
 * Fills and shrinks RGBA8 images on the CPU. DilateAndDownsample drives the work: it copies the
 * input, runs dilation passes between two buffers, then halves the result in place and copies it
 * out. Alpha 0 marks an empty texel throughout, and dilation gives a colour only to such texels.
 * Chart ids are indexed like the full-size image, so dilation has to come before any halving.
 */
#include "Runtime/GI/Enlighten/GIMetaImage.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <cstring>
#include <utility>

namespace
{
// Weights each covered neighbour's colour by its alpha. Red 200 at alpha 255 and red 100 at alpha
// 51 give (200 + 0.2 * 100) / 1.2, rounded to 183, and the alpha is the plain mean of the covered
// ones, 153.
bool DilateFrom(const UInt8* pixels, int texel, UInt8* out, const int* offsets, int count, const SInt32* chartIds)
{
    float sumA = 0.0F, sumR = 0.0F, sumG = 0.0F, sumB = 0.0F;
    int covered = 0;
    for (int i = 0; i < count; ++i)
    {
        const int neighbour = texel + offsets[i];
        if (chartIds != nullptr && chartIds[neighbour] != chartIds[texel])
            continue;
        const UInt8* n = pixels + neighbour * 4;
        // Empty neighbours count neither in the sums nor in the alpha's mean. This also drops the
        // texel itself, whose offset 0 is in the list DilateImage builds.
        if (n[3] == 0)
            continue;
        const float a = float(n[3]) / 255.0F;
        sumA += a;
        sumR += a * float(n[0]) / 255.0F;
        sumG += a * float(n[1]) / 255.0F;
        sumB += a * float(n[2]) / 255.0F;
        ++covered;
    }
    // Leaves before out is written and before a division by a zero sumA.
    if (covered == 0)
        return false;
    // Rounded to nearest: truncation would put about a third of the colours one step low.
    out[0] = UInt8(sumR / sumA * 255.0F + 0.5F);
    out[1] = UInt8(sumG / sumA * 255.0F + 0.5F);
    out[2] = UInt8(sumB / sumA * 255.0F + 0.5F);
    out[3] = UInt8(sumA / float(covered) * 255.0F + 0.5F);
    return true;
}
}

bool DilateTexel(const UInt8* pixels, int texel, UInt8* out, const int* offsets, int count)
{
    return DilateFrom(pixels, texel, out, offsets, count, nullptr);
}

bool DilateTexelInChart(const UInt8* pixels, int texel, UInt8* out, const int* offsets, int count,
                        const SInt32* chartIds)
{
    return DilateFrom(pixels, texel, out, offsets, count, chartIds);
}

void DilateImage(const UInt8* source, UInt8* target, int width, int height, int stride, const SInt32* chartIds)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int texel = y * stride + x;
            if (source[texel * 4 + 3] != 0)
            {
                std::memcpy(target + texel * 4, source + texel * 4, 4);
                continue;
            }
            // The neighbourhood that stays inside the image.
            int offsets[9];
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                        offsets[count++] = dy * stride + dx;
            // The result is ignored: when no neighbour is covered, the target texel keeps what it
            // held, so the caller must supply a target with alpha 0 there.
            if (chartIds != nullptr)
                DilateTexelInChart(source, texel, target + texel * 4, offsets, count, chartIds);
            else
                DilateTexel(source, texel, target + texel * 4, offsets, count);
        }
    }
}

// Blocks are read before they are overwritten: the write position y * outStride + x never passes
// the block's first texel, and the result is held aside because the first block overlaps its own
// output. An odd last row or column is dropped.
void DownsampleImage2x(UInt8* pixels, int width, int height, int stride)
{
    const int outWidth = width / 2, outHeight = height / 2, outStride = stride / 2;
    for (int y = 0; y < outHeight; ++y)
    {
        for (int x = 0; x < outWidth; ++x)
        {
            const UInt8* a = pixels + ((2 * y) * stride + 2 * x) * 4;
            const UInt8* b = pixels + ((2 * y + 1) * stride + 2 * x) * 4;
            UInt8 result[4];
            for (int c = 0; c < 4; ++c)
                result[c] = UInt8((int(a[c]) + int(a[4 + c]) + int(b[c]) + int(b[4 + c])) / 4);
            std::memcpy(pixels + (y * outStride + x) * 4, result, 4);
        }
    }
}

void SwizzleARGBToRGBA(UInt8* pixels, int width, int height)
{
    for (int i = 0; i < width * height; ++i)
    {
        UInt8* t = pixels + i * 4;
        const UInt8 a = t[0];
        t[0] = t[1];
        t[1] = t[2];
        t[2] = t[3];
        t[3] = a;
    }
}

bool DilateAndDownsample(const UInt8* pixels, int width, int height, int downsampleCount, int dilationCount,
                         UInt8* destination, const SInt32* chartIds)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The second buffer starts at zero so that texels a pass cannot fill stay empty. In later
    // passes the older image serves as target, and a texel empty now was empty there too.
    dynamic_array<UInt8> first(bytes, UInt8(0), kMemTempAlloc), second(bytes, UInt8(0), kMemTempAlloc);
    std::memcpy(first.data(), pixels, bytes);
    UInt8* current = first.data();
    UInt8* other = second.data();
    for (int i = 0; i < dilationCount; ++i)
    {
        DilateImage(current, other, width, height, width, chartIds);
        // After the swap, current is the newest image, also when dilationCount is 0.
        std::swap(current, other);
    }
    int w = width, h = height, stride = width;
    for (int i = 0; i < downsampleCount; ++i)
    {
        DownsampleImage2x(current, w, h, stride);
        w /= 2;
        h /= 2;
        stride /= 2;
    }
    // The destination needs room for the halved size only: 8 x 8 with two halvings copies 2 x 2
    // texels, 16 bytes.
    std::memcpy(destination, current, size_t(w) * size_t(h) * 4);
    return true;
}
