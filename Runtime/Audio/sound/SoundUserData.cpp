/*
 * Supplies the type tags that mark mixer user data, each a CRC32 of a fixed text, and the check
 * that stops the process off the main thread.
 */
#include "Runtime/Audio/sound/SoundUserData.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <cstdlib>

// The tag is computed over the whole text, so changing a single character changes the tag.
const char* const kSoundInstanceUserDataText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char* const kSoundChannelUserDataText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

std::uint32_t SoundInstanceUserDataTag()
{
    // Computed on the first call and kept; the language makes this initialisation safe between
    // threads.
    static const std::uint32_t tag = SoundUserDataTag(kSoundInstanceUserDataText);
    return tag;
}

std::uint32_t SoundChannelUserDataTag()
{
    static const std::uint32_t tag = SoundUserDataTag(kSoundChannelUserDataText);
    return tag;
}

void AssertMainThread(const char* function)
{
    if (CurrentThreadIsMainThread())
        return;
    ErrorString(FormatString("Function %s may only be called from main thread!", function));
    std::abort();
}
