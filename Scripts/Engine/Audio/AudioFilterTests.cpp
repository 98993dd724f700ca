// Script audio filters on the listener: a script component with OnAudioFilterRead gets a mixer DSP
// in the FX_IgnoreVol group's chain, handed each block as floats, and the listener tells the mixer
// where it is.
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace AudioFilterTestsDetail
{
// The initialiser runs before main, so the environment is registered ahead of the first test, as
// gtest requires of a global environment.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// Written by the script callbacks and reset in SetUp. s_Length counts floats over all channels,
// not frames, so 1024 stereo frames give 2048.
int s_Length = 0;
int s_Channels = 0;
int s_Blocks = 0;

// Doubles every sample it is handed.
struct Doubler : OrvexEngine::MonoBehaviour
{
    void OnAudioFilterRead(Kestro::ArrayRef<float> data, std::int32_t channels)
    {
        s_Length = data.Length();
        s_Channels = channels;
        ++s_Blocks;
        // The array is both input and output: each result goes back into the element it was read
        // from, and Length already covers every channel.
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, data.GetAt(i) * 2.0F);
    }
};

// Writes rubbish, then throws.
struct Breaker : OrvexEngine::MonoBehaviour
{
    // The whole block is overwritten before the throw, so the array holds 1000 in each element
    // when the exception leaves. Any of it reaching the mix would stand out against the test tone,
    // whose samples are 0.25 of full scale.
    void OnAudioFilterRead(Kestro::ArrayRef<float> data, std::int32_t)
    {
        ++s_Blocks;
        for (std::int32_t i = 0; i < data.Length(); ++i)
            data.SetAt(i, 1000.0F);
        Kestro::Raise(Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "audio broke"));
    }
};
} // namespace AudioFilterTestsDetail

KESTRO_CLASS(AudioFilterTestsDetail::Doubler, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "AudioTests", "Doubler")
{
    c.Method<&AudioFilterTestsDetail::Doubler::OnAudioFilterRead>("OnAudioFilterRead");
}

KESTRO_CLASS(AudioFilterTestsDetail::Breaker, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "AudioTests", "Breaker")
{
    c.Method<&AudioFilterTestsDetail::Breaker::OnAudioFilterRead>("OnAudioFilterRead");
}

namespace AudioFilterTestsDetail
{
// What reaches the master group, first sample of the last block.
float s_Heard = 0;
float s_HeardRight = 0;
// Records the first frame and passes the block through unchanged, so listening does not alter the
// mix. Samples are interleaved: in[0] is the left and in[1] the right of the same frame, and a
// mono block reports its one channel for both.
int Listen(AudioEffectState*, float* in, float* out, unsigned int length, int channels, int)
{
    s_Heard = in[0];
    s_HeardRight = channels > 1 ? in[1] : in[0];
    // The length is in frames, so the byte count also needs the channel count: 1024 stereo frames
    // are 1024 * 2 * 4 = 8192 bytes.
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    return 0;
}

// A mono 16-bit WAV image holding one value throughout.
std::vector<char> ConstantWAV(std::int16_t value, int frames)
{
    // A 44-byte header, then two bytes for each frame: 48000 frames make 96044 bytes.
    std::vector<char> bytes(44 + std::size_t(frames) * 2);
    // Writes the low byte first whatever the host's byte order, as WAV requires: 8192 (0x2000) in
    // two bytes becomes 00 20.
    auto put = [&](std::size_t at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    std::memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out its own eight leading bytes, so it is 44 - 8 = 36 plus the sample
    // data.
    put(4, std::uint32_t(36 + frames * 2), 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    // The format chunk has a 16-byte body: PCM, one channel, 48000 frames a second, 96000 bytes a
    // second (48000 * 2), two bytes a frame and 16 bits a sample. These fields have to agree with
    // each other if the channel count or rate is changed.
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, 48000, 4);
    put(28, 96000, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(bytes.data() + 36, "data", 4);
    put(40, std::uint32_t(frames * 2), 4);
    // The cast to unsigned keeps the two's complement bits, so a negative value is stored
    // correctly too: -1 becomes FF FF.
    for (int i = 0; i < frames; ++i)
        put(44 + std::size_t(i) * 2, std::uint16_t(value), 2);
    return bytes;
}

// Runs a real audio manager without a sound device, and the tests step the mixer by hand. PlayTone
// gives the mix a constant input and a recording effect at its end; Level mixes one block and
// returns what that effect saw. Levels can therefore be compared from block to block without
// waiting for real time.
class AudioFilters : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        // Keeps SDL on its dummy audio driver, so the tests need no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FMOD::Testing::FakeDrivers drivers;
        drivers.count = 0;
        FMOD::Testing::SetFakeDrivers(&drivers);
        m_Audio =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Audio->InitializeDefaults();
        // The tests depend on these two values: 1024 frames in two channels give the 2048 floats
        // the first test expects, and 48000 equals the rate of the generated WAV. They are set
        // before PostLoad so that the start-up sees them.
        m_Audio->GetSettingsForEdit().m_DSPBufferSize = 1024;
        m_Audio->GetSettingsForEdit().m_SampleRate = 48000;
        m_Audio->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        SetManagerInTable(AudioManager::kManagerTableSlot, m_Audio);
        m_Audio->PostLoad(kPostLoadFromFile);
        AudioModuleStart();
        m_Scripts.push_back(CreateMonoScriptForClass(Kestro::ClassOf<Doubler*>()));
        m_Scripts.push_back(CreateMonoScriptForClass(Kestro::ClassOf<Breaker*>()));
        // These outlive a test, so they are reset here for each test to count only its own blocks.
        s_Length = s_Channels = s_Blocks = 0;
        s_Heard = 0;
    }
    // Takes things down in dependency order: the scene with its script components first, then the
    // scripts they were made from, then the audio module. The table slot is emptied before the
    // manager is destroyed, so it does not hold a dangling pointer.
    void TearDown() override
    {
        PlayerFrameTest::TearDown();
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        AudioModuleShutdown();
        SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Audio);
        FMOD::Testing::SetFakeDrivers(nullptr);
    }

