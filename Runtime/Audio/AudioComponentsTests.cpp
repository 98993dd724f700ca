/*
 * Drives the audio components through a real audio manager and checks what comes out of the mixer
 * instead of only the stored state. The fixture starts a manager on an output that advances only
 * when stepped, puts a capture unit on the master group and gives each test a listener. Tests
 * attach components to placed game objects, call the manager's update so transforms and schedules
 * reach the running objects, then mix blocks and measure the captured samples. The captured
 * samples live in a global that the fixture clears, so the order of update, clear and mix matters
 * in each measurement.
 */
#include "Runtime/Audio/AudioComponents.h"

#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace AudioComponentsTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Everything the master group mixed, interleaved stereo.
std::vector<float> s_Rendered;
// Copies its input to its output unchanged, so the capture doesn't alter the mix it records. The
// length counts frames, not samples: a stereo block of 1024 frames appends 2048 floats.
FMOD_RESULT CaptureRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    const std::size_t count = static_cast<std::size_t>(length) * inchannels;
    s_Rendered.insert(s_Rendered.end(), in, in + count);
    std::copy(in, in + count, out);
    return FMOD_OK;
}

// The samples are read as interleaved stereo, with channel 0 left and 1 right. A constant signal's
// RMS is its absolute level, so tests can compare the result directly with clip level times gain.
// An empty capture gives 0 rather than a division by zero.
double RMS(const std::vector<float>& samples, int channel)
{
    double sum = 0;
    const std::size_t frames = samples.size() / 2;
    for (std::size_t f = 0; f < frames; ++f)
        sum += double(samples[2 * f + channel]) * samples[2 * f + channel];
    return frames > 0 ? std::sqrt(sum / double(frames)) : 0.0;
}

