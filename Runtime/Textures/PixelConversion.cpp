/*
 * Converts runs of pixels between uncompressed formats. The formats form two families, integer
 * ones of up to 8 bits per channel and half or float ones, and each ordered pair within a family
 * has its own function, generated at compile time and found through a table. PixelRowConverter
 * looks up its functions once at construction, and Convert then runs them on each row. A
 * conversion between the families takes two steps, with ARGB32 pixels in a scratch buffer that the
 * converter owns and reuses, so one instance must not be used by two threads at once.
 */
#include "Runtime/Textures/PixelConversion.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/HalfTables.h"

#include <array>
#include <cstring>
#include <utility>

namespace PixelConversionDetail
{
// A format's position here is its row and column in kEightBitTable. The tables are built from
// these lists, so reordering them is harmless, but ARGB32 must stay in this one because the
// two-step conversions look it up.
constexpr TextureFormat kEightBitFormats[] = {
    kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24,    kTexFormatRGBA32, kTexFormatARGB32,
    kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatABGR32,
};
constexpr TextureFormat kFloatFormats[] = {
    kTexFormatRHalf,   kTexFormatRGHalf,   kTexFormatRGBAHalf,  kTexFormatRFloat,
    kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat, kTexFormatARGBFloat,
};
constexpr int kEightBitCount = int(ORVEX_ARRAY_SIZE(kEightBitFormats));
constexpr int kFloatCount = int(ORVEX_ARRAY_SIZE(kFloatFormats));

// Returns -1 for a format outside the list, which callers must test before using the result as a
// table index.
int IndexOf(const TextureFormat* formats, int count, TextureFormat format)
{
    for (int i = 0; i < count; ++i)
        if (formats[i] == format)
            return i;
    return -1;
}

// One 8-bit-family pixel in ARGB channel order.
struct Channels8
{
    // Unpack yields values from 0 to 255. Narrow depends on that range, as a larger value would
    // spill into the neighbouring field.
    UInt32 a, r, g, b;
};

// Pixels of up to three bytes are assembled byte by byte, so the last RGB24 pixel of a buffer
// doesn't cause a read past its end. The four-byte case uses memcpy because the source need not be
// aligned.
template<int Bytes>
ORVEX_FORCE_INLINE UInt32 LoadWord(const UInt8* p)
{
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return UInt32(p[0]) | (UInt32(p[1]) << 8);
    else if constexpr (Bytes == 3)
        return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16);
    else
    {
        UInt32 word;
        std::memcpy(&word, p, 4);
        return word;
    }
}

// Writes exactly Bytes bytes; for three-byte pixels the top byte of the word is dropped and the
// next pixel stays untouched.
template<int Bytes>
ORVEX_FORCE_INLINE void StoreWord(UInt8* p, UInt32 word)
{
    // Pixel words are little-endian, as the host is.
    if constexpr (Bytes == 1)
        *p = UInt8(word);
    else if constexpr (Bytes == 2)
    {
        const UInt16 half = UInt16(word);
        std::memcpy(p, &half, 2);
    }
    else
        std::memcpy(p, &word, Bytes);
}

// A channel field widened to 8 bits by repeating its top bits; absent channels give fallback.
template<UInt32 Bits, UInt32 Shift>
ORVEX_FORCE_INLINE UInt32 Widen(UInt32 word, UInt32 fallback)
{
    if constexpr (Bits == 0)
        return fallback;
    else
    {
        // Repeating the top bits maps a full field to 255: the 5-bit value 31 gives 248 | 7, and
        // 16 gives 128 | 4 = 132. The second shift, 2 x Bits - 8, needs fields of at least 4 bits,
        // since it would wrap around for smaller ones.
        const UInt32 v = (word >> Shift) & ((1U << Bits) - 1U);
        if constexpr (Bits == 8)
            return v;
        else
            return (v << (8 - Bits)) | (v >> (2 * Bits - 8));
    }
}

