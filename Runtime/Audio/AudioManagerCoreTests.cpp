/*
 * Tests the mixer's start-up, clock and settings with invented drivers and injected faults instead
 * of real hardware. A test sets the drivers and any fault first and then calls Apply, because
 * start-up is where both are met; afterwards it reads the outcome back through the FMOD objects
 * the core hands out. The core, its settings and the log capture are new for each test, while the
 * fakes, the faults and the clock record are shared by the whole process. The no-sound output
 * chosen here is stepped by the test, so sample counts can be compared exactly.
 */
#include "Runtime/Audio/AudioManagerCore.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class AudioStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the mixer first starts, since SDL reads its driver choice when its
        // audio is opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FMOD::Testing::ClearFaults();
        audio.SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    }
    void TearDown() override
    {
        // The mixer stops while the fake drivers still stand, so it never runs against a changed
        // device list. The fakes and faults are then removed, as they would otherwise reach the
        // next test.
        audio.Shutdown();
        FMOD::Testing::SetFakeDrivers(nullptr);
        FMOD::Testing::ClearFaults();
    }
    void UseDrivers(int count, FMOD_SPEAKERMODE mode)
    {
        FMOD::Testing::FakeDrivers drivers;
        drivers.count = count;
        drivers.speakerMode = mode;
        FMOD::Testing::SetFakeDrivers(&drivers);
    }
    // Needs a started system: GetFMODSystem answers null while audio is disabled, and its result
    // is used here without a check.
    FMOD_OUTPUTTYPE Output()
    {
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
        audio.GetFMODSystem()->getOutput(&output);
        return output;
    }
    bool HasAllGroups()
    {
        return audio.GetMasterGroup() && audio.GetChannelGroup_FX_IgnoreVolume() &&
               audio.GetChannelGroup_FX_UseVolume() && audio.GetChannelGroup_NoFX_IgnoreVolume() &&
               audio.GetChannelGroup_NoFX_UseVolume();
    }

    // Declared before the core and therefore destroyed after it, so it still captures whatever the
    // core logs in its destructor.
    LogCapture log;
    AudioSettings settings;
    AudioManagerCore audio;
};

// Compares the whole message, so a single changed word in the expected text counts as not logged.
bool Logged(const LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == message)
            return true;
    return false;
}

TEST(AudioSettings, CheckConsistencyHoldsEveryValueToItsRange)
{
    struct Case
    {
        const char* name;
        void (*set)(AudioSettings&);
        bool (*holds)(const AudioSettings&);
    };
    // Each row puts one field outside its range and names the limit it must land on: 4096 virtual
    // voices become 4095, 0 real voices become 1 and 300 become 255. NaN fails every ordered
    // comparison, so a clamp that only asks "below?" and "above?" would let it through; the last
    // row requires 0. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    const Case cases[] = {
        {"volume below", [](AudioSettings& s) { s.m_Volume = -1; },
         [](const AudioSettings& s) { return s.m_Volume == 0; }},
        {"volume above", [](AudioSettings& s) { s.m_Volume = 2; },
         [](const AudioSettings& s) { return s.m_Volume == 1; }},
        {"rolloff", [](AudioSettings& s) { s.m_RolloffScale = 11; },
         [](const AudioSettings& s) { return s.m_RolloffScale == 10; }},
        {"doppler", [](AudioSettings& s) { s.m_DopplerFactor = 11; },
         [](const AudioSettings& s) { return s.m_DopplerFactor == 10; }},
        {"virtual voices", [](AudioSettings& s) { s.m_VirtualVoiceCount = 4096; },
         [](const AudioSettings& s) { return s.m_VirtualVoiceCount == 4095; }},
        {"real voices none", [](AudioSettings& s) { s.m_RealVoiceCount = 0; },
         [](const AudioSettings& s) { return s.m_RealVoiceCount == 1; }},
        {"real voices many", [](AudioSettings& s) { s.m_RealVoiceCount = 300; },
         [](const AudioSettings& s) { return s.m_RealVoiceCount == 255; }},
        {"sample rate", [](AudioSettings& s) { s.m_SampleRate = 100000; },
         [](const AudioSettings& s) { return s.m_SampleRate == 96000; }},
        {"dsp buffer", [](AudioSettings& s) { s.m_DSPBufferSize = 9000; },
         [](const AudioSettings& s) { return s.m_DSPBufferSize == 8192; }},
        {"speaker mode", [](AudioSettings& s) { s.m_DefaultSpeakerMode = 9; },
         [](const AudioSettings& s) { return s.m_DefaultSpeakerMode == 7; }},
        {"volume NaN", [](AudioSettings& s) { s.m_Volume = __builtin_nanf(""); },
         [](const AudioSettings& s) { return s.m_Volume == 0; }},
    };
    for (const Case& c : cases)
    {
        AudioSettings settings;
        c.set(settings);
        settings.CheckConsistency();
        EXPECT_TRUE(c.holds(settings)) << c.name;
    }
    // The defaults must already lie inside the limits, so holding them changes nothing.
    AudioSettings untouched;
    untouched.CheckConsistency();
    EXPECT_EQ(untouched.m_VirtualVoiceCount, 512);
    EXPECT_EQ(untouched.m_DefaultSpeakerMode, 2);
}

