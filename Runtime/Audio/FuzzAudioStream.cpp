// libFuzzer target: bytes arriving as a download that a clip plays, streamed or read whole, with a
// total the server may have overstated (Testing/AudioStreamFuzzing.h). Seeds: the folder
// fuzz_audio_stream_seeds beside this file; the audio tests replay them. Run with
//   ./dev fuzz fuzz_audio_stream 300
#include "Runtime/Audio/Testing/AudioStreamFuzzing.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace FuzzAudioStreamDetail
{
std::string s_DataFolder;

// Damaged data reports itself by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzAudioStreamDetail

// libvorbis keeps the header block of a stream whose open fails part way (inside libsndfile's
// open, out of this layer's reach); the leak checker is told of that one.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&FuzzAudioStreamDetail::DiscardConsole);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char pattern[] = "/tmp/fuzz_audio_stream_XXXXXX";
    if (const char* folder = mkdtemp(pattern))
        FuzzAudioStreamDetail::s_DataFolder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunAudioStreamFuzzInput(data, size, FuzzAudioStreamDetail::s_DataFolder);
    return 0;
}
