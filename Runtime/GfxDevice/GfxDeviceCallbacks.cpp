#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace GfxDeviceCallbacksDetail
{
// Plain arrays: registrations may come from static initialisers of any library.
CallbackArray<> s_Lists[kGfxDeviceCallbackListCount];
CallbackArray<> s_Unused;
} // namespace GfxDeviceCallbacksDetail

CallbackArray<>& GetGfxDeviceCallbacks(int list)
{
    if (list < 0 || list >= kGfxDeviceCallbackListCount)
        return GfxDeviceCallbacksDetail::s_Unused;
    return GfxDeviceCallbacksDetail::s_Lists[list];
}
