/*
 * Exercises the codecs through the two factories and the abstract interfaces, without naming a
 * concrete codec class. One-shot calls and streaming are checked against each other: packed data
 * from Compress is decoded in pieces, and a stream built in pieces is decoded in one call. Size
 * arguments work in both directions, going in as bytes available and coming back as bytes consumed
 * or produced, which is why they are set again before a further call.
 */
#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace CompressorTestsDetail
{
// Codecs come from ORVEX_NEW under kMemFile, so they have to go back through ORVEX_DELETE with
// that label; the default deleter of unique_ptr would use plain delete. The two overloads let one
// type serve both pointer kinds. unique_ptr does not call it for null, so a factory's null result
// can be held too.
struct DeleteCompressor
{
    void operator()(ICompressor* compressor) const { ORVEX_DELETE(compressor, kMemFile); }
    void operator()(IDecompressor* decompressor) const { ORVEX_DELETE(decompressor, kMemFile); }
};
typedef std::unique_ptr<ICompressor, DeleteCompressor> CompressorPtr;
typedef std::unique_ptr<IDecompressor, DeleteCompressor> DecompressorPtr;

// One-shot compression into a buffer of the codec's bound.
ArchiveTestSupport::Bytes Compress(ICompressor& compressor, const ArchiveTestSupport::Bytes& data, int level)
{
    ArchiveTestSupport::Bytes out(compressor.GetMaxCompressedSize(data.size()));
    size_t size = out.size();
    // EXPECT and not ASSERT, because the fatal gtest macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(compressor.Compress(data.data(), data.size(), out.data(), &size, level));
    // size now holds the bytes produced, so the unused rest of the bound is cut off and
    // packed.size() is the true compressed size for the tests.
    out.resize(size);
    return out;
}
}

TEST(Compressor, FactoriesGiveTheCodecOfEachType)
{
    using namespace CompressorTestsDetail;
    struct Case
    {
        int type;
        int compressorType; // -1: none
        int decompressorType;
    };
    const Case cases[] = {
        {kCompressionNone, -1, -1},
        {kCompressionLzma, kCompressionLzma, kCompressionLzma},
        {kCompressionLz4, kCompressionLz4, kCompressionLz4},
        {kCompressionLz4HC, kCompressionLz4HC, kCompressionLz4}, // decoded as plain LZ4
        {4, -1, -1},
        {63, -1, -1},
    };
    for (const Case& c : cases)
    {
        CompressorPtr compressor(CreateCompressor(c.type, kMemFile));
        DecompressorPtr decompressor(CreateDecompressor(c.type, kMemFile));
        // A null codec is mapped to -1 to match the table, and the type is appended so that a
        // failure shows which row it came from.
        EXPECT_EQ(c.compressorType, compressor ? compressor->GetCompressionType() : -1) << c.type;
        EXPECT_EQ(c.decompressorType, decompressor ? decompressor->GetCompressionType() : -1) << c.type;
    }
}

TEST(Compressor, EveryCodecRoundTripsAndRefusesATooSmallOutput)
{
    using namespace CompressorTestsDetail;
    const ArchiveTestSupport::Bytes data = ArchiveTestSupport::SampleData(100000, 1);
    for (int type : {kCompressionLzma, kCompressionLz4, kCompressionLz4HC})
    {
        CompressorPtr compressor(CreateCompressor(type, kMemFile));
        DecompressorPtr decompressor(CreateDecompressor(type, kMemFile));
        const ArchiveTestSupport::Bytes packed = Compress(*compressor, data, 5);
        // Fewer than 50000 bytes for 100000 of input, so a codec that merely stored its input
        // would fail here.
        ASSERT_LT(packed.size(), data.size() / 2) << type;

        ArchiveTestSupport::Bytes unpacked(data.size());
        size_t consumed = packed.size();
        size_t produced = unpacked.size();
        ASSERT_TRUE(decompressor->Decompress(packed.data(), &consumed, unpacked.data(), &produced)) << type;
        EXPECT_EQ(data.size(), produced);
        EXPECT_TRUE(data == unpacked) << type;

        // One byte less than this codec has just needed for the same data and level, so the output
        // cannot fit and Compress has to report failure.
        ArchiveTestSupport::Bytes small(packed.size() - 1);
        size_t smallSize = small.size();
        EXPECT_FALSE(compressor->Compress(data.data(), data.size(), small.data(), &smallSize, 5)) << type;
    }
}

