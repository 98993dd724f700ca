/*
 * Turns PVRTC blocks into RGBA bytes one texel at a time. DecodePVRTCImage walks the texels that
 * fit the destination and calls Image::DecodeTexel, which takes a blend weight from the texel's
 * own block and uses it to mix two interpolated colours, A and B. Blocks are fetched through
 * GetBlock, which wraps grid positions, finds the block by its twiddled index and keeps recent
 * ones in a small cache. That cache changes inside const methods, so one Image must not serve two
 * threads at once.
 */
#include "Runtime/Textures/PVRTCDecoder.h"

#include <algorithm>
#include <cstring>

namespace PVRTCDecoderDetail
{
// Weights are eighths of colour B, indexed by the 2-bit code: 0 gives pure A, 8 pure B, and 3
// mixes five parts of A with three of B.
const int kWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

// Interpolated-modulation modes of 2 bits-per-pixel blocks.
enum ModulationMode
{
    kModulationDirect = 0,
    kModulationBoth = 1,
    kModulationHorizontal = 2,
    kModulationVertical = 3,
};

struct Colour
{
    int r, g, b, a; // 5-bit colour channels, 4-bit alpha
};

struct Block
{
    UInt32 modulation;
    UInt32 colour;
};

inline UInt32 ReadLittleEndian32(const UInt8* p)
{
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}

// Colour A: the low half of the colour word, its bit 0 being the mode bit.
Colour ColourA(UInt32 word)
{
    const UInt32 c = word & 0xFFFF;
    // Bit 15 marks an opaque colour. Blue has only 4 bits here because bit 0 is the mode bit, so
    // its top bit is repeated at the bottom: 0x10 becomes 0x11.
    if (c & 0x8000)
        return Colour{int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int((c & 0x1E) | ((c & 0x1E) >> 4)), 0xF};
    // The translucent layout stretches 4-bit red and green and 3-bit blue to 5 bits by repeating
    // top bits. Its 3-bit alpha is doubled, so it reaches 14 at most, while opaque colours carry
    // 15.
    return Colour{int(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)), int(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
                  int(((c & 0xE) << 1) | ((c & 0xE) >> 2)), int((c & 0x7000) >> 11)};
}

// Colour B: the high half of the colour word.
Colour ColourB(UInt32 word)
{
    const UInt32 c = word >> 16;
    if (c & 0x8000)
        return Colour{int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int(c & 0x1F), 0xF};
    return Colour{int(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)), int(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
                  int(((c & 0xF) << 1) | ((c & 0xF) >> 3)), int((c & 0x7000) >> 11)};
}

class Image
{
public:
    Image(const UInt8* source, size_t sourceBytes, int width, int height, bool twoBits)
        : m_Source(source), m_SourceBytes(sourceBytes), m_BlockWidth(twoBits ? 8 : 4),
          m_BlocksX(std::max(2, width / (twoBits ? 8 : 4))), m_BlocksY(std::max(2, height / 4)), m_TwoBits(twoBits)
    {
    }

