#pragma once
// Rays cast into the main scene: the filter that decides which colliders a ray may hit, the
// conversion of the kit's hits into RaycastHit, and the raycast module (IRaycast) that physics
// publishes while it runs. PhysicsManager::Raycast and RaycastAll (PhysicsManager.h) are the
// queries themselves.
//
// A collider is admitted when its layer is in the mask and, for a trigger, when the trigger mode
// lets triggers be hit (2 always, 1 never, 0 as the physics settings say). A hit at distance 0 (a
// ray that starts inside a collider) is never reported: the ray goes on to what lies behind.

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Modules/IRaycast.h"

// The kit's query filter over one query's settings.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    // hitType: what an admitted collider gives (touch for all-hits queries, block for the closest).
    CastFilter(physx::PxQueryHitType hitType, const physx::PxRigidActor* ignoredActor, int layerMask, bool hitTriggers)
        : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }

    physx::PxQueryHitType preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                    const physx::PxRigidActor* actor, physx::PxU16& hitFlags) override;
    physx::PxQueryHitType postFilter(const physx::PxFilterData& filterData, const physx::PxRaycastHit& hit) override;

private:
    physx::PxQueryHitType m_HitType;
    const physx::PxRigidActor* m_IgnoredActor;
    int m_LayerMask;
    bool m_HitTriggers;
};

// The segment batch's candidate gathering: a pre-filter that records the shapes the engine's filter
// admits instead of letting the scene test them (it answers "none"), keeping height fields in a
// list of their own so that they are never crowded out; each list holds at most the limit.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(int layerMask, bool hitTriggers, physx::PxOverlapHit* candidates, int limit);

    physx::PxQueryHitType preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                    const physx::PxRigidActor* actor, physx::PxU16& hitFlags) override;

    // The others at the front of the candidate buffer, the height fields written backwards from
    // the last place the candidates reach (over others beyond the limit): the candidate count.
    int Merge();

    dynamic_array<physx::PxOverlapHit> heightFields;
    dynamic_array<physx::PxOverlapHit> others;

private:
    int m_Limit;
};

// The merge of Merge on plain lists: others at the front of buffer, heightCount height fields.
int MergeSegmentCandidates(physx::PxOverlapHit* buffer, int otherCount, const physx::PxOverlapHit* heightFields,
                           int heightCount, int limit);

// Whether a query of the trigger mode hits trigger colliders.
bool ResolveQueryHitTriggers(int triggerMode);

// The engine's record of a kit hit (u and v are the caller's to store).
void ConvertRaycastHit(const physx::PxRaycastHit& hit, RaycastHit& out);

// The raycast module: forwards to the physics manager.
class PhysXRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int triggerMode, RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float maxDistance, int layerMask, int triggerMode,
                    dynamic_array<RaycastHit>& results) override;
    Orvex::GameObject* GetHitGameObject(const RaycastHit& hit) override;
    int IntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* hits, int layerMask,
                          bool includeDynamic, int candidateLimit, int triggerMode, bool acceptZero) override;
};

// Publishes a new PhysXRaycast through SetIRaycast; DestroyPhysXRaycast deletes the published one
// and publishes null.
void CreatePhysXRaycast();
void DestroyPhysXRaycast();