TEST(Compressor, LzmaDecodingThatMayBeStoppedDecodesLikeOneShotUntilStopped)
{
    using namespace CompressorTestsDetail;
    // Several slices of the decoding, the last one partial.
    const ArchiveTestSupport::Bytes data = ArchiveTestSupport::SampleData(3 * (1 << 20) + 12345, 2);
    CompressorPtr compressor(CreateCompressor(kCompressionLzma, kMemFile));
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLzma, kMemFile));
    const ArchiveTestSupport::Bytes packed = Compress(*compressor, data, 1);
    // Stays false for the first two decoding calls, so nothing but the end of the input may end
    // them.
    std::atomic<bool> stop{false};
    ArchiveTestSupport::Bytes unpacked(data.size());
    size_t consumed = packed.size();
    size_t produced = unpacked.size();
    ASSERT_TRUE(decompressor->DecompressUnlessStopped(packed.data(), &consumed, unpacked.data(), &produced, stop));
    EXPECT_EQ(data.size(), produced);
    EXPECT_TRUE(data == unpacked);
    size_t oneShotConsumed = packed.size();
    size_t oneShotProduced = unpacked.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), &oneShotConsumed, unpacked.data(), &oneShotProduced));
    // The input consumed has to match as well as the output, so both ways of decoding stop at the
    // same place in the packed data.
    EXPECT_EQ(oneShotConsumed, consumed);

    // Input cut short: what it holds, no more.
    consumed = packed.size() / 2;
    produced = unpacked.size();
    // The result is deliberately not checked; what counts is that half the input yields less than
    // the full data.
    decompressor->DecompressUnlessStopped(packed.data(), &consumed, unpacked.data(), &produced, stop);
    EXPECT_LT(produced, data.size());

    // Raised before the call begins, so not even a first slice may be decoded. produced goes in as
    // the full buffer size and has to come back as 0, which shows that it is written on failure
    // too.
    stop = true;
    consumed = packed.size();
    produced = unpacked.size();
    EXPECT_FALSE(decompressor->DecompressUnlessStopped(packed.data(), &consumed, unpacked.data(), &produced, stop));
    EXPECT_EQ(0u, produced);
}

TEST(Compressor, Lz4BoundsAndStreaming)
{
    using namespace CompressorTestsDetail;
    CompressorPtr compressor(CreateCompressor(kCompressionLz4, kMemFile));
    // LZ4's bound is size + size / 255 + 16, here 1000 + 3 + 16 = 1019.
    EXPECT_EQ(1019u, compressor->GetMaxCompressedSize(1000));
    // One byte above LZ4's largest input of 0x7E000000, where the bound becomes 0.
    EXPECT_EQ(0u, compressor->GetMaxCompressedSize(size_t(0x7E000001)));
    void* context = nullptr;
    EXPECT_FALSE(compressor->CreateStreamContext(&context, 5));
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLz4, kMemFile));
    EXPECT_FALSE(decompressor->CreateStreamContext(&context));

    // Damaged LZ4 input fails instead of writing past the output.
    const ArchiveTestSupport::Bytes garbage = ArchiveTestSupport::RandomData(4096, 2);
    // Far smaller than the 4096 bytes of input, so a decoder that ignored the capacity would soon
    // run past the end.
    ArchiveTestSupport::Bytes out(100);
    size_t consumed = garbage.size();
    size_t produced = out.size();
    EXPECT_FALSE(decompressor->Decompress(garbage.data(), &consumed, out.data(), &produced));
}