// A mono 16-bit WAV holding one value in every frame.
std::vector<char> LevelWAV(std::int16_t value, int frames)
{
    // The header takes 44 bytes and each mono 16-bit frame two more; `put` writes the low byte
    // first, as WAV requires, whatever the host's byte order.
    std::vector<char> bytes(44 + std::size_t(frames) * 2);
    auto put = [&](std::size_t at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    std::memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the file: 48000 frames give 96000 bytes of
    // data, a size field of 96036 and a file of 96044 bytes.
    put(4, std::uint32_t(36 + frames * 2), 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    // The format chunk: 16 bytes long, PCM, one channel, 48000 frames a second, 96000 bytes a
    // second, 2 bytes a frame, 16 bits a sample. A change to the rate or sample size has to change
    // the derived byte counts too.
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 1, 2);
    put(24, 48000, 4);
    put(28, 96000, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(bytes.data() + 36, "data", 4);
    put(40, std::uint32_t(frames * 2), 4);
    // The cast to unsigned keeps the two's complement bits, so negative levels are stored
    // correctly as well.
    for (int i = 0; i < frames; ++i)
        put(44 + std::size_t(i) * 2, std::uint16_t(value), 2);
    return bytes;
}

// A running manager in slot 3 on the stepped output, a capture on its master group, a listener at
// the origin looking along +z.
class AudioComponentsTest : public ::testing::Test
{
protected:
    // The settings, the output type and the manager's place in the table are all set before
    // PostLoad, after which the FMOD system must exist. The listener comes last because its
    // component needs that running system.
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FMOD::Testing::ClearFaults();
        FMOD::Testing::FakeDrivers drivers;
        drivers.count = 0;
        FMOD::Testing::SetFakeDrivers(&drivers);
        manager =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
        manager->InitializeDefaults();
        // The tests' arithmetic rests on these two values: a block is 1024 frames, 0.05 s is 2400
        // samples, and the test clip's rate equals the mixer's, so its samples need no rate
        // conversion.
        manager->GetSettingsForEdit().m_SampleRate = 48000;
        manager->GetSettingsForEdit().m_DSPBufferSize = 1024;
        // With the non-realtime output no device drives the mixer, so a test decides exactly how
        // many blocks are rendered and when.
        manager->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        SetManagerInTable(AudioManager::kManagerTableSlot, manager);
        manager->PostLoad(kPostLoadFromFile);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        SetAudioDataFolder(folder.Path());
        std::snprintf(captureDescription.name, sizeof(captureDescription.name), "capture");
        captureDescription.read = &CaptureRead;
        FMOD::DSP* capture = nullptr;
        ASSERT_EQ(manager->GetFMODSystem()->createDSP(&captureDescription, &capture), FMOD_OK);
        ASSERT_EQ(manager->GetRuntime().GetMasterGroup()->addDSP(capture, nullptr), FMOD_OK);
        // The buffer is global and outlives each fixture, so samples from the previous test have
        // to be dropped here.
        s_Rendered.clear();
        ear = NewTestGameObject("Ear");
        AddComponent(*ear, ClassID(AudioListener));
    }
    // Game objects go first, so their components are destroyed while the manager and the clip they
    // point to still exist. The manager goes last, and is null when a test has already destroyed
    // it; the clip is null in tests that never made one.
    void TearDown() override
    {
        for (Orvex::GameObject* gameObject : gameObjects)
            DestroyTestHierarchy(gameObject);
        DestroyTestHierarchy(ear);
        if (clip != nullptr)
            DestroySingleObject(clip);
        SetAudioDataFolder("");
        SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
        if (manager != nullptr)
            DestroySingleObject(manager);
        FMOD::Testing::SetFakeDrivers(nullptr);
    }
    // A component made and set up by `prepare` before it is loaded (and so enabled).
    template<typename T, typename Prepare>
    T* AddComponent(Orvex::GameObject& gameObject, int classID, Prepare prepare)
    {
        // The order matters: defaults come first so that `prepare` can override them, and the
        // component joins its game object before PostLoad enables it. Enabling builds the running
        // object from the settings, so a clip or a play-on-awake flag set after this call would
        // come too late for the first voice.
        T* component = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        prepare(*component);
        gameObject.AddComponentInternal(*component);
        component->PostLoad(kPostLoadCreatedFromCode);
        return component;
    }
    void AddComponent(Orvex::GameObject& gameObject, int classID)
    {
        AddComponent<Orvex::Component>(gameObject, classID, [](Orvex::Component&) {});
    }
    // The position is set before any component is added, so a source that plays on awake starts
    // from the right place. TearDown destroys the object.
    Orvex::GameObject* Placed(const char* name, const Vector3f& at)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        gameObject->QueryTransform()->SetPosition(at);
        gameObjects.push_back(gameObject);
        return gameObject;
    }
    // A one-second clip at a constant 8192 / 32768 = 0.25 of full scale, whose channel count, rate
    // and length match the WAV header. Call it at most once in a test, as the fixture keeps a
    // single clip pointer to destroy.
    AudioClip* LevelClip()
    {
        const std::vector<char> wav = LevelWAV(8192, 48000);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any source loads it.
        std::ofstream(folder.Path("level.resource"), std::ios::binary).write(wav.data(), std::streamsize(wav.size()));
        clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0F;
        StreamedResource resource;
        // A bare file name, found through the audio data folder that SetUp pointed at the
        // temporary folder.
        resource.m_Source = "level.resource";
        resource.m_Size = wav.size();
        clip->SetResource(resource);
        return clip;
    }
    // What one frame's update and four blocks of the mixer give.
    void RenderFrame()
    {
        // Cleared before the update so the capture holds this frame alone: 4 blocks of 1024 stereo
        // frames, 8192 floats, about 85 ms. A failed assertion leaves only this helper; the
        // calling test carries on.
        s_Rendered.clear();
        manager->Update();
        ASSERT_EQ(manager->GetFMODSystem()->mixBlocks(4), FMOD_OK);
        ASSERT_EQ(s_Rendered.size(), 4u * 1024 * 2);
    }

    LogCapture log;
    TestTemporaryFolder folder;
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    FMOD_DSP_DESCRIPTION captureDescription{};
    Orvex::GameObject* ear = nullptr;
    std::vector<Orvex::GameObject*> gameObjects;
};

