/*
 * Decodes ETC and EAC data to RGBA32 one 4 x 4 block at a time. The three public functions differ
 * only in the block kind they hand to DecodeImage, which walks the block grid, decodes each block
 * into a local texel buffer and copies out the part that fits the destination. DecodeColourBlock
 * loads the block as one 64-bit word, chooses the mode and passes the word to that mode's decoder,
 * which writes through SetTexel. The tables are constant and nothing is kept between calls, so
 * calls with separate destinations are independent.
 */
#include "Runtime/Textures/ETCDecoder.h"

#include <algorithm>
#include <cstring>

namespace ETCDecoderDetail
{
// Texels of one block, index y * 4 + x, four bytes each.
typedef UInt8 BlockTexels[16][4];

// The row is a sub-block's 3-bit table number, the column the 2-bit texel index. The columns run
// small plus, large plus, small minus, large minus, so the high index bit is the sign: row 0,
// index 3 gives -8.
const int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Offsets of the T and H paint colours, picked by a 3-bit number that the two modes assemble
// differently.
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// The row comes from bits 51..48 of the alpha block, the column from a texel's 3-bit index.
// Columns 0 to 3 lower the base, 4 to 7 raise it or, in one row, leave it.
const int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The first byte lands in bits 63..56 whatever the host's byte order, so the bit numbers used
// below hold everywhere. Reading by bytes also puts no alignment demand on the source.
inline UInt64 ReadBigEndian64(const UInt8* p)
{
    UInt64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Both ends are inclusive: Bits(word, 39, 37) is a 3-bit value. The result is cut to 32 bits, and
// a range of all 64 bits would shift by 64, which is undefined.
inline UInt32 Bits(UInt64 word, int high, int low)
{
    return UInt32((word >> low) & ((UInt64(1) << (high - low + 1)) - 1));
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The Extend functions widen a channel to 8 bits by repeating its top bits at the bottom, so that
// zero stays 0 and the maximum becomes exactly 255. Here 17 x v equals (v << 4) | v.
inline int Extend4(UInt32 v)
{
    return int(v * 17);
}
// 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255.
inline int Extend5(UInt32 v)
{
    return int((v << 3) | (v >> 2));
}
inline int Extend6(UInt32 v)
{
    return int((v << 2) | (v >> 4));
}
inline int Extend7(UInt32 v)
{
    return int((v << 1) | (v >> 6));
}

// The 2-bit index of texel (x, y): the most significant bit at 16 + i, the least at i, i = x * 4 + y.
inline int TexelIndex(UInt64 word, int x, int y)
{
    // Indices run down the columns while BlockTexels runs along the rows: texel (1, 2) has i = 6,
    // so it takes bits 22 and 6 but is stored at entry 9.
    const int i = x * 4 + y;
    return int(((word >> (16 + i)) & 1) << 1 | ((word >> i) & 1));
}

// Colours may arrive out of range, as the modes add offsets without checking, and are clamped
// here. Alpha is not clamped: callers pass 0 or 255.
inline void SetTexel(BlockTexels& out, int x, int y, int r, int g, int b, int a)
{
    UInt8* t = out[y * 4 + x];
    t[0] = UInt8(Clamp255(r));
    t[1] = UInt8(Clamp255(g));
    t[2] = UInt8(Clamp255(b));
    t[3] = UInt8(a);
}

// Individual and differential modes: two sub-blocks (side by side, or stacked with the flip bit),
// each a base colour moved by a modifier table entry.
void DecodeSubBlocks(UInt64 word, const int base[2][3], bool punchThrough, bool opaque, BlockTexels& out)
{
    const bool flip = (word >> 32) & 1;
    const int tables[2] = {int(Bits(word, 39, 37)), int(Bits(word, 36, 34))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // With flip the halves are the top and bottom two rows, without it the left and right
            // two columns.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = TexelIndex(word, x, y);
            // Without the opaque bit, index 2 means a transparent texel instead of its modifier.
            // Colour is zeroed along with alpha.
            if (punchThrough && !opaque && index == 2)
            {
                SetTexel(out, x, y, 0, 0, 0, 0);
                continue;
            }
            // In the same case index 0 is the unchanged base colour, while 1 and 3 keep their
            // large modifiers. Otherwise a base of 132 with table 0 and index 3 gives 132 - 8 =
            // 124 in every channel.
            const int modifier = punchThrough && !opaque && index == 0 ? 0 : kModifiers[tables[sub]][index];
            SetTexel(out, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
        }
    }
}

// T and H modes: four paint colours chosen directly by the texel index.
void DecodePaintColours(UInt64 word, const int paint[4][3], bool punchThrough, bool opaque, BlockTexels& out)
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // A non-opaque punch-through block gives up paint colour 2 for transparency; the other
            // three stay usable.
            const int index = TexelIndex(word, x, y);
            if (punchThrough && !opaque && index == 2)
                SetTexel(out, x, y, 0, 0, 0, 0);
            else
                SetTexel(out, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
    }
}

void DecodeTMode(UInt64 word, bool punchThrough, bool opaque, BlockTexels& out)
{
    // The red bits step over bit 58, and bits 63..61 are not read either: they serve to push the
    // differential red sum out of range, which is what selects this mode.
    const int c1[3] = {Extend4((Bits(word, 60, 59) << 2) | Bits(word, 57, 56)), Extend4(Bits(word, 55, 52)),
                       Extend4(Bits(word, 51, 48))};
    const int c2[3] = {Extend4(Bits(word, 47, 44)), Extend4(Bits(word, 43, 40)), Extend4(Bits(word, 39, 36))};
    // Bit 33 is skipped because it is the differential or opaque bit. Bits 35..34 = 2 with bit 32
    // = 1 give entry 5, a distance of 32.
    const int d = kDistances[(Bits(word, 35, 34) << 1) | Bits(word, 32, 32)];
    // The order is fixed by the texel index: the first colour alone, then the second raised, plain
    // and lowered.
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaintColours(word, paint, punchThrough, opaque, out);
}

void DecodeHMode(UInt64 word, bool punchThrough, bool opaque, BlockTexels& out)
{
    const UInt32 r1 = Bits(word, 62, 59);
    const UInt32 g1 = (Bits(word, 58, 56) << 1) | Bits(word, 52, 52);
    const UInt32 b1 = (Bits(word, 51, 51) << 3) | Bits(word, 49, 47);
    const UInt32 r2 = Bits(word, 46, 43), g2 = Bits(word, 42, 39), b2 = Bits(word, 38, 35);
    // The lowest bit of the distance number is not stored but follows from which colour is larger,
    // compared as packed 12-bit values. Equal colours count as 1, so the order in which the two
    // are stored carries information.
    const UInt32 order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int d = kDistances[(Bits(word, 34, 34) << 2) | (Bits(word, 32, 32) << 1) | order];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaintColours(word, paint, punchThrough, opaque, out);
}

// Planar mode: three colours (origin, horizontal, vertical) spanning a plane; always opaque.
void DecodePlanarMode(UInt64 word, BlockTexels& out)
{
    // Red and blue have 6 bits and green 7. The gaps at bits 63, 55, 47..45 and 42 are left for
    // steering the differential sums: red and green in range, blue out of it.
    const int o[3] = {Extend6(Bits(word, 62, 57)), Extend7((Bits(word, 56, 56) << 6) | Bits(word, 54, 49)),
                      Extend6((Bits(word, 48, 48) << 5) | (Bits(word, 44, 43) << 3) | Bits(word, 41, 39))};
    const int h[3] = {Extend6((Bits(word, 38, 34) << 1) | Bits(word, 32, 32)), Extend7(Bits(word, 31, 25)),
                      Extend6(Bits(word, 24, 19))};
    const int v[3] = {Extend6(Bits(word, 18, 13)), Extend7(Bits(word, 12, 6)), Extend6(Bits(word, 5, 0))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            int c[3];
            // h and v are the colours at x = 4 and y = 4, one step outside the block, and the 2
            // rounds to nearest. With o = 0, h = 255, v = 0, texel (3, 0) is (765 + 2) >> 2 = 191.
            // Far corners can leave 0..255, so SetTexel's clamp is needed.
            for (int i = 0; i < 3; ++i)
                c[i] = (x * (h[i] - o[i]) + y * (v[i] - o[i]) + 4 * o[i] + 2) >> 2;
            SetTexel(out, x, y, c[0], c[1], c[2], 255);
        }
    }
}

// One ETC2 colour block (ETC1 blocks decode identically). With punchThrough, bit 33 is the opaque
// bit and the individual mode does not exist.
void DecodeColourBlock(const UInt8* block, bool punchThrough, BlockTexels& out)
{
    const UInt64 word = ReadBigEndian64(block);
    const bool differential = punchThrough || ((word >> 33) & 1);
    const bool opaque = (word >> 33) & 1;
    if (!differential)
    {
        // Each colour byte holds the first sub-block's 4-bit value in its high half and the
        // second's in its low half.
        const int base[2][3] = {
            {Extend4(Bits(word, 63, 60)), Extend4(Bits(word, 55, 52)), Extend4(Bits(word, 47, 44))},
            {Extend4(Bits(word, 59, 56)), Extend4(Bits(word, 51, 48)), Extend4(Bits(word, 43, 40))}};
        DecodeSubBlocks(word, base, false, true, out);
        return;
    }
    // Reads three bits as two's complement, -4 to 3: 5 becomes -3.
    auto signed3 = [](UInt32 v) { return int(v) - ((v & 4) ? 8 : 0); };
    const int r = int(Bits(word, 63, 59)), g = int(Bits(word, 55, 51)), b = int(Bits(word, 47, 43));
    const int r2 = r + signed3(Bits(word, 58, 56));
    const int g2 = g + signed3(Bits(word, 50, 48));
    const int b2 = b + signed3(Bits(word, 42, 40));
    // A sum outside 0..31 is not an error but the mode switch, and the first channel to overflow
    // decides, so the order of these tests matters. Red 30 with delta 3 gives 33 and selects T
    // mode whatever green and blue hold.
    if (r2 < 0 || r2 > 31)
        DecodeTMode(word, punchThrough, opaque, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(word, punchThrough, opaque, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanarMode(word, out);
    else
    {
        const int base[2][3] = {{Extend5(UInt32(r)), Extend5(UInt32(g)), Extend5(UInt32(b))},
                                {Extend5(UInt32(r2)), Extend5(UInt32(g2)), Extend5(UInt32(b2))}};
        DecodeSubBlocks(word, base, punchThrough, opaque, out);
    }
}

// The 8-bit EAC alpha block: base + modifier x multiplier, clamped.
void DecodeAlphaBlock(const UInt8* block, BlockTexels& out)
{
    const UInt64 word = ReadBigEndian64(block);
    const int base = int(Bits(word, 63, 56));
    const int multiplier = int(Bits(word, 55, 52));
    const int* modifiers = kAlphaModifiers[Bits(word, 51, 48)];
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            // Texels go down the columns here too, with texel 0 in the highest index bits, 47..45,
            // and texel 15 in bits 2..0.
            const int i = x * 4 + y;
            const int index = int(Bits(word, 47 - 3 * i, 45 - 3 * i));
            // Only the alpha byte is written, leaving the colour in place. Base 100, multiplier 3,
            // row 0 and index 7 give 100 + 14 x 3 = 142.
            out[y * 4 + x][3] = UInt8(Clamp255(base + modifiers[index] * multiplier));
        }
    }
}

enum BlockKind
{
    kBlockRGB,
    kBlockRGBA1,
    kBlockRGBA8,
};

// width and height describe the stored level and fix the block grid; the destination size only
// clips what is written. Destination texels beyond the grid are left untouched.
void DecodeImage(BlockKind kind, UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                 int destinationWidth, int destinationHeight)
{
    if (destination == nullptr || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const size_t blockBytes = kind == kBlockRGBA8 ? 16 : 8;
    // A partly used edge block is still stored whole, so the count rounds up: width 5 takes 2
    // blocks.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const size_t rowPitch = size_t(destinationWidth) * 4;
    for (int by = 0; by < blocksY; ++by)
    {
        // With a destination height of 6, block row 1 writes 2 rows. Once nothing is left, later
        // block rows cannot fit either.
        const int rows = std::min(4, destinationHeight - 4 * by);
        if (rows <= 0)
            break;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const int columns = std::min(4, destinationWidth - 4 * bx);
            if (columns <= 0)
                break;
            BlockTexels texels;
            // Computed from the full grid rather than advanced per block, so leaving the column
            // loop early does not shift the next row's blocks.
            const size_t offset = (size_t(by) * size_t(blocksX) + size_t(bx)) * blockBytes;
            if (source == nullptr || offset + blockBytes > sourceBytes)
                std::memset(texels, 0, sizeof(texels));
            else if (kind == kBlockRGBA8)
            {
                // Colour must come first: it sets every alpha byte to 255, which the alpha block
                // then replaces.
                DecodeColourBlock(source + offset + 8, false, texels);
                DecodeAlphaBlock(source + offset, texels);
            }
            else
                DecodeColourBlock(source + offset, kind == kBlockRGBA1, texels);
            // texels[j * 4] starts row j, whose four texels are contiguous, so one copy covers the
            // visible columns.
            for (int j = 0; j < rows; ++j)
                std::memcpy(destination + size_t(4 * by + j) * rowPitch + size_t(4 * bx) * 4, texels[j * 4],
                            size_t(columns) * 4);
        }
    }
}
}

void DecodeETC2RGBImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                        int destinationWidth, int destinationHeight)
{
    ETCDecoderDetail::DecodeImage(ETCDecoderDetail::kBlockRGB, destination, source, sourceBytes, width, height,
                                  destinationWidth, destinationHeight);
}

// Bit 33 means opaque in this kind and differential in the others, so the same bytes can decode
// differently through the neighbouring functions.
void DecodeETC2RGBA1Image(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                          int destinationWidth, int destinationHeight)
{
    ETCDecoderDetail::DecodeImage(ETCDecoderDetail::kBlockRGBA1, destination, source, sourceBytes, width, height,
                                  destinationWidth, destinationHeight);
}

void DecodeETC2RGBA8Image(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                          int destinationWidth, int destinationHeight)
{
    ETCDecoderDetail::DecodeImage(ETCDecoderDetail::kBlockRGBA8, destination, source, sourceBytes, width, height,
                                  destinationWidth, destinationHeight);
}