// Keeps the top bits without rounding, which exactly undoes Widen: 132 >> 3 is 16 again. Other
// values lose their low bits, so 200 becomes 25 in five bits and widens back to 206.
template<UInt32 Bits, UInt32 Shift>
ORVEX_FORCE_INLINE UInt32 Narrow(UInt32 value)
{
    if constexpr (Bits == 0)
        return 0;
    else
        return (value >> (8 - Bits)) << Shift;
}

// The descriptor is a compile-time constant, so every shift and mask below is fixed for each
// format and no format test is left in the pixel loop.
template<TextureFormat F>
struct Layout8
{
    static constexpr FormatDescriptor d = DescribeTextureFormat(F);
    static constexpr int kBytes = d.bytesPerPixel;

    static ORVEX_FORCE_INLINE Channels8 Unpack(const UInt8* p)
    {
        // Missing alpha becomes opaque, but missing colours become 0. A pixel without colour
        // fields thus converts to black here, unlike the white that ReadPixel32 gives for Alpha8.
        const UInt32 w = LoadWord<kBytes>(p);
        return Channels8{Widen<d.alpha.bits, d.alpha.shift>(w, 255), Widen<d.red.bits, d.red.shift>(w, 0),
                         Widen<d.green.bits, d.green.shift>(w, 0), Widen<d.blue.bits, d.blue.shift>(w, 0)};
    }

    static ORVEX_FORCE_INLINE void Pack(UInt8* p, const Channels8& c)
    {
        // The fields are combined with OR, which relies on the descriptor's fields not
        // overlapping. In RGB565, magenta (255, 0, 255) becomes 31 << 11 | 31 = 0xF81F.
        StoreWord<kBytes>(p, Narrow<d.alpha.bits, d.alpha.shift>(c.a) | Narrow<d.red.bits, d.red.shift>(c.r) |
                                 Narrow<d.green.bits, d.green.shift>(c.g) | Narrow<d.blue.bits, d.blue.shift>(c.b));
    }
};

template<TextureFormat From, TextureFormat To>
void ConvertRun8(const UInt8* source, UInt8* destination, int count)
{
    typedef Layout8<From> S;
    typedef Layout8<To> D;
    // Each pixel is fully unpacked before it is written, so the conversion can run in place as
    // long as the destination pixel is no larger than the source pixel.
    for (int i = 0; i < count; ++i)
        D::Pack(destination + i * D::kBytes, S::Unpack(source + i * S::kBytes));
}

// Half and float pixels as four floats R, G, B, A; absent channels are 1.0.
template<TextureFormat F>
struct LayoutFloat
{
    // For these formats the descriptor's shift is used as a component index, not a bit count, and
    // a non-zero bit count only marks the channel as present. Index 2 is byte 4 of a half pixel
    // and byte 8 of a float pixel.
    static constexpr FormatDescriptor d = DescribeTextureFormat(F);
    static constexpr bool kHalf = d.kind == kFormatKindHalf;
    static constexpr int kBytes = d.bytesPerPixel;

    template<UInt32 Present, UInt32 Index>
    static ORVEX_FORCE_INLINE float Get(const UInt8* p)
    {
        // The fallback is 1.0 for colours as well as alpha, whereas Layout8 uses 0 for missing
        // colours.
        if constexpr (Present == 0)
            return 1.0F;
        else if constexpr (kHalf)
        {
            UInt16 h;
            std::memcpy(&h, p + 2 * Index, 2);
            return HalfToFloatExact(h);
        }
        else
        {
            float f;
            std::memcpy(&f, p + 4 * Index, 4);
            return f;
        }
    }

    template<UInt32 Present, UInt32 Index>
    static ORVEX_FORCE_INLINE void Set(UInt8* p, float value)
    {
        // A channel the target lacks is dropped. Float targets receive the value as it is, without
        // clamping to [0, 1].
        if constexpr (Present == 0)
            return;
        else if constexpr (kHalf)
        {
            const UInt16 h = FloatToHalfRounded(value);
            std::memcpy(p + 2 * Index, &h, 2);
        }
        else
            std::memcpy(p + 4 * Index, &value, 4);
    }

