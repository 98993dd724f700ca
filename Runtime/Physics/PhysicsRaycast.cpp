/*
 * Casts rays into the physics scene and returns what they meet as engine hit records. PhysXRaycast
 * forwards to the physics manager, whose two queries set up a CastFilter, run the scene query and
 * convert the result. The closest-hit query asks for blocking hits, while the all-hits query asks
 * for touches, which arrive in batches through a callback. The all-hits list lives in the
 * manager's query buffers and is overwritten by the next such query. Without a manager or a scene,
 * a query simply finds nothing.
 */
#include "Runtime/Physics/PhysicsRaycast.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cfloat>
#include <cmath>

namespace PhysicsRaycastDetail
{
// UV is requested because both queries copy u and v out of the kit's hit.
constexpr physx::PxU16 kHitFlags =
    physx::kPxHitPosition | physx::kPxHitNormal | physx::kPxHitDistance | physx::kPxHitUV;
// Both filter bits are needed for the scene to call the two CastFilter methods; static and dynamic
// together cover both sorts of actor.
constexpr physx::PxU16 kQueryFlags =
    physx::kPxQueryStatic | physx::kPxQueryDynamic | physx::kPxQueryPreFilter | physx::kPxQueryPostFilter;

float ResolveMaxDistance(float maxDistance)
{
    // Positive infinity becomes the largest finite float, so the kit receives a finite length.
    // Other values pass unchanged: 50 stays 50.
    return std::isinf(maxDistance) && maxDistance > 0.0F ? FLT_MAX : maxDistance;
}

// The all-hits query's hit callback: each batch of touches is converted and appended.
class RaycastCallback : public physx::PxRaycastCallback
{
public:
    // The buffer and the result list are borrowed, and both must outlive the query.
    RaycastCallback(physx::PxRaycastHit* buffer, physx::PxU32 size, dynamic_array<RaycastHit>& results)
        : PxRaycastCallback(buffer, size), m_Results(results)
    {
    }

    // Runs once per batch, so a query with more touches than the raw buffer holds calls it
    // repeatedly. Appending, not assigning, keeps the earlier batches.
    bool processTouches(const physx::PxRaycastHit* buffer, physx::PxU32 count) override
    {
        m_Results.reserve(m_Results.size() + count);
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            RaycastHit& hit = m_Results.push_back();
            ConvertRaycastHit(buffer[i], hit);
            hit.u = buffer[i].u;
            hit.v = buffer[i].v;
        }
        // True lets the query carry on; false would end it and lose the remaining touches.
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Results;
};
} // namespace PhysicsRaycastDetail

bool ResolveQueryHitTriggers(int triggerMode)
{
    if (triggerMode == kQueryTriggerCollide)
        return true;
    if (triggerMode == kQueryTriggerIgnore)
        return false;
    // Mode 0, and any mode not defined, follows the settings.
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // With no manager to ask, triggers are hit.
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

physx::PxQueryHitType CastFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                            const physx::PxRigidActor* actor, physx::PxU16&)
{
    // The null test matters when no actor is ignored: m_IgnoredActor is then null and would
    // otherwise match a shape that comes without an actor.
    if (actor == m_IgnoredActor && actor != nullptr)
        return physx::PxQueryHitType::kNone;
    if ((shape->getFlags() & physx::kPxShapeTrigger) && !m_HitTriggers)
        return physx::PxQueryHitType::kNone;
    // A rigid body that does not detect collisions would be passed over here (no such body exists).
    if (PhysicsManager::IsPairIgnored(filterData, shape->getQueryFilterData()))
        return physx::PxQueryHitType::kNone;
    const UInt32 layer = shape->getQueryFilterData().word0 & kFilterLayerMask;
    // Layers of 32 and above are refused first, as shifting by that much is undefined. A mask of
    // 0x21 admits layers 0 and 5: layer 5 tests bit 0x20. The unsigned cast keeps bit 31 usable,
    // so a mask of -1 admits all 32 layers.
    if (layer < 32 && (UInt32(m_LayerMask) & (1U << layer)))
        return m_HitType;
    return physx::PxQueryHitType::kNone;
}

physx::PxQueryHitType CastFilter::postFilter(const physx::PxFilterData&, const physx::PxRaycastHit& hit)
{
    // Tested here because the distance is known only after the shape itself has been intersected.
    return hit.distance > 0.0F ? m_HitType : physx::PxQueryHitType::kNone;
}

