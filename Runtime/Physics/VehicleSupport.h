#pragma once
// The physics manager's vehicle support, made with the main scene and released with it
// (GetVehicleSupport): the vehicles of the scene, their wheel results, the vehicles whose shapes
// need new filter data (a list and a bit set over the same 256 indices, so that a vehicle is listed
// once however often it is marked), the wheel count, the block that holds every wheel's
// suspension-ray result and hit, the batch query that casts the rays from it with the wheel
// pre-filter, and the tyre-friction table (one tyre type, one surface type). Each fixed step, before
// the scene simulates (PhysicsManager::UpdateVehicles), the dirty vehicles' shapes and wheels get
// the vehicle's number in their query data, the block grows when the wheels outgrew it (to the
// wheel count + 32 entries), and with vehicles the suspension rays are cast and the vehicles
// updated.
//
//   const int index = support.AddVehicle(vehicle, wheelResults, 4);   // what a wheel component does
//   body->SetWheelSet(&wheels, index);
//   support.Update(dt, scene);                                        // from the fixed step
//
// Main thread only.

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <bitset>

class VehicleSupport
{
public:
    enum
    {
        kMaxVehicles = 256,
        kInitialCapacity = 128,
        kCapacitySlack = 32,
    };

    // Creates the batch query on the scene and the friction table.
    explicit VehicleSupport(physx::PxScene& scene);
    // Releases the vehicles still listed, the batch query, its block and the friction table.
    ~VehicleSupport();
    VehicleSupport(const VehicleSupport&) = delete;
    VehicleSupport& operator=(const VehicleSupport&) = delete;

    // Marks a vehicle whose shapes need new filter data; listed once until the next update.
    void MarkVehicleDirty(int index);
    // The step's vehicle work; false when no vehicle ran (no suspension ray was cast).
    bool Update(float dt, physx::PxScene& scene);

    // Lists the vehicle with its wheel results (as many as its wheels, the caller's memory) and
    // counts its wheels; the vehicle's index, or -1 (reported) past 256 vehicles. The support owns
    // the vehicle from now on until it is removed.
    int AddVehicle(physx::PxVehicle* vehicle, physx::PxWheelQueryResult* wheelResults, int wheelCount);
    // Takes the vehicle off the lists (the caller releases it); the vehicles after it move down one
    // index.
    void RemoveVehicle(physx::PxVehicle* vehicle);
    int GetVehicleCount() const { return int(m_Vehicles.size()); }
    void SetWheelCount(int count) { m_WheelCount = count; }
    int GetWheelCount() const { return m_WheelCount; }
    int GetCapacity() const { return m_Capacity; }
    const dynamic_array<int>& GetDirtyList() const { return m_DirtyList; }
    // Rays cast by the last update.
    int GetSuspensionRaycastCount() const { return m_SuspensionRaycasts; }
    physx::PxBatchQuery* GetBatchQuery() const { return m_BatchQuery; }
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs* GetFrictionPairs() const { return m_FrictionPairs; }

    // Every wheel whose tyre touched the shape is in the air from now on, touching nothing.
    void ClearWheelContactsWithShape(const physx::PxShape* shape);

    // The wheel rays' pre-filter: 0 (ignore) for a shape of the wheel's own vehicle (equal,
    // non-zero upper halves of word 2), a wheel without collider words (words 1 and 3 zero), a
    // trigger collider's shape, ignored layers or pairs, or collisions disabled on either side;
    // else 2 (block).
    static int WheelRaycastPreFilter(const physx::PxFilterData& wheel, const physx::PxFilterData& shape);

private:
    // The block: its header, then capacity results and capacity hits.
    struct BlockHeader
    {
        physx::PxRaycastQueryResult* results;
        physx::PxRaycastHit* hits;
        physx::PxBatchQueryPreFilterShader preFilter;
        int capacity;
    };
    void CreateBatchQuery(physx::PxScene& scene, int capacity);
    void ReleaseBatchQuery();

    dynamic_array<physx::PxVehicle*> m_Vehicles;
    dynamic_array<physx::PxVehicleWheelQueryResult> m_WheelResults;
    dynamic_array<int> m_DirtyList;
    std::bitset<kMaxVehicles> m_Dirty;
    int m_WheelCount;
    int m_Capacity;
    BlockHeader* m_Block;
    physx::PxBatchQuery* m_BatchQuery;
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs* m_FrictionPairs;
    int m_SuspensionRaycasts;
};

// The main scene's vehicle support, or null while there is no main scene.
VehicleSupport* GetVehicleSupport();
