#include "Scripts/Engine/Rendering/OrvexEngineCullingGroupBindings.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullingGroup.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <string>

namespace orvex_engine_culling_group_bindings
{
static_assert(sizeof(CullingSphere) == sizeof(OrvexEngine::BoundingSphere), "spheres are read in place");

// What a script's group owns: the engine's group, which knows its script object by a weak handle
// (a collected group hears nothing more), and a strong handle on the sphere array the group reads
// in place, so that the array outlives the group even when both are collected together.
struct ScriptCullingGroup
{
    explicit ScriptCullingGroup(ScriptingGCHandle self) : group(self), spheres(0), sphereCapacity(0) {}

    CullingGroup group;
    ScriptingGCHandle spheres;
    int sphereCapacity;
};

void DestroyScriptCullingGroup(void* record)
{
    ScriptCullingGroup* owned = static_cast<ScriptCullingGroup*>(record);
    // The group leaves the registry and gives back its handle before the array can go.
    const ScriptingGCHandle spheres = owned->spheres;
    ORVEX_DELETE(owned, kMemCulling);
    if (spheres != 0 && IsScriptingRuntimeRunning())
        ScriptingGCHandleFree(spheres);
}

ScriptCullingGroup& Owned(ScriptingObjectPtr self)
{
    return *ScriptingObjectGetNativeRecord<ScriptCullingGroup>(self);
}

class ScriptCullingGroupEventSink final : public ICullingGroupEventSink
{
public:
    void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int count) override
    {
        if (!IsScriptingRuntimeRunning())
            return;
        ScriptingObjectPtr target = ScriptingGCHandleGetTarget(group.GetScriptObjectHandle());
        if (target == nullptr)
            return;
        OrvexEngine::CullingGroup* script = static_cast<OrvexEngine::CullingGroup*>(target);
        // A script exception stays on the script side: it is logged, and the culling goes on.
        Kestro::Exception* raised = Kestro::CatchExceptions([&] {
            OrvexEngine::CullingGroup::SendEvents(script, Kestro::IntPtr{const_cast<CullingGroupEvent*>(events)},
                                                  count);
        });
        if (raised != nullptr)
            LogScriptingException(raised, 0, "");
    }

    void ReleaseHandles(CullingGroup& group) override
    {
        // The runtime's end took every handle with it.
        if (!IsScriptingRuntimeRunning())
            return;
        if (group.GetScriptObjectHandle() != 0)
            ScriptingGCHandleFree(group.GetScriptObjectHandle());
        if (group.GetStateChangedHandle() != 0)
            ScriptingGCHandleFree(group.GetStateChangedHandle());
    }
};
ScriptCullingGroupEventSink s_Sink;

void CullingGroup_Init(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    if (GetCullingGroupEventSink() == nullptr)
        SetCullingGroupEventSink(&s_Sink);
    ScriptCullingGroup* owned = ORVEX_NEW(ScriptCullingGroup, kMemCulling)(ScriptingGCHandleWeakNew(self));
    if (void* previous = TakeNativeRecord(self))
        DestroyScriptCullingGroup(previous);
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value = owned;
    GetCullingGroupRegistry().Add(owned->group);
}

void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    RaiseNullReferenceIfNull(self);
    if (void* record = TakeNativeRecord(self))
        DestroyScriptCullingGroup(record);
}

// Runs from the finaliser on the collector's thread, where the engine's group must not be touched
// (a camera may be culling it): the error is logged there and the group destroyed on the main
// thread. Until then its weak handle reads null, so it sends nothing.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread.");
    ReleaseNativeRecordOnMainThread(&DestroyScriptCullingGroup, TakeNativeRecord(self));
}

ScriptingObjectPtr CullingGroup_get_targetCamera(ScriptingObjectPtr self)
{
    Object* camera = Object::IDToPointer(Owned(self).group.GetTargetCamera());
    return camera != nullptr ? GetScriptingWrapper(camera) : nullptr;
}

void CullingGroup_set_targetCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    NotePictureChange("script setter");
    ScriptCullingGroup& owned = Owned(self);
    Object* target = ScriptingObjectGetCachedPtr(camera);
    owned.group.SetTargetCamera(target != nullptr ? target->GetInstanceID() : 0);
}

