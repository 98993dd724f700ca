#pragma once
// OrvexEngine.CullingGroup: a set of bounding spheres whose visibility from one camera, and distance
// band from a reference point, the engine works out with each culling of that camera; the group's
// handler hears of every sphere whose state changed. The group owns an engine record that only
// Dispose gives back: a group the collector finds undisposed logs an error, and its record is then
// destroyed on the main thread.
//
//   CullingGroup* group = CullingGroup::New();
//   group->SetBoundingSpheres(spheres);  group->SetBoundingSphereCount(tileCount);
//   group->set_targetCamera(Camera::get_main());
//   group->set_onStateChanged(CullingGroup::StateChanged::Bind<&TileLayer::OnTileSeen>(layer));
//   ...
//   group->Dispose();
//
// The class lives in the core face; its internal calls are the rendering face's, so a program that
// does not link that face raises System.MissingMethodException on use. Main thread only, except the
// finaliser.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexEngine
{
struct Camera;

// A sphere of a group: centre and radius (16 bytes, the engine's layout).
struct BoundingSphere
{
    Vector3 position;
    float radius;
};

// One changed sphere (8 bytes, as the engine hands it over): state bit 7 is "visible", bits 0-6
// the distance band.
struct CullingGroupEvent
{
    std::int32_t m_Index;
    std::uint8_t m_PrevState;
    std::uint8_t m_ThisState;

    std::int32_t get_index() const { return m_Index; }
    bool get_isVisible() const { return (m_ThisState & 0x80) != 0; }
    bool get_wasVisible() const { return (m_PrevState & 0x80) != 0; }
    bool get_hasBecomeVisible() const { return get_isVisible() && !get_wasVisible(); }
    bool get_hasBecomeInvisible() const { return !get_isVisible() && get_wasVisible(); }
    std::int32_t get_currentDistance() const { return m_ThisState & 0x7F; }
    std::int32_t get_previousDistance() const { return m_PrevState & 0x7F; }
};

struct CullingGroup : ScriptingRecordWrapper
{
    typedef Kestro::DelegateRef<void(CullingGroupEvent)> StateChanged;

    // Null when nobody listens.
    StateChanged stateChangedHandler;
    // The spheres the engine reads; held here so that the collector sees them.
    Kestro::ArrayRef<BoundingSphere> m_BoundingSpheres;

    // A group with no spheres and no camera, registered with the engine.
    void Ctor();
    static CullingGroup* New();
    void Finalize();
    // Destroys the engine's group; a second call does nothing.
    void Dispose();

    StateChanged get_onStateChanged() { return stateChangedHandler; }
    void set_onStateChanged(StateChanged handler) { stateChangedHandler = handler; }
    Camera* get_targetCamera();
    // Visibility is computed for this camera only; null stops it.
    void set_targetCamera(Camera* camera);
    // The group reads the array in place (a script moves a sphere by writing it); the first
    // `count` spheres take part (SetBoundingSphereCount), all of them after this call. A null array
    // empties the group.
    void SetBoundingSpheres(Kestro::ArrayRef<BoundingSphere> spheres);
    // From 0 to the array's length; anything else raises System.ArgumentOutOfRangeException.
    void SetBoundingSphereCount(std::int32_t count);
    // Ascending distances from the reference point; the band of a sphere counts the ones it is
    // beyond, and spheres beyond the last one are invisible.
    void SetBoundingDistances(Kestro::ArrayRef<float> distances);
    void SetDistanceReferencePoint(Vector3 point);
    // The state of a sphere as of the last culling of the target camera; an index outside the
    // group raises System.IndexOutOfRangeException.
    bool IsVisible(std::int32_t index);
    std::int32_t GetDistance(std::int32_t index);

    // The engine's call with the events of one culling (a pointer to `count` 8-byte events).
    static void SendEvents(CullingGroup* group, Kestro::IntPtr events, std::int32_t count);

    // The internal calls behind the members above.
    void Init();
    void FinalizerFailure();
    void INTERNAL_CALL_SetDistanceReferencePoint(Vector3& point);
};
} // namespace OrvexEngine
