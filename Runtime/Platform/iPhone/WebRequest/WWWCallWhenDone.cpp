#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"

namespace www_call_when_done
{
struct WaitRecord
{
    WWW* request;
    WWW::DoneCallback callback;
    SInt32 targetID;
    void* userData;
    WWW::DoneCleanup cleanup;
};

// The delayed call's cleanup: every way the wait ends (resumed, cancelled, target gone, calls
// cleared) comes through here exactly once.
void ReleaseWait(void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    ORVEX_DELETE(record, kMemWebRequest);
}

bool IsThisWait(void* callUserData, void* matchData)
{
    return callUserData == matchData;
}

// Repeats every delayed-call pass until the request is done.
void CheckWait(Object* target, void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (!record->request->IsDone())
        return;
    const SInt32 targetID = record->targetID;
    record->callback(target, record->userData);
    // The callback may have destroyed the target (its calls, this one included, are then gone
    // with their cleanups run, so the record is only compared, never read); otherwise this wait
    // ends here.
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(targetID, &CheckWait, &IsThisWait, record);
}
} // namespace www_call_when_done

void WWW::CallWhenDone(WWW* request, DoneCallback callback, Object* target, void* userData, DoneCleanup cleanup)
{
    using namespace www_call_when_done;
    WaitRecord* record = ORVEX_NEW(WaitRecord, kMemWebRequest)(
        WaitRecord{request, callback, target->GetInstanceID(), userData, cleanup});
    request->Retain();
    GetDelayedCallManager().AddCall(&CheckWait, target->GetInstanceID(), 0.0F, record, -1.0F, &ReleaseWait,
                                    kDelayedCallFrame | kDelayedCallNextFrame);
}