void ConvertRaycastHit(const physx::PxRaycastHit& hit, RaycastHit& out)
{
    // The shape must not be null, and its userData must hold a Collider pointer, since the cast is
    // unchecked.
    out.collider = static_cast<Collider*>(hit.shape->userData);
    out.point = Vector3f(hit.position.x, hit.position.y, hit.position.z);
    out.normal = Vector3f(hit.normal.x, hit.normal.y, hit.normal.z);
    // Mesh shapes would give their source triangle here; every shape of this engine is a box.
    out.faceIndex = -1;
    out.distance = hit.distance;
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, int triggerMode)
{
    using namespace PhysicsRaycastDetail;
    physx::PxScene* scene = GetPxScene();
    if (scene == nullptr)
        return false;
    const float distance = ResolveMaxDistance(maxDistance);
    // Admitted shapes block, so the kit narrows the query to the nearest one and returns it in
    // buffer.block.
    CastFilter filter(physx::PxQueryHitType::kBlock, nullptr, layerMask, ResolveQueryHitTriggers(triggerMode));
    physx::PxRaycastBuffer buffer;
    const physx::PxQueryFilterData filterData(physx::PxFilterData(0, 0, 0, 0), kQueryFlags);
    scene->raycast(physx::PxVec3(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z),
                   physx::PxVec3(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z), distance, buffer, kHitFlags,
                   filterData, &filter);
    // On every false return the caller's hit is left untouched.
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    hit.u = buffer.block.u;
    hit.v = buffer.block.v;
    return true;
}

const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                            int triggerMode)
{
    using namespace PhysicsRaycastDetail;
    dynamic_array<RaycastHit>& results = m_QueryBuffers.raycastHits;
    // Cleared before the scene is checked, so a missing scene gives an empty list and not the
    // previous query's hits.
    results.clear();
    physx::PxScene* scene = GetPxScene();
    if (scene == nullptr)
        return results;
    // The raw buffer only limits the size of one batch, not the number of hits returned.
    RaycastCallback callback(m_QueryBuffers.rawRaycastHits.data(), PhysicsQueryBuffers::kBufferSize, results);
    // A touch does not stop the ray, so colliders behind the first are reported too. Nothing here
    // sorts them by distance.
    CastFilter filter(physx::PxQueryHitType::kTouch, nullptr, layerMask, ResolveQueryHitTriggers(triggerMode));
    const physx::PxQueryFilterData filterData(physx::PxFilterData(0, 0, 0, 0), kQueryFlags);
    scene->raycast(physx::PxVec3(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z),
                   physx::PxVec3(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z),
                   ResolveMaxDistance(maxDistance), callback, kHitFlags, filterData, &filter);
    return results;
}

// The module.

bool PhysXRaycast::Raycast(const Ray& ray, float maxDistance, int layerMask, int triggerMode, RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // The manager takes the hit before the mask and trigger mode, unlike this method. Mask and
    // mode are both plain ints, so swapping them would still compile.
    return manager != nullptr && manager->Raycast(ray, maxDistance, hit, layerMask, triggerMode);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float maxDistance, int layerMask, int triggerMode,
                              dynamic_array<RaycastHit>& results)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    // This refers to the manager's shared list, so the hits are copied out. They are appended:
    // whatever results already held stays in front.
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, maxDistance, layerMask, triggerMode);
    if (results.capacity() < hits.size())
        results.reserve(hits.size());
    for (const RaycastHit& hit : hits)
        results.push_back(hit);
}

Orvex::GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body wins over the collider: for a collider on a child object whose body sits on the
    // parent, the answer is the parent.
    if (Object* body = hit.collider->GetRigidbody())
        return static_cast<Orvex::Component*>(body)->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void CreatePhysXRaycast()
{
    SetIRaycast(ORVEX_NEW(PhysXRaycast, kMemPhysics)());
}

void DestroyPhysXRaycast()
{
    // Whatever is published gets deleted, so it must have been allocated with ORVEX_NEW under the
    // same label. A second call finds null and deletes nothing.
    if (IRaycast* raycast = GetIRaycast())
        ORVEX_DELETE(raycast, kMemPhysics);
    SetIRaycast(nullptr);
}
