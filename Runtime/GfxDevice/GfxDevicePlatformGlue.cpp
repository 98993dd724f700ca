/*
 * Keeps the shell's function record in one atomic pointer; the release store paired with the
 * acquire load shows readers on other threads a fully written record.
 */
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"

#include <atomic>

namespace GfxDevicePlatformGlueDetail
{
std::atomic<const GfxDevicePlatformGlue*> s_Glue{nullptr};
} // namespace GfxDevicePlatformGlueDetail

void SetGfxDevicePlatformGlue(const GfxDevicePlatformGlue* glue)
{
    GfxDevicePlatformGlueDetail::s_Glue.store(glue, std::memory_order_release);
}

const GfxDevicePlatformGlue* GetGfxDevicePlatformGlue()
{
    return GfxDevicePlatformGlueDetail::s_Glue.load(std::memory_order_acquire);
}
