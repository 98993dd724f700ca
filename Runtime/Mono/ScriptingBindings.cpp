#include "Runtime/Mono/ScriptingBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"

#include <atomic>

namespace scripting_bindings_detail
{
class NativeRecordReleaseCall final : public MainThreadCall
{
public:
    NativeRecordReleaseCall(NativeRecordRelease release, void* record) : m_Release(release), m_Record(record) {}
    void Run() override { m_Release(m_Record); }

private:
    NativeRecordRelease m_Release;
    void* m_Record;
};
} // namespace scripting_bindings_detail

void ReleaseNativeRecordOnMainThread(NativeRecordRelease release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    // Without the queue (outside the runtime's life) the record is left alone rather than freed on
    // this thread.
    if (MainThreadCallQueue* queue = GetMainThreadCallQueue())
        queue->Enqueue(ORVEX_NEW(scripting_bindings_detail::NativeRecordReleaseCall, kMemMessageLoop)(release, record));
}

void* TakeNativeRecord(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // One exchange: a finaliser and the main thread taking the record at once cannot both get it.
    Kestro::IntPtr& field = static_cast<ScriptingRecordWrapper*>(object)->m_NativeRecord;
    return std::atomic_ref<void*>(field.m_Value).exchange(nullptr);
}
