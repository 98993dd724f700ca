/*
 * Drives a SoundManager against a real FMOD system that has no audio device, and checks how sounds
 * load, start and are disposed. The fixture writes a short WAV file, opens the system and builds
 * the manager on it; each test then takes handles and steps the manager with Update. Loading,
 * loaded and disposal counts show where a sound stands after each step. Faults and call traces are
 * set through FMOD::Testing, outside the fixture's own objects, so they are cleared around each
 * test.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
// Non-blocking sounds open on the mixer's loader thread: waits (at most ten seconds) until this
// one has.
void WaitUntilOpen(FMOD::System* system, FMOD::Sound* sound)
{
    // Starting from the loading state makes the loop ask at least once.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    for (int i = 0; i < 10000 && state == FMOD_OPENSTATE_LOADING; ++i)
    {
        system->update();
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state == FMOD_OPENSTATE_LOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion in a helper leaves just the helper: the calling test is marked failed but
    // runs on.
    ASSERT_NE(state, FMOD_OPENSTATE_LOADING);
}

class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::ClearFaults();
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvex_sounds_XXXXXX";
        dir = mkdtemp(pattern);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* sf = sf_open((dir / "clip.wav").c_str(), SFM_WRITE, &info);
        std::vector<short> samples(44100 * 2);
        // A sine of 0.06 radians per sample, about 421 Hz at 44100 Hz; its peak of 10000 fits
        // 16-bit samples. The 88200 samples last two seconds.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(std::lrint(10000 * std::sin(i * 0.06)));
        sf_write_short(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(sf);
        resource.path = (dir / "clip.wav").string();
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        // This output mixes inside System::update instead of in real time, so playback advances
        // when a test calls update. It is chosen before init so that no device is opened.
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        manager = new SoundManager(system);
    }
    void TearDown() override
    {
        // The trace points at a vector local to a test, so it must not stay set once that test has
        // returned.
        FMOD::Testing::SetCallTrace(nullptr);
        FMOD::Testing::ClearFaults();
        // The manager works on the system it was given, so it goes first.
        delete manager;
        system->release();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    SoundResource resource;
    FMOD::System* system = nullptr;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, BlockingLoadRetriesWithoutTheBankHintAndKeepsNoContainer)
{
    std::vector<const char*> trace;
    FMOD::Testing::SetCallTrace(&trace);
    SampleClipInfo clip{7, 1.5F, 44100, 42};
    SoundHandle handle = manager->GetHandle(resource, -1, FMOD_DEFAULT, 0, &clip, true);
    FMOD::Testing::SetCallTrace(nullptr);
    ASSERT_TRUE(handle.IsValid());
    // Two calls are the first attempt with the bank hint and the retry without it.
    EXPECT_EQ(
        std::count_if(trace.begin(), trace.end(), [](const char* c) { return !std::strcmp(c, "System::createSound"); }),
        2);
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoaded);
    EXPECT_EQ(handle.GetInstance()->m_FSB, nullptr);
    ASSERT_NE(handle.GetInstance()->m_Sound, nullptr);
    unsigned int start = 0, end = 0;
    handle.GetInstance()->m_Sound->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
    // The loop points lie 68262 - 2112 = 66150 samples apart, which is 1.5 times 44100, the values
    // given in the clip info.
    EXPECT_EQ(start, 2112u);
    EXPECT_EQ(end, 68262u);
    void* userData = nullptr;
    handle.GetInstance()->m_Sound->getUserData(&userData);
    EXPECT_EQ(static_cast<SoundUserData*>(userData)->tag, SoundInstanceUserDataTag());

    // The last handle going disposes it; copies read empty once the update destroyed it.
    SoundHandle copy = handle;
    handle.Release();
    EXPECT_EQ(manager->DisposalCount(), 0u);
    copy.Release();
    EXPECT_EQ(manager->DisposalCount(), 1u);
    manager->Update();
    EXPECT_EQ(manager->DisposalCount(), 0u);
    EXPECT_EQ(manager->LoadedCount(), 0u);
}

TEST_F(SoundManagerTest, ASoundReleasedWhileOpeningIsDisposedOnceOpen)
{
    SoundHandle handle = manager->GetHandle(resource, -1, FMOD_NONBLOCKING, 0, nullptr, true);
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kOpeningContainer);
    // Taken before the release, because the handle no longer leads to the sound afterwards.
    FMOD::Sound* opening = handle.GetInstance()->m_FSB;
    handle.Release();
    WaitUntilOpen(system, opening);
    manager->Update();
    EXPECT_EQ(manager->LoadingCount(), 0u);
    EXPECT_EQ(manager->LoadedCount(), 0u);
    // The disposal count is checked after a second update, so the test leaves open which of the
    // two destroys the sound.
    manager->Update();
    EXPECT_EQ(manager->DisposalCount(), 0u);
}

TEST_F(SoundManagerTest, DeferredPlaybackIsRetriedAndOtherFailuresDropTheVoice)
{
    LogCapture log;
    log.ExpectError("Sound could not be played. FMOD Error: Unsupported file or audio format.");
    SoundHandle handle = manager->GetHandle(resource, -1, FMOD_NONBLOCKING, 0, nullptr, true);
    auto* deferred = new SoundChannelInstance();
    auto* failing = new SoundChannelInstance();
    // The order matters: voices start in the order they were queued, so this one meets the first
    // injected fault and the deferred one the second.
    manager->PlayWhenLoaded(handle, failing);
    manager->PlayWhenLoaded(handle, deferred);
    WaitUntilOpen(system, handle.GetInstance()->m_FSB);
    FMOD::Testing::InjectFault("System::playSound", FMOD_ERR_FORMAT, 1);
    FMOD::Testing::InjectFault("System::playSound", FMOD_ERR_NOTREADY, 1);
    manager->Update(); // the first start fails for good, the second is told to wait
    // One voice still waits for its start, which keeps the sound in the loading list although it
    // is open.
    EXPECT_EQ(manager->LoadingCount(), 1u);
    EXPECT_EQ(handle.GetInstance()->m_PendingChannels.size(), 1u);
    int playing = 0;
    system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    // Both faults are used up, so the waiting voice now starts and the sound moves to the loaded
    // list.
    manager->Update();
    EXPECT_EQ(manager->LoadingCount(), 0u);
    EXPECT_EQ(manager->LoadedCount(), 1u);
    EXPECT_TRUE(handle.GetInstance()->m_PendingChannels.empty());
    system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 1);
    deferred->Stop();
    system->update(); // its end deletes the voice
}
}