TEST(Compressor, LzmaStreamInPiecesEqualsOneShotDecoding)
{
    using namespace CompressorTestsDetail;
    const ArchiveTestSupport::Bytes data = ArchiveTestSupport::SampleData(300000, 3);
    CompressorPtr compressor(CreateCompressor(kCompressionLzma, kMemFile));
    const ArchiveTestSupport::Bytes packed = Compress(*compressor, data, 5);
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLzma, kMemFile));

    void* context = nullptr;
    ASSERT_TRUE(decompressor->CreateStreamContext(&context));
    // Three bytes cannot hold the properties.
    size_t consumed = 3;
    size_t produced = 100;
    ArchiveTestSupport::Bytes out(data.size());
    EXPECT_FALSE(decompressor->DecompressStream(context, packed.data(), &consumed, out.data(), &produced, false));

    for (size_t piece : {size_t(5), size_t(1), size_t(777), size_t(65536)})
    {
        // The same context serves all four piece sizes and has also seen the failed call above, so
        // the reset must clear an error as well as a finished stream.
        ASSERT_TRUE(decompressor->CreateStreamContext(&context)); // resets
        size_t in = 0;
        size_t outAt = 0;
        while (outAt < data.size())
        {
            // The first call must bring the 5 property bytes.
            size_t source = std::min(in == 0 ? std::max<size_t>(piece, 5) : piece, packed.size() - in);
            // At most 4096 bytes of room per call, so 300000 bytes take at least 74 calls. When
            // the room runs out first, source comes back smaller than offered, and the loop
            // advances only by what was really consumed.
            size_t destination = std::min<size_t>(4096, data.size() - outAt);
            // Final only once the input is all there and the output reaches the stream's end.
            const bool final = in + source == packed.size() && outAt + destination == data.size();
            ASSERT_TRUE(decompressor->DecompressStream(context, packed.data() + in, &source, out.data() + outAt,
                                                       &destination, final))
                << piece << " at " << in;
            // A call that neither takes nor gives anything would repeat unchanged forever; this
            // ends the test instead.
            ASSERT_TRUE(source > 0 || destination > 0) << "no progress at " << in;
            in += source;
            outAt += destination;
        }
        EXPECT_TRUE(out == data) << piece;
    }
    // One call is enough, since the later CreateStreamContext calls reset this context and made no
    // new one.
    decompressor->DestroyStreamContext(context);
}

TEST(Compressor, LzmaStreamCompressionDecodesLikeOneShot)
{
    using namespace CompressorTestsDetail;
    const ArchiveTestSupport::Bytes data = ArchiveTestSupport::SampleData(200000, 4);
    CompressorPtr compressor(CreateCompressor(kCompressionLzma, kMemFile));
    void* context = nullptr;
    ASSERT_TRUE(compressor->CreateStreamContext(&context, 3));
    ArchiveTestSupport::Bytes packed;
    UInt8 out[1000];
    size_t in = 0;
    for (;;)
    {
        size_t source = std::min<size_t>(30000, data.size() - in);
        size_t produced = sizeof(out);
        // True once the rest fits in one piece, and it stays true from then on. If each piece is
        // taken whole, that is at offset 180000, with 20000 bytes left.
        const bool final = in + source == data.size();
        ASSERT_TRUE(compressor->CompressStream(context, data.data() + in, &source, out, &produced, final));
        in += source;
        packed.insert(packed.end(), out, out + produced);
        // Consuming the last input is not the end: the encoder can hold more output than the
        // 1000-byte buffer takes. The loop therefore goes on with empty input until a final call
        // produces nothing.
        if (final && source == 0 && produced == 0)
            break;
    }
    compressor->DestroyStreamContext(context);

    DecompressorPtr decompressor(CreateDecompressor(kCompressionLzma, kMemFile));
    ArchiveTestSupport::Bytes unpacked(data.size());
    size_t consumed = packed.size();
    size_t produced = unpacked.size();
    // The collected pieces go through the one-shot decoder, so the stream must have the same
    // layout as the output of Compress.
    ASSERT_TRUE(decompressor->Decompress(packed.data(), &consumed, unpacked.data(), &produced));
    EXPECT_TRUE(unpacked == data);
}

TEST(Compressor, LzmaRefusesAnOversizedDictionary)
{
    using namespace CompressorTestsDetail;
    DecompressorPtr decompressor(CreateDecompressor(kCompressionLzma, kMemFile));
    void* context = nullptr;
    ASSERT_TRUE(decompressor->CreateStreamContext(&context));
    // lc=3 lp=0 pb=2, dictionary 0xF0000000 bytes.
    const UInt8 properties[] = {0x5D, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00};
    size_t consumed = sizeof(properties);
    UInt8 out[16];
    size_t produced = sizeof(out);
    EXPECT_FALSE(decompressor->DecompressStream(context, properties, &consumed, out, &produced, false));
    // A failed call leaves the context with the caller, who still has to destroy it.
    decompressor->DestroyStreamContext(context);
}
