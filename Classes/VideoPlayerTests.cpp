#include "Classes/CVTextureCache.h"
#include "Classes/VideoPlayer.h"
#include "Platform/AVFoundation/Testing/TestClips.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace VideoPlayerTests
{

// The players' clock, moved by the tests.
double s_Now = 100.0;

class RecordingDelegate : public VideoPlayerDelegate
{
public:
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(const MediaErrorPtr& error) override
    {
        ++errors;
        lastError = error;
    }
    int ready = 0, finished = 0, errors = 0;
    MediaErrorPtr lastError;
};

// Turns of the main run loop until the condition holds, at most two thousand (each waits at most
// 5 ms for work); answers the condition.
bool RunMainLoopUntil(const std::function<bool()>& condition)
{
    for (int turn = 0; turn < 2000 && !condition(); ++turn)
        RunLoop::Main().RunTurn(0.005);
    return condition();
}

// A player of a clip made at test time, on an OpenGL ES context of its own, with the test's clock.
class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        Player::SetHostClock([] { return s_Now; });
        m_Context = EAGLContext::Create(3, nullptr);
        ASSERT_NE(nullptr, m_Context);
        EAGLContext::SetCurrent(m_Context);
        m_Player = VideoPlayer::Create();
        m_Player->delegate = &m_Delegate;
    }
    void TearDown() override
    {
        m_Player->UnloadPlayer();
        m_Player.reset();
        EAGLContext::SetCurrent(nullptr);
        Player::SetHostClock(nullptr);
    }

    // Loads the clip and waits until the player is ready.
    void Load(const std::string& url)
    {
        ASSERT_TRUE(m_Player->LoadVideo(url));
        ASSERT_TRUE(RunMainLoopUntil([this] { return m_Delegate.ready > 0 || m_Delegate.errors > 0; }));
        ASSERT_EQ(1, m_Delegate.ready);
        ASSERT_TRUE(m_Player->ReadyToPlay());
    }

    TestClipColour TextureCentre(intptr_t texture)
    {
        std::vector<uint8_t> rgba = ReadTexturePixelsRGBA(unsigned(texture), 64, 48);
        if (rgba.empty())
            return TestClipColour{1, 2, 3};
        const uint8_t* pixel = rgba.data() + (size_t(24) * 64 + 32) * 4;
        return TestClipColour{pixel[0], pixel[1], pixel[2]};
    }

    TestTemporaryFolder m_Folder;
    std::shared_ptr<EAGLContext> m_Context;
    RecordingDelegate m_Delegate;
    std::shared_ptr<VideoPlayer> m_Player;
};

TEST_F(VideoPlayerTest, PlaysTheClipIntoATextureFrameByFrameAndReportsItsEnd)
{
    const std::string clip = MakeFourColourClip(m_Folder.Path());
    ASSERT_FALSE(clip.empty());
    Load(FileURLWithPath(clip));
    EXPECT_EQ(64.0F, m_Player->VideoSize().width);
    EXPECT_EQ(48.0F, m_Player->VideoSize().height);
    EXPECT_NEAR(2.0F, m_Player->DurationSeconds(), 0.06F);
    ASSERT_TRUE(m_Player->PlayToTexture());
    EXPECT_TRUE(m_Player->IsPlaying());

    const double start = s_Now;
    intptr_t texture = 0;
    for (int i = 0; i < 4; ++i)
    {
        s_Now = start + 0.25 + 0.5 * i;
        texture = m_Player->CurFrameTexture();
        ASSERT_NE(0, texture) << "at " << 0.25 + 0.5 * i << " s";
        const TestClipColour want = kFourColourClipColours[i];
        const TestClipColour got = TextureCentre(texture);
        EXPECT_NEAR(want.r, got.r, kTestClipTolerance) << "at " << 0.25 + 0.5 * i << " s";
        EXPECT_NEAR(want.g, got.g, kTestClipTolerance) << "at " << 0.25 + 0.5 * i << " s";
        EXPECT_NEAR(want.b, got.b, kTestClipTolerance) << "at " << 0.25 + 0.5 * i << " s";
        // The same player time reads nothing more: the same texture.
        EXPECT_EQ(texture, m_Player->CurFrameTexture());
    }

    // Past its end the player stops and says so; the reader has run out, so the texture goes.
    s_Now = start + 2.5;
    EXPECT_TRUE(RunMainLoopUntil([this] { return m_Delegate.finished > 0; }));
    EXPECT_EQ(1, m_Delegate.finished);
    EXPECT_FALSE(m_Player->IsPlaying());
    EXPECT_EQ(0, m_Player->CurFrameTexture());
    EXPECT_EQ(0, m_Delegate.errors);
}