    static ORVEX_FORCE_INLINE void Unpack(const UInt8* p, float* rgba)
    {
        rgba[0] = Get<d.red.bits, d.red.shift>(p);
        rgba[1] = Get<d.green.bits, d.green.shift>(p);
        rgba[2] = Get<d.blue.bits, d.blue.shift>(p);
        rgba[3] = Get<d.alpha.bits, d.alpha.shift>(p);
    }

    static ORVEX_FORCE_INLINE void Pack(UInt8* p, const float* rgba)
    {
        Set<d.red.bits, d.red.shift>(p, rgba[0]);
        Set<d.green.bits, d.green.shift>(p, rgba[1]);
        Set<d.blue.bits, d.blue.shift>(p, rgba[2]);
        Set<d.alpha.bits, d.alpha.shift>(p, rgba[3]);
    }
};

template<TextureFormat From, TextureFormat To>
void ConvertRunFloat(const UInt8* source, UInt8* destination, int count)
{
    typedef LayoutFloat<From> S;
    typedef LayoutFloat<To> D;
    // Holds R, G, B, A whatever the order in memory. Unpack fills all four elements, so nothing
    // carries over from the previous pixel.
    float rgba[4];
    for (int i = 0; i < count; ++i)
    {
        S::Unpack(source + i * S::kBytes, rgba);
        D::Pack(destination + i * D::kBytes, rgba);
    }
}

template<TextureFormat To>
void ConvertARGB32ToFloat(const UInt8* source, UInt8* destination, int count)
{
    typedef LayoutFloat<To> D;
    for (int i = 0; i < count; ++i)
    {
        // ARGB32 has alpha in byte 0, so the bytes are rotated into the R, G, B, A order that Pack
        // expects.
        const UInt8* p = source + 4 * i;
        const float rgba[4] = {ByteToUnitFloat(p[1]), ByteToUnitFloat(p[2]), ByteToUnitFloat(p[3]),
                               ByteToUnitFloat(p[0])};
        D::Pack(destination + i * D::kBytes, rgba);
    }
}

template<TextureFormat From>
void ConvertFloatToARGB32(const UInt8* source, UInt8* destination, int count)
{
    typedef LayoutFloat<From> S;
    float rgba[4];
    for (int i = 0; i < count; ++i)
    {
        // Channels the source lacks arrive as 1.0, so an RHalf pixel ends up with full green, blue
        // and alpha.
        S::Unpack(source + i * S::kBytes, rgba);
        UInt8* p = destination + 4 * i;
        p[0] = UnitFloatToByte(rgba[3]);
        p[1] = UnitFloatToByte(rgba[0]);
        p[2] = UnitFloatToByte(rgba[1]);
        p[3] = UnitFloatToByte(rgba[2]);
    }
}

// Only the kind of From is examined, so both formats must belong to the same family.
// MakeConverterTable ensures this by taking both from one list.
template<TextureFormat From, TextureFormat To>
constexpr PixelRunFunction DirectConverter()
{
    if constexpr (DescribeTextureFormat(From).kind == kFormatKindInteger)
        return &ConvertRun8<From, To>;
    else
        return &ConvertRunFloat<From, To>;
}

// The direct converters between every ordered pair of one family's formats.
template<const auto& Formats, size_t... I, size_t... J>
constexpr auto MakeConverterTable(std::index_sequence<I...>, std::index_sequence<J...>)
{
    constexpr size_t kCount = sizeof...(J);
    // The row index is passed as an integral_constant because a template argument can be read from
    // its type, but not from the value of a function parameter. The result is indexed [from][to].
    auto row = [](auto i) {
        return std::array<PixelRunFunction, kCount>{DirectConverter<Formats[decltype(i)::value], Formats[J]>()...};
    };
    return std::array<std::array<PixelRunFunction, kCount>, kCount>{row(std::integral_constant<size_t, I>{})...};
}

// Ten integer formats give 100 converters and eight float formats 64, so each format added to a
// list adds a whole row and column of instantiated functions.
const auto kEightBitTable = MakeConverterTable<kEightBitFormats>(std::make_index_sequence<kEightBitCount>{},
                                                                 std::make_index_sequence<kEightBitCount>{});