TEST_F(AudioComponentsTest, StoredSourcesAndZonesReadBackTheirSettings)
{
    Orvex::GameObject* holder = Placed("Holder", Vector3f(0, 0, 0));
    auto* source = AddComponent<Orvex::AudioSource>(*holder, ClassID(AudioSource),
                                                    [](Orvex::AudioSource& s) { s.m_PlayOnAwake = false; });
    TypeTree tree;
    // The stored names are part of the data format and differ from some members' names:
    // m_MinDistance is stored as "MinDistance" and m_SpatialBlendCurve as "panLevelCustomCurve".
    BuildObjectTypeTree(*source, tree);
    const std::string described = DescribeTypeTree(tree);
    for (const char* field : {"m_Enabled", "m_audioClip", "m_Volume", "MinDistance", "MaxDistance", "rolloffMode",
                              "BypassReverbZones", "m_Spatialize", "panLevelCustomCurve", "reverbZoneMixCustomCurve"})
        EXPECT_NE(described.find(field), std::string::npos) << field << described;

    // Each value differs from its default (volume 1, logarithmic rolloff, 500 m, no bypass), so a
    // field that was not written or read back would show.
    source->m_Volume = 0.25F;
    source->m_RolloffMode = AudioSourceRolloff::kLinear;
    source->m_MaxDistance = 42.0F;
    source->m_BypassReverbZones = true;
    source->m_SpreadCurve.AddKey(AnimationCurve::Keyframe(1.0F, 0.5F));
    const std::vector<UInt8> bytes = WriteObjectBytes(*source);
    auto* read = static_cast<Orvex::AudioSource*>(
        Object::Produce(ClassID(AudioSource), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*read, bytes);
    EXPECT_EQ(read->m_Volume, 0.25F);
    EXPECT_EQ(read->m_RolloffMode, AudioSourceRolloff::kLinear);
    EXPECT_EQ(read->m_MaxDistance, 42.0F);
    EXPECT_TRUE(read->m_BypassReverbZones);
    EXPECT_FALSE(read->m_PlayOnAwake);
    // Two keys: the one added above and the one the curve already had by default. That is why
    // other tests assign an empty curve before adding their own keys.
    EXPECT_EQ(read->m_SpreadCurve.GetKeyCount(), 2);
    // This copy was never attached to a game object, so TearDown wouldn't reach it.
    DestroySingleObject(read);

    auto* zone = AddComponent<Orvex::ReverbZone>(*holder, ClassID(ReverbZone), [](Orvex::ReverbZone& z) {
        z.m_ReverbPreset = ReverbZone::kPresetUser;
        z.m_Room = -500;
        z.m_DecayTime = 3.0F;
    });
    const std::vector<UInt8> zoneBytes = WriteObjectBytes(*zone);
    auto* readZone =
        static_cast<Orvex::ReverbZone*>(Object::Produce(ClassID(ReverbZone), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*readZone, zoneBytes);
    EXPECT_EQ(readZone->m_ReverbPreset, ReverbZone::kPresetUser);
    EXPECT_EQ(readZone->m_Room, -500);
    EXPECT_EQ(readZone->m_DecayTime, 3.0F);
    DestroySingleObject(readZone);
    EXPECT_STREQ(source->GetClassName(), "AudioSource");
    EXPECT_STREQ(zone->GetClassName(), "ReverbZone");
}

TEST_F(AudioComponentsTest, AnEnabledSourcePlaysItsClipWhereItsTransformIsAndStopsWhenDisabled)
{
    AudioClip* level = LevelClip();
    Orvex::GameObject* speaker = Placed("Speaker", Vector3f(10, 0, 0));
    auto* source = AddComponent<Orvex::AudioSource>(*speaker, ClassID(AudioSource), [&](Orvex::AudioSource& s) {
        s.m_AudioClip = level;
        s.m_RolloffMode = AudioSourceRolloff::kLinear;
        s.m_MinDistance = 0;
        s.m_MaxDistance = 20;
        // The default key is dropped and a single key of 1 makes the source fully 3D at any
        // distance, so the panning and rolloff below act in full.
        s.m_SpatialBlendCurve = AnimationCurve();
        s.m_SpatialBlendCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F));
    });
    ASSERT_NE(source->GetRuntime(), nullptr);
    ASSERT_NE(source->GetRuntime()->GetMainChannel(), nullptr) << "played on awake";
    ASSERT_EQ(manager->GetRuntime().GetSources().size(), 1u);

    const double full = 8192.0 / 32768.0;
    RenderFrame();
    // The listener faces +z, so +x is on its right. Linear rolloff from 0 to 20 m gives (20 - 10)
    // / 20 = 0.5 at 10 m, for a level of 0.125 in the right channel.
    EXPECT_NEAR(RMS(s_Rendered, 1), 0.5 * full, 0.01) << "10 m to the right of 20 m of linear rolloff";
    EXPECT_LT(RMS(s_Rendered, 0), 0.01 * full);

    // The frame's update hands the moved transform to the voice.
    speaker->QueryTransform()->SetPosition(Vector3f(-15, 0, 0));
    RenderFrame();
    // At 15 m to the left the gain is (20 - 15) / 20 = 0.25, for a level of 0.0625.
    EXPECT_NEAR(RMS(s_Rendered, 0), 0.25 * full, 0.01);
    EXPECT_LT(RMS(s_Rendered, 1), 0.01 * full);

    source->SetEnabled(false);
    EXPECT_EQ(source->GetRuntime(), nullptr);
    EXPECT_TRUE(manager->GetRuntime().GetSources().empty());
    RenderFrame();
    // An exact zero is expected: with the only source gone, nothing feeds the mix.
    EXPECT_EQ(RMS(s_Rendered, 0), 0.0);
    // Enabling builds a new running source, which plays again because m_PlayOnAwake kept its
    // default of true.
    source->SetEnabled(true);
    ASSERT_NE(source->GetRuntime(), nullptr);
    EXPECT_NE(source->GetRuntime()->GetMainChannel(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioComponentsTest, AScheduledPlayStartsOnItsSampleAfterTheManagersUpdate)
{
    AudioClip* level = LevelClip();
    Orvex::GameObject* speaker = Placed("Speaker", Vector3f(0, 0, 0));
    auto* source = AddComponent<Orvex::AudioSource>(*speaker, ClassID(AudioSource), [&](Orvex::AudioSource& s) {
        s.m_AudioClip = level;
        s.m_PlayOnAwake = false;
    });
    // Moves the clock to 2 * 1024 = 2048, so the scheduled time falls inside the next block and
    // not on a block boundary.
    manager->GetFMODSystem()->mixBlocks(2);
    ASSERT_EQ(manager->GetDSPClock(), 2048u);
    source->PlayScheduled(0.05); // clock 2400
    // Drops the silence captured by the two blocks above, so index 0 is clock 2048.
    s_Rendered.clear();
    // The schedule reaches the mixer in this update, so it must come before the block that
    // contains the start.
    manager->Update();
    ASSERT_EQ(manager->GetFMODSystem()->mixBlocks(1), FMOD_OK);
    std::size_t first = 0;
    // Finds the first left sample that isn't zero. The block covers clocks 2048 to 3071, so a
    // start at 2400 is frame 352; if nothing played, the loop would stop at 1024 and the check
    // fail.
    while (2 * first < s_Rendered.size() && s_Rendered[2 * first] == 0.0F)
        ++first;
    EXPECT_EQ(first, 2400u - 2048u);
    EXPECT_TRUE(source->GetRuntime()->HasScheduledStart());
}

TEST_F(AudioComponentsTest, AnEnabledZoneHasAReverbThatFollowsItsTransform)
{
    Orvex::GameObject* hall = Placed("Hall", Vector3f(1, 2, 3));
    auto* zone = AddComponent<Orvex::ReverbZone>(*hall, ClassID(ReverbZone), [](Orvex::ReverbZone& z) {
        z.m_MinDistance = 4;
        z.m_MaxDistance = 9;
        z.m_ReverbPreset = ReverbZone::kPresetHangar;
    });
    ASSERT_NE(zone->GetRuntime(), nullptr);
    FMOD::Reverb* reverb = zone->GetRuntime()->GetReverb();
    ASSERT_NE(reverb, nullptr);
    FMOD_VECTOR at{};
    float minDistance = 0, maxDistance = 0;
    ASSERT_EQ(reverb->get3DAttributes(&at, &minDistance, &maxDistance), FMOD_OK);
    EXPECT_EQ(at.z, 3.0F);
    EXPECT_EQ(minDistance, 4.0F);
    EXPECT_EQ(maxDistance, 9.0F);
    FMOD_REVERB_PROPERTIES properties{};
    reverb->getProperties(&properties);
    // The stored decay time is still the default 1.49, so 10.05 can only come from the chosen
    // preset.
    EXPECT_FLOAT_EQ(properties.DecayTime, 10.05F);

    hall->QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    manager->Update();
    // Reads through the pointer taken before the move: the update repositions the existing reverb
    // instead of making a new one.
    ASSERT_EQ(reverb->get3DAttributes(&at, &minDistance, &maxDistance), FMOD_OK);
    EXPECT_EQ(at.x, 5.0F);

    zone->SetEnabled(false);
    EXPECT_EQ(zone->GetRuntime(), nullptr);
    zone->SetEnabled(true);
    ASSERT_NE(zone->GetRuntime(), nullptr);
    EXPECT_NE(zone->GetRuntime()->GetReverb(), nullptr);
}

TEST_F(AudioComponentsTest, ALowPassFilterRunsInItsSourcesWetGroupOrInTheListenersChain)
{
    // On a source 10 m away whose filter level rises over its 20 m: half the level, 11005 Hz.
    Orvex::GameObject* speaker = Placed("Speaker", Vector3f(10, 0, 0));
    AudioClip* level = LevelClip();
    auto* source = AddComponent<Orvex::AudioSource>(*speaker, ClassID(AudioSource), [&](Orvex::AudioSource& s) {
        s.m_AudioClip = level; // the cutoff is set for each voice
        // The filter's curve is read at distance over maximum distance, here 10 / 20 = 0.5.
        s.m_MaxDistance = 20;
    });
    auto* lowPass = AddComponent<AudioLowPassFilter>(*speaker, ClassID(AudioLowPassFilter), [](AudioLowPassFilter& f) {
        f.m_LowpassLevelCustomCurve = AnimationCurve();
        // Slopes of 1 at both keys make the curve a straight line, so 0.5 reads back as level 0.5.
        f.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 0.0F, 1.0F, 1.0F));
        f.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(1.0F, 1.0F, 1.0F, 1.0F));
        f.m_LowpassResonanceQ = 2.0F;
    });
    EXPECT_EQ(lowPass->GetDSP(), nullptr) << "added after the source: taken at the next frame";
    manager->Update();
    ASSERT_NE(lowPass->GetDSP(), nullptr);
    float cutoff = 0, resonance = 0;
    lowPass->GetDSP()->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0);
    lowPass->GetDSP()->getParameter(FMOD_DSP_LOWPASS_RESONANCE, &resonance, nullptr, 0);
    // Half way between 10 and 22000 Hz, the range of FMOD's low-pass cutoff: 10 + 0.5 * 21990 =
    // 11005.
    EXPECT_FLOAT_EQ(cutoff, 11005.0F);
    EXPECT_EQ(resonance, 2.0F);
    FMOD::DSP *head = nullptr, *first = nullptr;
    ASSERT_EQ(source->GetRuntime()->GetWetGroup()->getDSPHead(&head), FMOD_OK);
    // Input 0 of the group's head is the unit that feeds it directly, so this checks the filter's
    // place in the chain as well as its presence.
    ASSERT_EQ(head->getInput(0, &first, nullptr), FMOD_OK);
    EXPECT_EQ(first, lowPass->GetDSP());

    // On the listener's game object: in the FX_IgnoreVol chain, bypassed while disabled, at the
    // first key's level.
    Orvex::GameObject* ear2 = Placed("Second ear", Vector3f(0, 0, 0));
    auto* earFilter = AddComponent<AudioLowPassFilter>(*ear2, ClassID(AudioLowPassFilter), [](AudioLowPassFilter& f) {
        f.m_LowpassLevelCustomCurve = AnimationCurve();
        f.m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F));
        f.SetEnabled(false);
    });
    // The listener is added after the filter and takes it up at once, so the unit exists without a
    // manager update, even though the filter is disabled.
    AddComponent(*ear2, ClassID(AudioListener));
    ASSERT_NE(earFilter->GetDSP(), nullptr);
    ASSERT_EQ(manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->getInput(0, &first, nullptr), FMOD_OK);
    EXPECT_EQ(first, earFilter->GetDSP());
    bool bypass = false;
    earFilter->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    earFilter->SetEnabled(true);
    earFilter->GetDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    manager->Update();
    earFilter->GetDSP()->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0);
    // A level of 1 gives the lowest cutoff: the higher the level, the more is filtered out.
    EXPECT_FLOAT_EQ(cutoff, 10.0F);

    // A restart of the mixer releases the units and gives both filters new ones.
    manager->ResetAudioSystem();
    // Both units are fetched again, because pointers read before the restart refer to released
    // ones.
    EXPECT_NE(earFilter->GetDSP(), nullptr);
    EXPECT_NE(lowPass->GetDSP(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioComponentsTest, ComponentsOutliveTheirManagerWithoutTheirRunningObjects)
{
    Orvex::GameObject* holder = Placed("Holder", Vector3f(0, 0, 0));
    auto* source = AddComponent<Orvex::AudioSource>(*holder, ClassID(AudioSource), [](Orvex::AudioSource&) {});
    auto* zone = AddComponent<Orvex::ReverbZone>(*holder, ClassID(ReverbZone), [](Orvex::ReverbZone&) {});
    ASSERT_NE(source->GetRuntime(), nullptr);
    ASSERT_NE(zone->GetRuntime(), nullptr);
    // Taken out of the table before it is destroyed, so nothing can look up a manager that is
    // going away. The pointer is then cleared to keep TearDown from destroying it twice.
    SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
    DestroySingleObject(manager);
    manager = nullptr;
    EXPECT_EQ(source->GetRuntime(), nullptr);
    EXPECT_EQ(zone->GetRuntime(), nullptr);
    // Disabled and enabled again without a manager: nothing to run on.
    source->SetEnabled(false);
    source->SetEnabled(true);
    EXPECT_EQ(source->GetRuntime(), nullptr);
}
} // namespace AudioComponentsTestsDetail
