/*
 * Drives AudioClip through a running mixer that makes no audible output, from choosing a mode to
 * reading samples back. The shared fixture builds an AudioManager, puts it in the manager table
 * and points the audio data folder at a temporary directory; clips then load generated sine WAVs,
 * whose frame counts are known in advance. Error texts are registered with the log capture before
 * the call that produces them. Later tests feed the same clip class from a fake download, a
 * loopback HTTP server and a movie sample queue. The two seed tests run without the fixture and
 * reset the global audio state themselves.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioFileCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioClipFuzzing.h"
#include "Runtime/Audio/Testing/AudioStreamFuzzing.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace AudioClipTestsDetail
{
// Initialised at namespace scope, so the registration happens during static initialisation, before
// the first test of the program starts.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A mono 16-bit WAV of a 440 Hz sine.
std::vector<char> SineWAV(int rate, int frames)
{
    // A 44-byte header, then two bytes for each mono frame: 12000 frames give 24044 bytes.
    std::vector<char> bytes(44 + std::size_t(frames) * 2);
    // WAV fields are little-endian. Shifting the value out byte by byte gives that order on a host
    // of either endianness and needs no aligned address.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        bytes[at] = char(v & 0xFF);
        bytes[at + 1] = char(v >> 8);
    };
    std::memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus the samples, so 24036
    // for 12000 frames.
    put32(4, std::uint32_t(36 + frames * 2));
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM (1), one channel, the rate, bytes per second, bytes
    // per frame and bits per sample. At 48000 Hz the byte rate is 96000; it has to agree with the
    // rate, the 2-byte frame and the 16 bits.
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, std::uint32_t(rate));
    put32(28, std::uint32_t(rate * 2));
    put16(32, 2);
    put16(34, 16);
    std::memcpy(bytes.data() + 36, "data", 4);
    put32(40, std::uint32_t(frames * 2));
    // The amplitude of 12000 stays inside the 16-bit range, so the rounded value fits. Going
    // through int16_t first keeps the two's complement pattern of negative samples: -1 is stored
    // as FF FF.
    for (int i = 0; i < frames; ++i)
        put16(44 + std::size_t(i) * 2,
              std::uint16_t(std::int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 440.0 * i / rate)))));
    return bytes;
}

// Gives each test a fresh manager, folder and log. It owns the manager and the clips made by
// NewClip, so a test must not destroy those itself.
class AudioClipTest : public ::testing::Test
{
protected:
    // The order matters: drivers and output type are settled and the manager is in its table slot
    // before PostLoad, which starts the mixer. A later choice of output would miss that start.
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
        // The non-realtime output has no device clock pulling audio, so a test decides how much is
        // mixed, as the movie test does with mixBlocks.
        manager->GetRuntime().SetNoSoundOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        SetManagerInTable(AudioManager::kManagerTableSlot, manager);
        manager->PostLoad(kPostLoadFromFile);
        SetAudioDataFolder(folder.Path());
    }
    // Clips go first, while the manager they loaded through is still alive and registered. The
    // table slot is emptied before the manager is destroyed, so a lookup cannot return a dead
    // object.
    void TearDown() override
    {
        for (AudioClip* clip : clips)
            DestroySingleObject(clip);
        SetAudioDataFolder("");
        SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
        DestroySingleObject(manager);
        FMOD::Testing::SetFakeDrivers(nullptr);
    }
    // The pointer is recorded for TearDown, so the returned reference stays valid until the test
    // body ends, even when more clips are made and the vector grows.
    AudioClip& NewClip()
    {
        auto* clip =
            static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemBaseObject, kCreateObjectDefault));
        clips.push_back(clip);
        return *clip;
    }
    // A clip whose resource is a WAV file in the data folder, at an offset inside it.
    AudioClip& ClipOfFile(const std::vector<char>& wav)
    {
        // The eight padding bytes make the offset count: a load that ignored it would meet
        // "padding!" where the RIFF tag belongs. A second call in one test replaces the file,
        // since the name is fixed. The stream is closed before a clip can read it, so no bytes are
        // left in its buffer.
        std::ofstream out(folder.Path("sounds.resource"), std::ios::binary);
        out << "padding!";
        out.write(wav.data(), std::streamsize(wav.size()));
        out.close();
        AudioClip& clip = NewClip();
        clip.m_Channels = 1;
        clip.m_Frequency = 48000;
        // A quarter second matches 12000 frames at 48000 Hz. Tests passing 100 frames get the same
        // value, so their real length has to be asked of the sound, not of this field.
        clip.m_Length = 0.25F;
        StreamedResource resource;
        resource.m_Source = "sounds.resource";
        resource.m_Offset = 8;
        // Counts the WAV alone, without the padding, so offset plus size is exactly the end of the
        // file.
        resource.m_Size = wav.size();
        clip.SetResource(resource);
        return clip;
    }

    LogCapture log;
    TestTemporaryFolder folder;
    AudioManager* manager = nullptr;
    std::vector<AudioClip*> clips;
};

// Checks the creation flags as whole values, so an extra flag fails a case just as a missing one
// does.
TEST_F(AudioClipTest, TheModeFollowsLoadTypeChannelsAndCompression)
{
    struct Case
    {
        const char* name;
        int loadType, channels, compression;
        float length;
        bool tracker, background;
        FMOD_MODE mode;
    };
    // Neighbouring rows differ in little, to show what decides. Load type 2 becomes a stream at
    // 3.0 seconds but a compressed sample at 0.3. Six channels with load type 1 become a stream
    // with compression 1 and a compressed sample with compression 0. Formats 4, 5 and 8 change the
    // base from 0x52 to 0x32, while 7 keeps it.
    const Case cases[] = {
        {"short stereo stream", 2, 2, 0, 0.3F, false, false, 0x52 | FMOD_CREATECOMPRESSEDSAMPLE},
        {"long stereo stream", 2, 2, 0, 3.0F, false, false, 0x52 | FMOD_CREATESTREAM},
        {"6 channels in memory", 1, 6, 1, 3.0F, false, false, 0x52 | FMOD_CREATESTREAM},
        {"6 channels uncompressed", 1, 6, 0, 3.0F, false, false, 0x52 | FMOD_CREATECOMPRESSEDSAMPLE},
        {"format 4", 0, 1, 4, 1.0F, false, false, 0x32 | FMOD_CREATESAMPLE},
        {"format 5", 0, 1, 5, 1.0F, false, false, 0x32 | FMOD_CREATESAMPLE},
        {"format 8", 0, 1, 8, 1.0F, false, false, 0x32 | FMOD_CREATESAMPLE},
        {"format 7", 0, 1, 7, 1.0F, false, false, 0x52 | FMOD_CREATESAMPLE},
        {"background", 0, 1, 0, 1.0F, false, true, 0x52 | FMOD_CREATESAMPLE | FMOD_NONBLOCKING},
        {"tracker", 1, 2, 0, 10.0F, true, false, 0x52 | 0x4000 | FMOD_CREATECOMPRESSEDSAMPLE},
    };
    for (const Case& c : cases)
    {
        // A new clip for each row, so no setting of an earlier row leaks into the next.
        AudioClip& clip = NewClip();
        clip.m_LoadType = c.loadType;
        clip.m_Channels = c.channels;
        clip.m_CompressionFormat = c.compression;
        clip.m_Length = c.length;
        clip.m_IsTrackerFormat = c.tracker;
        clip.m_LoadInBackground = c.background;
        EXPECT_EQ(clip.CalculateFMODMode(), c.mode) << c.name;
    }
    // A tracker clip cannot load in the background: the request is reported and FMOD_NONBLOCKING
    // is left out of the mode. The error comes with each mode or flags query, which is why it is
    // expected again before each of the three calls.
    AudioClip& tracker = NewClip();
    tracker.m_IsTrackerFormat = true;
    tracker.m_LoadInBackground = true;
    log.ExpectError("At present background loading of tracked music files is not supported and will therefore "
                    "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                    "when the scene is initialized.");
    EXPECT_EQ(tracker.CalculateFMODMode(), FMOD_MODE(0x52 | 0x4000 | FMOD_CREATESAMPLE)) << "it loads blocking";
    log.ExpectError("At present background loading of tracked music files is not supported and will therefore "
                    "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                    "when the scene is initialized.");
    EXPECT_EQ(tracker.GetSoundFlags(), 0u);
    tracker.m_LoadType = AudioClip::kCompressedInMemory;
    log.ExpectError("At present background loading of tracked music files is not supported and will therefore "
                    "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                    "when the scene is initialized.");
    // Same clip, other load type: held compressed in memory, a tracker clip carries the streamed
    // flag, which it lacked with the default load type.
    EXPECT_EQ(tracker.GetSoundFlags(), std::uint32_t(SoundHandle::kStreamed));
}

// Guessing a type and supporting it are separate answers: .ogg is recognised as Vorbis, yet it is
// not supported as a URL type here.
TEST_F(AudioClipTest, URLExtensionsNameTheSoundType)
{
    struct Case
    {
        const char* url;
        FMOD_SOUND_TYPE type;
        bool supported;
    };
    // The rows cover the parsing edges: upper case counts the same, "?x=1" is cut off before the
    // extension is read, a dot in the host name ("h.mp3/sound") is no extension, and an empty URL
    // gives unknown.
    const Case cases[] = {
        {"http://127.0.0.1/Music/A.MP3", FMOD_SOUND_TYPE_MPEG, true},
        {"http://h/a.mp2?x=1", FMOD_SOUND_TYPE_MPEG, true},
        {"http://h/a.ogg", FMOD_SOUND_TYPE_OGGVORBIS, false},
        {"http://h/a.flac", FMOD_SOUND_TYPE_UNKNOWN, false},
        {"http://h/a.wav", FMOD_SOUND_TYPE_WAV, true},
        {"http://h/a.xm", FMOD_SOUND_TYPE_XM, true},
        {"http://h/a.it", FMOD_SOUND_TYPE_IT, true},
        {"http://h/a.s3m", FMOD_SOUND_TYPE_S3M, true},
        {"http://h/a.mod", FMOD_SOUND_TYPE_MOD, true},
        {"http://h.mp3/sound", FMOD_SOUND_TYPE_UNKNOWN, false},
        {"", FMOD_SOUND_TYPE_UNKNOWN, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AudioClip::GuessSoundTypeFromURL(c.url), c.type) << c.url;
        EXPECT_EQ(AudioClip::IsURLAudioTypeSupported(c.url), c.supported) << c.url;
    }
    // Pins the number itself. The table compares enumerators with enumerators and would not notice
    // if their values shifted.
    EXPECT_EQ(FMOD_SOUND_TYPE_MPEG, 13);
}

// Follows one clip through its states: loaded by PostLoad, refused for unloading while it
// preloads, unloaded once its data counts as requested, then left alone by a second PostLoad.
TEST_F(AudioClipTest, AClipLoadsItsResourceWithItsSceneAndUnloadsOnlyRequestedData)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 12000));
    clip.PostLoad(kPostLoadCreatedFromCode);
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    unsigned int length = 0;
    // Asks the mixer's sound rather than the clip's own fields, so 12000 proves that the WAV
    // behind the padding was really parsed.
    clip.GetSoundHandle().GetInstance()->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 12000u);

    log.ExpectError("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
    EXPECT_FALSE(clip.UnloadAudioData());
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);

    // Turning preloading off is not enough to unload: the data must also be marked as requested.
    // Until then the call answers false, and this time without an error in the log.
    clip.m_PreloadAudioData = false;
    EXPECT_FALSE(clip.UnloadAudioData()) << "nothing was loaded on request";
    clip.SetDataLoadRequested(true);
    EXPECT_TRUE(clip.UnloadAudioData());
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone);

    // A clip that does not preload loads nothing with its scene.
    clip.PostLoad(kPostLoadCreatedFromCode);
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone);
}

// A restart replaces the FMOD system, and the sounds of the old one go with it. Preloading clips
// must therefore come back by themselves, with no call from the test.
TEST_F(AudioClipTest, ARestartOfTheMixerLoadsEveryClipAgain)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 12000));
    clip.PostLoad(kPostLoadCreatedFromCode);
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    // Shares the first clip's resource, so the preload flag is what explains why the two end up in
    // different states.
    AudioClip& onRequest = NewClip();
    onRequest.m_PreloadAudioData = false;
    onRequest.SetResource(clip.GetResource());

    manager->ResetAudioSystem();
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    unsigned int length = 0;
    // The sound is fetched again through the handle, since a pointer taken before the reset would
    // belong to the old system.
    clip.GetSoundHandle().GetInstance()->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 12000u) << "a sound of the new mixer";
    EXPECT_EQ(onRequest.GetLoadState(), SoundHandle::kNone) << "a clip that does not preload stays unloaded";
}

// Offset and size stay those of a good WAV and just the source name changes, so the path is what
// the load is judged by. The refusal reads like a missing file.
TEST_F(AudioClipTest, AResourceOutsideTheDataFolderIsNotOpened)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 100));
    StreamedResource resource = clip.GetResource();
    resource.m_Source = "../outside.resource";
    clip.SetResource(resource);
    log.ExpectError("Error: Cannot create FMOD::Sound instance for resource ../outside.resource, (File not found.)");
    EXPECT_FALSE(clip.LoadSound());
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone);
}

// Covers two ways for audio to be off, a missing manager and a manager whose mixer failed to
// start. Both must give the quiet answers instead of a crash.
TEST_F(AudioClipTest, WithAudioOffClipsLoadNothingAndAnswerNoState)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 100));
    SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
    EXPECT_FALSE(clip.LoadSound()) << "no manager";
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone);
    // Answers true here, although a preloading clip is refused with an error while audio runs: the
    // check for a manager comes before the one for preloading.
    EXPECT_TRUE(clip.UnloadAudioData());

    // A start that failed part way counts as audio off too.
    SetManagerInTable(AudioManager::kManagerTableSlot, manager);
    // The running mixer has to be shut down first, so that the next PostLoad starts it anew and
    // meets the injected fault while it sets up its channel groups.
    manager->GetRuntime().Shutdown();
    FMOD::Testing::InjectFault("ChannelGroup::addGroup", FMOD_ERR_MEMORY, 1);
    log.ExpectError("FMOD failed to setup channel groups ... Not enough memory or resources.");
    manager->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(manager->GetSoundManager(), nullptr);
    EXPECT_FALSE(clip.LoadSound());
    // Both loading entry points are called, the one for the loading thread and the main one, as
    // neither may rely on a sound manager being there.
    clip.PostLoadOnLoadingThread();
    clip.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone);
}

// A clip loaded from a resource has no script or movie data behind it, so each callback must
// report that and return its own error code without touching the buffer.
TEST_F(AudioClipTest, CallbacksOfAClipWithoutRunTimeDataAnswerErrors)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 100));
    ASSERT_TRUE(clip.LoadSound());
    FMOD::Sound* sound = clip.GetSoundHandle().GetInstance()->m_Sound;
    // 64 floats are exactly the 256 bytes the callbacks are offered. The fill value of 7 would
    // show a write, even one of silence.
    std::vector<float> block(64, 7.0F);
    struct Case
    {
        const char* function;
        FMOD_RESULT (*call)(FMOD::Sound*, float*);
        FMOD_RESULT result;
    };
    // The texts hold the full function signatures that appear in the log, so changing a parameter
    // of one of these callbacks means changing its text here as well.
    const Case cases[] = {
        {"static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)",
         [](FMOD::Sound* s, float* b) { return AudioClip::ScriptPCMReadCallback(s, b, 256); }, FMOD_ERR_FILE_EOF},
        {"static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)",
         [](FMOD::Sound* s, float*) { return AudioClip::ScriptPCMSetPositionCallback(s, 0, 10, FMOD_TIMEUNIT_PCM); },
         FMOD_ERR_FILE_COULDNOTSEEK},
        {"static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)",
         [](FMOD::Sound* s, float* b) { return AudioClip::moviepcmread(s, b, 256); }, FMOD_ERR_NOTREADY},
    };
    for (const Case& c : cases)
    {
        log.ExpectError(std::string("Trying to call ") + c.function + " on non-legacy AudioClip!");
        EXPECT_EQ(c.call(sound, block.data()), c.result) << c.function;
    }
    EXPECT_EQ(block[0], 7.0F) << "nothing written";
    log.ExpectError(
        "Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!");
    void* destination = block.data();
    EXPECT_FALSE(clip.GetQueuedAudioData(&destination, 16));

    // A sound that belongs to no clip is refused before anything is read.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(nullptr, block.data(), 256), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(AudioClip::moviepcmread(nullptr, block.data(), 256), FMOD_ERR_FILE_NOTFOUND);
}

// Writes a clip to bytes and reads them into a second one, then pins the stored layout, so both
// the values and the format are guarded.
TEST_F(AudioClipTest, StoredClipsReadBackTheirSettingsAndResource)
{
    AudioClip& clip = ClipOfFile(SineWAV(48000, 100));
    clip.m_LoadType = AudioClip::kStreaming;
    clip.m_IsTrackerFormat = true;
    clip.m_SubsoundIndex = 3;
    clip.m_CompressionFormat = 7;
    const std::vector<UInt8> bytes = WriteObjectBytes(clip);
    AudioClip& copy = NewClip();
    ReadObjectBytes(copy, bytes);
    EXPECT_EQ(copy.m_LoadType, AudioClip::kStreaming);
    EXPECT_TRUE(copy.m_IsTrackerFormat);
    EXPECT_EQ(copy.m_SubsoundIndex, 3);
    EXPECT_EQ(copy.m_CompressionFormat, 7);
    EXPECT_EQ(copy.GetResource(), clip.GetResource());
    TypeTree tree;
    BuildObjectTypeTree(copy, tree);
    // The whole tree is compared as text, with leading spaces for nesting. Adding, renaming,
    // reordering or retyping a stored field, or changing its flags, fails here and so draws
    // attention to data already written in the old layout.
    EXPECT_EQ(DescribeTypeTree(tree), "Base AudioClip 0x8000\n"
                                      " m_Name string 0x8001\n"
                                      "  Array Array 0x4001\n"
                                      "   size int 0x1\n"
                                      "   data char 0x1\n"
                                      " m_LoadType int\n"
                                      " m_Channels int\n"
                                      " m_Frequency int\n"
                                      " m_BitsPerSample int\n"
                                      " m_Length float\n"
                                      " m_IsTrackerFormat bool 0x4000\n"
                                      " m_SubsoundIndex int\n"
                                      " m_PreloadAudioData bool\n"
                                      " m_LoadInBackground bool\n"
                                      " m_Legacy3D bool 0x4000\n"
                                      " m_Resource StreamedResource 0x8000\n"
                                      "  m_Source string 0xc000\n"
                                      "   Array Array 0x4001\n"
                                      "    size int 0x1\n"
                                      "    data char 0x1\n"
                                      "  m_Offset UInt64\n"
                                      "  m_Size UInt64\n"
                                      " m_CompressionFormat int 0x4000\n");
}

// Feeds each stored seed through the fuzz target's own entry function. Getting through the loop
// without a crash is half of the test, the named states are the other half.
TEST(AudioClipFuzzSeeds, EverySeedLoadsOrIsRefusedCleanly)
{
    LogCapture log;
    // Refused seeds may log errors whose text is of no interest here.
    log.AllowAnyErrors();
    TestTemporaryFolder folder;
    std::map<std::string, int> states;
    // A directory is listed in no fixed order, so results are kept by file name and looked up
    // afterwards.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_AUDIO_CLIP_SEEDS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses round the first argument keep this from being parsed as a function
        // declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        states[entry.path().filename().string()] =
            RunAudioClipFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), folder.Path());
    }
    // Looking up a name with no seed file inserts 0 instead of failing, so a renamed seed must be
    // renamed here too.
    EXPECT_EQ(states["wav_blocking"], SoundHandle::kLoaded);
    EXPECT_EQ(states["wav_offset"], SoundHandle::kLoaded);
    EXPECT_EQ(states["outside_folder"], SoundHandle::kNone);
    EXPECT_EQ(states["huge_offset"], SoundHandle::kNone) << "offsets beyond 32 bits are refused, not wrapped";
    // There is no fixture to tidy up: the table slot, data folder, fake drivers and decode limits
    // are global and would otherwise carry over into the next test.
    SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
    SetAudioDataFolder("");
    FMOD::Testing::SetFakeDrivers(nullptr);
    FMOD::SetDecodeLimits(FMOD::DecodeLimits());
}
}

// The same scheme for clips fed by a download, with seeds of their own: the claimed total, the
// share that arrived and the declared type can disagree with the bytes.
TEST(AudioStreamFuzzSeeds, EverySeedPlaysOrIsRefusedCleanly)
{
    LogCapture log;
    log.AllowAnyErrors();
    TestTemporaryFolder folder;
    std::map<std::string, int> states;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_AUDIO_STREAM_SEEDS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        states[entry.path().filename().string()] =
            RunAudioStreamFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), folder.Path());
    }
    EXPECT_EQ(states["wav_whole"], SoundHandle::kLoaded);
    EXPECT_EQ(states["wav_typed_compressed"], SoundHandle::kLoaded);
    EXPECT_EQ(states["wav_streamed_half"], SoundHandle::kLoaded);
    EXPECT_EQ(states["wav_stream_overstated_total"], SoundHandle::kLoaded)
        << "a total claimed far beyond what arrives still plays what arrived";
    // Tracker music needs the complete file before it can play, so asking for it as a stream ends
    // with no sound.
    EXPECT_EQ(states["tracker_stream_refused"], SoundHandle::kNone);
    EXPECT_EQ(states["raw_pcm_streamed"], SoundHandle::kNone) << "raw samples need a clip's rate and channels";
    EXPECT_EQ(states["wav_list_beyond_its_file_part_arrived"], SoundHandle::kNone)
        << "a header not yet arrived, then one whose list claims 64 MB, is refused without the memory";
    // Same reset of global state as after the clip seeds, needed for the same reason.
    SetManagerInTable(AudioManager::kManagerTableSlot, nullptr);
    SetAudioDataFolder("");
    FMOD::Testing::SetFakeDrivers(nullptr);
    FMOD::SetDecodeLimits(FMOD::DecodeLimits());
}

namespace AudioClipDownloadTestsDetail
{
// A download whose bytes arrive when the test says so, claiming the size it has (the fuzz target's).
class FakeDownload : public AudioStreamFuzzingDetail::FuzzDownload
{
public:
    // The size is passed twice, as the byte count and, as a double, for the claimed total. Since
    // the two agree, an estimate made from a partial arrival should come out at the true size.
    FakeDownload(const std::vector<char>& bytes, std::string url)
        : FuzzDownload(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), double(bytes.size()),
                       std::move(url))
    {
    }
};

using AudioClipTestsDetail::AudioClipTest;

// Calls the file callbacks directly first, where partial arrival is easy to see, then lets a clip
// use the same download.
TEST_F(AudioClipTest, ADownloadIsReadOnlyAsFarAsItHasArrived)
{
    const std::vector<char> wav = AudioClipTestsDetail::SineWAV(48000, 4800);
    // Reference counted, hence the bare pointer: the test gives up its count with Release at the
    // end and does not delete it.
    auto* download = new FakeDownload(wav, "http://127.0.0.1/tone.wav");

    void* user = download;
    unsigned int size = 0;
    void* handle = nullptr;
    // Not ready means try again later, and differs from the invalid parameter reported for a
    // missing download just below.
    EXPECT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &user), FMOD_ERR_NOTREADY) << "nothing arrived";
    void* none = nullptr;
    EXPECT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &none), FMOD_ERR_INVALID_PARAM);

    download->Arrive(wav.size() / 2);
    ASSERT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &user), FMOD_OK);
    // 4800 frames make 9644 bytes, of which 4822 have arrived. The size is worked out from a
    // fraction, so two bytes of rounding are allowed.
    EXPECT_NEAR(double(size), double(wav.size()), 2.0) << "estimated from the share that arrived";
    std::vector<char> buffer(wav.size());
    unsigned int got = 0;
    // Asking for 9644 bytes with 4822 there is no plain failure: the 4822 are delivered and
    // counted in got, and the end-of-file code says that the rest is lacking.
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer.data(), unsigned(wav.size()), &got, user), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(got, wav.size() / 2);
    EXPECT_EQ(std::memcmp(buffer.data(), wav.data(), got), 0);
    // 4823 is one byte past what has arrived, so the position is refused; 10 lies inside and is
    // accepted.
    EXPECT_EQ(AudioClip::DownloadSeek(handle, unsigned(wav.size() / 2 + 1), user), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 10, user), FMOD_OK);
    EXPECT_EQ(AudioClip::DownloadClose(handle, user), FMOD_OK);

    // A clip of the download waits for the whole file, then plays what the file holds.
    AudioClip& clip = NewClip();
    // The type is passed as unknown, so it has to come from the .wav in the URL. Initialising
    // succeeds although no sound can be made yet.
    ASSERT_TRUE(clip.InitFromStream(download, false, false, false, FMOD_SOUND_TYPE_UNKNOWN));
    EXPECT_EQ(clip.GetLoadState(), SoundHandle::kNone) << "half of it arrived";
    download->Arrive(wav.size());
    // The clip is asked again once the rest is there; the same download now yields the sound.
    ASSERT_TRUE(clip.LoadSound());
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    FMOD::Sound* sound = clip.GetSoundHandle().GetInstance()->m_Sound;
    unsigned int frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 4800u);
    download->Release(); // the clip keeps its own count
}

// The refusals need no data: the fake downloads are empty, and the URL, the given type and the
// stream flag decide alone.
TEST_F(AudioClipTest, DownloadsOfTypesThisPlatformCannotPlayAreRefused)
{
    struct Case
    {
        const char* url;
        FMOD_SOUND_TYPE type;
        bool stream;
        const char* error;
    };
    // Three separate reasons with separate messages: an extension that names no known type, a
    // known type this platform does not play, and a tracker file asked for as a stream.
    const Case cases[] = {
        {"http://h/a.flac", FMOD_SOUND_TYPE_UNKNOWN, false,
         "Unable to determine the audio type from the URL (http://h/a.flac) . Please specify the type."},
        {"http://h/a.ogg", FMOD_SOUND_TYPE_UNKNOWN, false,
         "Streaming of 'http://h/a.ogg' on this platform is not supported"},
        {"http://h/a.xm", FMOD_SOUND_TYPE_UNKNOWN, true,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play."},
    };
    AudioModule module;
    for (const Case& c : cases)
    {
        auto* download = new FakeDownload({}, c.url);
        log.ExpectError(c.error);
        EXPECT_EQ(module.CreateAudioClipFromStream(download, c.stream, false, c.type), nullptr) << c.url;
        // A refused clip leaves the test's own count untouched, so it is given back here in either
        // case.
        download->Release();
    }
    auto* download = new FakeDownload(AudioClipTestsDetail::SineWAV(48000, 480), "http://h/A.WAV");
    download->Arrive(1 << 20);
    // Type 0 is FMOD_SOUND_TYPE_UNKNOWN, so the upper-case .WAV of the URL must supply the type.
    AudioClip* clip = module.CreateAudioClipFromStream(download, false, false, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    // Made by the module and not by NewClip, so TearDown does not know this clip and the test
    // destroys it.
    DestroySingleObject(clip);
    download->Release();
}
} // namespace AudioClipDownloadTestsDetail

namespace AudioClipLoopbackTestsDetail
{
using AudioClipTestsDetail::AudioClipTest;

// Waits (at most ten seconds) for the condition, answering whether it came.
template<typename Condition>
bool WaitFor(Condition condition)
{
    // Up to 1000 sleeps of 10 ms. The condition is asked once more after the loop, so one that
    // comes true during the last sleep still counts; it must therefore bear being called
    // repeatedly.
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TEST_F(AudioClipTest, ADownloadFromTheLoopbackServerPlaysOnceItHasArrived)
{
    LoopbackHTTPServer& server = LoopbackHTTPServer::Get();
    ASSERT_TRUE(server.IsRunning());
    // 48044 bytes in pieces of 4096 take 12 pieces, over half a second at 50 ms each. That leaves
    // time to observe a partly arrived file.
    const std::vector<char> wav = AudioClipTestsDetail::SineWAV(48000, 24000);
    {
        std::ofstream out(server.RootFolder() + "/audio-tone.wav", std::ios::binary);
        out.write(wav.data(), std::streamsize(wav.size()));
    }
    // Half a second before the headers, then 4 KB every 50 ms.
    WWW* download = WWW::Create(server.URL("/fault/late/500/file?name=audio-tone.wav&chunk=4096&delay=50").c_str(),
                                nullptr, -1, WWWHeaders());
    void* user = download;
    unsigned int size = 0;
    void* handle = nullptr;
    // Asked right after the request, while the server still holds back its headers.
    EXPECT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &user), FMOD_ERR_NOTREADY);

    ASSERT_TRUE(WaitFor([&] { return download->GetPartialSize() >= 4096; }));
    ASSERT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &user), FMOD_OK);
    // The transfer goes on in the meantime, so the size is read under the partial-data lock. It
    // serves as a lower bound: the read below may find more.
    download->LockPartialData();
    const unsigned int received = download->GetPartialSize();
    download->UnlockPartialData();
    // On a slow machine the whole file may already be here. A short read could not be shown then,
    // so this part is skipped.
    if (received < wav.size())
    {
        std::vector<char> buffer(wav.size());
        unsigned int got = 0;
        EXPECT_EQ(AudioClip::DownloadRead(handle, buffer.data(), unsigned(wav.size()), &got, user), FMOD_ERR_FILE_EOF);
        EXPECT_GE(got, received);
        EXPECT_EQ(std::memcmp(buffer.data(), wav.data(), got), 0);
        EXPECT_EQ(AudioClip::DownloadSeek(handle, unsigned(wav.size()), user), FMOD_ERR_FILE_COULDNOTSEEK);
    }
    AudioClip::DownloadClose(handle, user);

    // The route's path names no type: the caller gives it.
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromStream(download, false, false, false, FMOD_SOUND_TYPE_WAV));
    // Loading is tried after the transfer has ended, and the error is checked first, so a failed
    // request is not mistaken for a decoding fault.
    ASSERT_TRUE(WaitFor([&] { return download->IsDone(); }));
    ASSERT_EQ(download->GetError(), nullptr);
    ASSERT_TRUE(clip.LoadSound());
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    unsigned int frames = 0;
    clip.GetSoundHandle().GetInstance()->m_Sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 24000u) << "the whole file";
    download->Release();
}
} // namespace AudioClipLoopbackTestsDetail

namespace AudioClipMovieTestsDetail
{
using AudioClipTestsDetail::AudioClipTest;

// The capture callback is a plain function and keeps its samples here. They pile up over calls, so
// the test clears them before it mixes.
std::vector<float> s_MovieRendered;
FMOD_RESULT CaptureMovie(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    // Samples are interleaved, so the count is frames times channels. The input is also copied to
    // the output, which leaves the mix unchanged by the capture.
    const std::size_t count = std::size_t(length) * std::size_t(inchannels);
    s_MovieRendered.insert(s_MovieRendered.end(), in, in + count);
    std::copy(in, in + count, out);
    return FMOD_OK;
}

// First reads the queue directly through the callback, then lets the mixer play it and inspects
// the rendered samples.
TEST_F(AudioClipTest, AMovieClipPlaysWhatItsDecoderQueuedAndSilenceWhileStarving)
{
    AudioClip& clip = NewClip();
    // No download is given: a movie clip takes its samples from QueueAudioData, so it counts as
    // loaded at once, with an empty queue.
    ASSERT_TRUE(clip.InitFromStream(nullptr, true, true, false, FMOD_SOUND_TYPE_UNKNOWN));
    ASSERT_EQ(clip.GetLoadState(), SoundHandle::kLoaded);
    FMOD::Sound* sound = clip.GetSoundHandle().GetInstance()->m_Sound;

    // Fewer bytes queued than asked: not ready, and the queue keeps them.
    const std::vector<std::int16_t> few(10, 8192);
    clip.QueueAudioData(few.data(), unsigned(few.size() * 2));
    std::vector<std::int16_t> read(20, 0);
    // Ten samples are 20 bytes. A request for 40 takes none of them, which the following request
    // for exactly 20 proves by succeeding.
    EXPECT_EQ(AudioClip::moviepcmread(sound, read.data(), 40), FMOD_ERR_NOTREADY);
    EXPECT_EQ(AudioClip::moviepcmread(sound, read.data(), 20), FMOD_OK);
    EXPECT_EQ(read[9], 8192);

    // A quarter-level constant at 22050 Hz, half a second of it, then nothing more.
    const std::vector<std::int16_t> samples(11025, 8192);
    clip.QueueAudioData(samples.data(), unsigned(samples.size() * 2));
    FMOD::System* system = manager->GetFMODSystem();
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "capture");
    description.read = &CaptureMovie;
    FMOD::DSP* capture = nullptr;
    ASSERT_EQ(system->createDSP(&description, &capture), FMOD_OK);
    // Placed on the master group, so the capture sees the finished mix, after resampling to the
    // output rate.
    ASSERT_EQ(manager->GetRuntime().GetMasterGroup()->addDSP(capture, nullptr), FMOD_OK);
    s_MovieRendered.clear();
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int block = 0;
    system->getDSPBufferSize(&block, nullptr);
    ASSERT_GT(rate, 0);
    auto* voice = new SoundChannelInstance();
    manager->GetSoundManager()->PlayWhenLoaded(clip.GetSoundHandle(), voice);
    // Integer division rounds down: a rate of 48000 with blocks of 1024 would give 46 blocks, or
    // 47104 frames. This must be clearly longer than the queued half second for the starving part
    // to show.
    const unsigned int blocks = unsigned(rate) / block; // about a second
    ASSERT_EQ(system->mixBlocks(blocks), FMOD_OK);
    // The factor 2 expects a stereo mix, and the indices below rely on it: even ones are left, odd
    // ones right.
    ASSERT_EQ(s_MovieRendered.size(), std::size_t(blocks) * block * 2);
    const std::size_t frames = s_MovieRendered.size() / 2;
    // A quarter of the way in is about 0.25 seconds, well inside the queued half second and away
    // from its edges. The last frame lies long after the queue ran dry.
    EXPECT_NEAR(s_MovieRendered[2 * (frames / 4)], 0.25F, 1e-4F) << "the queued samples, resampled";
    EXPECT_NEAR(s_MovieRendered[2 * (frames / 4) + 1], 0.25F, 1e-4F);
    EXPECT_EQ(s_MovieRendered[2 * (frames - 1)], 0.0F) << "starving: silence, and the voice goes on";
    bool playing = false;
    voice->isPlaying(&playing);
    EXPECT_TRUE(playing);
    // Released while the system still exists, since TearDown destroys the manager.
    capture->release();
}
} // namespace AudioClipMovieTestsDetail