    AudioListener* AddListener(Orvex::GameObject& gameObject)
    {
        CoreString error;
        return CastObjectTo<AudioListener>(AddComponent(gameObject, ClassID(AudioListener), nullptr, &error));
    }

    // A steady tone on FX_UseVol, and a listening unit on the master group.
    void PlayTone()
    {
        FMOD::System* system = m_Audio->GetFMODSystem();
        // 8192 is a quarter of the 16-bit range, which leaves room for the doubled level without
        // clipping. The second of sound loops, so the tone does not run out during a test.
        m_Wav = ConstantWAV(8192, 48000);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(m_Wav.size());
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(m_Wav.data(), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_NORMAL, &info, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        // Started paused, so that the channel is already in its group when it first sounds.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setChannelGroup(m_Audio->GetChannelGroup_FX_UseVolume());
        channel->setPaused(false);
        AudioEffectDefinition definition{};
        definition.structsize = kAudioEffectDefinitionSize;
        definition.paramstructsize = kAudioEffectParameterDefinitionSize;
        std::strcpy(definition.name, "Listen");
        definition.process = Listen;
        // The fixture owns the plugin because the DSP made from it stays on the master group after
        // this function returns.
        m_ListenPlugin = std::make_unique<AudioEffectPlugin>(definition, false);
        FMOD::DSP* listen = CreateEffectDSP(m_ListenPlugin.get(), system, nullptr, nullptr, nullptr);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        // The other groups feed into the master group, so what is recorded here has already been
        // through the listener's filters.
        master->addDSP(listen, nullptr);
    }
    float Level()
    {
        m_Audio->GetFMODSystem()->mixBlocks(1);
        return s_Heard;
    }

    AudioManager* m_Audio = nullptr;
    std::vector<MonoScript*> m_Scripts;
    std::vector<char> m_Wav;
    std::unique_ptr<AudioEffectPlugin> m_ListenPlugin;
};

TEST_F(AudioFilters, AFilterOnTheListenerGetsEachStereoBlockAndItsResultIsPlayed)
{
    PlayTone();
    // Measured before there is a listener or filter, so the test compares a ratio and needs no
    // knowledge of the mixer's own gain.
    const float plain = Level();
    ASSERT_GT(plain, 0.0F);

    Orvex::GameObject* ear = Make("Ear");
    AddListener(*ear);
    MonoBehaviour* doubler = AddScript<Doubler>(*ear);
    ASSERT_NE(doubler->GetAudioCustomFilter(), nullptr);
    FMOD::DSP* dsp = doubler->GetAudioCustomFilter()->GetDSP();
    ASSERT_NE(dsp, nullptr);
    bool bypass = true;
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass) << "an enabled component runs its filter";

    EXPECT_FLOAT_EQ(Level(), 2.0F * plain);
    EXPECT_EQ(s_Length, 2048) << "1024 samples in 2 channels";
    EXPECT_EQ(s_Channels, 2);

