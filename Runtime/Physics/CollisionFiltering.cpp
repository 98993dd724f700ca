/*
 * Turns a collider into a filter word and back, and decides for each pair of shapes whether it is
 * simulated and what it reports. The word is an instance ID, so a reader looks the collider up
 * again instead of following a stored pointer. The shader returns early for a refused pair,
 * leaving its pair flags unwritten, and otherwise builds them up bit by bit.
 */
#include "Runtime/Physics/CollisionFiltering.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

physx::PxU32 ColliderFilterWord(const Collider* collider)
{
    return collider != nullptr ? physx::PxU32(collider->GetInstanceID()) : 0;
}

Collider* ColliderFromFilterWord(physx::PxU32 word)
{
    // The cast also gives null when the ID names an object that is not a collider.
    return word != 0 ? dynamic_cast<Collider*>(Object::IDToPointer(SInt32(word))) : nullptr;
}

physx::PxU16 SimulationFilterShader(physx::PxU32 attributes0, physx::PxFilterData filterData0, physx::PxU32 attributes1,
                                    physx::PxFilterData filterData1, physx::PxU16& pairFlags, const void*, physx::PxU32)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    const bool ignoreLayers =
        manager != nullptr && manager->GetIgnoreLayerCollision(int(filterData0.word0 & kFilterLayerMask),
                                                               int(filterData1.word0 & kFilterLayerMask));
    const bool ignorePair = PhysicsManager::IsPairIgnored(filterData0, filterData1);
    if ((filterData0.word2 & kFilterCollisionsDisabled) || ignoreLayers || ignorePair ||
        (filterData1.word2 & kFilterCollisionsDisabled))
        return physx::kPxFilterSuppress;

    // The shift drops the layer bits and brings the receivers' requests into flag position:
    // 0x21C00 on one side and 0x21400 on the other give 0x21C.
    pairFlags = physx::PxU16((filterData0.word0 | filterData1.word0) >> 8);
    if ((attributes0 & physx::kPxFilterObjectTrigger) || (attributes1 & physx::kPxFilterObjectTrigger))
        pairFlags |= physx::kPxPairNotifyTouchFound | physx::kPxPairNotifyTouchLost;
    else
        pairFlags |= physx::kPxPairDetectDiscreteContact | physx::kPxPairSolveContact;
    // One side continuous against a static actor, or continuous dynamic against a dynamic one.
    if ((((filterData0.word2 >> 2) & filterData1.word2) | ((filterData1.word2 >> 2) & filterData0.word2)) & 0x3FF3)
        pairFlags |= physx::kPxPairDetectContinuousContact | physx::kPxPairSolveContact;
    return physx::kPxFilterKeep;
}
