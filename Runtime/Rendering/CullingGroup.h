#pragma once
// Culling groups: sets of bounding spheres whose visibility and distance band script code learns
// per camera, without any renderer. Every camera's culling runs all registered groups on jobs;
// each group that targets that camera then hears of its spheres whose state changed, in two
// batches: first the spheres that are visible now, then the others (both batches are sent, even
// when empty).
//
//   CullingGroup group(scriptObject);
//   group.SetSpheres(spheres, count); group.SetTargetCamera(camera.GetInstanceID());
//   GetCullingGroupRegistry().Add(group);
//
// A sphere's state byte: bit 7 visible, bits 0-6 its distance band (0 within the first threshold,
// the band count beyond the last). Main thread only; groups must not change while a camera culls.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

class Transform;
struct CullingParameters;

enum CullingGroupStateBits : UInt8
{
    kCullingGroupVisible = 1 << 7,
    kCullingGroupBandMask = 0x7F,
};

// One changed sphere as the script side receives it (8 bytes).
struct CullingGroupEvent
{
    SInt32 index;
    UInt8 previousState;
    UInt8 currentState;
    UInt8 padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the script side reads 8-byte events");

// A sphere: centre x, y, z and radius.
struct CullingSphere
{
    float x, y, z, radius;
};

class CullingGroup
{
public:
    // The handle of the script object the events go to (opaque here).
    explicit CullingGroup(UInt32 scriptObjectHandle = 0);
    // Leaves the registry and frees the script handles through the event sender.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres stay the caller's; every state starts at 0.
    void SetSpheres(const CullingSphere* spheres, int count);
    void SetTargetCamera(SInt32 cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    // Ascending distance thresholds; spheres beyond the last are invisible unless `beyondLastVisible`.
    void SetDistanceBands(const float* thresholds, int count);
    void SetBeyondLastBandVisible(bool visible) { m_BeyondLastBandVisible = visible ? 1 : 0; }
    void SetStateChangedHandle(UInt32 handle) { m_StateChangedHandle = handle; }

    UInt32 GetScriptObjectHandle() const { return m_ScriptObjectHandle; }
    UInt32 GetStateChangedHandle() const { return m_StateChangedHandle; }
    int GetRegistryIndex() const { return m_RegistryIndex; }
    SInt32 GetTargetCamera() const { return m_TargetCamera; }
    int GetSphereCount() const { return m_SphereCount; }
    UInt8 GetState(int index) const { return m_States[index]; }
    UInt8 GetPreviousState(int index) const { return m_PreviousStates[index]; }

    // Runs every registered group for one camera's culling and sends the events of the groups
    // that target that camera.
    static void CullAndSendEvents(const CullingParameters& parameters, SInt32 cameraInstanceID);

private:
    friend class CullingGroupRegistry;
    friend struct CullingGroupJobs;

    UInt32 m_ScriptObjectHandle;
    int m_RegistryIndex;
    SInt32 m_TargetCamera;
    const CullingSphere* m_Spheres;
    int m_SphereCount;
    dynamic_array<UInt8> m_States;
    dynamic_array<UInt8> m_PreviousStates;
    Vector3f m_ReferencePoint;
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_Bands;
    int m_BandCount;
    UInt8 m_BeyondLastBandVisible;
    UInt32 m_StateChangedHandle;
};

class CullingGroupRegistry
{
public:
    CullingGroupRegistry();
    void Add(CullingGroup& group);
    // The last group moves into the freed place.
    void Remove(CullingGroup& group);
    int GetCount() const { return int(m_Groups.size()); }
    CullingGroup& Get(int index) const { return *m_Groups[index]; }

private:
    dynamic_array<CullingGroup*> m_Groups;
};

CullingGroupRegistry& GetCullingGroupRegistry();

// Where the events go: the script face invokes the group class's event method with the group's
// script object; it also frees the handles a group held. While none is installed, events are
// computed but go nowhere.
class ICullingGroupEventSink
{
public:
    virtual ~ICullingGroupEventSink() = default;
    virtual void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int count) = 0;
    virtual void ReleaseHandles(CullingGroup& group) = 0;
};

ICullingGroupEventSink* GetCullingGroupEventSink();
void SetCullingGroupEventSink(ICullingGroupEventSink* sink);