void CullingGroup_SetBoundingSpheres(ScriptingObjectPtr self, ScriptingArrayPtr spheres)
{
    ScriptCullingGroup& owned = Owned(self);
    if (spheres != nullptr &&
        ScriptingArrayClassElementSize(ScriptingObjectGetClass(spheres)) != SInt32(sizeof(CullingSphere)))
        RaiseArgumentException("The array does not hold bounding spheres.");
    const ScriptingGCHandle previous = owned.spheres;
    owned.spheres = spheres != nullptr ? ScriptingGCHandleNew(spheres) : 0;
    owned.sphereCapacity = spheres != nullptr ? ScriptingArrayLengthNoNullCheck(spheres) : 0;
    owned.group.SetSpheres(spheres != nullptr && owned.sphereCapacity > 0
                               ? ScriptingArrayElementAddress<CullingSphere>(spheres, 0)
                               : nullptr,
                           owned.sphereCapacity);
    if (previous != 0)
        ScriptingGCHandleFree(previous);
}

void CullingGroup_SetBoundingSphereCount(ScriptingObjectPtr self, std::int32_t count)
{
    ScriptCullingGroup& owned = Owned(self);
    if (count < 0 || count > owned.sphereCapacity)
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>(
            "Count must be between 0 and the length of the bounding-sphere array (" +
            std::to_string(owned.sphereCapacity) + ").");
    ScriptingArrayPtr spheres = static_cast<ScriptingArrayPtr>(ScriptingGCHandleGetTarget(owned.spheres));
    owned.group.SetSpheres(count > 0 ? ScriptingArrayElementAddress<CullingSphere>(spheres, 0) : nullptr, count);
}

void CullingGroup_SetBoundingDistances(ScriptingObjectPtr self, ScriptingArrayPtr distances)
{
    ScriptCullingGroup& owned = Owned(self);
    RaiseNullReferenceIfNull(distances);
    const SInt32 count = ScriptingArrayLengthNoNullCheck(distances);
    owned.group.SetDistanceBands(count > 0 ? ScriptingArrayElementAddress<float>(distances, 0) : nullptr, count);
    // Spheres beyond the last distance count as invisible.
    owned.group.SetBeyondLastBandVisible(false);
}

void CullingGroup_INTERNAL_CALL_SetDistanceReferencePoint(ScriptingObjectPtr self, OrvexEngine::Vector3& point)
{
    Owned(self).group.SetReferencePoint(Vector3f(point.x, point.y, point.z));
}

const CullingGroup& CheckedSphere(ScriptingObjectPtr self, std::int32_t index)
{
    const CullingGroup& group = Owned(self).group;
    if (index < 0 || index >= group.GetSphereCount())
        Kestro::Raise<Kestro::IndexOutOfRangeException>("Index was outside the bounds of the group.");
    return group;
}

bool CullingGroup_IsVisible(ScriptingObjectPtr self, std::int32_t index)
{
    return (CheckedSphere(self, index).GetState(index) & kCullingGroupVisible) != 0;
}

std::int32_t CullingGroup_GetDistance(ScriptingObjectPtr self, std::int32_t index)
{
    return CheckedSphere(self, index).GetState(index) & kCullingGroupBandMask;
}
} // namespace orvex_engine_culling_group_bindings

void RegisterOrvexEngineCullingGroupBindings()
{
    using namespace orvex_engine_culling_group_bindings;
    RegisterInternalCall("OrvexEngine.CullingGroup::Init", &CullingGroup_Init);
    RegisterInternalCall("OrvexEngine.CullingGroup::Dispose", &CullingGroup_Dispose);
    RegisterInternalCall("OrvexEngine.CullingGroup::FinalizerFailure", &CullingGroup_FinalizerFailure);
    RegisterInternalCall("OrvexEngine.CullingGroup::get_targetCamera", &CullingGroup_get_targetCamera);
    RegisterInternalCall("OrvexEngine.CullingGroup::set_targetCamera", &CullingGroup_set_targetCamera);
    RegisterInternalCall("OrvexEngine.CullingGroup::SetBoundingSpheres", &CullingGroup_SetBoundingSpheres);
    RegisterInternalCall("OrvexEngine.CullingGroup::SetBoundingSphereCount", &CullingGroup_SetBoundingSphereCount);
    RegisterInternalCall("OrvexEngine.CullingGroup::SetBoundingDistances", &CullingGroup_SetBoundingDistances);
    RegisterInternalCall("OrvexEngine.CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint",
                         &CullingGroup_INTERNAL_CALL_SetDistanceReferencePoint);
    RegisterInternalCall("OrvexEngine.CullingGroup::IsVisible", &CullingGroup_IsVisible);
    RegisterInternalCall("OrvexEngine.CullingGroup::GetDistance", &CullingGroup_GetDistance);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineCullingGroupBindings);
