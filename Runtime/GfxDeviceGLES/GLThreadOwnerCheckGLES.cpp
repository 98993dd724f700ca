/*
 * Replaces the entries of a GL function table with generated wrappers, one per slot, that check
 * the calling thread and then make the real call. The real pointers move to one array shared by
 * the process, from which the wrappers read them. A call from the wrong thread is counted and
 * logged but still carried out, with its result returned.
 */
#include "Runtime/GfxDeviceGLES/GLThreadOwnerCheckGLES.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

namespace GLThreadOwnerCheckDetail
{
// The entries behind the checks: the same for every table, since all resolve by name.
std::atomic<void*> s_Real[kGLEntryPointCount] = {};
std::atomic<int> s_OffOwnerCalls{0};

void ReportOffOwnerCall(int slot)
{
    s_OffOwnerCalls.fetch_add(1);
    ErrorString(
        FormatString("OpenGL call %s on a thread that does not own the graphics device.", kGLEntryPointNames[slot]));
}

template<int Slot, typename Function>
struct Checking;

template<int Slot, typename Return, typename... Arguments>
struct Checking<Slot, Return(GL_APIENTRYP)(Arguments...)>
{
    typedef Return(GL_APIENTRYP Function)(Arguments...);

    static Return GL_APIENTRY Call(Arguments... arguments)
    {
        if (!IsRealGfxDeviceThreadOwner())
            ReportOffOwnerCall(Slot);
        return reinterpret_cast<Function>(s_Real[Slot].load(std::memory_order_relaxed))(arguments...);
    }
};

// Expands the entry-point list once more, so a wrapper's position equals its slot number only
// while the list and the slot numbering share one order.
void* const kCheckingEntries[kGLEntryPointCount] = {
#define GLES_ENTRY_POINT(Return, name, parameters, kind) \
    reinterpret_cast<void*>(&Checking<kGLSlot_##name, decltype(GLEntryPointsGLES::name)>::Call),
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
};
} // namespace GLThreadOwnerCheckDetail

void InstallGLThreadOwnerCheck(GLEntryPointsGLES& table)
{
    using namespace GLThreadOwnerCheckDetail;
    for (int slot = 0; slot < kGLEntryPointCount; ++slot)
    {
        void* entry = GetGLEntryPoint(table, slot);
        // Empty slots stay empty, and a table checked already is not checked twice.
        if (entry == nullptr || entry == kCheckingEntries[slot])
            continue;
        // Stored before the table is switched, since the wrapper jumps through this pointer.
        s_Real[slot].store(entry, std::memory_order_relaxed);
        SetGLEntryPoint(table, slot, kCheckingEntries[slot]);
    }
}

int GetGLCallsOffOwnerThread()
{
    return GLThreadOwnerCheckDetail::s_OffOwnerCalls.load();
}
