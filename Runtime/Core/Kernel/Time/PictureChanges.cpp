/*
 * Keeps a shared count of changes with their latest source, and a mute depth per thread.
 */
#include "Runtime/Core/Kernel/Time/PictureChanges.h"

#include <atomic>

namespace PictureChangesDetail
{
std::atomic<UInt64> s_Count{0};
std::atomic<const char*> s_LastSource{nullptr};
// A depth, not a flag: nested mutes last until the outermost closes.
thread_local int t_MuteDepth = 0;
} // namespace PictureChangesDetail

void NotePictureChange(const char* source)
{
    using namespace PictureChangesDetail;
    if (t_MuteDepth > 0)
        return;
    s_Count.fetch_add(1, std::memory_order_relaxed);
    // Relaxed and separate from the count, so a reader may pair a new count with the previous
    // source.
    s_LastSource.store(source, std::memory_order_relaxed);
}

UInt64 GetPictureChangeCount()
{
    return PictureChangesDetail::s_Count.load(std::memory_order_relaxed);
}

const char* GetLastPictureChangeSource()
{
    return PictureChangesDetail::s_LastSource.load(std::memory_order_relaxed);
}

PictureChangeMute::PictureChangeMute()
{
    ++PictureChangesDetail::t_MuteDepth;
}

PictureChangeMute::~PictureChangeMute()
{
    --PictureChangesDetail::t_MuteDepth;
}
