// libFuzzer target: bytes arriving as a download that a clip plays, streamed or read whole, with a
// total the server may have overstated (Testing/AudioStreamFuzzing.h). Seeds: the folder
// fuzz_audio_stream_seeds beside this file; the audio tests replay them. Run with
//   ./dev fuzz fuzz_audio_stream 300
#include "Runtime/Audio/Testing/AudioFuzzTargetStartup.h"
#include "Runtime/Audio/Testing/AudioStreamFuzzing.h"

#include <cstdint>
#include <string>

namespace FuzzAudioStreamDetail
{
std::string s_DataFolder;
} // namespace FuzzAudioStreamDetail

// libvorbis keeps the header block of a stream whose open fails part way (inside libsndfile's
// open, out of this layer's reach); the leak checker is told of that one.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAudioStreamDetail::s_DataFolder = StartAudioFuzzTarget("/tmp/fuzz_audio_stream_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunAudioStreamFuzzInput(data, size, FuzzAudioStreamDetail::s_DataFolder);
    return 0;
}
