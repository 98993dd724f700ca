/*
 * Drives the mixer runtime on a real FMOD system whose output runs only when asked, one block at a
 * time, and judges it by what arrives at the device's master. The fixture builds the system, hangs
 * a listening unit on that master and makes a looping constant tone; a test builds a constant,
 * creates the mixer, routes it, plays the tone into one of its groups and compares levels. The
 * listener hands its reading back through one file-wide float, so a level belongs to the block
 * mixed last. Parameter changes reach the sound through the runtime's `Update`, so tests call it
 * before they mix the block they measure.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioManagerCore.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace AudioMixerRuntimeTestsDetail
{
// The first sample of the last block that reached the device's master: written by `Listen`,
// cleared and read by `Level`.
float s_Heard = 0;
// Passes the block through untouched and notes one sample. One is enough because the tones are
// constant: apart from ramps, every sample of a channel has the same value.
int Listen(AudioEffectState*, float* in, float* out, unsigned int length, int channels, int)
{
    s_Heard = in[0];
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    return 0;
}

// Builds a mono 16-bit PCM file at 48000 Hz in memory whose samples all equal `value`. The header
// takes 44 bytes and a frame takes 2, so 48000 frames, one second, make 96044 bytes.
std::vector<char> ConstantWAV(std::int16_t value, int frames)
{
    std::vector<char> bytes(44 + std::size_t(frames) * 2);
    // Writes the low `size` bytes of `v` in little-endian order, as RIFF wants them: 48000
    // (0xBB80) in 4 bytes becomes 80 BB 00 00.
    auto put = [&](std::size_t at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    std::memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out its own 8-byte preamble, hence 36 + data and not 44 + data.
    put(4, std::uint32_t(36 + frames * 2), 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, 48000, 4);
    put(28, 96000, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(bytes.data() + 36, "data", 4);
    put(40, std::uint32_t(frames * 2), 4);
    for (int i = 0; i < frames; ++i)
        put(44 + std::size_t(i) * 2, std::uint16_t(value), 2);
    return bytes;
}

// master(0) -> music(1) -> drums(2); master -> effects(3). Parameters: the four volumes.
AudioMixerConstant FourGroups()
{
    AudioMixerConstant c;
    const char* const names[] = {"Master", "Music", "Drums", "Effects"};
    const int parents[] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        AudioMixerConstant::Group group;
        group.parent = parents[i];
        // Group i takes its volume in decibels from parameter i, so a snapshot's values read in
        // group order, and its GUID starts with 100 + i: 101 is the music group.
        group.volumeIndex = i;
        group.guid[0] = std::uint32_t(100 + i);
        group.name = names[i];
        c.groups.push_back(group);
    }
    c.parameterCount = 4;
    AudioMixerConstant::Snapshot loud;
    loud.values = {0, 0, 0, 0};
    AudioMixerConstant::Snapshot quiet;
    // Against `loud`, only music (-20 dB) and effects (-80 dB) change. Drums keep 0 dB of their
    // own but still pass through music on their way to the master.
    quiet.values = {0, -20, 0, -80};
    quiet.transitionType = kTransitionSquared;
    c.snapshots = {loud, quiet};
    return c;
}

// A stepped mixer with a tone playing into one of the mixer's groups and a unit on the device's
// master that hears the mix.
class MixerRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::ClearFaults();
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        // Output, format and block size have to be set before `init`. With the non-realtime output
        // a block is mixed when `mixBlocks` asks for it, which makes the levels repeatable; 256
        // samples at 48000 Hz are about 5.3 ms.
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
        system->setDSPBufferSize(256, 4);
        ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        AudioEffectDefinition definition{};
        definition.structsize = kAudioEffectDefinitionSize;
        definition.paramstructsize = kAudioEffectParameterDefinitionSize;
        std::strcpy(definition.name, "Listen");
        definition.process = Listen;
        // Held by the fixture so that it outlives the unit made from it: `TearDown` releases the
        // system before the members are destroyed.
        listenPlugin = std::make_unique<AudioEffectPlugin>(definition, false);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        master->addDSP(CreateEffectDSP(listenPlugin.get(), system, nullptr, nullptr, nullptr), nullptr);
        // 8192 of 32768 is a quarter of full scale, which leaves room for two tones to add up
        // without clipping.
        wav = ConstantWAV(8192, 48000);
    }
    void TearDown() override
    {
        // The mixer goes first, because its groups and units belong to the system released next.
        AudioMixerRuntime::Release(mixer);
        system->release();
    }
    void PlayInto(FMOD::ChannelGroup* group)
    {
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = unsigned(wav.size());
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(wav.data(), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_NORMAL, &info, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        // Started paused, so the channel is in its group before any of it can be heard; otherwise
        // it would begin in the device's default group, past the mixer. The sound loops, so it
        // lasts as long as the test needs.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setChannelGroup(group);
        channel->setPaused(false);
    }
    // One block; the mixer clock moves on by it, as the master unit of a running audio manager
    // moves it.
    float Level()
    {
        // Cleared first so that a block in which the listener does not run reads as silence and
        // not as the level before it.
        s_Heard = 0;
        GetAudioDSPClock().sampleCount.fetch_add(256);
        system->mixBlocks(1);
        return s_Heard;
    }

    FMOD::System* system = nullptr;
    std::unique_ptr<AudioEffectPlugin> listenPlugin;
    std::vector<char> wav;
    AudioMixerRuntime* mixer = nullptr;
};

TEST_F(MixerRuntime, ASnapshotTransitionOverASecondRendersTheRampOfItsType)
{
    mixer = AudioMixerRuntime::Create(FourGroups(), system, 0);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(Level(), 0.0F) << "until routed the master sits under the muted group";
    mixer->RouteOutput(nullptr);
    PlayInto(mixer->GetGroupByIndex(1));
    // The reference at 0 dB. Later levels are compared with it, so the tone's own amplitude
    // cancels out.
    const float full = Level();
    ASSERT_GT(full, 0.0F);

    mixer->TransitionToSnapshot(1, 1.0F);
    for (int step = 1; step <= 4; ++step)
    {
        // Progress comes from the time passed here and not from the blocks mixed: four steps of
        // 0.25 s complete the one-second transition, though each mixes only 5.3 ms of sound.
        mixer->Update(0.25F);
        const float t = 0.25F * float(step);
        // The expected curve runs in decibels and is turned into a gain afterwards. The squared
        // type is that of the snapshot being moved to. The last step ends at -20 dB, a gain of
        // 0.1.
        const float expected = DecibelToGain(TransitionBetween(kTransitionSquared, 0.0F, -20.0F, t));
        EXPECT_NEAR(Level() / full, expected, 1e-4F) << "t = " << t;
    }
    EXPECT_NEAR(mixer->GetParameterValue(1), -20.0F, 1e-5F);

    // A group at -80 dB is silent; a transition time of 0 jumps at the next update.
    PlayInto(mixer->GetGroupByIndex(3));
    mixer->TransitionToSnapshot(0, 0.0F);
    mixer->Update(0.0F);
    // Both groups are back at 0 dB and carry the same constant tone, so the samples simply add.
    EXPECT_NEAR(Level(), 2.0F * full, 1e-4F) << "both tones at full level";
    mixer->TransitionToSnapshot(1, 0.0F);
    mixer->Update(0.0F);
    EXPECT_NEAR(Level(), full * DecibelToGain(-20.0F), 1e-4F) << "the effects group is silenced";
}

TEST_F(MixerRuntime, TheMastersMeterShowsWhatTheMixerPutOut)
{
    mixer = AudioMixerRuntime::Create(FourGroups(), system, 0);
    ASSERT_NE(mixer, nullptr);
    mixer->RouteOutput(nullptr);
    EXPECT_EQ(mixer->GetMasterMeter().peakLevel, 0.0F);
    // Drums reach the master through music, and all three stand at 0 dB, so the meter should show
    // the very level the listener hears.
    PlayInto(mixer->GetGroupByIndex(2));
    const float level = Level();
    ASSERT_GT(level, 0.0F);
    for (int block = 0; block < 100; ++block) // about half a second
        Level();
    // A constant level: its peak and its mean square.
    EXPECT_NEAR(mixer->GetMasterMeter().peakLevel, level, 1e-4F);
    // The mean square of a constant is its square: 0.25 would give 0.0625. The tolerance is
    // relative, 2 percent of that value, while both peaks are held to 1e-4.
    EXPECT_NEAR(mixer->GetMasterMeter().meanSquareLevel, level * level, level * level * 0.02F);
    EXPECT_NEAR(mixer->GetMasterMeter().heldPeak, level, 1e-4F);
}

TEST_F(MixerRuntime, AMasterWithSuspensionStopsMixingASecondAfterTheLastSoundWhenQuiet)
{
    AudioMixerConstant c = FourGroups();
    c.suspensionEnabled = true;
    mixer = AudioMixerRuntime::Create(c, system, 0);
    ASSERT_NE(mixer, nullptr);
    mixer->RouteOutput(nullptr);
    EXPECT_FALSE(mixer->IsMasterActive()) << "nothing plays at creation";

    // A quarter of a second, once.
    wav = ConstantWAV(8192, 12000);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(wav.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(wav.data(), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    // Started unpaused, unlike in `PlayInto`; no block is mixed before the next line moves it to
    // its group.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    channel->setChannelGroup(mixer->GetGroupByIndex(1));

    // The threshold is a mean square, so -80 dB means ten to the power of -8: the exponent comes
    // to about -26.6, and two to that power is about 1e-8.
    const float threshold = FastExp2(3.3229959F * (0.1F * -80.0F)); // -80 dB
    int blocks = 0, lastHeard = -1;
    // The cap is 750 blocks, four seconds. The master starts out inactive, so the first two rounds
    // run regardless; without them the loop would end before `Update` had seen the channel.
    while (blocks < 4 * 48000 / 256 && (blocks < 2 || mixer->IsMasterActive()))
    {
        mixer->Update(0.0F, threshold);
        if (Level() > 0.0F)
            lastHeard = blocks;
        ++blocks;
    }
    EXPECT_FALSE(mixer->IsMasterActive()) << "suspended within four seconds";
    // 12000 frames fill 46.9 blocks, so the last audible block should be about number 46.
    ASSERT_GT(lastHeard, 40) << "the sound was heard while it played";
    // One second is 187.5 blocks, so the master must keep mixing for at least 188 blocks after the
    // last audible one.
    const float quietFor = float((blocks - lastHeard) * 256) / 48000.0F;
    EXPECT_GT(quietFor, 1.0F) << "the second of samples counted after the last sound";
    EXPECT_LT(quietFor, 2.0F) << "and the level falling below -80 dB";

    // A new sound wakes it.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    channel->setChannelGroup(mixer->GetGroupByIndex(1));
    // Waking is up to `Update`, which finds the channel playing; it has to come before the block
    // that is to be heard.
    mixer->Update(0.0F, threshold);
    EXPECT_TRUE(mixer->IsMasterActive());
    EXPECT_GT(Level(), 0.0F);
}

TEST_F(MixerRuntime, SoloOfAChildSendsItsParentsSourcesToTheMuteGroup)
{
    AudioMixerConstant constant = FourGroups();
    // Only the child is soloed. Music thereby counts as muted for its own sources, yet its channel
    // group has to stay audible because drums play through it.
    constant.groups[2].solo = true;
    mixer = AudioMixerRuntime::Create(constant, system, 0);
    ASSERT_NE(mixer, nullptr);
    mixer->RouteOutput(nullptr);
    mixer->ApplyMuteAndSolo();
    const std::uint32_t music[4] = {101, 0, 0, 0};
    const std::uint32_t drums[4] = {102, 0, 0, 0};
    const std::uint32_t unknown[4] = {7, 0, 0, 0};
    EXPECT_EQ(mixer->GetGroupChannelGroup(music), mixer->GetMuteGroup());
    EXPECT_EQ(mixer->GetGroupChannelGroup(drums), mixer->GetGroupByIndex(2));
    EXPECT_EQ(mixer->GetGroupChannelGroup(unknown), nullptr);

    // The soloed child still plays through its parent's channel group; the parent's own sources
    // do not.
    PlayInto(mixer->GetGroupChannelGroup(music));
    EXPECT_EQ(Level(), 0.0F);
    // The first tone still runs in the mute group, so what is heard now comes from drums alone.
    PlayInto(mixer->GetGroupChannelGroup(drums));
    EXPECT_GT(Level(), 0.0F);
}

TEST_F(MixerRuntime, EffectsThatCannotBeFoundAreLeftOut)
{
    AudioMixerConstant constant = FourGroups();
    AudioMixerConstant::Effect reverb;
    reverb.type = FMOD_DSP_TYPE_SFXREVERB;
    reverb.group = 1;
    AudioMixerConstant::Effect typeZero;
    typeZero.type = 0;
    AudioMixerConstant::Effect missingPlugin;
    missingPlugin.type = AudioMixerConstant::kFirstPlugin;
    AudioMixerConstant::Effect fader;
    fader.type = AudioMixerConstant::kEmbeddedFader;
    // The reverb is a built-in FMOD type and the fader one of the mixer's own, so both are made.
    // Type 0 and the plugin without a match are skipped, and `Create` still succeeds.
    constant.effects = {reverb, typeZero, missingPlugin, fader};
    constant.effectNames = {"Shimmer"};
    LogCapture log;
    // Both expectations are set before `Create`, which logs the errors. A plugin type is reported
    // by name, here `effectNames[1000 - 1000]`, and type 0 by its number.
    log.ExpectError("Audio effect of type 0 could not be found. Check that the project contains the correct native "
                    "audio plugin libraries and that the importer settings are set up correctly.");
    log.ExpectError("Audio effect Shimmer could not be found. Check that the project contains the correct native "
                    "audio plugin libraries and that the importer settings are set up correctly.");
    mixer = AudioMixerRuntime::Create(constant, system, 0);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetEffectCount(), 2u) << "the reverb and the group's fader";

    // A plugin that is there is made.
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    std::strcpy(definition.name, "Shimmer");
    AudioEffectPlugin shimmer(definition, true);
    std::vector<AudioEffectPlugin*> plugins = {&shimmer};
    constant.effects = {missingPlugin};
    AudioMixerRuntime* withPlugin = AudioMixerRuntime::Create(constant, system, 0, &plugins);
    ASSERT_NE(withPlugin, nullptr);
    EXPECT_EQ(withPlugin->GetEffectCount(), 1u);
    EXPECT_EQ(shimmer.CountLiveStates(), 1u);
    // This second mixer is not the fixture's, so the test releases it itself, while `shimmer`
    // still exists; the live count shows that the unit's state went with it.
    AudioMixerRuntime::Release(withPlugin);
    EXPECT_EQ(shimmer.CountLiveStates(), 0u);
}
TEST_F(MixerRuntime, ASendAddsItsGroupToTheReceiveAndStopsAtMinus80)
{
    // master(0) with a receive, music(1) with a send to it; parameter 2 is the send's level.
    AudioMixerConstant constant;
    for (int i = 0; i < 2; ++i)
    {
        AudioMixerConstant::Group group;
        // Gives -1 for the master and 0 for music.
        group.parent = i - 1;
        group.volumeIndex = i;
        group.name = i == 0 ? "Master" : "Music";
        constant.groups.push_back(group);
    }
    AudioMixerConstant::Effect receive;
    receive.type = AudioMixerConstant::kReceive;
    receive.group = 0;
    AudioMixerConstant::Effect send;
    send.type = AudioMixerConstant::kSend;
    send.group = 1;
    // The receive's place in `effects`, where it is listed first.
    send.sendTarget = 0;
    send.wetLevelIndex = 2;
    constant.effects = {receive, send};
    constant.parameterCount = 3;
    AudioMixerConstant::Snapshot on;
    on.values = {0, 0, 0};
    AudioMixerConstant::Snapshot off;
    off.values = {0, 0, -80};
    constant.snapshots = {on, off};
    mixer = AudioMixerRuntime::Create(constant, system, 0);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetEffectCount(), 2u);
    mixer->RouteOutput(nullptr);
    PlayInto(mixer->GetGroupByIndex(1));
    Level(); // the receive's first block starts from an empty buffer
    // The tone reaches the master twice, by music's normal output and by the send at 0 dB, hence
    // twice the plain level.
    const float doubled = Level();
    mixer->TransitionToSnapshot(1, 0.0F);
    mixer->Update(0.0F);
    Level(); // the send's level ramps down over this block
    const float plain = Level();
    ASSERT_GT(plain, 0.0F);
    // The tolerance is tight enough to tell stopped from very quiet: a send still adding at -80
    // dB, a gain of 0.0001, would give 2 / 1.0001 = 1.9998 and fail.
    EXPECT_NEAR(doubled / plain, 2.0F, 1e-4F);
}

TEST_F(MixerRuntime, TheDuckingUnitLowersALoudInputAndLeavesAQuietOne)
{
    AudioMixerConstant constant;
    AudioMixerConstant::Group master;
    master.name = "Master";
    constant.groups.push_back(master);
    AudioMixerConstant::Effect duck;
    duck.type = AudioMixerConstant::kDuckVolume;
    duck.group = 0;
    // In the order threshold, ratio, attack, release, make-up, knee, mix. The master group has no
    // volume parameter here, so all seven belong to the duck. No send feeds it, which leaves the
    // tone as the only signal.
    duck.parameterIndices = {0, 1, 2, 3, 4, 5, 6};
    constant.effects = {duck};
    constant.parameterCount = 7;
    AudioMixerConstant::Snapshot gentle;
    gentle.values = {20, 10, 0.001F, 0.1F, 0, 0, 0}; // threshold far above the tone
    AudioMixerConstant::Snapshot hard;
    hard.values = {-60, 10, 0.001F, 0.1F, 0, 0, 0};
    constant.snapshots = {gentle, hard};
    mixer = AudioMixerRuntime::Create(constant, system, 0);
    ASSERT_NE(mixer, nullptr);
    mixer->RouteOutput(nullptr);
    PlayInto(mixer->GetGroupByIndex(0));
    // Four blocks, about 21 ms, let the unit settle before the fifth is measured; the same is done
    // after the switch.
    for (int i = 0; i < 4; ++i)
        Level();
    const float quiet = Level();
    ASSERT_GT(quiet, 0.0F);
    mixer->TransitionToSnapshot(1, 0.0F);
    mixer->Update(0.0F);
    for (int i = 0; i < 4; ++i)
        Level();
    // A quarter of full scale is about -12 dB, some 48 dB above the threshold. At a ratio of 10
    // about 5 dB of that would remain, a gain far below the tenth asked for.
    EXPECT_LT(Level(), 0.1F * quiet) << "far above its threshold the tone is pressed down";
}
} // namespace AudioMixerRuntimeTestsDetail
