/*
 * Builds small WAV, FLAC and Ogg images byte by byte, sound or damaged in one place, and compares
 * what FMOD::CheckContainer answers with the byte count expected. Helpers return Bytes that
 * operator+ joins, so a file is put together from the inside out: bodies into chunks, chunks into
 * a form. One test repeats the check over bytes that have only partly arrived, one sends files
 * written by libsndfile through FMOD::DecodeMemory, and the last decodes a stored file on its own
 * thread, so that a decoder which does not return fails the test instead of hanging it.
 */
#include "Platform/FMOD/ContainerCheck.h"
#include "Platform/FMOD/fmod.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ContainerCheckTests
{
typedef std::vector<unsigned char> Bytes;

// The length stops at the first zero byte and leaves the terminator out, so text given here cannot
// hold a zero; such bytes are joined on as Bytes.
Bytes Text(const char* text)
{
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// The left operand is a copy that the right one is appended to, so neither argument changes. Bytes
// is a std::vector, whose own namespace holds no such operator, so a test that joins Bytes needs
// its using-directive to find this one.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Least significant byte first, each cast keeping the low eight bits: 0xFFFFFFF7 becomes F7 FF FF
// FF.
Bytes Little32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

// Most significant byte first, for RIFX sizes and the length fields of a FLAC picture: 100 becomes
// 00 00 00 64.
Bytes Big32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// A chunk of the name and body, padded to an even length; claimed replaces the size it states.
Bytes Chunk(const char* name, const Bytes& body, long long claimed = -1, bool bigEndian = false)
{
    // A negative claim means the true size. The parameter is a long long so that 0xFFFFFFFF stays
    // a claim of its own, 4294967295, and is not mistaken for the -1 default. The size leaves the
    // pad byte out, as CheckWave and CheckList add that themselves.
    const std::uint32_t size = claimed < 0 ? std::uint32_t(body.size()) : std::uint32_t(claimed);
    Bytes chunk = Text(name) + (bigEndian ? Big32(size) : Little32(size)) + body;
    // The pad follows the real body, whatever size is claimed: a body of 3 bytes takes 8 + 3 + 1 =
    // 12 bytes.
    if (body.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

// The form's size counts the WAVE name and the chunks but not its own eight bytes: with Format()
// and Samples() that is 4 + 24 + 24 = 52 in a file of 60. CheckContainer does not compare this
// size with the file, so a case may append bytes behind the form without adjusting it.
Bytes Wave(const Bytes& chunks, const char* form = "RIFF", bool bigEndian = false)
{
    const Bytes body = Text("WAVE") + chunks;
    return Text(form) + (bigEndian ? Big32(std::uint32_t(body.size())) : Little32(std::uint32_t(body.size()))) + body;
}

// 16-bit mono PCM at 8 kHz, and eight of its frames.
Bytes Format(bool bigEndian = false)
{
    // The sample rate is 0x1F40 = 8000 and the byte rate 0x3E80 = 16000, which is 8000 frames of 2
    // bytes. bigEndian turns round the chunk's size and leaves these fields as they are; CheckWave
    // steps over them unread.
    const Bytes fields = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
    return Chunk("fmt ", fields, -1, bigEndian);
}
Bytes Samples(long long claimed = -1)
{
    return Chunk("data", Bytes(16, 0x11), claimed);
}

// A FLAC stream's metadata: the stream information block (of the type given), then the blocks
// given, the last one flagged last; a claimed length replaces the length a block states.
struct FlacBlock
{
    // Shares the header byte with the last-block flag, so it must stay within 0 to 127.
    int type;
    Bytes body;
    // Negative states the body's own size; otherwise the low 24 bits go into the header.
    long long claimed = -1;
};
Bytes FlacMetadata(const std::vector<FlacBlock>& blocks, int firstType = 0)
{
    Bytes out = Text("fLaC");
    // The stream information can be 34 zero bytes because FlacBlockHolds checks its length and not
    // its contents. A firstType other than 0 breaks the rule that this block comes first.
    std::vector<FlacBlock> all = {{firstType, Bytes(34, 0)}};
    all.insert(all.end(), blocks.begin(), blocks.end());
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::uint32_t length =
            all[i].claimed < 0 ? std::uint32_t(all[i].body.size()) : std::uint32_t(all[i].claimed);
        // The flag 0x80 on the last block is what ends the walk in CheckFlac. A block of type 1
        // with 8 bytes in last place gives 81 00 00 08.
        out.push_back(static_cast<unsigned char>(all[i].type | (i + 1 == all.size() ? 0x80 : 0)));
        out.push_back(static_cast<unsigned char>(length >> 16));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(length));
        out = out + all[i].body;
    }
    return out;
}

// A file that cannot be opened gives empty Bytes rather than an error, so only the size tells. The
// stream buffer iterators copy white space like other bytes.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 440 Hz tone at 48 kHz written by libsndfile in the format.
Bytes WrittenClip(const std::string& path, int format, size_t frames = 4800)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    // The empty Bytes returned next fail the caller's own assertion.
    EXPECT_NE(nullptr, file) << sf_strerror(nullptr);
    if (file == nullptr)
        return {};
    std::vector<short> samples(frames);
    // 4800 frames are a tenth of a second, so 44 cycles, with peaks of 16000 at about half of full
    // scale.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(std::lrint(16000 * std::sin(2 * M_PI * 440 * double(i) / 48000)));
    // Set before the samples, since formats such as FLAC keep their comments ahead of the audio.
    sf_set_string(file, SF_STR_TITLE, "A tone");
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    // Closing writes out what is still buffered and the final sizes, so the file is read back only
    // after it.
    sf_close(file);
    return ReadFile(path);
}

// Stands for the case's own size, which the loop fills in. Zero could not serve, as it means that
// the file is refused.
constexpr size_t kWhole = size_t(-1);
} // namespace ContainerCheckTests