const auto kFloatTable =
    MakeConverterTable<kFloatFormats>(std::make_index_sequence<kFloatCount>{}, std::make_index_sequence<kFloatCount>{});

template<size_t... I>
constexpr auto MakeFloatEdgeTables(std::index_sequence<I...>)
{
    // Both arrays follow the order of kFloatFormats, so an index found in that list is valid for
    // either.
    struct Tables
    {
        PixelRunFunction fromARGB32[kFloatCount];
        PixelRunFunction toARGB32[kFloatCount];
    };
    return Tables{{&ConvertARGB32ToFloat<kFloatFormats[I]>...}, {&ConvertFloatToARGB32<kFloatFormats[I]>...}};
}
const auto kFloatEdgeTables = MakeFloatEdgeTables(std::make_index_sequence<kFloatCount>{});
}

bool IsEightBitFamilyFormat(TextureFormat format)
{
    using namespace PixelConversionDetail;
    // The family includes the packed 16-bit formats such as RGB565 and ARGB4444, not only those
    // with 8-bit channels.
    return IndexOf(kEightBitFormats, kEightBitCount, format) >= 0;
}

PixelRowConverter::PixelRowConverter(TextureFormat from, TextureFormat to)
{
    using namespace PixelConversionDetail;
    // The two lists share no format, so at most one branch below applies. If either format is in
    // neither list, no function is chosen.
    const int from8 = IndexOf(kEightBitFormats, kEightBitCount, from);
    const int to8 = IndexOf(kEightBitFormats, kEightBitCount, to);
    const int fromF = IndexOf(kFloatFormats, kFloatCount, from);
    const int toF = IndexOf(kFloatFormats, kFloatCount, to);
    const int argb32 = IndexOf(kEightBitFormats, kEightBitCount, kTexFormatARGB32);
    if (from8 >= 0 && to8 >= 0)
        m_Direct = kEightBitTable[from8][to8];
    else if (fromF >= 0 && toF >= 0)
        m_Direct = kFloatTable[fromF][toF];
    else if (from8 >= 0 && toF >= 0)
    {
        // The first step may be a plain ARGB32 to ARGB32 pass when the source already has that
        // format; it still fills the scratch buffer that the second step reads.
        m_ToARGB32 = kEightBitTable[from8][argb32];
        m_FromARGB32 = kFloatEdgeTables.fromARGB32[toF];
    }
    else if (fromF >= 0 && to8 >= 0)
    {
        // Everything passes through 8 bits per channel here, so a float converted to RGB565 is
        // reduced to a byte first and then cut to 5 or 6 bits by Narrow.
        m_ToARGB32 = kFloatEdgeTables.toARGB32[fromF];
        m_FromARGB32 = kEightBitTable[argb32][to8];
    }
}

PixelRowConverter::~PixelRowConverter()
{
    // The label must match the one used for the allocation in Convert.
    ORVEX_FREE(kMemTempAlloc, m_Scratch);
}

void PixelRowConverter::Convert(const UInt8* source, UInt8* destination, int count)
{
    // Returning early also keeps a negative count out of the size_t conversion below, where it
    // would become a huge size.
    if (count <= 0)
        return;
    if (m_Direct != nullptr)
    {
        m_Direct(source, destination, count);
        return;
    }
    if (!IsValid())
        return;
    // The buffer only grows, so shorter rows reuse it. Its old contents are discarded rather than
    // copied, because the first step rewrites every pixel the second one reads.
    if (count > m_ScratchPixels)
    {
        ORVEX_FREE(kMemTempAlloc, m_Scratch);
        // The cast comes before the multiplication so that the size is computed in size_t and not
        // in int.
        m_Scratch = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, (size_t(count) + 1) * 4));
        m_ScratchPixels = count;
    }
    m_ToARGB32(source, m_Scratch, count);
    m_FromARGB32(m_Scratch, destination, count);
}
