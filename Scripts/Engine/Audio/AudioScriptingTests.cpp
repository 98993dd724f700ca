/*
 * Checks the audio script callbacks by driving the engine's manager and clips and recording what
 * arrives in script delegates. The fixture installs a manager and routes its configuration notice
 * to the scripts, but leaves PostLoad to the tests that need an FMOD system. Those tests play
 * generated clips through a listening effect on the master group and step the mixer block by
 * block. The delegates capture nothing, so what they record goes into variables at namespace
 * scope, and a mutex guards the ones that the stream thread writes.
 */
#include "Scripts/Engine/Audio/AudioScripting.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace AudioScriptingTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using ScriptAudioSettings = OrvexEngine::AudioSettings;
using ScriptClip = OrvexEngine::AudioClip;

// Shared by the handlers of several tests; the fixture's constructor empties it before each one.
std::vector<int> s_Calls;

// A running audio manager in slot 3 whose configuration notice reaches the scripts through the
// audio module's script call.
class AudioScripting : public ::testing::Test
{
protected:
    AudioScripting()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_Calls.clear();
        m_Audio =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Audio->InitializeDefaults();
        m_Audio->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        SetManagerInTable(AudioManager::kManagerTableSlot, m_Audio);
        // Joins the two sides: from here on, a notice dispatched by the manager ends in the script
        // event's handlers.
        SetAudioConfigurationChangedHandler(&InvokeOnAudioConfigurationChanged);
    }
    // The event is static, so its handlers would carry over into the next test if they were not
    // dropped here. The table slot is cleared before the manager is destroyed, so it does not
    // point to a dead object.
    ~AudioScripting() override
    {
        ScriptAudioSettings::OnAudioConfigurationChanged = ScriptAudioSettings::ConfigurationChangeHandler();
        SetAudioConfigurationChangedHandler(nullptr);
        SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Audio);
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's
    // body, so the script side is there for the whole life of the audio manager.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    AudioManager* m_Audio = nullptr;
};

TEST_F(AudioScripting, TwoConfigurationHandlersAreCalledInTheOrderAddedWithTheSameFlag)
{
    using H = ScriptAudioSettings::ConfigurationChangeHandler;
    // The tens digit names the handler and the units digit carries the flag, so one list checks
    // order and argument together: 21 is the second handler told true.
    ScriptAudioSettings::add_OnAudioConfigurationChanged(
        H::New([](bool changed) { s_Calls.push_back(changed ? 11 : 10); }));
    ScriptAudioSettings::add_OnAudioConfigurationChanged(
        H::New([](bool changed) { s_Calls.push_back(changed ? 21 : 20); }));

    // Marks a change without any device event, which is why the handlers are told false: 10, then
    // 20.
    m_Audio->GetRuntime().SetConfigurationChanged();
    m_Audio->DispatchConfigurationChanged();
    EXPECT_EQ(s_Calls, (std::vector<int>{10, 20}));

    // The device changed: both hear it.
    m_Audio->PostLoad(kPostLoadFromFile);
    ASSERT_NE(m_Audio->GetFMODSystem(), nullptr);
    s_Calls.clear();
    // Calls the FMOD callback by hand in place of a real device change. Callback and Update
    // together must notify each handler once, with true.
    AudioManagerCore::FMODSystemCallback(m_Audio->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr,
                                         nullptr);
    m_Audio->Update();
    EXPECT_EQ(s_Calls, (std::vector<int>{11, 21}));
}