    void DecodeTexel(int x, int y, UInt8* out) const
    {
        const Block own = GetBlock(FloorDiv(x, m_BlockWidth), FloorDiv(y, 4));
        const int lx = x - FloorDiv(x, m_BlockWidth) * m_BlockWidth;
        const int ly = y - FloorDiv(y, 4) * 4;
        int weight;
        bool punchThrough = false;
        if (m_TwoBits)
            weight = Weight2bpp(own, x, y, lx, ly);
        else
        {
            // Codes run row by row from the lowest bits: texel (1, 2) of a block uses bits 18 and
            // 19.
            const int code = int((own.modulation >> (2 * (ly * 4 + lx))) & 3);
            if (own.colour & 1)
            {
                weight = kPunchThroughWeights[code];
                punchThrough = code == 2;
            }
            else
                weight = kWeights[code];
        }

        // The texel's colours A and B blend the four blocks whose centres enclose it.
        const int halfX = m_BlockWidth / 2;
        // Subtracting half a block measures from block centres instead of corners. At x = 0 with
        // 4-texel blocks this gives bx = -1 and fx = 2, and GetBlock wraps -1 to the last column.
        const int bx = FloorDiv(x - halfX, m_BlockWidth), by = FloorDiv(y - 2, 4);
        const int fx = (x - halfX) - bx * m_BlockWidth, fy = (y - 2) - by * 4;
        const Block corners[4] = {GetBlock(bx, by), GetBlock(bx + 1, by), GetBlock(bx, by + 1),
                                  GetBlock(bx + 1, by + 1)};
        // The four weights add up to m_BlockWidth * 4, which is the scale Widen divides out.
        const int w[4] = {(m_BlockWidth - fx) * (4 - fy), fx * (4 - fy), (m_BlockWidth - fx) * fy, fx * fy};
        int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
        {
            const Colour ca = ColourA(corners[i].colour), cb = ColourB(corners[i].colour);
            a[0] += ca.r * w[i], a[1] += ca.g * w[i], a[2] += ca.b * w[i], a[3] += ca.a * w[i];
            b[0] += cb.r * w[i], b[1] += cb.g * w[i], b[2] += cb.b * w[i], b[3] += cb.a * w[i];
        }
        for (int c = 0; c < 4; ++c)
        {
            const int wideA = Widen(a[c], c == 3), wideB = Widen(b[c], c == 3);
            out[c] = UInt8((8 * wideA + weight * (wideB - wideA)) >> 3);
        }
        // This comes after the blend so that it overrides the alpha just written; the colour keeps
        // its halfway mix.
        if (punchThrough)
            out[3] = 0;
    }

private:
    static int FloorDiv(int value, int divisor)
    {
        // Plain division truncates toward zero and would put -1 in block 0; here -1 over 4 gives
        // -1.
        return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
    }

    // A sum of 5-bit colour (4-bit alpha) values weighted to 16 (4 bits per pixel) or 32 (2 bits),
    // widened to 8 bits by repeating the top bits.
    int Widen(int sum, bool alpha) const
    {
        // Full scale reaches exactly 255: at 4 bits a colour sum of 31 * 16 = 496 gives 7 + 248,
        // and an alpha sum of 15 * 16 = 240 gives 15 + 240.
        if (m_TwoBits)
            return alpha ? (sum >> 5) + (sum >> 1) : (sum >> 7) + (sum >> 2);
        return alpha ? (sum >> 4) + sum : (sum >> 6) + (sum >> 1);
    }

    // The block at grid position (bx, by), wrapping around the edges.
    Block GetBlock(int bx, int by) const
    {
        bx = ((bx % m_BlocksX) + m_BlocksX) % m_BlocksX;
        by = ((by % m_BlocksY) + m_BlocksY) % m_BlocksY;
        Block& cached = m_Cache[(by & 1) * 2 + (bx & 1)];
        // The parity of row and column picks the slot, and the key says which block fills it. Keys
        // start at -1, which no grid position produces.
        int& key = m_CacheKey[(by & 1) * 2 + (bx & 1)];
        const int wanted = by * m_BlocksX + bx;
        if (key != wanted)
        {
            const size_t offset = size_t(TwiddledIndex(UInt32(bx), UInt32(by))) * 8;
            // A null source comes with a byte count of 0, so this test fails before the pointer is
            // read.
            if (offset + 8 <= m_SourceBytes)
                cached = Block{ReadLittleEndian32(m_Source + offset), ReadLittleEndian32(m_Source + offset + 4)};
            else
                cached = Block{0, 0};
            key = wanted;
        }
        return cached;
    }

    // Morton order up to the smaller grid edge, y bits in even positions, x bits in odd ones; the
    // remaining high bits of the larger index follow.
    UInt64 TwiddledIndex(UInt32 bx, UInt32 by) const
    {
        const UInt32 smaller = UInt32(std::min(m_BlocksX, m_BlocksY));
        UInt64 index = 0;
        int shift = 0;
        UInt32 bit = 1;
        for (; bit < smaller; bit <<= 1, shift += 2)
        {
            if (by & bit)
                index |= UInt64(1) << shift;
            if (bx & bit)
                index |= UInt64(1) << (shift + 1);
        }
        // The loop leaves bit at the first power of two not below the smaller edge. On a 4 x 2
        // grid, block (3, 1) interleaves to 3; the rest, 2, shifted left by 1 adds 4, giving index
        // 7.
        const UInt32 rest = (m_BlocksX > m_BlocksY ? bx : by) & ~(bit - 1);
        return index | (UInt64(rest) << (shift / 2));
    }

