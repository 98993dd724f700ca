/*
 * Tests the AudioManager object around the core: how its settings are stored and loaded, when
 * scripts are told of a changed configuration, and how the audio module forwards to it. Each test
 * works on a manager placed in the manager table, and PostLoad stands for loading the settings, so
 * it is what starts or resets the mixer. Changes of configuration are first marked and later
 * dispatched; the recording handler shows how often that happened and with which flag.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace AudioManagerTestsDetail
{
// Environments have to be registered before the tests run, so this is done while the file's
// statics are initialised.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// One entry for each notification, holding its deviceWasChanged flag, so both the count and the
// cause can be checked. It is global because the handler is a plain function without a context
// argument.
std::vector<bool> s_Notifications;
void RecordNotification(bool deviceWasChanged)
{
    s_Notifications.push_back(deviceWasChanged);
}

// A manager in slot 3 on the stepped no-sound output, with the notification recorded.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FMOD::Testing::ClearFaults();
        FMOD::Testing::FakeDrivers drivers;
        // Two drivers, so a test can move to driver 1 and see whether the code returns to the
        // default, 0.
        drivers.count = 2;
        FMOD::Testing::SetFakeDrivers(&drivers);
        s_Notifications.clear();
        SetAudioConfigurationChangedHandler(&RecordNotification);
        manager = NewManager();
        SetManagerInTable(AudioManager::kManagerTableSlot, manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is destroyed, so no lookup through the table can
        // find a dead object.
        SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
        DestroySingleObject(manager);
        SetAudioConfigurationChangedHandler(nullptr);
        FMOD::Testing::SetFakeDrivers(nullptr);
        FMOD::Testing::ClearFaults();
    }
    // The caller owns the result and ends it with DestroySingleObject. The output choice is not
    // part of the stored settings, so every manager made here needs it set before its first start.
    static AudioManager* NewManager()
    {
        auto* made =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
        made->InitializeDefaults();
        made->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        return made;
    }

    LogCapture log;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, StoredSettingsReadBackHeldToTheirRanges)
{
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree);
    const std::string described = DescribeTypeTree(tree);
    // The leading space and the closing newline pin the whole entry, so a changed type or flag
    // fails as well as a changed name.
    for (const char* line : {" m_Volume float 0x800\n", " Rolloff Scale float\n", " Doppler Factor float\n",
                             " Default Speaker Mode int\n", " m_VirtualVoiceCount int\n", " m_RealVoiceCount int\n"})
        EXPECT_NE(described.find(line), std::string::npos) << line << described;
    // Stored fields are read in sequence, so their order is part of the format and is checked
    // along with their names.
    EXPECT_LT(described.find("m_Volume"), described.find("m_SpatializerPlugin"));
    EXPECT_LT(described.find("m_SpatializerPlugin"), described.find("m_DisableAudio"));

    // Editing goes straight to the stored values: the 300 real voices are written as they are and
    // become 255 only when the copy's CheckConsistency runs after reading.
    AudioSettings& stored = manager->GetSettingsForEdit();
    stored.m_Volume = 0.5F;
    stored.m_RealVoiceCount = 300;
    stored.m_SampleRate = 44100;
    stored.m_SpatializerPlugin = "Ambisonic";
    stored.m_DisableAudio = true;
    const std::vector<UInt8> bytes = WriteObjectBytes(*manager);

    AudioManager* copy = NewManager();
    ReadObjectBytes(*copy, bytes);
    copy->CheckConsistency();
    const AudioSettings& read = copy->GetSettings();
    EXPECT_EQ(read.m_Volume, 0.5F);
    EXPECT_EQ(read.m_RealVoiceCount, 255);
    EXPECT_EQ(read.m_SampleRate, 44100);
    EXPECT_EQ(read.m_SpatializerPlugin, "Ambisonic");
    EXPECT_TRUE(read.m_DisableAudio);
    // Disabled in its settings, it never makes a system.
    copy->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(copy->GetFMODSystem(), nullptr);
    EXPECT_EQ(copy->GetSoundManager(), nullptr);
    DestroySingleObject(copy);
}

TEST_F(AudioManagerTest, LoadingChangedFormatSettingsResetsTheMixerAndTellsScriptsOnce)
{
    manager->PostLoad(kPostLoadFromFile);
    // Kept for comparison: a reset closes and starts this same system, so the pointer must be
    // equal afterwards.
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(manager->GetSoundManager(), nullptr);
    EXPECT_TRUE(s_Notifications.empty()) << "the first start is no change of configuration";

    // The volume alone is re-applied in place.
    manager->GetSettingsForEdit().m_Volume = 0.5F;
    manager->PostLoad(kPostLoadFromFile);
    float volume = 0;
    manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5F);
    EXPECT_TRUE(s_Notifications.empty());

    // The sample rate belongs to the mixer's format, so unlike the volume it cannot be changed in
    // place and leads to a reset.
    manager->GetSettingsForEdit().m_SampleRate = 22050;
    manager->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(manager->GetFMODSystem(), system) << "a reset keeps the system object";
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 22050);
    // False, because the settings caused the reset and not a device.
    EXPECT_EQ(s_Notifications, std::vector<bool>{false});
    // The group is asked for again, as the one from before the reset is no longer the manager's.
    manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5F) << "the new groups get the volume";
    // The dispatch during loading took the mark, so this update must find nothing left to tell.
    manager->Update();
    EXPECT_EQ(s_Notifications.size(), 1u) << "told once";
}

TEST_F(AudioManagerTest, ADeviceChangeSelectsTheDefaultDeviceAndAFailedSwitchResetsAtTheNextUpdate)
{
    manager->PostLoad(kPostLoadFromFile);
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    // Moved off the default first; otherwise the check for driver 0 below would pass without any
    // switch.
    system->setDriver(1);
    EXPECT_EQ(
        AudioManagerCore::FMODSystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
        FMOD_OK);
    int driver = -1;
    system->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    EXPECT_TRUE(s_Notifications.empty()) << "scripts hear of it in the frame's update";
    manager->Update();
    EXPECT_EQ(s_Notifications, std::vector<bool>{true});

    // A unit of the running mixer marked, to see the reset make it anew.
    manager->GetRuntime().GetMasterDSP()->setBypass(true);
    // The one fault makes the switch to the default device fail inside the callback, which then
    // returns the error and leaves a request for a reset. The reset itself runs in the next
    // Update, when the fault is used up.
    FMOD::Testing::InjectFault("System::setDriver", FMOD_ERR_OUTPUT_INIT, 1);
    EXPECT_EQ(
        AudioManagerCore::FMODSystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
        FMOD_ERR_OUTPUT_INIT);
    bool warned = false;
    for (const LogCapture::Entry& entry : log.Entries())
        warned |= entry.message == "Default audio device was changed, but the audio system failed to initialize it "
                                   "(Error initializing output device.). Attempting to reset sound system.";
    EXPECT_TRUE(warned);
    manager->Update();
    EXPECT_NE(manager->GetSoundManager(), nullptr);
    // Starts as true, so only a successful read of a newly made unit can turn it false.
    bool bypass = true;
    manager->GetRuntime().GetMasterDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass) << "the mixer was started again";
    EXPECT_EQ(s_Notifications, (std::vector<bool>{true, true})) << "the reset and the change: one notification";
}

// The handler receives nothing but the flag, so it finds its manager through this pointer.
AudioManager* s_Recursing = nullptr;
int s_Calls = 0;
// Marks and dispatches again from inside the notification, so the recursion ends only if
// DispatchConfigurationChanged stops it.
void ChangeAgain(bool)
{
    ++s_Calls;
    s_Recursing->GetRuntime().SetConfigurationChanged();
    s_Recursing->DispatchConfigurationChanged();
}

TEST_F(AudioManagerTest, AHandlerThatChangesTheConfigurationAgainIsStoppedAfterTwoLevels)
{
    s_Recursing = manager;
    s_Calls = 0;
    SetAudioConfigurationChangedHandler(&ChangeAgain);
    log.ExpectError("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    manager->GetRuntime().SetConfigurationChanged();
    // The dispatch calls the handler, whose dispatch calls it a second time; the third dispatch
    // logs the error and calls nothing, which leaves s_Calls at 2.
    manager->DispatchConfigurationChanged();
    EXPECT_EQ(s_Calls, 2);
    // Once unwound, the next change is told again.
    SetAudioConfigurationChangedHandler(&RecordNotification);
    // Proves that the depth count returned to its start after the abort; if it stayed up, this
    // notification would be swallowed.
    manager->GetRuntime().SetConfigurationChanged();
    manager->DispatchConfigurationChanged();
    EXPECT_EQ(s_Notifications.size(), 1u);
}

TEST_F(AudioManagerTest, TheModuleForwardsToTheManagerAndAnswersWithoutOne)
{
    // Unless the module already runs, this also replaces the recording handler with the script
    // call, so the test does not look at s_Notifications.
    AudioModuleStart();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    audio->ApplySettings(kPostLoadFromFile);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);

    audio->SetPausedByPlayer(true);
    EXPECT_TRUE(manager->GetRuntime().IsPausedByPlayer());
    audio->SetPause(true);
    EXPECT_TRUE(manager->GetRuntime().IsPaused());
    EXPECT_TRUE(audio->SelectOutputDevice(nullptr));
    FMOD_GUID unknown{0xDEADBEEF, 0, 0, {}};
    EXPECT_FALSE(audio->SelectOutputDevice(&unknown));
    // Storing a wanted device does not look it up: the GUID that SelectOutputDevice has just
    // refused is kept.
    audio->SetOutputDeviceGUID(&unknown);
    EXPECT_EQ(manager->GetRuntime().GetOutputDeviceGUID().Data1, 0xDEADBEEFu);
    audio->SetDSPBypass(manager->GetRuntime().GetMasterDSP(), true);
    bool bypass = false;
    manager->GetRuntime().GetMasterDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    audio->Update();
    audio->FixedUpdate();
    // Masked, because Update sets the main-thread bit in the same word.
    EXPECT_EQ(GetAudioDSPClock().flags.load() & AudioDSPClock::kPlayerPaused,
              std::uint32_t(AudioDSPClock::kPlayerPaused));

    // Without a manager, and with audio disabled, every operation still answers.
    SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
    EXPECT_FALSE(audio->SelectOutputDevice(nullptr));
    audio->Update();
    audio->SetPausedByPlayer(false);
    audio->ApplySettings(kPostLoadFromFile);
    // The second manager takes the slot with audio disabled, so the calls now reach a manager that
    // has no system, instead of finding no manager.
    AudioManager* disabled = NewManager();
    disabled->GetSettingsForEdit().m_DisableAudio = true;
    SetManagerInTable(AudioManager::kManagerTableSlot, disabled);
    audio->ApplySettings(kPostLoadFromFile);
    EXPECT_FALSE(audio->SelectOutputDevice(nullptr));
    audio->Update();
    audio->SetPause(false);
    // The first manager goes back before the disabled one is destroyed, so the slot never points
    // at a dead object.
    SetManagerInTable(AudioManager::kManagerTableSlot, manager);
    DestroySingleObject(disabled);

    AudioModuleShutdown();
    EXPECT_EQ(GetIAudio(), nullptr);
}
}