// Lets the handler reach the manager, as it is written without captures.
AudioManager* s_Recursing = nullptr;
TEST_F(AudioScripting, AScriptHandlerThatChangesTheConfigurationAgainIsAnsweredOnceMore)
{
    s_Recursing = m_Audio;
    using H = ScriptAudioSettings::ConfigurationChangeHandler;
    // Each run requests and dispatches another change from inside the notification. The first
    // dispatch runs the handler, the nested one runs it again, and the third is refused with the
    // error expected below, which leaves two entries in s_Calls.
    ScriptAudioSettings::add_OnAudioConfigurationChanged(H::New([](bool) {
        s_Calls.push_back(1);
        s_Recursing->GetRuntime().SetConfigurationChanged();
        s_Recursing->DispatchConfigurationChanged();
    }));
    LogCapture log;
    log.ExpectError("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    m_Audio->GetRuntime().SetConfigurationChanged();
    m_Audio->DispatchConfigurationChanged();
    EXPECT_EQ(s_Calls.size(), 2u);
}

TEST_F(AudioScripting, AClipWithoutCallbacksLeavesTheBufferAsPassed)
{
    auto* engineClip =
        static_cast<::AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    // The cast is unchecked; the null test and class name below confirm that the wrapper is the
    // script clip.
    auto* clip = static_cast<ScriptClip*>(GetScriptingWrapper(engineClip));
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ("AudioClip", ScriptingClassGetName(ScriptingObjectGetClass(clip)));

    Kestro::ArrayRef<float> buffer = Kestro::ArrayRef<float>::New(3);
    for (int i = 0; i < 3; ++i)
        buffer.SetAt(i, float(i + 1));
    // With neither callback set, both calls do nothing: the buffer stays 1, 2, 3 and no position
    // is recorded.
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(5);
    EXPECT_EQ(buffer.GetAt(0), 1.0F);
    EXPECT_EQ(buffer.GetAt(2), 3.0F);

    clip->m_PCMReaderCallback = ScriptClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) {
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 0.25F);
    });
    clip->m_PCMSetPositionCallback =
        ScriptClip::SamplePositionCallback::New([](std::int32_t at) { s_Calls.push_back(at); });
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(5);
    EXPECT_EQ(buffer.GetAt(1), 0.25F);
    // The position call was made twice with 5, but only the second had a callback, hence a single
    // entry.
    EXPECT_EQ(s_Calls, std::vector<int>{5});
    DestroySingleObject(engineClip);
}
} // namespace AudioScriptingTests

