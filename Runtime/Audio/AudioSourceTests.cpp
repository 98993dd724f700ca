/*
 * Plays generated tones through AudioSource and measures what the master group mixed. The fixture
 * starts the manager with an output that needs no device, so the mixer's clock moves when a test
 * calls mixBlocks, 1024 frames a block; a unit on the master group copies what passes into
 * g_Rendered. A typical test makes a sound, sets the source's fields, plays, updates the source
 * for the listener and mixes, in that order, then compares levels or frame positions with numbers
 * worked out from the settings. Stops, ends and mixer restarts are checked through the groups,
 * units and voices the source still holds.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioEffects.h"
#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManagerCore.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// Registered while statics are initialised, so the object environment is in place before the first
// test runs; NewLowPass produces its filters in it.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Everything the master group mixed, interleaved stereo.
std::vector<float> g_Rendered;

// Appends the block to g_Rendered and passes it on unchanged. A stereo block of 1024 frames adds
// 2048 floats. The copy to out assumes that the unit has as many output channels as input
// channels.
FMOD_RESULT CaptureRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    const std::size_t count = static_cast<std::size_t>(length) * inchannels;
    g_Rendered.insert(g_Rendered.end(), in, in + count);
    std::copy(in, in + count, out);
    return FMOD_OK;
}

// A voice's distance volume straight from its source's rolloff, at the mixer's distance.
float SourceRolloff(FMOD::Channel* channel, float distance)
{
    // The lookup can come back null, so it is tested before its settings are read. The rolloff
    // scale is fixed at 1, which is why the expected levels in these tests leave it out.
    SoundChannelInstance* voice = SoundChannelInstance::FromChannel(channel);
    return voice != nullptr && voice->GetRolloff() != nullptr ? CalculateRolloff(*voice->GetRolloff(), distance, 1.0F)
                                                              : 1.0F;
}

// Root mean square of one channel (0 left, 1 right) over the frames from firstFrame up to, but not
// including, lastFrame. The range must not be empty, since its length is the divisor, and samples
// must hold at least 2 * lastFrame floats. A sine of amplitude 0.5 over whole periods gives 0.5 /
// sqrt(2), about 0.354.
double RMS(const std::vector<float>& samples, int channel, std::size_t firstFrame, std::size_t lastFrame)
{
    double sum = 0;
    for (std::size_t f = firstFrame; f < lastFrame; ++f)
        sum += double(samples[2 * f + channel]) * samples[2 * f + channel];
    return std::sqrt(sum / double(lastFrame - firstFrame));
}

// One started manager per test, with its own temporary sound folder. Sources and zones are locals
// of the test bodies, so they are gone before TearDown shuts the manager down; low-pass filters
// are kept in lowPasses and destroyed there.
class AudioSourceTest : public ::testing::Test
{
protected:
    // Turns scheduled times into frames: 0.1 s is frame 4800, and one block of 1024 frames lasts
    // about 21 ms.
    static constexpr int kRate = 48000;
    static constexpr float kAmplitude = 0.5F;

    void SetUp() override
    {
        // SDL's dummy driver opens no audio device. The variable has to be set before anything in
        // the process starts SDL audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FMOD::Testing::ClearFaults();
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvex_sources_XXXXXX";
        dir = mkdtemp(pattern);
        SetAudioDataFolder(dir.string());
        FMOD::Testing::FakeDrivers drivers;
        drivers.count = 0;
        drivers.speakerMode = FMOD_SPEAKERMODE_STEREO;
        // The fake drivers and the output type are chosen before Apply starts the mixer, because
        // the start is what reads them.
        FMOD::Testing::SetFakeDrivers(&drivers);
        audio.SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        settings.m_SampleRate = kRate;
        settings.m_DSPBufferSize = 1024;
        audio.Apply(settings);
        ASSERT_NE(audio.GetFMODSystem(), nullptr);
        // Gives the mixer its distance volume for a voice. TearDown takes the function away again,
        // as the query is not tied to this fixture's manager.
        SetAudioRolloffQuery(&SourceRolloff);
        std::snprintf(captureDescription.name, sizeof(captureDescription.name), "capture");
        captureDescription.read = &CaptureRead;
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_EQ(audio.GetFMODSystem()->createDSP(&captureDescription, &capture), FMOD_OK);
        ASSERT_EQ(audio.GetMasterGroup()->addDSP(capture, nullptr), FMOD_OK);
        // The buffer is a global and still holds what the test before it rendered.
        g_Rendered.clear();
        PlaceListener(Vector3f(0, 0, 0));
    }
    // The filters are destroyed first, while the mixer their units belong to can still be running.
    // The folder is removed last, once the shutdown is done with the sounds read from it.
    void TearDown() override
    {
        for (AudioLowPassFilter* filter : lowPasses)
            DestroySingleObject(filter);
        SetAudioRolloffQuery(nullptr);
        audio.Shutdown();
        FMOD::Testing::SetFakeDrivers(nullptr);
        SetAudioDataFolder("");
        std::filesystem::remove_all(dir);
    }

    // A sine of `frames` frames at 480 Hz (whole periods every 100 frames), or of another period;
    // period 0 holds the amplitude in every frame.
    SoundHandle Sine(int frames, FMOD_MODE mode, int period = 100)
    {
        // Length and period are both in the name, so different tones of one test do not overwrite
        // each other's file.
        const std::string name = "sine" + std::to_string(frames) + "_" + std::to_string(period) + ".wav";
        const std::string path = (dir / name).string();
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        // Float samples keep the amplitude exact through the file; a test below compares a
        // rendered sample with kAmplitude for equality.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<std::size_t>(i)] =
                period == 0 ? kAmplitude : kAmplitude * std::sin(2.0F * float(M_PI) * i / float(period));
        sf_write_float(sf, samples.data(), frames);
        sf_close(sf);
        SoundResource resource;
        resource.path = name;
        // The clip info is a member, so the address passed to GetHandle outlives this call; the
        // next call overwrites it. The cast makes the length a float division: 1024 frames give
        // about 0.0213 s, where integers would give 0.
        clip = SampleClipInfo{0, float(frames) / kRate, kRate, 1};
        return audio.GetSoundManager()->GetHandle(resource, -1, mode, 0, &clip, true);
    }
    // The fixture owns the filter and destroys it in TearDown. A test that destroys one itself
    // must also take it out of lowPasses, or it would be destroyed twice. The returned reference
    // survives further calls, since the vector stores pointers.
    AudioLowPassFilter& NewLowPass()
    {
        auto* filter = static_cast<AudioLowPassFilter*>(
            Object::Produce(ClassID(AudioLowPassFilter), 0, kMemBaseObject, kCreateObjectDefault));
        lowPasses.push_back(filter);
        return *filter;
    }
    // Moves the listener in both places that need it: the pose handed to AudioSource::Update and
    // the mixer's own listener. It faces +z with +y up, so +x is its right. worldToLocal is left
    // as it was; a test that depends on it sets it as well.
    void PlaceListener(const Vector3f& at)
    {
        listener.present = true;
        listener.position = at;
        audio.SetListenerAttributes(FMOD_VECTOR{at.x, at.y, at.z}, FMOD_VECTOR{0, 0, 0}, FMOD_VECTOR{0, 0, 1},
                                    FMOD_VECTOR{0, 1, 0});
    }
    // A world matrix without rotation or scale, so the source's position is the only thing it
    // changes.
    static Matrix4x4f At(const Vector3f& position)
    {
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix.SetTranslate(position);
        return matrix;
    }

    std::filesystem::path dir;
    AudioSettings settings;
    AudioManagerCore audio;
    FMOD_DSP_DESCRIPTION captureDescription{};
    std::vector<AudioLowPassFilter*> lowPasses;
    FMOD::DSP* capture = nullptr;
    SampleClipInfo clip;
    AudioListenerPose listener;
};

// The source stands 10 m along +x, so the whole tone is expected on the right channel, scaled by
// the rolloff. The rows give 1 / 10 = 0.1 for logarithmic, (20 - 10) / 20 = 0.5 for linear, and
// the curve's value at 10 / 40 = 0.25 for custom.
TEST_F(AudioSourceTest, ASourceToTheListenersRightIsHeardOnTheRightAtItsRolloffLevel)
{
    AnimationCurve straight;
    straight.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F, -1.0F, -1.0F));
    straight.AddKey(AnimationCurve::Keyframe(1.0F, 0.0F, -1.0F, -1.0F));
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance;
        double level; // at 10 m
    };
    const Case cases[] = {
        {"logarithmic", AudioSourceRolloff::kLogarithmic, 1, 500, 0.1},
        {"linear", AudioSourceRolloff::kLinear, 0, 20, 0.5},
        {"custom curve at a quarter of 40 m", AudioSourceRolloff::kCustom, 1, 40, 0.75},
    };
    SoundHandle tone = Sine(kRate, FMOD_3D | FMOD_LOOP_NORMAL);
    ASSERT_EQ(tone.GetLoadState(), SoundHandle::kLoaded);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Rendered.clear();
        AudioSource source(audio);
        source.m_Rolloff.mode = c.mode;
        source.m_Rolloff.minDistance = c.minDistance;
        source.m_Rolloff.maxDistance = c.maxDistance;
        source.m_CustomRolloffCurve = straight;
        // The blend curve is emptied before its one key is added, so no earlier key can pull the
        // value away from 1.
        source.m_SpatialBlendCurve = AnimationCurve();
        source.m_SpatialBlendCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F)); // fully 3D
        source.SetLocalToWorld(At(Vector3f(10, 0, 0)));
        source.Play(tone);
        ASSERT_NE(source.GetMainChannel(), nullptr);
        // Hands the position and settings to the playing voice, so it comes after Play and before
        // the blocks that are measured.
        source.Update(listener, 60.0F);
        ASSERT_EQ(audio.GetFMODSystem()->mixBlocks(8), FMOD_OK);
        ASSERT_EQ(g_Rendered.size(), 8u * 1024 * 2);
        const double sourceRMS = kAmplitude / std::sqrt(2.0);
        const double right = RMS(g_Rendered, 1, 0, 8 * 1024);
        const double left = RMS(g_Rendered, 0, 0, 8 * 1024);
        // Compared in decibels: level 0.1 is -20 dB, 0.5 about -6 and 0.75 about -2.5. The 8192
        // frames are not a whole number of 100-frame periods, which the 0.5 dB tolerance covers.
        EXPECT_NEAR(20 * std::log10(right / sourceRMS), 20 * std::log10(c.level), 0.5);
        // One hundredth of the right channel means at least 40 dB of separation.
        EXPECT_LT(left, right * 0.01);
        source.Stop(true);
        EXPECT_EQ(source.GetMainChannel(), nullptr);
    }
}

TEST_F(AudioSourceTest, AReverbZoneAddsATailOnlyWhileTheListenerIsInsideIt)
{
    // A 2D burst of 1024 frames, then 0.5 s of what follows it.
    SoundHandle burst = Sine(1024, FMOD_2D | FMOD_LOOP_OFF);
    // Renders 24 blocks with a fresh zone and source, both destroyed on return; the buffer is
    // returned as a copy, so the next run may clear it. The zone gets its reverb through
    // CreateReverb, which the dry run leaves out.
    auto render = [&](const Vector3f& listenerAt, bool withZone) {
        g_Rendered.clear();
        PlaceListener(listenerAt);
        ReverbZone zone(audio);
        zone.m_MinDistance = 5;
        zone.m_MaxDistance = 10;
        zone.m_ReverbPreset = ReverbZone::kPresetHangar;
        if (withZone)
            zone.CreateReverb(Vector3f(0, 0, 0));
        AudioSource source(audio);
        source.Play(burst);
        source.Update(listener, 60.0F);
        EXPECT_EQ(audio.GetFMODSystem()->mixBlocks(24), FMOD_OK);
        return g_Rendered;
    };
    const std::vector<float> dry = render(Vector3f(0, 0, 0), false);
    // 2 m lies within the minimum distance of 5, and 30 m lies beyond the maximum of 10. The fade
    // between the two distances is not covered here.
    const std::vector<float> inside = render(Vector3f(2, 0, 0), true);
    const std::vector<float> outside = render(Vector3f(30, 0, 0), true);
    ASSERT_EQ(dry.size(), 24u * 1024 * 2);
    ASSERT_EQ(inside.size(), dry.size());
    ASSERT_EQ(outside.size(), dry.size());

    // The burst fills exactly the first block, so frame 1024 is the first one after it, and
    // without a room everything from there on must be exactly zero.
    EXPECT_EQ(RMS(dry, 0, 1024, 24 * 1024), 0.0) << "the burst alone ends with its last frame";
    EXPECT_GT(RMS(inside, 0, 1024, 24 * 1024), 1e-3) << "inside the zone the room rings on";
    // The second half starts 12 * 1024 frames in, about 0.26 s after the burst began.
    EXPECT_GT(RMS(inside, 1, 12 * 1024, 24 * 1024), 1e-4) << "a hangar's tail is long";
    // Every sample is compared. This run comes after the one inside the zone on the same mixer, so
    // it also fails if any of that tail is left over.
    EXPECT_EQ(outside, dry) << "beyond the zone's maximum distance nothing changes";
}

// For each distance the test checks the cutoff set on the unit and then the level that comes out.
// Halfway the curve gives 0.5, so the cutoff is 22000 - 0.5 * 21990 = 11005 Hz, still well above
// the 4800 Hz tone.
TEST_F(AudioSourceTest, ALowPassFilterOnTheSourceCutsAHighToneByItsLevelAtTheListenersDistance)
{
    // A 2D tone of 4800 Hz (a period of 10 frames); the filter's level rises from 0 at the source to
    // 1 at its maximum distance of 10 m, so the cutoff falls from 22000 Hz to 10 Hz.
    SoundHandle high = Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL, 10);
    ASSERT_EQ(high.GetLoadState(), SoundHandle::kLoaded);
    struct Case
    {
        const char* name;
        float distance;
        bool bypassEffects;
        float cutoff;
        double minDB, maxDB;
    };
    const Case cases[] = {
        {"at the source the filter is open", 0, false, 22000, -0.5, 0.5},
        {"halfway the cutoff is above the tone", 5, false, 11005, -1.5, 0.5},
        {"at the maximum distance the tone is gone", 10, false, 10, -1000, -60},
        {"a source bypassing effects is not filtered", 10, true, 10, -0.5, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Rendered.clear();
        AudioLowPassFilter& filter = NewLowPass();
        filter.m_LowpassLevelCustomCurve = AnimationCurve();
        filter.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 0.0F, 1.0F, 1.0F));
        filter.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(1.0F, 1.0F, 1.0F, 1.0F));
        AudioSource source(audio);
        // The filter's curve is read at distance / maximum, so 5 m of 10 is 0.5 on the curve.
        source.m_Rolloff.maxDistance = 10;
        source.m_BypassEffects = c.bypassEffects;
        // The filter has to be set before ApplyGroups, which is the step that gives it a unit in
        // the source's chain.
        source.m_LowPass = &filter;
        source.ApplyGroups();
        ASSERT_NE(filter.GetDSP(), nullptr);
        source.SetLocalToWorld(At(Vector3f(c.distance, 0, 0)));
        source.Play(high);
        source.Update(listener, 60.0F);
        float cutoff = 0;
        ASSERT_EQ(filter.GetDSP()->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0), FMOD_OK);
        // The cutoff follows the distance even when effects are bypassed: the last row expects 10
        // Hz on the unit and yet an unchanged tone.
        EXPECT_FLOAT_EQ(cutoff, c.cutoff);
        ASSERT_EQ(audio.GetFMODSystem()->mixBlocks(4), FMOD_OK);
        ASSERT_EQ(g_Rendered.size(), 4u * 1024 * 2);
        // The first block is left out, so the filter's settling at the start does not count
        // towards the level.
        const double level = RMS(g_Rendered, 0, 1024, 4 * 1024) / (kAmplitude / std::sqrt(2.0));
        // The floor keeps log10 away from zero: complete silence reads -240 dB, which still lies
        // between the -1000 and -60 of the closed filter.
        const double db = 20 * std::log10(std::max(level, 1e-12));
        EXPECT_GE(db, c.minDB);
        EXPECT_LE(db, c.maxDB);
        source.Stop(true);
    }

    // A stop of the mixer releases the unit; the start after it gives the source a new one.
    AudioLowPassFilter& filter = NewLowPass();
    AudioSource source(audio);
    source.m_LowPass = &filter;
    source.ApplyGroups();
    ASSERT_NE(filter.GetDSP(), nullptr);
    audio.ResetAudioSystem();
    ASSERT_NE(filter.GetDSP(), nullptr);
    int count = 0;
    // Asking the unit for its parameters shows that it is live in the new mixer and not a stale
    // pointer. A low-pass unit has two, cutoff and resonance.
    ASSERT_EQ(filter.GetDSP()->getNumParameters(&count), FMOD_OK);
    EXPECT_EQ(count, 2);

    // A filter that goes takes its unit out of the source's chain; the source lets it go.
    AudioSource other(audio);
    other.m_LowPass = &NewLowPass();
    other.ApplyGroups();
    ASSERT_NE(lowPasses.back()->GetDSP(), nullptr);
    // Popped from lowPasses right after, so TearDown does not destroy it a second time. The test
    // does not clear other.m_LowPass; the rebuild below relies on the filter's destruction having
    // reached the source.
    DestroySingleObject(lowPasses.back());
    lowPasses.pop_back();
    other.ApplyGroups();
    other.Play(Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL, 10)); // the mixer was started anew
    other.Update(listener, 60.0F);
    g_Rendered.clear();
    ASSERT_EQ(audio.GetFMODSystem()->mixBlocks(1), FMOD_OK);
    EXPECT_NEAR(RMS(g_Rendered, 0, 0, 1024), kAmplitude / std::sqrt(2.0), 0.01) << "heard unfiltered";

    // The unit goes with the mixer while the filter object lives on, so its pointer must read null
    // and not dangle.
    audio.ShutdownFMOD();
    EXPECT_EQ(filter.GetDSP(), nullptr);
}

// With effects on, the dry group feeds the wet group and the wet group feeds the output; with
// effects bypassed, the dry group goes straight to the output. Which of the manager's four groups
// is the output depends on the other two flags.
TEST_F(AudioSourceTest, TheGroupsHangWhereTheBypassAndVolumeSettingsSay)
{
    struct Case
    {
        const char* name;
        bool bypassEffects, bypassListenerEffects, ignoreVolume;
        // The output is stored as a member function and not as a group, so the table can name it
        // before any group is looked up.
        FMOD::ChannelGroup* (AudioManagerCore::*output)() const;
    };
    const Case cases[] = {
        {"effects, listener volume", false, false, false, &AudioManagerCore::GetChannelGroup_FX_UseVolume},
        {"effects, own volume", false, false, true, &AudioManagerCore::GetChannelGroup_FX_IgnoreVolume},
        {"no listener effects", false, true, false, &AudioManagerCore::GetChannelGroup_NoFX_UseVolume},
        {"no effects at all", true, true, true, &AudioManagerCore::GetChannelGroup_NoFX_IgnoreVolume},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource source(audio);
        source.m_BypassEffects = c.bypassEffects;
        source.m_BypassListenerEffects = c.bypassListenerEffects;
        source.m_IgnoreListenerVolume = c.ignoreVolume;
        source.ApplyGroups();
        FMOD::ChannelGroup *dryParent = nullptr, *wetParent = nullptr;
        source.GetDryGroup()->getParentGroup(&dryParent);
        source.GetWetGroup()->getParentGroup(&wetParent);
        FMOD::ChannelGroup* output = (audio.*c.output)();
        // In the bypass row only the dry group's parent is checked; nothing is asserted about
        // where the wet group hangs.
        if (c.bypassEffects)
            EXPECT_EQ(dryParent, output);
        else
        {
            EXPECT_EQ(dryParent, source.GetWetGroup());
            EXPECT_EQ(wetParent, output);
        }
    }
    // The channel group of an output mixer group takes the place of the listener's groups.
    FMOD::ChannelGroup* mixerGroup = nullptr;
    ASSERT_EQ(audio.GetFMODSystem()->createChannelGroup("mixer group", &mixerGroup), FMOD_OK);
    // All flags stay at their defaults, which would otherwise lead to the listener's groups; the
    // output group alone changes the parent.
    AudioSource routed(audio);
    routed.m_OutputGroup = mixerGroup;
    routed.ApplyGroups();
    FMOD::ChannelGroup* parent = nullptr;
    routed.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, mixerGroup);
}

// The first part checks the conversion alone, the second checks that Update carries it to the
// playing voice. Room levels are in hundredths of a decibel, with -10000 as silence.
TEST_F(AudioSourceTest, TheReverbZoneMixSetsTheVoicesRoomLevelAndBypassSilencesIt)
{
    struct Case
    {
        float mix;
        int room;
    };
    // Up to 1 the level is 2000 * log10(mix), so 0.1 gives -2000; zero and negative mixes give the
    // floor. Above 1 the scale is steeper: 1.1 gives 1000, where the logarithm would give about
    // 83.
    const Case levels[] = {{1.1F, 1000}, {1.0F, 0}, {0.1F, -2000}, {0.0F, -10000}, {-1.0F, -10000}};
    for (const Case& c : levels)
        EXPECT_EQ(ReverbZoneMixToRoomLevel(c.mix), c.room) << c.mix;

    SoundHandle tone = Sine(kRate, FMOD_3D | FMOD_LOOP_NORMAL);
    AudioSource source(audio);
    source.m_ReverbZoneMixCurve = AnimationCurve();
    source.m_ReverbZoneMixCurve.AddKey(AnimationCurve::Keyframe(0.0F, 2.0F)); // held to 1.1
    source.Play(tone);
    source.Update(listener, 60.0F);
    FMOD_REVERB_CHANNELPROPERTIES props{};
    source.GetMainChannel()->getReverbProperties(&props);
    EXPECT_EQ(props.Room, 1000);
    EXPECT_FLOAT_EQ(source.GetSpatializerData().reverbZoneMix, 1.1F);
    source.m_BypassReverbZones = true;
    // The flag takes effect on a voice that is already playing, but not before the next Update.
    source.Update(listener, 60.0F);
    source.GetMainChannel()->getReverbProperties(&props);
    EXPECT_EQ(props.Room, -10000);
}

// One main voice and two one-shots play together; the main voice is not part of the one-shot
// count.
TEST_F(AudioSourceTest, VoicesThatEndOrStopLeaveTheSource)
{
    SoundHandle burst = Sine(1024, FMOD_2D | FMOD_LOOP_OFF);
    AudioSource source(audio);
    source.Play(burst);
    source.PlayOneShot(burst, 0.5F);
    source.PlayOneShot(burst, 0.5F);
    ASSERT_NE(source.GetMainChannel(), nullptr);
    EXPECT_EQ(source.GetOneShotCount(), 2);
    // All three end after their 1024 frames; the mixer reports it at its next update.
    audio.GetFMODSystem()->mixBlocks(2);
    // Mixing past the end is not enough for the source to drop its voices: the ends are delivered
    // in the manager's update, so the checks come after it.
    audio.Update();
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_EQ(source.GetOneShotCount(), 0);

    source.Play(burst);
    source.PlayOneShot(burst, 1.0F);
    // Stop(false) ends the main voice alone, while Stop(true) ends the one-shots as well.
    source.Stop(false);
    EXPECT_EQ(source.GetMainChannel(), nullptr);
    EXPECT_EQ(source.GetOneShotCount(), 1) << "a stop without one-shots leaves them playing";
    source.Stop(true);
    EXPECT_EQ(source.GetOneShotCount(), 0);
}

// A start set on the mixer's clock would come too early after a pause, because the clock runs on
// while the source is held. UpdatePause therefore adds the paused frames to the start when the
// pause ends.
TEST_F(AudioSourceTest, LeavingAPauseMovesTheScheduledStartByThePausedTime)
{
    SoundHandle tone = Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL);
    AudioSource source(audio);
    source.Play(tone);
    SoundChannelInstance* voice = source.GetMainChannel();
    ASSERT_NE(voice, nullptr);
    // The clock value is split into a high and a low 32-bit word; 100000 fits the low word, so the
    // high one is 0 before and after.
    voice->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 100000);
    audio.SetPause(true);
    // SetPause changes the manager's state; the source takes it over in UpdatePause, so the pair
    // is called together both times.
    source.UpdatePause();
    EXPECT_TRUE(source.IsPaused());
    audio.GetFMODSystem()->mixBlocks(10);
    audio.SetPause(false);
    source.UpdatePause();
    EXPECT_FALSE(source.IsPaused());
    unsigned int hi = 0, lo = 0;
    voice->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // Ten blocks passed during the pause, so the start moves from 100000 to 110240.
    EXPECT_EQ(lo, 100000u + 10 * 1024);
    EXPECT_EQ(hi, 0u);
}

// A spatializer that puts the source wholly on the side of the listener where it stands (its
// position taken from the source matrix into listener space) at the distance volume it is given.
int SideSpatializerProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inchannels,
                           int outchannels)
{
    const AudioEffectSpatializerData* data = state->spatializerdata;
    const float* l = data->listenermatrix;
    const float* s = data->sourcematrix;
    // The x of the source in listener space: the matrices are column-major, so s[12] to s[14] are
    // the source's position and l[0], l[4], l[8], l[12] the first row of the listener's matrix. A
    // source at x = 10 with the listener at 20 gives 10 - 20 = -10, which is on the left.
    const float x = l[0] * s[12] + l[4] * s[13] + l[8] * s[14] + l[12];
    for (unsigned int i = 0; i < length; ++i)
    {
        // Reads the first input channel and writes the first two output channels, so the unit
        // needs at least a stereo output. x = 0 counts as the right side.
        const float mono = in[static_cast<std::size_t>(i) * inchannels] * data->distanceattenuation;
        out[static_cast<std::size_t>(i) * outchannels] = x < 0 ? mono : 0.0F;
        out[static_cast<std::size_t>(i) * outchannels + 1] = x < 0 ? 0.0F : mono;
    }
    return 0;
}

AudioEffectDefinition g_SideSpatializer;
AudioEffectDefinition* g_SideSpatializerList[1] = {&g_SideSpatializer};
// Fills in the definition anew on each call and returns the number of entries. The definition and
// its list are globals, so the pointers handed out stay valid after the return.
int SideSpatializerDefinitions(AudioEffectDefinition*** definitions)
{
    g_SideSpatializer = AudioEffectDefinition{};
    g_SideSpatializer.structsize = kAudioEffectDefinitionSize;
    g_SideSpatializer.paramstructsize = kAudioEffectParameterDefinitionSize;
    // The process function multiplies by the distance volume itself. If the volume were applied a
    // second time, the expected 0.75 would come out as 0.5625, about 2.5 dB too low for the test.
    g_SideSpatializer.flags = AudioEffectDefinition::kAppliesDistanceAttenuation;
    // Copies at most one character less than the array holds; the definition was zeroed above, so
    // the name stays terminated.
    std::strncpy(g_SideSpatializer.name, "Side Spatializer", sizeof(g_SideSpatializer.name) - 1);
    g_SideSpatializer.process = &SideSpatializerProcess;
    *definitions = g_SideSpatializerList;
    return 1;
}

// The same position is rendered with the plugin and with the mixer's panning, and both must come
// out on the left at 0.75. What tells them apart is HasSpatializer, the exact zero on the right
// and the pan level of the channel.
TEST_F(AudioSourceTest, ASpatializerPluginPlacesTheVoiceFromTheMatricesAndTheDistanceVolume)
{
    // Registered before Apply names the plugin, so the name can be found.
    RegisterStaticAudioPlugin(&SideSpatializerDefinitions);
    SoundHandle tone = Sine(kRate, FMOD_3D | FMOD_LOOP_NORMAL);
    // The listener stands at x = 20: a source at x = 10 is on its left, 10 m away (linear rolloff
    // over 40 m: 0.75).
    PlaceListener(Vector3f(20, 0, 0));
    // The plugin works from the matrix, not from the position PlaceListener set, so the matrix has
    // to describe the same place.
    listener.worldToLocal.SetTranslate(Vector3f(-20, 0, 0));
    struct Case
    {
        const char* name;
        const char* plugin;
        bool spatialize;
        bool spatialized;
    };
    const Case cases[] = {
        {"the named plugin spatializes", "Side Spatializer", true, true},
        {"a source that does not ask for it is panned by the mixer", "Side Spatializer", false, false},
        {"a plugin name that nothing registered leaves the mixer's panning", "Nothing", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.m_SpatializerPlugin = c.plugin;
        audio.Apply(settings);
        g_Rendered.clear();
        AudioSource source(audio);
        source.m_Spatialize = c.spatialize;
        source.m_Rolloff.mode = AudioSourceRolloff::kLinear;
        source.m_Rolloff.minDistance = 0;
        source.m_Rolloff.maxDistance = 40;
        source.m_SpatialBlendCurve = AnimationCurve();
        source.m_SpatialBlendCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F));
        source.ApplyGroups();
        EXPECT_EQ(source.HasSpatializer(), c.spatialized);
        source.SetLocalToWorld(At(Vector3f(10, 0, 0)));
        source.Play(tone);
        source.Update(listener, 60.0F);
        ASSERT_EQ(audio.GetFMODSystem()->mixBlocks(4), FMOD_OK);
        ASSERT_EQ(g_Rendered.size(), 4u * 1024 * 2);
        const double sourceRMS = kAmplitude / std::sqrt(2.0);
        const double left = RMS(g_Rendered, 0, 0, 4 * 1024), right = RMS(g_Rendered, 1, 0, 4 * 1024);
        // Both place the source on the left at the rolloff's level: the mixer from the positions it
        // was given, the plugin from the matrices alone.
        EXPECT_NEAR(20 * std::log10(left / sourceRMS), 20 * std::log10(0.75), 0.5);
        EXPECT_LT(right, left * 0.01);
        if (c.spatialized)
        {
            // The plugin writes a literal 0 to the far side, so equality can be asked for here,
            // where the check above allows one hundredth.
            EXPECT_EQ(right, 0.0) << "the plugin alone placed the voice";
            FMOD::Channel* channel = source.GetMainChannel()->GetFMODChannel();
            float panLevel = -1;
            ASSERT_EQ(channel->get3DPanLevel(&panLevel), FMOD_OK);
            EXPECT_EQ(panLevel, 0.0F) << "the mixer's own 3D panning is off";
        }
        source.Stop(true);
    }

    // A stop of the mixer releases the unit and the start after it makes a new one.
    settings.m_SpatializerPlugin = "Side Spatializer";
    audio.Apply(settings);
    AudioSource source(audio);
    source.m_Spatialize = true;
    source.ApplyGroups();
    ASSERT_TRUE(source.HasSpatializer());
    audio.ResetAudioSystem();
    EXPECT_TRUE(source.HasSpatializer());
    audio.ShutdownFMOD();
    EXPECT_FALSE(source.HasSpatializer());
    // Registration is not bound to this manager, so the test takes its plugin back for the tests
    // that follow.
    UnregisterStaticAudioPlugin(&SideSpatializerDefinitions);
}

// The first frame of the rendered block that is not silent, or -1.
long FirstSound(const std::vector<float>& rendered)
{
    // Looks at the left channel alone, which is enough for centred 2D clips; a sound on the right
    // alone would not be found.
    for (std::size_t f = 0; 2 * f < rendered.size(); ++f)
        if (rendered[2 * f] != 0.0F)
            return static_cast<long>(f);
    return -1;
}

// Each row turns a time into a frame of the second rendering: 0.1 s is clock 4800, or 1728 frames
// after 3072. With 1024 frames spent paused, 0.05 s means clock 1024 + 2400 = 3424, which is 352
// frames in.
TEST_F(AudioSourceTest, AScheduledPlayStartsOnTheSampleItsTimeNames)
{
    // The play is scheduled at clock 2048 and one block is mixed before the manager's update: the
    // rendering below starts at clock 3072. A level clip shows its first frame.
    struct Case
    {
        const char* name;
        // Has to be 0 or 1024: the clock must stand at 2048 when the play is scheduled.
        std::uint64_t pausedFrames; // paused before the play, from clock 1024
        double time;
        long firstFrame; // from clock 3072
    };
    const Case cases[] = {
        {"a positive time counts from the clock's start", 0, 0.1, 4800 - 3072},
        {"a negative time counts from the update", 0, -0.02, 960},
        {"time 0 plays at once", 0, 0.0, 0},
        {"a time already past plays at once", 0, 0.01, 0},
        {"a positive time leaves out the time spent paused", 1024, 0.05, 1024 + 2400 - 3072},
    };
    SoundHandle level;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        audio.ResetAudioSystem(); // a fresh clock (the paused total is kept: the paused case is last)
        // The new mixer's master group has no capture unit yet, so one is made and attached again.
        ASSERT_EQ(audio.GetFMODSystem()->createDSP(&captureDescription, &capture), FMOD_OK);
        ASSERT_EQ(audio.GetMasterGroup()->addDSP(capture, nullptr), FMOD_OK);
        // Period 0 gives a level clip. A sine starts at sample 0, which FirstSound would take for
        // silence, reporting the start one frame late.
        level = Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL, 0);
        audio.GetFMODSystem()->mixBlocks(1);
        if (c.pausedFrames != 0)
        {
            // Both branches advance the clock by one block, so the rows differ in how much of it
            // counts as paused and not in where the clock stands.
            audio.SetPause(true);
            audio.GetFMODSystem()->mixBlocks(static_cast<unsigned int>(c.pausedFrames / 1024));
            audio.SetPause(false);
        }
        else
            audio.GetFMODSystem()->mixBlocks(1);
        ASSERT_EQ(audio.GetDSPClock(), 2048u);
        ASSERT_EQ(audio.GetPausedTime(), c.pausedFrames);

        AudioSource source(audio);
        source.PlayScheduled(level, c.time);
        // The voice exists as soon as the play is scheduled, but it stays silent until
        // StartScheduledSources gives it its start.
        ASSERT_NE(source.GetMainChannel(), nullptr);
        g_Rendered.clear();
        audio.GetFMODSystem()->mixBlocks(1);
        ASSERT_EQ(g_Rendered.size(), 1024u * 2);
        EXPECT_EQ(FirstSound(g_Rendered), -1) << "held until the manager's update";
        g_Rendered.clear();
        ASSERT_EQ(audio.GetScheduledSources().size(), 1u);
        audio.StartScheduledSources();
        EXPECT_TRUE(audio.GetScheduledSources().empty());
        // A time already past still counts as a scheduled start; time 0 is the one that does not.
        EXPECT_EQ(source.HasScheduledStart(), c.time != 0.0);
        // Eight blocks are 8192 frames, well past the latest expected start at 1728.
        audio.GetFMODSystem()->mixBlocks(8);
        EXPECT_EQ(FirstSound(g_Rendered), c.firstFrame);
        // The first sounding frame already has the full amplitude: the start cuts in on its sample
        // without a fade, and a 2D mono clip reaches the left channel at its full level.
        EXPECT_EQ(g_Rendered[2 * static_cast<std::size_t>(c.firstFrame)], kAmplitude);
        source.Stop(true);
    }
}

// Nothing has been mixed before the four blocks here, so a frame's index in g_Rendered is also its
// clock value, and the times turn directly into frames: 0.05 s is 2400 and 0.075 s is 3600.
TEST_F(AudioSourceTest, AScheduledStartMovesBeforeItBeginsAndAnEndStopsTheVoiceOnItsSample)
{
    SoundHandle level = Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL, 0);
    AudioSource source(audio);
    EXPECT_FALSE(source.SetScheduledStartTime(1.0)) << "nothing is scheduled";
    EXPECT_FALSE(source.SetScheduledEndTime(1.0));
    source.PlayScheduled(level, 0.5);
    // SetScheduledStartTime works in two states: before the manager's update it replaces the
    // waiting time, after it the start of the voice itself moves.
    EXPECT_TRUE(source.SetScheduledStartTime(0.1)) << "still waiting: the time is replaced";
    audio.StartScheduledSources();
    EXPECT_TRUE(source.SetScheduledStartTime(0.05)) << "scheduled: the start moves";
    EXPECT_TRUE(source.SetScheduledEndTime(0.075));
    EXPECT_TRUE(source.HasScheduledEnd());
    audio.GetFMODSystem()->mixBlocks(4);
    ASSERT_EQ(g_Rendered.size(), 4u * 1024 * 2);
    EXPECT_EQ(FirstSound(g_Rendered), 2400);
    std::size_t sounding = 0, last = 0;
    for (std::size_t f = 0; f < 4 * 1024; ++f)
        if (g_Rendered[2 * f] != 0.0F)
        {
            ++sounding;
            last = f;
        }
    // The end is exclusive: frames 2400 to 3599 sound, which makes 1200. Count and last frame
    // together also rule out a gap in between.
    EXPECT_EQ(sounding, 1200u);
    EXPECT_EQ(last, 3599u);
    audio.Update();
    EXPECT_EQ(source.GetMainChannel(), nullptr) << "the voice ended at its end";
    EXPECT_FALSE(source.HasScheduledStart());

    // A stop before the manager's update takes the source off the waiting list.
    source.PlayScheduled(level, 0.2);
    ASSERT_EQ(audio.GetScheduledSources().size(), 1u);
    // The waiting play belongs to the main voice, so a stop that spares the one-shots still takes
    // it off the list.
    source.Stop(false);
    EXPECT_TRUE(audio.GetScheduledSources().empty());
    {
        AudioSource gone(audio);
        gone.PlayScheduled(level, 0.2);
    }
    EXPECT_TRUE(audio.GetScheduledSources().empty()) << "a source that goes leaves the list";
    // Run on the empty list after the source is gone; an entry left behind would be used after its
    // destruction here.
    audio.StartScheduledSources();
}

// Groups, units and reverbs belong to the mixer and are made anew by a restart, with the settings
// kept in the source and zone objects. Voices and loaded sounds do not come back: they have to be
// loaded and played again.
TEST_F(AudioSourceTest, AStopOfTheMixerReleasesSourcesAndZonesAndAStartGivesThemBack)
{
    // Created first, so it catches whatever the whole test logs; the last check asks for nothing
    // at all, including from the play with the old sound.
    LogCapture log;
    AudioSource source(audio);
    ReverbZone zone(audio);
    zone.CreateReverb(Vector3f(1, 2, 3));
    ASSERT_NE(source.GetDryGroup(), nullptr);
    ASSERT_NE(zone.GetReverb(), nullptr);
    SoundHandle tone = Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL);
    source.Play(tone);
    ASSERT_NE(source.GetMainChannel(), nullptr);

    audio.ResetAudioSystem();
    ASSERT_NE(audio.GetFMODSystem(), nullptr);
    EXPECT_EQ(source.GetMainChannel(), nullptr) << "the voice went with the old mixer";
    ASSERT_NE(source.GetDryGroup(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    source.GetWetGroup()->getParentGroup(&parent);
    // The new wet group must hang in the new mixer's group, the one a source with default flags
    // goes to.
    EXPECT_EQ(parent, audio.GetChannelGroup_FX_UseVolume());
    ASSERT_NE(zone.GetReverb(), nullptr);
    FMOD_VECTOR at{};
    float minDistance = 0, maxDistance = 0;
    ASSERT_EQ(zone.GetReverb()->get3DAttributes(&at, &minDistance, &maxDistance), FMOD_OK);
    // The zone remembers the place it was given before the restart; nothing here calls
    // CreateReverb again.
    EXPECT_EQ(at.z, 3.0F);
    EXPECT_EQ(maxDistance, zone.m_MaxDistance);

    // The frame update places every source for the listener the manager was given.
    audio.SetListenerPose(AudioListenerPose{true, Vector3f(0, 0, 4), Matrix4x4f::identity});
    source.m_ReverbZoneMixCurve = AnimationCurve();
    source.m_ReverbZoneMixCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F, -1.0F, -1.0F));
    source.m_ReverbZoneMixCurve.AddKey(AnimationCurve::Keyframe(1.0F, 0.0F, -1.0F, -1.0F));
    source.m_Rolloff.maxDistance = 8;
    source.Play(tone);
    EXPECT_EQ(source.GetMainChannel(), nullptr) << "a sound of the old mixer plays no more";
    source.Play(Sine(kRate, FMOD_2D | FMOD_LOOP_NORMAL));
    ASSERT_NE(source.GetMainChannel(), nullptr);
    audio.UpdateSourcesAndZones(60.0F);
    EXPECT_FLOAT_EQ(source.GetSpatializerData().reverbZoneMix, 0.5F) << "at half the maximum distance";

    // Source and zone outlive the mixer here, so both must have let go of their pointers before
    // they are destroyed at the end of the test.
    audio.ShutdownFMOD();
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_EQ(zone.GetReverb(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

// Uses no fixture, as the presets and GetProperties need no running mixer.
TEST(ReverbZones, PresetsComeFromTheTableAndUserRoomsStartFromOff)
{
    EXPECT_EQ(GetReverbPreset(ReverbZone::kPresetOff).Room, -10000);
    EXPECT_FLOAT_EQ(GetReverbPreset(ReverbZone::kPresetHangar).DecayTime, 10.05F);
    // The last valid index, which checks that the table is as long as the count says.
    EXPECT_EQ(GetReverbPreset(kReverbPresetCount - 1).Environment, 25);
    AudioManagerCore audio; // not started: zones make nothing
    ReverbZone zone(audio);
    zone.m_ReverbPreset = ReverbZone::kPresetUser;
    zone.m_Room = -500;
    zone.m_DecayTime = 3.0F;
    const FMOD_REVERB_PROPERTIES user = zone.GetProperties();
    EXPECT_EQ(user.Room, -500);
    EXPECT_FLOAT_EQ(user.DecayTime, 3.0F);
    // Room and decay time were set on the zone; fields a zone does not offer are filled from the
    // preset for off.
    EXPECT_EQ(user.Environment, -1) << "the rest is the off room's";
    EXPECT_FLOAT_EQ(user.ModulationTime, 0.25F);
    // Without a mixer the call has nowhere to make a reverb; it must return quietly and leave the
    // pointer null.
    zone.CreateReverb(Vector3f(0, 0, 0));
    EXPECT_EQ(zone.GetReverb(), nullptr);
}
} // namespace
