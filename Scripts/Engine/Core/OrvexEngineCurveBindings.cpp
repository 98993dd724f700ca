#include "Scripts/Engine/Core/OrvexEngineCurveBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <algorithm>
#include <cstring>

namespace orvex_engine_curve_bindings
{
// A key as the script's Keyframe holds it.
struct ScriptKeyframe
{
    float time;
    float value;
    float inTangent;
    float outTangent;
};
static_assert(sizeof(ScriptKeyframe) == 16);

void DeleteCurve(void* record)
{
    ORVEX_DELETE(static_cast<AnimationCurve*>(record), kMemMono);
}

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    RaiseNullReferenceIfNull(self);
    // No keys, the ends held, rotation order ZXY: the curve's defaults.
    AnimationCurve* curve = ORVEX_NEW(AnimationCurve, kMemMono)();
    const SInt32 count = ScriptingArrayLength(keys);
    if (count > 0)
    {
        AnimationCurve::KeyframeContainer& stored = curve->GetKeys();
        stored.resize_uninitialized(size_t(count));
        for (SInt32 i = 0; i < count; ++i)
        {
            ScriptKeyframe key;
            std::memcpy(&key, ScriptingArrayElementAddress(keys, i, SInt32(sizeof(ScriptKeyframe))), sizeof(key));
            stored[size_t(i)] = KeyframeTpl<float>(key.time, key.value, key.inTangent, key.outTangent);
        }
        curve->InvalidateCache();
        std::stable_sort(stored.begin(), stored.end(),
                         [](const KeyframeTpl<float>& a, const KeyframeTpl<float>& b) { return a.time < b.time; });
        curve->InvalidateCache();
    }
    // A curve made again lets go of the one it had.
    ReleaseNativeRecordOnMainThread(&DeleteCurve, TakeNativeRecord(self));
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value = curve;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return ScriptingObjectGetNativeRecord<AnimationCurve>(self)->Evaluate(time);
}

// The finaliser's call, on the runtime's finaliser thread: the main thread may be evaluating the
// curve, so the main thread frees it.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    ReleaseNativeRecordOnMainThread(&DeleteCurve, TakeNativeRecord(self));
}
} // namespace orvex_engine_curve_bindings

void RegisterOrvexEngineCurveBindings()
{
    using namespace orvex_engine_curve_bindings;
    RegisterInternalCall("OrvexEngine.AnimationCurve::Init", &AnimationCurve_Init);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineCurveBindings);
