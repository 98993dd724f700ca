#pragma once
// Which pairs of collider shapes interact and what a pair reports. Every collider writes four
// filter words into its shape:
//   word 0  layer in bits 0-7; above them the pair flags its receivers ask for, shifted left by 8
//           (0x21C00: found, persists, lost and contact points; 0x21400: found, lost and points)
//   word 1  the collider (its instance ID: a 32-bit word cannot hold a pointer on this target)
//   word 2  0x1 static actor, 0x2 dynamic, 0x4 continuous detection, 0x8 continuous dynamic
//           detection, 0x10 collisions disabled (simulation data only; 0 in the query data)
//   word 3  0
// The scene's filter shader reads only these words, the layer matrix and the ignore lists.

#include "Platform/PhysX/PxScene.h"

class Collider;

enum ColliderFilterBits : physx::PxU32
{
    kFilterLayerMask = 0xFF,
    kFilterContactReportStay = 0x21C00,
    kFilterContactReportEnterExit = 0x21400,
    kFilterStaticActor = 0x1,
    kFilterDynamicActor = 0x2,
    kFilterContinuous = 0x4,
    kFilterContinuousDynamic = 0x8,
    kFilterCollisionsDisabled = 0x10,
};

// Word 1 of a collider's filter data, and the collider it names (null for 0 or a collider that is
// gone).
physx::PxU32 ColliderFilterWord(const Collider* collider);
Collider* ColliderFromFilterWord(physx::PxU32 word);

// The main scene's filter shader: 2 (suppress) for pairs whose layers do not collide, that one
// collider ignores, or where either side has collisions disabled; otherwise 0 (keep) with the
// pair flags of both sides' receivers, touch found and lost for triggers (0x14), solved contacts
// otherwise (0x401), and continuous contacts (0x801) where either side asks for them.
physx::PxU16 SimulationFilterShader(physx::PxU32 attributes0, physx::PxFilterData filterData0, physx::PxU32 attributes1,
                                    physx::PxFilterData filterData1, physx::PxU16& pairFlags, const void* constantBlock,
                                    physx::PxU32 constantBlockSize);
