#pragma once
// A yield instruction whose wait belongs to a subsystem's script face: a coroutine that yields an
// instance of the registered script class of "OrvexEngine.dll" (or of a class derived from it)
// goes on when the face calls it back. The web face registers the wait for "WWW" (a request):
//   class DownloadWait final : public IYieldInstructionWait { ... };
//   DownloadWait s_DownloadWait;
//   ORVEX_REGISTER_YIELD_INSTRUCTION_WAIT(s_DownloadWait, "OrvexEngine", "WWW");
// The registered classes are tried after the engine's own yield instructions (WaitForSeconds,
// WaitForFixedUpdate, WaitForEndOfFrame) and before enumerators and coroutine handles.

#include "Runtime/Mono/ScriptingHandles.h"

class Object;

class IYieldInstructionWait
{
public:
    // The coroutine's continuation (`target` is its behaviour) and the release of its reference.
    typedef void (*Resume)(Object* target, void* userData);
    typedef void (*Cleanup)(void* userData);

    // Starts waiting for the yielded instance. When it takes the wait it calls `resume(target,
    // userData)` once the instance is ready (on the main thread, from the delayed-call passes) and
    // `cleanup(userData)` exactly once when the wait is over, resumed or not, and answers true.
    // False when there is nothing to wait for (a disposed request): the coroutine stays stopped and
    // neither function is called.
    virtual bool Wait(ScriptingObjectPtr instruction, Resume resume, Object* target, void* userData,
                      Cleanup cleanup) = 0;

protected:
    ~IYieldInstructionWait() = default;
};

// Registers the wait for the script class; static initialisers call it, before main. Always true.
bool RegisterYieldInstructionWait(IYieldInstructionWait& wait, const char* namespaceName, const char* className);

// The wait registered for the instance's class or a base of it, else null.
IYieldInstructionWait* FindYieldInstructionWait(ScriptingObjectPtr instruction);

#define ORVEX_REGISTER_YIELD_INSTRUCTION_WAIT(wait, namespaceName, className) \
    static const bool s_YieldInstructionWaitOf_##wait = RegisterYieldInstructionWait(wait, namespaceName, className)