    // Disabled, the filter is bypassed; a new filter starts bypassed.
    doubler->SetEnabled(false);
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_FLOAT_EQ(Level(), plain);
    // Constructed directly, without the component's enabling step, which shows that the bypass is
    // the filter's own starting state.
    AudioCustomFilter fresh(doubler);
    ASSERT_NE(fresh.GetDSP(), nullptr);
    fresh.GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioFilters, AThrowingFilterLogsOncePerBlockAndPassesItsInputOn)
{
    PlayTone();
    const float plain = Level();
    Orvex::GameObject* ear = Make("Ear");
    AddListener(*ear);
    LogCapture log;
    log.AllowAnyErrors();
    AddScript<Breaker>(*ear);
    // The plain level, and not 1000, shows that the block from before the script call is played
    // when the script throws.
    EXPECT_FLOAT_EQ(Level(), plain);
    EXPECT_FLOAT_EQ(Level(), plain);
    int logged = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        logged += entry.message.find("audio broke") != std::string::npos ? 1 : 0;
    // Two mixed blocks give two calls and two log entries: a throw neither switches the filter off
    // nor silences later reports.
    EXPECT_EQ(s_Blocks, 2);
    EXPECT_EQ(logged, 2);
}

TEST_F(AudioFilters, AListenerReportsNoVelocityInTheFrameItIsEnabledAndItsMotionAfter)
{
    Orvex::GameObject* ear = Make("Ear");
    ear->QueryTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    AudioListener* listener = AddListener(*ear);
    EXPECT_EQ(m_Audio->GetActiveListener(), listener);
    // The listener was placed at x = 10 before it was enabled, and that placement does not count
    // as movement.
    EXPECT_EQ(listener->GetLastVelocity(), Vector3f(0, 0, 0));

    ear->QueryTransform()->SetLocalPosition(Vector3f(11, 0, 0));
    m_Audio->Update();
    EXPECT_EQ(listener->GetVelocityUpdateMode(), AudioListener::kVelocityEveryFrame);
    const float inverseDelta = GetTimeManager().GetInverseDeltaTime();
    // Moving from x = 10 to 11 is one unit in one frame, so the velocity is 1 / delta time, the
    // inverse delta itself.
    EXPECT_FLOAT_EQ(listener->GetLastVelocity().x, inverseDelta);

    // A second listener enabled later is the active one; disabling it hands back to the first.
    Orvex::GameObject* other = Make("Other");
    AudioListener* second = AddListener(*other);
    EXPECT_EQ(m_Audio->GetActiveListener(), second);
    second->SetEnabled(false);
    EXPECT_EQ(m_Audio->GetActiveListener(), listener);
}
TEST_F(AudioFilters, AVoiceToTheListenersRightIsLouderOnTheRightAtItsRolloffLevel)
{
    Orvex::GameObject* ear = Make("Ear");
    AddListener(*ear);
    FMOD::System* system = m_Audio->GetFMODSystem();
    m_Wav = ConstantWAV(8192, 48000);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(m_Wav.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(m_Wav.data(), FMOD_OPENMEMORY | FMOD_3D | FMOD_LOOP_NORMAL, &info, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setChannelGroup(m_Audio->GetChannelGroup_FX_UseVolume());
    AudioSourceRolloff rolloff;
    rolloff.minDistance = 100.0F; // 10 m inside the minimum: full volume
    auto* voice = new SoundChannelInstance();
    // The rolloff is held by pointer: changing minDistance below takes effect in the next block
    // without another call. It must therefore stay alive while the voice uses it.
    voice->SetRolloff(&rolloff);
    const FMOD_VECTOR right{10, 0, 0};
    voice->set3DAttributes(&right, nullptr);
    voice->SetFMODChannel(channel);
    PlayTone(); // the listening unit (and a second, plain tone, stopped below)
    FMOD::ChannelGroup* useVol = m_Audio->GetChannelGroup_FX_UseVolume();
    // Stopping a channel can shift the indices of those after it while count stays as read, so a
    // second pass catches one that was skipped.
    for (int i = 0; i < 2; ++i)
    {
        FMOD::Channel* other = nullptr;
        int count = 0;
        useVol->getNumChannels(&count);
        for (int c = 0; c < count; ++c)
            if (useVol->getChannel(c, &other) == FMOD_OK && other != channel)
                other->stop();
    }
    Level();
    const float fullLeft = s_Heard, fullRight = s_HeardRight;
    ASSERT_GT(fullRight, 0.0F);
    EXPECT_GT(fullRight, fullLeft) << "the voice is to the right";

    rolloff.minDistance = 1.0F; // logarithmic: 1 / 10 at 10 m
    Level();
    // Both readings are of the right channel at the same position, so panning and fixed gains
    // cancel out and only the rolloff change is left.
    const float decibels = 20.0F * std::log10(s_HeardRight / fullRight);
    EXPECT_NEAR(decibels, 20.0F * std::log10(CalculateRolloff(rolloff, 10.0F, 1.0F)), 0.5F);
    // Checks the figure independently of CalculateRolloff: 20 * log10(1 / 10) = -20 dB.
    EXPECT_NEAR(decibels, -20.0F, 0.5F);
    voice->Stop();
    system->update();
}
} // namespace AudioFilterTestsDetail