    static ModulationMode Mode2bpp(const Block& block)
    {
        if ((block.colour & 1) == 0)
            return kModulationDirect;
        if ((block.modulation & 1) == 0)
            return kModulationBoth;
        return (block.modulation & (1U << 20)) ? kModulationVertical : kModulationHorizontal;
    }

    // The 2-bit code stored for texel (lx, ly) of a 2 bits-per-pixel block.
    static int StoredCode2bpp(const Block& block, int lx, int ly)
    {
        const ModulationMode mode = Mode2bpp(block);
        if (mode == kModulationDirect)
            return ((block.modulation >> (ly * 8 + lx)) & 1) ? 3 : 0;
        UInt32 bits = block.modulation;
        // The bits that select the mode are not modulation: the first texel repeats its high bit,
        // and in the one-axis modes so does the centre texel.
        bits = (bits & ~1U) | ((bits >> 1) & 1);
        if (mode != kModulationBoth)
            bits = (bits & ~(1U << 20)) | (((bits >> 21) & 1) << 20);
        // Only texels whose lx and ly have equal parity own a code in these modes, so lx / 2 packs
        // four codes into a row. The centre texel (4, 2) lands on bits 20 and 21.
        return int((bits >> (2 * (ly * 4 + lx / 2))) & 3);
    }

    int StoredWeight2bpp(int x, int y) const
    {
        const int bx = FloorDiv(x, 8), by = FloorDiv(y, 4);
        return kWeights[StoredCode2bpp(GetBlock(bx, by), x - bx * 8, y - by * 4)];
    }

    int Weight2bpp(const Block& own, int x, int y, int lx, int ly) const
    {
        const ModulationMode mode = Mode2bpp(own);
        if (mode == kModulationDirect || ((lx ^ ly) & 1) == 0)
            return kWeights[StoredCode2bpp(own, lx, ly)];
        const int width = m_BlocksX * 8, height = m_BlocksY * 4;
        // Block sides are even, so a direct neighbour has the opposite parity even across a block
        // or image edge, and therefore a stored code. Each neighbour is decoded by the mode of its
        // own block.
        const int left = StoredWeight2bpp((x - 1 + width) % width, y);
        const int right = StoredWeight2bpp((x + 1) % width, y);
        const int down = StoredWeight2bpp(x, (y - 1 + height) % height);
        const int up = StoredWeight2bpp(x, (y + 1) % height);
        if (mode == kModulationBoth)
            return (left + right + down + up + 2) / 4;
        // Averages round half up: weights 3 and 8 give (3 + 8 + 1) / 2 = 6.
        if (mode == kModulationHorizontal)
            return (left + right + 1) / 2;
        return (down + up + 1) / 2;
    }

    const UInt8* m_Source;
    size_t m_SourceBytes;
    int m_BlockWidth;
    int m_BlocksX;
    int m_BlocksY;
    bool m_TwoBits;
    // Neighbouring texels share blocks: one cached block per grid parity.
    mutable Block m_Cache[4] = {};
    mutable int m_CacheKey[4] = {-1, -1, -1, -1};
};
}

void DecodePVRTCImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                      bool twoBitsPerPixel, int destinationWidth, int destinationHeight)
{
    if (destination == nullptr || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const PVRTCDecoderDetail::Image image(source, source != nullptr ? sourceBytes : 0, width, height, twoBitsPerPixel);
    const int rows = std::min(height, destinationHeight);
    const int columns = std::min(width, destinationWidth);
    for (int y = 0; y < rows; ++y)
    {
        // Rows step by the full destination width even when the image is narrower; the texels
        // beyond it keep their old bytes.
        UInt8* out = destination + size_t(y) * size_t(destinationWidth) * 4;
        for (int x = 0; x < columns; ++x)
            image.DecodeTexel(x, y, out + size_t(x) * 4);
    }
}
