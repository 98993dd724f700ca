// libFuzzer target: a stored AudioClip and its resource bytes, loaded as a scene loads a clip
// (Testing/AudioClipFuzzing.h). Seeds: the folder fuzz_audio_clip_seeds beside this file; the
// audio tests replay them. Run with
//   ./dev fuzz fuzz_audio_clip 300
#include "Runtime/Audio/Testing/AudioClipFuzzing.h"
#include "Runtime/Audio/Testing/AudioFuzzTargetStartup.h"

#include <cstdint>
#include <string>

namespace FuzzAudioClipDetail
{
std::string s_DataFolder;
} // namespace FuzzAudioClipDetail

// libvorbis keeps the header block of a stream whose open fails part way (inside libsndfile's
// open, out of this layer's reach); the leak checker is told of that one.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAudioClipDetail::s_DataFolder = StartAudioFuzzTarget("/tmp/fuzz_audio_clip_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunAudioClipFuzzInput(data, size, FuzzAudioClipDetail::s_DataFolder);
    return 0;
}