namespace AudioScriptingTests
{
float s_Heard = 0;
std::vector<int> s_Blocks;
// Takes the first sample of the block, then copies all channels through so that the effect leaves
// the mix as it was.
int ListenToTheMix(AudioEffectState*, float* in, float* out, unsigned int length, int channels, int)
{
    s_Heard = in[0];
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    return 0;
}

// The level a generated clip renders at: its sound played on FX_UseVol, one block mixed.
float RenderedLevel(AudioManager& audio, ::AudioClip& clip)
{
    // A clip that fails to load gives -1, which can be mistaken for neither silence (0) nor a
    // playing tone (above 0).
    if (!clip.LoadSound() || clip.GetSoundHandle().GetInstance() == nullptr)
        return -1;
    FMOD::System* system = audio.GetFMODSystem();
    FMOD::Channel* channel = nullptr;
    // Stays paused until it is in the right group, so the one block mixed below has the routing
    // under test.
    system->playSound(FMOD_CHANNEL_FREE, clip.GetSoundHandle().GetInstance()->m_Sound, true, &channel);
    channel->setChannelGroup(audio.GetChannelGroup_FX_UseVolume());
    channel->setPaused(false);
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    std::strcpy(definition.name, "Listen");
    definition.process = ListenToTheMix;
    AudioEffectPlugin plugin(definition, false);
    FMOD::DSP* listen = CreateEffectDSP(&plugin, system, nullptr, nullptr, nullptr);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->addDSP(listen, nullptr);
    // Stays at -1 if the listening effect never runs, so a missing effect is not taken for
    // silence.
    s_Heard = -1;
    system->mixBlocks(1);
    // The plugin is a local, so the DSP that uses it has to go before this function returns.
    listen->release();
    channel->stop();
    return s_Heard;
}

TEST_F(AudioScripting, AGeneratedClipPlaysWhatItsReaderWritesAndSilenceWhenTheReaderThrows)
{
    // No device: the stepped output.
    FMOD::Testing::FakeDrivers drivers;
    // No drivers means no device, so the mix moves on when the test asks for blocks.
    drivers.count = 0;
    FMOD::Testing::SetFakeDrivers(&drivers);
    s_Blocks.clear();
    m_Audio->PostLoad(kPostLoadFromFile);
    ASSERT_NE(m_Audio->GetFMODSystem(), nullptr);
    AudioModuleStart();
    auto* engineClip =
        static_cast<::AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    engineClip->m_Channels = 1;
    engineClip->m_Frequency = 48000;
    // 4800 frames at 48000 a second are a tenth of a second. The false asks for a clip that is
    // read when loaded rather than as it plays.
    engineClip->SetGeneratedByScript(4800, false);
    auto* clip = static_cast<ScriptClip*>(GetScriptingWrapper(engineClip));
    clip->m_PCMReaderCallback = ScriptClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) {
        s_Blocks.push_back(data.Length());
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 0.5F);
    });
    EXPECT_GT(RenderedLevel(*m_Audio, *engineClip), 0.0F);
    // The reader is asked for 4096 floats and then for 4800 - 4096 = 704. The clip is mono, so
    // floats and frames are the same number.
    EXPECT_EQ(s_Blocks, (std::vector<int>{4096, 704})) << "blocks of the reader array, then the rest";

    // Replaces the reader on the same clip; the next RenderedLevel loads the sound again and so
    // runs this one. It fills the block with 0.9 before throwing, to show that a half-finished
    // block is dropped.
    clip->m_PCMReaderCallback = ScriptClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) {
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 0.9F);
        Kestro::Raise(Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "reader broke"));
    });
    {
        LogCapture log;
        log.AllowAnyErrors();
        EXPECT_EQ(RenderedLevel(*m_Audio, *engineClip), 0.0F) << "silence, not what the reader left";
        int logged = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            logged += entry.message.find("reader broke") != std::string::npos ? 1 : 0;
        // At least one, since the number of reports follows the number of blocks the engine asks
        // for.
        EXPECT_GE(logged, 1);
    }
    // The clip goes while the audio module is still running, as its sound belongs to that system.
    DestroySingleObject(engineClip);
    AudioModuleShutdown();
    SetAudioConfigurationChangedHandler(&InvokeOnAudioConfigurationChanged);
    FMOD::Testing::SetFakeDrivers(nullptr);
}
} // namespace AudioScriptingTests