// Seeks keep fractions of a second; a route change resumes a paused player once, and is then
// handled: a player paused again stays paused on later texture queries.
TEST_F(VideoPlayerTest, SeeksToFractionsOfASecondAndHandlesARouteChangeOnce)
{
    const std::string clip = MakeFourColourClip(m_Folder.Path(), "long.mkv", "1.0");
    ASSERT_FALSE(clip.empty());
    Load(FileURLWithPath(clip));
    ASSERT_TRUE(m_Player->PlayToTexture());
    m_Player->Pause();
    m_Player->SeekTo(2.7F);
    EXPECT_NEAR(2.7, m_Player->GetPlayer()->GetCurrentTime().Seconds(), 1e-6);
    const intptr_t texture = m_Player->CurFrameTexture();
    ASSERT_NE(0, texture);
    const TestClipColour got = TextureCentre(texture);
    EXPECT_NEAR(0, got.r, kTestClipTolerance);
    EXPECT_NEAR(255, got.b, kTestClipTolerance);

    NotificationCenter::Default().Post(kAudioSessionRouteChangeNotification);
    EXPECT_TRUE(VideoPlayer::AudioRouteChangePending());
    m_Player->CurFrameTexture();
    EXPECT_TRUE(m_Player->IsPlaying());
    EXPECT_FALSE(VideoPlayer::AudioRouteChangePending());
    m_Player->Pause();
    s_Now += 0.1;
    m_Player->CurFrameTexture();
    m_Player->CurFrameTexture();
    EXPECT_FALSE(m_Player->IsPlaying());
}

// A second load switches the player to the new item; unloading clears everything.
TEST_F(VideoPlayerTest, ASecondLoadSwitchesTheItemAndUnloadClears)
{
    const std::string first = MakeFourColourClip(m_Folder.Path(), "a.mkv");
    const std::string second = MakeFourColourClip(m_Folder.Path(), "b.mkv", "1.0");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    Load(FileURLWithPath(first));
    std::shared_ptr<PlayerItem> firstItem = m_Player->GetPlayer()->GetCurrentItem();
    ASSERT_TRUE(m_Player->LoadVideo(FileURLWithPath(second)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_Player->GetPlayer()->GetCurrentItem() != firstItem; }));
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_Player->DurationSeconds() > 3.0F; }));
    EXPECT_NEAR(4.0F, m_Player->DurationSeconds(), 0.06F);
    m_Player->UnloadPlayer();
    EXPECT_FALSE(m_Player->ReadyToPlay());
    EXPECT_EQ(nullptr, m_Player->GetPlayer());
    EXPECT_EQ(0.0F, m_Player->DurationSeconds());
    EXPECT_EQ(0, m_Player->CurFrameTexture());
}

// A movie given by a web URL plays to a view, but the reader refuses it.
TEST_F(VideoPlayerTest, AWebMoviePlaysToAViewButNotIntoATexture)
{
    LoopbackHTTPServer& server = LoopbackHTTPServer::Get();
    ASSERT_TRUE(server.IsRunning());
    const std::string clip = MakeFourColourClip(server.RootFolder(), "web-clip.mkv");
    ASSERT_FALSE(clip.empty());
    const std::string url = server.URL("/file?name=web-clip.mkv");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    Load(url);
    LogCapture log;
    EXPECT_FALSE(m_Player->PlayToTexture());
    EXPECT_EQ("[prepareReader]Error: non-file url. no video to texture.\n", log.ConsoleText());
    EXPECT_EQ(1, m_Delegate.errors);
    EXPECT_EQ(0, m_Player->CurFrameTexture());
    VideoPlayerView view(Rect{0, 0, 64, 48});
    EXPECT_TRUE(m_Player->PlayToView(&view));
    EXPECT_EQ(m_Player->GetPlayer(), view.GetPlayer());
    std::filesystem::remove(clip);
}

TEST_F(VideoPlayerTest, FailuresReachTheDelegateWithTheirCategory)
{
    LogCapture log;
    EXPECT_FALSE(m_Player->LoadVideo("not a url"));
    ASSERT_TRUE(m_Player->LoadVideo(FileURLWithPath(m_Folder.Path() + "/missing.mkv")));
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_Delegate.errors > 0; }));
    EXPECT_EQ(0u, log.ConsoleText().find("[prepareAsset]Error: The operation could not be completed\n"))
        << log.ConsoleText();
    EXPECT_FALSE(m_Player->PlayToTexture());
    EXPECT_FALSE(m_Player->SetAudioVolume(0.5F));
    EXPECT_EQ(0.0F, m_Player->DurationSeconds());
}