// What the decoders are given of each container: the whole file, the part before what is no chunk,
// or nothing when a size claims more than there is.
TEST(ContainerCheck, DecodersSeeOnlyChunksAndPagesThatLieInsideTheBytes)
{
    using namespace ContainerCheckTests;
    const Bytes whole = Wave(Format() + Samples());
    // 4 + 38 + 12 = 54 bytes. The case cut short takes 4 off, which leaves the last block 4 of the
    // 8 bytes it states.
    const Bytes flac = FlacMetadata({{1, Bytes(8, 0)}});
    // The odd text makes CheckList step over a pad byte: the body is 4 for INFO, then 8 + 3 + 1
    // and 8 + 4, which is 28.
    const Bytes list = Chunk("LIST", Text("INFO") + Chunk("INAM", Text("odd")) + Chunk("IXXX", Text("text")));
    struct Case
    {
        const char* name;
        Bytes bytes;
        size_t expected;
    };
    // Nine junk bytes after the 60 of whole are enough for a chunk header, but its name starts
    // with a zero byte, so 60 is returned; three stray bytes are too few for a header and end the
    // walk at 60 as well. In the list claiming 0xFFFFFFF7, INFO takes the count to 4 and the next
    // name and size to 12; adding the claim and its pad in 32 bits would come back to 4. CheckList
    // compares the claim with the bytes left instead.
    const Case cases[] = {
        {"a plain WAV", whole, kWhole},
        {"an odd chunk and a list of texts", Wave(Format() + Chunk("abcd", Text("xyz")) + list + Samples()), kWhole},
        {"a list after the samples", Wave(Format() + Samples() + list), kWhole},
        {"samples cut short", Wave(Format() + Samples(1000)), kWhole},
        {"big-endian sizes", Wave(Format(true) + Chunk("data", Bytes(16, 0x11), -1, true), "RIFX", true), kWhole},
        {"junk after the samples", whole + Bytes{0, 1, 0, 1, 0, 1, 0, 1, 9}, whole.size()},
        {"three stray bytes at the end", whole + Bytes{'a', 'b', 'c'}, whole.size()},
        {"a sub-chunk claiming 0xFFFFFFF7 bytes",
         Wave(Format() + Chunk("LIST", Text("INFO") + Text("IXXX") + Little32(0xFFFFFFF7) + Text("abcd")) + Samples()),
         0},
        {"a sub-chunk longer than its list",
         Wave(Format() + Chunk("LIST", Text("INFO") + Chunk("INAM", Text("abcd"), 12)) + Samples()), 0},
        {"a list ending in half a sub-chunk",
         Wave(Format() + Chunk("LIST", Text("INFO") + Chunk("INAM", Text("ab")) + Text("ISFT")) + Samples()), 0},
        {"the samples' marker inside a list", Wave(Format() + Chunk("LIST", Text("adtl") + Samples())), 0},
        {"a chunk claiming more than follows", Wave(Format() + Chunk("JUNK", Text("ab"), 4000) + Samples()), 0},
        {"a form that is no WAVE", Text("RIFF") + Little32(4) + Text("AVI ") + Format(), 0},
        {"an RF64 file without its size chunk", Wave(Format() + Samples(), "RF64"), 0},
        {"an RF64 size table past its chunk",
         Wave(Chunk("ds64", Bytes(24, 0) + Little32(5)) + Format() + Samples(0xFFFFFFFF), "RF64"), 0},
        {"FLAC metadata", FlacMetadata({{4, Little32(2) + Text("me") + Little32(1) + Little32(3) + Text("a=b")}}),
         kWhole},
        {"FLAC without its stream information first", FlacMetadata({}, 4), 0},
        {"FLAC frames after the last block", flac + Bytes{0xFF, 0xF8, 0x7F, 0xFF, 0xFF}, kWhole},
        {"a FLAC block longer than the file", FlacMetadata({{1, Bytes(8, 0), 0x7FFFFF}}), 0},
        {"a FLAC block of the reserved type", FlacMetadata({{127, Bytes(8, 0)}}), 0},
        {"a FLAC seek table of part of a point", FlacMetadata({{3, Bytes(20, 0)}}), 0},
        {"a FLAC comment count beyond its block",
         FlacMetadata({{4, Little32(2) + Text("me") + Little32(1000000) + Little32(3) + Text("a=b")}}), 0},
        {"a FLAC comment longer than its block",
         FlacMetadata({{4, Little32(2) + Text("me") + Little32(1) + Little32(300) + Text("a=b")}}), 0},
        {"a FLAC picture whose data runs past its block",
         FlacMetadata({{6, Big32(3) + Big32(3) + Text("x/y") + Big32(0) + Bytes(16, 0) + Big32(100) + Bytes(4, 0)}}),
         0},
        {"FLAC metadata cut short", Bytes(flac.begin(), flac.end() - 4), 0},
        {"an Ogg page that is not one", Text("OggS") + Bytes(40, 0x55), 0},
        {"an Ogg first page longer than the file", Text("OggS") + Bytes(22, 0) + Bytes{2, 200, 200} + Bytes(10, 0), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t expected = c.expected == kWhole ? c.bytes.size() : c.expected;
        EXPECT_EQ(expected, FMOD::CheckContainer(c.bytes.data(), c.bytes.size()));
    }
}

// A file still arriving: refused while its header is not whole or its samples claim more than its
// total, and given up to its samples while what follows them has not arrived.
TEST(ContainerCheck, AFileStillArrivingIsJudgedByTheBytesThatHaveArrived)
{
    using namespace ContainerCheckTests;
    // Plays a download: the full length is known from the start, but only the bytes before
    // m_Arrived can be read. That difference lets Reader tell bytes still to come (kMissing) from
    // the end of the file (kEnd).
    class Arriving : public FMOD::ContainerBytes
    {
    public:
        Arriving(const Bytes& bytes, std::size_t arrived) : m_Bytes(bytes), m_Arrived(arrived) {}
        std::uint64_t Length() const override { return m_Bytes.size(); }
        std::size_t ReadAt(std::uint64_t position, void* out, std::size_t count) override
        {
            // Checked first, so that the subtraction below cannot go under zero.
            if (position >= m_Arrived)
                return 0;
            const std::size_t n = std::min<std::size_t>(count, m_Arrived - std::size_t(position));
            std::memcpy(out, m_Bytes.data() + position, n);
            return n;
        }

    private:
        // A reference, so the Bytes must outlive this object; in the loop below they are locals of
        // the test.
        const Bytes& m_Bytes;
        std::size_t m_Arrived;
    };
    const Bytes list = Chunk("LIST", Text("INFO") + Chunk("INAM", Text("name")));
    const Bytes file = Wave(Format() + Samples() + list);
    const Bytes longSamples = Wave(Format() + Samples(1000));
    // 36, and samplesEnd is 60: 12 bytes of form, 24 of format chunk, 24 of sample chunk. The list
    // adds 24 more, so file has 84 bytes.
    const std::size_t samplesStart = 12 + Format().size();
    const std::size_t samplesEnd = samplesStart + Samples().size();
    // With 20 bytes the next chunk header, at 36, is missing, so 0. With 46 the samples' header
    // can be read and its claim of 16 fits the total of 84, so the walk reaches 60 and stops for
    // want of the list's header. With 74 that header is there, but CheckList wants bytes 68 to 75,
    // so 60 again. longSamples claims 1000 in a total of 60: 0 until its last byte has arrived,
    // then 60.
    const struct
    {
        const Bytes* bytes;
        std::size_t arrived;
        std::uint64_t expected;
    } cases[] = {
        {&file, 2, 0},
        {&file, 20, 0},
        {&file, samplesStart + 4, 0},
        {&file, samplesStart + 10, samplesEnd},
        {&file, samplesEnd + 4, samplesEnd},
        {&file, samplesEnd + 8 + 6, samplesEnd},
        {&file, file.size(), file.size()},
        {&longSamples, samplesStart + 10, 0},
        {&longSamples, longSamples.size(), longSamples.size()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrived);
        Arriving arriving(*c.bytes, c.arrived);
        EXPECT_EQ(c.expected, FMOD::CheckContainer(arriving));
    }
}

// Files the libraries wrote come through whole and decode; of a WAV with junk after its samples the
// decoder sees the samples.
TEST(ContainerCheck, WrittenFilesPassWholeAndDamagedOnesDecodeWhatHolds)
{
    using namespace ContainerCheckTests;
    TestTemporaryFolder folder;
    const struct
    {
        const char* file;
        int format;
    } written[] = {
        {"clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"clip-big.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG},
        {"clip-64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"clip.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"clip.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"clip.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    for (const auto& clip : written)
    {
        SCOPED_TRACE(clip.file);
        const Bytes bytes = WrittenClip(folder.Path(clip.file), clip.format);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.size(), FMOD::CheckContainer(bytes.data(), bytes.size()));
        FMOD::DecodedPCM pcm;
        ASSERT_EQ(FMOD_OK, FMOD::DecodeMemory(bytes.data(), bytes.size(), FMOD_SOUND_TYPE_UNKNOWN, pcm));
        // Between 3800 and 5800 frames pass, as a lossy codec need not give back exactly the count
        // written.
        EXPECT_NEAR(4800.0, double(pcm.frames()), 1000.0);
    }

    const Bytes wav = ReadFile(folder.Path("clip.wav"));
    // The four bytes where a name would stand are not printable, so CheckWave returns before it
    // uses the next four, which would claim 0x7FFFFFFF bytes.
    const Bytes junk = wav + Bytes{0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 5, 6, 7, 8};
    FMOD::DecodedPCM plain;
    FMOD::DecodedPCM followed;
    ASSERT_EQ(FMOD_OK, FMOD::DecodeMemory(wav.data(), wav.size(), FMOD_SOUND_TYPE_UNKNOWN, plain));
    ASSERT_EQ(FMOD_OK, FMOD::DecodeMemory(junk.data(), junk.size(), FMOD_SOUND_TYPE_UNKNOWN, followed));
    EXPECT_EQ(plain.samples, followed.samples);
}

// The 127-byte WAV whose list claims a sub-chunk of nearly 4 GB once held the decoder for a minute
// and more: it is refused at once.
TEST(ContainerCheck, TheListThatTurnedTheParserRoundIsRefusedWithinASecond)
{
    using namespace ContainerCheckTests;
    // Shared with the thread, which outlives this function when it is detached; its copy of the
    // pointer then keeps the bytes alive.
    const auto bytes =
        std::make_shared<const Bytes>(ReadFile(std::string(ORVEX_FMOD_SEEDS) + "/refused-list-subchunk-past-end.wav"));
    // Held before the thread starts: a seed file that cannot be read gives empty Bytes, and
    // returning with a thread still joinable would end the process.
    ASSERT_EQ(127u, bytes->size());
    // A promise and not std::async, whose future would wait for the thread in its destructor and
    // so hang on a decoder that does not return.
    std::promise<FMOD_RESULT> decoded;
    std::future<FMOD_RESULT> result = decoded.get_future();
    std::thread decoder([bytes, promise = std::move(decoded)]() mutable {
        FMOD::DecodedPCM pcm;
        promise.set_value(FMOD::DecodeMemory(bytes->data(), bytes->size(), FMOD_SOUND_TYPE_UNKNOWN, pcm));
    });
    if (result.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
    {
        // The decoder spins on: the process ends with it.
        decoder.detach();
        FAIL() << "the decoder did not refuse the file within a second";
    }
    // A thread must be joined or detached before it is destroyed. The wait here is short, since
    // the result has already been set.
    decoder.join();
    // CheckedSource gives no source for a refused file, and OpenDecoder then leaves the
    // FMOD_ERR_FORMAT it started with.
    EXPECT_EQ(FMOD_ERR_FORMAT, result.get());
}
