/*
 * Runs the video decoder, the asset reader and the URL and time types against small clips that
 * ffmpeg makes for each test. The decoder tests open a clip under a set of limits, pull frames
 * until the call returns false, then read the error text to learn why it stopped. The reader test
 * follows the longer path from asset to track to output to reader, where the output has to be
 * added before reading starts. The last tests need no clip and check values only.
 */
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/AVFoundation/Testing/TestClips.h"
#include "Platform/AVFoundation/VideoDecoder.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace VideoDecoderTests
{

// Each test gets its own folder and a freshly made clip, so one test cannot disturb another's
// files.
class VideoDecoderTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on m_Clip
    // naming a clip.
    void SetUp() override
    {
        m_Clip = MakeFourColourClip(m_Folder.Path());
        ASSERT_FALSE(m_Clip.empty()) << "ffmpeg could not make the test clip";
    }
    // Lives as long as the fixture, so the clip's path stays usable through the whole test body.
    TestTemporaryFolder m_Folder;
    std::string m_Clip;
};

// The colour at the frame's centre, as RGB.
TestClipColour CentreColour(const uint8_t* bgra, int width, int height)
{
    // The offset assumes rows packed without padding. For 64x48 it is (24 * 64 + 32) * 4 = 6272
    // bytes. The bytes lie in the order blue, green, red, alpha, which is why the next line reads
    // them backwards.
    const uint8_t* pixel = bgra + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4;
    return TestClipColour{pixel[2], pixel[1], pixel[0]};
}

// The clip shows 40 frames at 20 a second, its colour changing every half second.
TEST_F(VideoDecoderTest, DecodesEveryFrameWithItsTimeAndColour)
{
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenFile(m_Clip, VideoDecodeLimits(), error);
    ASSERT_NE(nullptr, decoder) << error;
    EXPECT_EQ(64, decoder->GetInfo().width);
    EXPECT_EQ(48, decoder->GetInfo().height);
    ASSERT_TRUE(decoder->GetInfo().duration.IsValid());
    // The tolerance is slightly more than one frame's 0.05 seconds, so a container that counts its
    // end one frame differently still passes.
    EXPECT_NEAR(2.0, decoder->GetInfo().duration.Seconds(), 0.06);
    VideoFrame frame;
    int frames = 0;
    while (decoder->DecodeNextFrame(frame, error))
    {
        ASSERT_EQ(64 * 48 * 4, int(frame.bgra.size()));
        const double seconds = frame.presentationTime.Seconds();
        EXPECT_NEAR(frames * 0.05, seconds, 1e-6);
        // Frame 12 lies at 0.6 seconds, and int(0.6 / 0.5) picks colour 1. The min keeps a time of
        // 2.0 seconds or later on the last of the four colours instead of past the table.
        const TestClipColour expected = kFourColourClipColours[std::min(3, int(seconds / 0.5))];
        const TestClipColour got = CentreColour(frame.bgra.data(), frame.width, frame.height);
        EXPECT_NEAR(expected.r, got.r, kTestClipTolerance) << "frame " << frames;
        EXPECT_NEAR(expected.g, got.g, kTestClipTolerance) << "frame " << frames;
        EXPECT_NEAR(expected.b, got.b, kTestClipTolerance) << "frame " << frames;
        ++frames;
    }
    EXPECT_EQ("", error);
    EXPECT_EQ(40, frames);
    // A decoder that has reached its end has to keep answering false when asked again.
    EXPECT_FALSE(decoder->DecodeNextFrame(frame, error));
}