TEST_F(AudioStartup, WithoutADriverRunsOnNoSoundWithTheWholeGroupTree)
{
    UseDrivers(0, FMOD_SPEAKERMODE_STEREO);
    audio.Apply(settings);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    EXPECT_EQ(Output(), FMOD_OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_TRUE(HasAllGroups());
    // The tree is checked from the child upwards: each UseVol group must hang under its own
    // IgnoreVol group, and both of those directly under the master.
    FMOD::ChannelGroup* parent = nullptr;
    audio.GetChannelGroup_FX_UseVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, audio.GetChannelGroup_FX_IgnoreVolume());
    audio.GetChannelGroup_FX_IgnoreVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, audio.GetMasterGroup());
    audio.GetChannelGroup_NoFX_UseVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, audio.GetChannelGroup_NoFX_IgnoreVolume());
    audio.GetChannelGroup_NoFX_IgnoreVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, audio.GetMasterGroup());

    // The volume reaches the UseVol groups only.
    settings.m_Volume = 0.25F;
    // Only the volume differs from the first Apply, so the running system is kept. 0.25 is exact
    // in binary, which allows the comparisons below to use equality.
    audio.Apply(settings);
    float volume = 0;
    audio.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25F);
    audio.GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25F);
    audio.GetChannelGroup_FX_IgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0F);
    audio.GetChannelGroup_NoFX_IgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0F);
}

