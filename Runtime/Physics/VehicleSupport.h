#pragma once
// The physics manager's vehicle support: the vehicles of the main scene, the vehicles whose shapes
// need new filter data (a list and a bit set over the same 256 indices, so that a vehicle is
// listed once however often it is marked), the wheel count and the capacity of the block that
// holds every wheel's suspension-ray result. Each fixed step, before the scene simulates, the
// dirty vehicles' shapes get the vehicle's number in their query data, the block grows when the
// wheels outgrew it (to the wheel count + 32 entries), and only with vehicles are the suspension
// rays cast and the vehicles updated.
//
//   support.MarkVehicleDirty(index);
//   support.Update(dt, scene);   // from PhysicsManager::FixedSimulate
//
// Main thread only; the state lives as long as the main scene.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <bitset>

namespace physx
{
class PxScene;
class PxVehicle;
struct PxFilterData;
} // namespace physx

class VehicleSupport
{
public:
    enum
    {
        kMaxVehicles = 256,
        kInitialCapacity = 128,
        kCapacitySlack = 32,
    };

    VehicleSupport();

    // Marks a vehicle whose shapes need new filter data; listed once until the next update.
    void MarkVehicleDirty(int index);
    // The step's vehicle work; false when no vehicle ran (no suspension ray was cast).
    bool Update(float dt, physx::PxScene& scene);

    void AddVehicle(physx::PxVehicle* vehicle);
    void RemoveVehicle(physx::PxVehicle* vehicle);
    void SetWheelCount(int count) { m_WheelCount = count; }
    int GetWheelCount() const { return m_WheelCount; }
    int GetCapacity() const { return m_Capacity; }
    const dynamic_array<int>& GetDirtyList() const { return m_DirtyList; }
    int GetSuspensionRaycastCount() const { return m_SuspensionRaycasts; }

    // The wheel query's pre-filter: 0 (ignore) for a shape of the wheel's own vehicle (equal,
    // non-zero upper halves of word 2), a wheel without collider words, a trigger, ignored layers or
    // pairs, or collisions disabled on either side; else 2 (block).
    static int WheelRaycastPreFilter(const physx::PxFilterData& wheel, const physx::PxFilterData& shape,
                                     bool shapeIsTrigger);

private:
    dynamic_array<physx::PxVehicle*> m_Vehicles;
    dynamic_array<int> m_DirtyList;
    std::bitset<kMaxVehicles> m_Dirty;
    int m_WheelCount;
    int m_Capacity;
    dynamic_array<UInt8> m_ResultBlock;
    int m_SuspensionRaycasts;
};