// Each limit refuses the clip before a frame is decoded; damaged and foreign bytes are refused
// with a text.
TEST_F(VideoDecoderTest, LimitsAndDamageRefuseWithAText)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*limit)(VideoDecodeLimits&);
        const char* error;
    };
    // Each case tightens a single limit and leaves the others at their defaults, so the expected
    // text shows which limit refused the clip. Width and height sit just one below the clip's
    // 64x48, which pins the comparison at its edge.
    const Case cases[] = {
        {"width", [](VideoDecodeLimits& l) { l.maxWidth = 63; }, "frame size 64x48 outside 1x1 to 63x4096"},
        {"height", [](VideoDecodeLimits& l) { l.maxHeight = 47; }, "frame size 64x48 outside 1x1 to 4096x47"},
        {"duration", [](VideoDecodeLimits& l) { l.maxDurationSeconds = 1.0; }, "duration beyond the cap"},
        {"bytes", [](VideoDecodeLimits& l) { l.maxInputBytes = 100; }, "the file is larger than the video layer reads"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case; otherwise the width limit of the first case would still refuse
        // the clip in the later ones.
        VideoDecodeLimits limits;
        c.limit(limits);
        std::string error;
        EXPECT_EQ(nullptr, VideoDecoder::OpenFile(m_Clip, limits, error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }

    // The frame-count cap holds while decoding when the container declares no count.
    VideoDecodeLimits frames;
    // Opening succeeds with this cap. Five calls hand out frames, and the sixth returns false with
    // the text checked below, although the clip holds 40.
    frames.maxFrames = 5;
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenFile(m_Clip, frames, error);
    ASSERT_NE(nullptr, decoder) << error;
    VideoFrame frame;
    int decoded = 0;
    while (decoder->DecodeNextFrame(frame, error))
        ++decoded;
    EXPECT_EQ(5, decoded);
    EXPECT_EQ("more frames than the cap", error);

    std::ifstream in(m_Clip, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = "not a movie at all";
    EXPECT_EQ(nullptr, VideoDecoder::OpenMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                VideoDecodeLimits(), error));
    // Position 0 means the text starts with these words; whatever follows them is left free.
    EXPECT_EQ(0u, error.find("not a movie container")) << error;
    EXPECT_EQ(nullptr, VideoDecoder::OpenFile(m_Folder.Path() + "/missing.mkv", VideoDecodeLimits(), error));

    // A clip cut short decodes what it holds and ends; no crash, no frame past its bytes.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    decoder = VideoDecoder::OpenMemory(cut.data(), cut.size(), VideoDecodeLimits(), error);
    // Half a clip may be refused at opening or may open and end early. Both are accepted, so only
    // a decoder that did open is drained.
    if (decoder != nullptr)
    {
        decoded = 0;
        while (decoder->DecodeNextFrame(frame, error))
            ++decoded;
        EXPECT_LT(decoded, 40);
    }
}

// A clip whose decoder refuses every frame is refused when it opens, with the decoder's reason,
// as a clip too large for the limits is: it does not open and then end without a frame or a word.
TEST_F(VideoDecoderTest, AClipWhoseEveryFrameIsRefusedDoesNotOpen)
{
    const std::string clip = MakeOversizedFramesClip(m_Folder.Path());
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenFile(clip, VideoDecodeLimits(), error);
    // Opening is already the failure here. The frames are still drained so that the message tells
    // how far the decoder got and what it said.
    if (decoder != nullptr)
    {
        VideoFrame frame;
        int decoded = 0;
        while (decoder->DecodeNextFrame(frame, error))
            ++decoded;
        ADD_FAILURE() << "opened; decoded " << decoded << " frames, error \"" << error << "\"";
    }
    EXPECT_NE(std::string::npos, error.find("no frame of the video track could be decoded")) << error;
    EXPECT_NE(std::string::npos, error.find("65000x65000")) << error;
}

// Reads only the clip's second half second, so the sample count and the colour together show that
// the range was kept.
TEST_F(VideoDecoderTest, TheReaderHandsOutSamplesInsideItsRangeThenCompletes)
{
    std::shared_ptr<URLAsset> asset = URLAsset::Create(FileURLWithPath(m_Clip));
    ASSERT_NE(nullptr, asset);
    ASSERT_TRUE(asset->IsPlayable());
    std::vector<std::shared_ptr<AssetTrack>> tracks = asset->TracksWithMediaType("vide");
    ASSERT_EQ(1u, tracks.size());
    EXPECT_EQ(64.0F, tracks[0]->GetNaturalSize().width);
    MediaErrorPtr error;
    std::shared_ptr<AssetReader> reader = AssetReader::Create(asset, error);
    ASSERT_EQ(nullptr, error);
    // The arguments are a start and a duration: 0.5 seconds from 0.5. That covers frames 10 to 19,
    // at 0.50 to 0.95 seconds, hence ten samples, all of the green section; the frame at 1.0 is
    // outside.
    reader->SetTimeRange(MediaTime::MakeWithSeconds(0.5, 600), MediaTime::MakeWithSeconds(0.5, 600));
    std::shared_ptr<AssetReaderTrackOutput> output =
        AssetReaderTrackOutput::Create(tracks[0], kCVPixelFormatType_32BGRA);
    ASSERT_TRUE(reader->CanAddOutput(output));
    reader->AddOutput(output);
    // An output that has been added once is not accepted a second time.
    EXPECT_FALSE(reader->CanAddOutput(output));
    ASSERT_TRUE(reader->StartReading());
    int samples = 0;
    while (std::shared_ptr<SampleBuffer> sample = output->CopyNextSampleBuffer())
    {
        const TestClipColour got = CentreColour(sample->GetImageBuffer()->GetBaseAddress(), 64, 48);
        EXPECT_NEAR(255, got.g, kTestClipTolerance);
        EXPECT_NEAR(0, got.r, kTestClipTolerance);
        ++samples;
    }
    EXPECT_EQ(10, samples);
    // A null sample alone does not tell a finished read from a failed one; the status does.
    EXPECT_EQ(kAssetReaderStatusCompleted, reader->GetStatus());

    // An output of another pixel format, or of an asset that cannot be read.
    std::shared_ptr<AssetReader> other = AssetReader::Create(asset, error);
    EXPECT_FALSE(other->CanAddOutput(AssetReaderTrackOutput::Create(tracks[0], 0x79343230)));
    std::shared_ptr<URLAsset> missing = URLAsset::Create(FileURLWithPath(m_Folder.Path() + "/none.mkv"));
    EXPECT_FALSE(missing->IsPlayable());
    std::shared_ptr<AssetReader> failing = AssetReader::Create(missing, error);
    // Creation reports the error and still hands back a reader, which then refuses to start and
    // shows the failed status.
    ASSERT_NE(nullptr, error);
    EXPECT_FALSE(failing->StartReading());
    EXPECT_EQ(kAssetReaderStatusFailed, failing->GetStatus());
}

// Paths are escaped on the way to a URL and unescaped on the way back. An asset needs a scheme it
// knows: https is taken, while ftp and a bare file name give null.
TEST(MediaURLs, FileAndWebURLs)
{
    EXPECT_EQ("file:///tmp/a%20b.mkv", FileURLWithPath("/tmp/a b.mkv"));
    EXPECT_EQ("/tmp/a b.mkv", PathOfFileURL("file:///tmp/a%20b.mkv"));
    EXPECT_TRUE(IsFileURL("file:///x"));
    EXPECT_FALSE(IsFileURL("http://127.0.0.1/x"));
    EXPECT_NE(nullptr, URLAsset::Create("https://127.0.0.1/clip.mkv"));
    EXPECT_EQ(nullptr, URLAsset::Create("ftp://host/clip.mkv"));
    EXPECT_EQ(nullptr, URLAsset::Create("clip.mkv"));
}

TEST(MediaTimes, CompareAcrossTimeScales)
{
    EXPECT_TRUE(MediaTime::Make(1, 2) == MediaTime::Make(300, 600));
    // One third equals 200/600, so 201/600 is larger by a single tick; comparing only the values
    // or only the scales would not show that.
    EXPECT_TRUE(MediaTime::Make(1, 3) < MediaTime::Make(201, 600));
    EXPECT_FALSE(MediaTime::Make(1, 0).IsValid());
    EXPECT_EQ(27, MediaTime::MakeWithSeconds(2.7, 10).value);
    // At scale 600 the value is 1620, and 1620 / 600 gives 2.7 again.
    EXPECT_DOUBLE_EQ(2.7, MediaTime::MakeWithSeconds(2.7, 600).Seconds());
}

} // namespace VideoDecoderTests
