#include "Runtime/Core/Modules/StreamedBundlePump.h"

#include <atomic>

namespace StreamedBundlePumpDetail
{
// Set from whichever thread registers the first stream; read by the main thread every frame.
std::atomic<StreamedBundlePump> s_Pump{nullptr};
} // namespace StreamedBundlePumpDetail

void SetStreamedBundlePump(StreamedBundlePump pump)
{
    StreamedBundlePumpDetail::s_Pump.store(pump, std::memory_order_release);
}

void PumpStreamedBundles()
{
    if (StreamedBundlePump pump = StreamedBundlePumpDetail::s_Pump.load(std::memory_order_acquire))
        pump();
}