// A clip whose every frame its decoder refuses reports one error that says why, as a clip too
// large does, and never that it finished.
TEST_F(VideoPlayerTest, AClipWhoseEveryFrameIsRefusedReportsOneErrorWithItsReason)
{
    const std::string clip = MakeOversizedFramesClip(m_Folder.Path());
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the test clip";
    LogCapture log;
    ASSERT_TRUE(m_Player->LoadVideo(FileURLWithPath(clip)));
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_Delegate.errors > 0 || m_Delegate.ready > 0; }));
    // A few more turns: nothing else may follow.
    for (int turn = 0; turn < 20; ++turn)
        RunLoop::Main().RunTurn(0.005);
    EXPECT_EQ(1, m_Delegate.errors);
    EXPECT_EQ(0, m_Delegate.ready);
    EXPECT_EQ(0, m_Delegate.finished);
    ASSERT_NE(nullptr, m_Delegate.lastError);
    EXPECT_NE(std::string::npos, m_Delegate.lastError->localizedFailureReason.find("65000x65000"))
        << m_Delegate.lastError->localizedFailureReason;
    EXPECT_NE(std::string::npos, log.ConsoleText().find("[prepareAsset]Error:")) << log.ConsoleText();
}

TEST(VideoPlayerScaling, AspectFillWhenTheRatiosMatch)
{
    struct Case
    {
        MediaSize video, screen;
        bool fill;
    };
    const Case cases[] = {
        {{1280, 720}, {1920, 1080}, true}, {{640, 480}, {1024, 768}, true},   {{640, 480}, {1136, 640}, false},
        {{720, 1280}, {1080, 1920}, true}, {{1280, 720}, {1136, 640}, false}, {{100, 0}, {640, 480}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fill, VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen))
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
}

// The texture cache on a context: textures over pixel buffers, and a readable target whose buffer
// reads back what was drawn into its texture.
TEST(CVTextureCache, MakesTexturesOfPixelBuffersAndReadsRenderTargetsBack)
{
    std::shared_ptr<EAGLContext> context = EAGLContext::Create(3, nullptr);
    ASSERT_NE(nullptr, context);
    EAGLContext::SetCurrent(context);
    CMVideoSampling sampling;
    InitVideoSampling(&sampling);
    ASSERT_NE(nullptr, sampling.cvTextureCache);
    const uint8_t bgra[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    int status = 0;
    std::shared_ptr<SampleBuffer> sample =
        std::make_shared<SampleBuffer>(PixelBuffer::CreateWithBytes(2, 2, bgra, 8, status), MediaTime::Zero());
    int width = 0, height = 0;
    const intptr_t texture = SampleVideoFrame(&sampling, sample, &width, &height);
    ASSERT_NE(0, texture);
    EXPECT_EQ(2, width);
    EXPECT_EQ(texture, LastVideoSamplingTexture(&sampling));
    const std::vector<uint8_t> rgba = ReadTexturePixelsRGBA(unsigned(texture), 2, 2);
    ASSERT_EQ(16u, rgba.size());
    // The first pixel is blue (BGRA 255,0,0), the second green, the third red.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}),
              std::vector<uint8_t>(rgba.begin(), rgba.begin() + 12));

    std::shared_ptr<PixelBuffer> buffer;
    std::shared_ptr<CVTexture> target = CreateReadableRTFromCVTextureCache(sampling.cvTextureCache, 4, 4, &buffer);
    ASSERT_NE(nullptr, target);
    ASSERT_NE(nullptr, buffer);
    EXPECT_TRUE(buffer->GetAttributes().ioSurfaceBacked);
    buffer->LockBaseAddress();
    EXPECT_EQ(0, buffer->GetBaseAddress()[0]);

    LogCapture log;
    EXPECT_EQ(nullptr, CreateTextureFromCVTextureCache(sampling.cvTextureCache, buffer, 3, 4));
    EXPECT_EQ("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n", log.ConsoleText());
    ReleaseVideoSampling(&sampling);
    EXPECT_EQ(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(0, LastVideoSamplingTexture(&sampling));
    EAGLContext::SetCurrent(nullptr);
    target.reset();

    EXPECT_EQ(nullptr, CreateCVTextureCache());
    EXPECT_EQ(
        "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\nError at CVOpenGLESTextureCacheCreate: -6661\n",
        log.ConsoleText());
}

} // namespace VideoPlayerTests
