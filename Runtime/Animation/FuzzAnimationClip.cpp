// libFuzzer target: arbitrary bytes read as a stored animation clip through every reader
// (Testing/AnimationClipFuzzing.h). Seeds: the folder fuzz_animation_clip_seeds beside this file;
// the animation tests replay them. Run with
//   ./dev fuzz fuzz_animation_clip 300
#include "Runtime/Animation/Testing/AnimationClipFuzzing.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzAnimationClipDetail
{
// Damaged data reports itself by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzAnimationClipDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&FuzzAnimationClipDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunAnimationClipFuzzInput(data, size);
    return 0;
}