TEST_F(AudioStartup, SpeakerModeFollowsTheDeviceAndFallsBackToStereo)
{
    struct Case
    {
        const char* name;
        int requested;
        FMOD_SPEAKERMODE device;
        bool refuse;
        int active;
    };
    // A mode beyond the device is lowered to the device's own, so 5 on a stereo device gives 2,
    // while 3 fits a 5.1 device and stays. Mode 7 is not limited by the device; it gives 2 only
    // when the mixer refuses it. Of these rows only the refusal logs the fallback message, so
    // lowering a mode to fit the device is silent.
    const Case cases[] = {
        {"5.1 on a stereo device", 5, FMOD_SPEAKERMODE_STEREO, false, 2},
        {"matrix mode is kept", 7, FMOD_SPEAKERMODE_STEREO, false, 7},
        {"refused mode", 7, FMOD_SPEAKERMODE_STEREO, true, 2},
        {"quad on a 5.1 device", 3, FMOD_SPEAKERMODE_5POINT1, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the message from the refused row would still be found in the row after it.
        log.Clear();
        UseDrivers(1, c.device);
        // The fault fires once, so the requested mode is refused and the following attempt with
        // stereo succeeds.
        if (c.refuse)
            FMOD::Testing::InjectFault("System::setSpeakerMode", FMOD_ERR_UNSUPPORTED, 1);
        settings.m_DefaultSpeakerMode = c.requested;
        audio.Apply(settings);
        ASSERT_NE(audio.GetFMODSystem(), nullptr);
        EXPECT_EQ(audio.GetActiveSpeakerMode(), c.active);
        EXPECT_EQ(Logged(log, "FMOD could not set speaker mode to the one specified in the project settings. "
                              "Falling back to stereo."),
                  c.refuse);
        audio.Shutdown();
    }
}

TEST_F(AudioStartup, AFailingDeviceFallsBackToTheNullOutput)
{
    UseDrivers(1, FMOD_SPEAKERMODE_STEREO);
    // A count of 1 fails the init on the device only; the second init, on the no-sound output,
    // goes through.
    FMOD::Testing::InjectFault("System::init", FMOD_ERR_OUTPUT_INIT, 1);
    log.ExpectError("FMOD failed to initialize the output device, attempting to initialize the null output.");
    audio.Apply(settings);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    EXPECT_EQ(Output(), FMOD_OUTPUTTYPE_NOSOUND_NRT);
    EXPECT_TRUE(HasAllGroups());
}

TEST_F(AudioStartup, EveryStartupFailureLeavesAudioDisabled)
{
    struct Case
    {
        const char* call;
        FMOD_RESULT result;
        const char* message;
    };
    // The rows fail start-up at different depths, from creating the system to linking the groups,
    // by which time some groups already exist. Each message joins the step's own text to FMOD's
    // text for the injected result.
    const Case cases[] = {
        {"System_Create", FMOD_ERR_MEMORY, "FMOD failed to initialize ... Not enough memory or resources."},
        {"System::getNumDrivers", FMOD_ERR_INTERNAL,
         "FMOD failed to get number of drivers ... An error occurred that wasn't supposed to."},
        {"System::setSoftwareChannels", FMOD_ERR_INVALID_PARAM,
         "FMOD failed to set software channel count ... An invalid parameter was passed to this function."},
        {"System::createChannelGroup", FMOD_ERR_MEMORY,
         "FMOD failed to setup channel groups ... Not enough memory or resources."},
        {"ChannelGroup::addGroup", FMOD_ERR_INTERNAL,
         "FMOD failed to setup channel groups ... An error occurred that wasn't supposed to."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        UseDrivers(0, FMOD_SPEAKERMODE_STEREO);
        // Used up by the first Apply, so the second one meets no fault and shows that nothing of
        // the failed start stands in the way.
        FMOD::Testing::InjectFault(c.call, c.result, 1);
        log.ExpectError(c.message);
        audio.Apply(settings);
        EXPECT_EQ(audio.GetFMODSystem(), nullptr);
        EXPECT_TRUE(audio.IsAudioDisabled());
        // The group pointers must be cleared along with the system, or a caller could reach groups
        // that were released.
        EXPECT_EQ(audio.GetChannelGroup_FX_UseVolume(), nullptr);
        EXPECT_EQ(audio.GetLastErrorCode(), c.result);
        // Loading the settings again starts it.
        audio.Apply(settings);
        EXPECT_NE(audio.GetFMODSystem(), nullptr);
        audio.Shutdown();
    }

    // Switched off by the settings, with no failure involved: device selection must answer false
    // and the clock 0, without touching a system.
    AudioSettings disabled;
    disabled.m_DisableAudio = true;
    audio.Apply(disabled);
    EXPECT_EQ(audio.GetFMODSystem(), nullptr);
    EXPECT_FALSE(audio.SelectOutputDevice(nullptr));
    EXPECT_EQ(audio.GetDSPClock(), 0u);
}

TEST_F(AudioStartup, MasterDSPCountsBlocksAndPausesAddUp)
{
    UseDrivers(0, FMOD_SPEAKERMODE_STEREO);
    settings.m_SampleRate = 48000;
    // With 1000 samples to a block, n mixed blocks move the clock by n x 1000. At 48000 samples a
    // second, 96 blocks are 96000 samples, or two seconds.
    settings.m_DSPBufferSize = 1000;
    audio.Apply(settings);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    // A pause that starts at clock 0 counts too.
    ASSERT_EQ(audio.GetDSPClock(), 0u);
    // Pausing does not stop the mixer's clock, so the two blocks mixed meanwhile are the paused
    // time: 2 x 1000 = 2000.
    audio.SetPause(true);
    audio.GetFMODSystem()->mixBlocks(2);
    audio.SetPause(false);
    EXPECT_EQ(audio.GetPausedTime(), 2000u);
    // The record is shared by the process and the clock has already moved, so the difference is
    // compared and not the total.
    const std::uint64_t before = GetAudioDSPClock().sampleCount.load();
    audio.GetFMODSystem()->mixBlocks(3);
    EXPECT_EQ(GetAudioDSPClock().sampleCount.load() - before, 3000u);
    EXPECT_EQ(GetAudioDSPClock().sampleRate, 48000);

    audio.SetPause(true);
    audio.GetFMODSystem()->mixBlocks(96); // two seconds
    audio.SetPausedByPlayer(true);        // a second pause does not restart the count
    // The player's pause is still on, so the pause goes on and the total stays at 2000. It grows
    // by the whole 96000 only when the second pause is lifted as well.
    audio.SetPause(false);
    EXPECT_EQ(audio.GetPausedTime(), 2000u);
    audio.SetPausedByPlayer(false);
    EXPECT_EQ(audio.GetPausedTime(), 2000u + 96000u);
    EXPECT_TRUE(!audio.IsAudioPaused(false));

    audio.Update();
    // Exact equality also proves that the player-paused bit is gone after the player's pause was
    // lifted.
    EXPECT_EQ(GetAudioDSPClock().flags.load(), AudioDSPClock::kMainThreadUpdated);
}

TEST_F(AudioStartup, FailedCallsAreLoggedWithTheCallAndUnknownDevicesAreRefused)
{
    UseDrivers(2, FMOD_SPEAKERMODE_STEREO);
    audio.Apply(settings);
    ASSERT_NE(audio.GetFMODSystem(), nullptr);

    FMOD_GUID unknown{};
    unknown.Data1 = 0xDEADBEEF;
    // Different starting values, so two getDriver calls that write nothing cannot pass for an
    // unchanged driver.
    int before = -1, after = -2;
    // Driver 1 is chosen because a refused GUID that wrongly fell back to the default driver, 0,
    // would then show.
    audio.GetFMODSystem()->setDriver(1);
    audio.GetFMODSystem()->getDriver(&before);
    EXPECT_FALSE(audio.SelectOutputDevice(&unknown));
    audio.GetFMODSystem()->getDriver(&after);
    EXPECT_EQ(before, after);
    FMOD_GUID first{};
    audio.GetFMODSystem()->getDriverInfo(0, nullptr, 0, &first);
    EXPECT_TRUE(audio.SelectOutputDevice(&first));

    // One fault hits the first setVolume of the re-apply, which is the FX_UseVol group's. The
    // settings are unchanged, so this also relies on Apply setting the volume every time.
    FMOD::Testing::InjectFault("ChannelGroup::setVolume", FMOD_ERR_INVALID_HANDLE, 1);
    log.AllowAnyErrors();
    audio.Apply(settings);
    bool found = false;
    // The message carries a source path and line number that can change, so only the parts around
    // them are matched.
    for (const LogCapture::Entry& entry : log.Entries())
        found |= entry.message.find(".cpp(") != std::string::npos &&
                 entry.message.find(") : Error executing m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume) (An "
                                    "invalid object handle was used.)") != std::string::npos;
    EXPECT_TRUE(found);
}
}
