// OrvexEngine.Gradient: the script side and the internal calls over its native record.

#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
void Gradient::Ctor()
{
    Init();
}

void Gradient::Finalize()
{
    Cleanup();
}

void Gradient::Init()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Gradient::Init()");
    s_Call(this);
}

void Gradient::Cleanup()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Gradient::Cleanup()");
    s_Call(this);
}
} // namespace OrvexEngine

namespace orvex_engine_gradient_bindings
{
void DeleteGradientRecord(void* record)
{
    ORVEX_DELETE(static_cast<::Gradient*>(record), kMemMono);
}

void Gradient_Init(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    ::Gradient* record = ORVEX_NEW(::Gradient, kMemMono)();
    // A second Init (scripts may call the constructor's path again) does not leak the first record.
    if (void* previous = TakeNativeRecord(self))
        DeleteGradientRecord(previous);
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value = record;
}

// Runs from the finaliser, on the collector's thread, while the main thread may still read the
// record (a field transfer, a binding): the record leaves the wrapper at once and is freed on the
// main thread.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    ReleaseNativeRecordOnMainThread(&DeleteGradientRecord, TakeNativeRecord(self));
}
} // namespace orvex_engine_gradient_bindings

void RegisterOrvexEngineGradientBindings()
{
    using namespace orvex_engine_gradient_bindings;
    RegisterInternalCall("OrvexEngine.Gradient::Init", &Gradient_Init);
    RegisterInternalCall("OrvexEngine.Gradient::Cleanup", &Gradient_Cleanup);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineGradientBindings);
