#pragma once
// The engine record of a running script coroutine: the enumerator (held by a strong handle), its
// owner behaviour, a reference count and the links of one coroutine waiting for another. Each
// step runs MoveNext; the value it yields decides when the next step runs (a delayed call of the
// owner):
//   null or any other value   next frame, after Update
//   WaitForSeconds            after that many seconds of game time
//   WaitForFixedUpdate        after the next fixed step
//   WaitForEndOfFrame         at the end of the frame
//   a face's yield instruction when the face calls back (YieldInstructionWait.h: a WWW in the
//                             first delayed-call pass after the request is done)
//   an enumerator             when that nested coroutine ends
//   a Coroutine               when that coroutine ends (one waiter only)
// A record lives while a step, a scheduled continuation, a waiter link or its script handle holds
// it. Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <string>

class MonoBehaviour;
class Object;

struct Coroutine
{
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingGCHandle handle{};
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    // The method the coroutine was started from by name; empty for one started by enumerator.
    std::string startedFrom;
    MonoBehaviour* owner = nullptr;
    // The coroutine that resumes when this one ends, and the one this waits for.
    Coroutine* continueWhenFinished = nullptr;
    Coroutine* waitingFor = nullptr;
    int refCount = 1;
    bool referencedByScript = false;
    // The count reached zero: the coroutine has finished (its enumerator let go of).
    bool done = false;
    ListNode<Coroutine> listNode{this};
    // The script handle made for the record (not a reference the collector sees), until the main
    // thread lets go of the record for the handle (the finaliser's thread never writes it); and, once the record is
    // done, its place among those kept for a handle.
    ScriptingObjectPtr scriptHandle = nullptr;
    ListNode<Coroutine> keptNode{this};

    // Runs one step of the enumerator and schedules the next.
    static void Step(Coroutine* coroutine);
    // Drops one reference; the last one frees the record.
    static void Release(Coroutine* coroutine);
    // Leaves the owner's list and lets go of what it waits for.
    static void Stop(Coroutine* coroutine);
    // The delayed-call continuation (target: the owner) and its cleanup.
    static void Continue(Object* owner, void* userData);
    static void ContinueCleanup(void* userData);
    // The script handle of a record (a new "Coroutine" script object); null stays null.
    static ScriptingObjectPtr WrapForScript(Coroutine* coroutine);
    // The record a script "Coroutine" handle stands for.
    static Coroutine* FromScript(ScriptingObjectPtr handle);
    // The same, cleared in the handle by one atomic exchange, without touching the record: safe on
    // the finaliser's thread.
    static Coroutine* TakeFromScript(ScriptingObjectPtr handle);
    // The script handle (alive, held by the caller) lets go of the record: freed now when it no
    // longer runs, else when it ends. Main thread.
    static void ReleaseFromManaged(Coroutine* coroutine);
    // The same for a record its handle's finaliser took (TakeFromScript): the handle is not read
    // again. Main thread (the finaliser hands the call over).
    static void ReleaseTakenFromScript(Coroutine* coroutine);
    // When the script runtime stops, with no finaliser left to run: frees the finished records still
    // kept for a handle, which lets go of them.
    static void FreeRecordsKeptForScript();
};

typedef List<Coroutine> CoroutineList;