namespace AudioScriptingTests
{
// Guards the two containers below: script callbacks fill them on the stream thread while the test
// reads them on its own.
std::mutex s_StreamMutex;
std::set<std::thread::id> s_ReaderThreads;
std::vector<int> s_Positions;

// Plays the clip's sound on FX_UseVol for `blocks` blocks; the peak level it reached.
float PlayedLevel(AudioManager& audio, ::AudioClip& clip, unsigned int blocks)
{
    FMOD::System* system = audio.GetFMODSystem();
    FMOD::Channel* channel = nullptr;
    // Unlike RenderedLevel, this does not load the sound, so the caller must have done so: the
    // instance is used without a null test.
    system->playSound(FMOD_CHANNEL_FREE, clip.GetSoundHandle().GetInstance()->m_Sound, true, &channel);
    channel->setChannelGroup(audio.GetChannelGroup_FX_UseVolume());
    channel->setPaused(false);
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    std::strcpy(definition.name, "Listen");
    definition.process = ListenToTheMix;
    AudioEffectPlugin plugin(definition, false);
    FMOD::DSP* listen = CreateEffectDSP(&plugin, system, nullptr, nullptr, nullptr);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->addDSP(listen, nullptr);
    // Looks at the first sample of each block and starts from 0, so it suits the constant positive
    // tones used here; a negative sample would not show.
    float peak = 0;
    for (unsigned int i = 0; i < blocks; ++i)
    {
        // Reset for each block, so a block that the effect did not see counts as silence and not
        // as the previous level.
        s_Heard = 0;
        system->mixBlocks(1);
        peak = std::max(peak, s_Heard);
    }
    // Released while the local plugin it was made from still exists.
    listen->release();
    channel->stop();
    system->update();
    return peak;
}

// A streamed generated clip is read as it plays, on the mixer's stream thread, and its script is
// told of each loop; a reader that throws there is logged as a script exception of that thread and
// the clip goes on, silent, while the engine goes on.
TEST_F(AudioScripting, AStreamedGeneratedClipIsReadOnTheStreamThreadAndToldOfEachLoop)
{
    FMOD::Testing::FakeDrivers drivers;
    drivers.count = 0;
    FMOD::Testing::SetFakeDrivers(&drivers);
    m_Audio->PostLoad(kPostLoadFromFile);
    ASSERT_NE(m_Audio->GetFMODSystem(), nullptr);
    AudioModuleStart();
    {
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        s_ReaderThreads.clear();
        s_Positions.clear();
    }
    auto* engineClip =
        static_cast<::AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
    engineClip->m_Channels = 1;
    engineClip->m_Frequency = 48000;
    // The true makes this a streamed clip, whose reader runs during playback instead of at load.
    engineClip->SetGeneratedByScript(4800, true);
    auto* clip = static_cast<ScriptClip*>(GetScriptingWrapper(engineClip));
    // The lock covers only the shared set; filling the array needs none, as it was handed to this
    // call alone.
    clip->m_PCMReaderCallback = ScriptClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) {
        {
            std::lock_guard<std::mutex> lock(s_StreamMutex);
            s_ReaderThreads.insert(std::this_thread::get_id());
        }
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 0.5F);
    });
    clip->m_PCMSetPositionCallback = ScriptClip::SamplePositionCallback::New([](std::int32_t at) {
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        s_Positions.push_back(at);
    });
    ASSERT_TRUE(engineClip->LoadSound());
    ASSERT_NE(engineClip->GetSoundHandle().GetInstance(), nullptr);
    EXPECT_GT(PlayedLevel(*m_Audio, *engineClip, 12), 0.0F); // 12288 frames: two loops of 4800
    {
        std::lock_guard<std::mutex> lock(s_StreamMutex);
        // Without this, the next check would also pass if the reader had never run.
        EXPECT_FALSE(s_ReaderThreads.empty());
        EXPECT_EQ(s_ReaderThreads.count(std::this_thread::get_id()), 0u) << "read on the stream thread";
        // 12288 frames pass the end of the 4800-frame clip at 4800 and at 9600, so two returns to
        // position 0 are certain. Reading ahead can add more, so the count has no upper limit.
        ASSERT_GE(s_Positions.size(), 2u);
        EXPECT_EQ(s_Positions[0], 0);
        EXPECT_EQ(s_Positions[1], 0);
    }

    clip->m_PCMReaderCallback = ScriptClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) {
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 0.9F);
        Kestro::Raise(Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "reader broke"));
    });
    {
        // The capture has to outlive the clip, which is destroyed at the end of this block: until
        // then the stream thread can still call the throwing reader and log.
        LogCapture log;
        log.AllowAnyErrors();
        // What was read ahead plays out first; then each block of the throwing reader is silence.
        PlayedLevel(*m_Audio, *engineClip, 40);
        EXPECT_EQ(PlayedLevel(*m_Audio, *engineClip, 8), 0.0F) << "silence, not what the reader left";
        int logged = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find("reader broke") != std::string::npos)
            {
                ++logged;
                // Shows that the report came from the thread that ran the reader and was not
                // passed to the main thread first.
                EXPECT_FALSE(entry.mainThread);
            }
        EXPECT_GE(logged, 1);
        // The stream reads ahead until its sound goes.
        DestroySingleObject(engineClip);
    }
    AudioModuleShutdown();
    SetAudioConfigurationChangedHandler(&InvokeOnAudioConfigurationChanged);
    FMOD::Testing::SetFakeDrivers(nullptr);
}
} // namespace AudioScriptingTests
