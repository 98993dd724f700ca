#include "Runtime/Physics/VehicleSupport.h"

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>

namespace VehicleSupportDetail
{
// One wheel's entry of the result block: its suspension ray's result and hit.
constexpr size_t kResultEntrySize = sizeof(physx::PxRaycastHit) + 16;

void TagShapes(physx::PxRigidActor& actor, physx::PxU32 tag)
{
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0;; start += 8)
    {
        const physx::PxU32 count = actor.getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            physx::PxFilterData data = shapes[i]->getQueryFilterData();
            data.word2 = (data.word2 & 0xFFFFU) | (tag << 16);
            shapes[i]->setQueryFilterData(data);
        }
        if (count < 8)
            break;
    }
}
} // namespace VehicleSupportDetail

VehicleSupport::VehicleSupport()
    : m_Vehicles(kMemPhysics), m_DirtyList(kMemPhysics), m_WheelCount(0), m_Capacity(kInitialCapacity),
      m_ResultBlock(kMemPhysics), m_SuspensionRaycasts(0)
{
    m_Vehicles.reserve(kMaxVehicles);
    m_DirtyList.reserve(kMaxVehicles);
    m_ResultBlock.resize(size_t(m_Capacity) * VehicleSupportDetail::kResultEntrySize, 0);
}

void VehicleSupport::MarkVehicleDirty(int index)
{
    if (index < 0 || index >= kMaxVehicles || m_Dirty.test(size_t(index)))
        return;
    m_Dirty.set(size_t(index));
    m_DirtyList.push_back(index);
}

void VehicleSupport::AddVehicle(physx::PxVehicle* vehicle)
{
    if (vehicle != nullptr && m_Vehicles.size() < size_t(kMaxVehicles))
        m_Vehicles.push_back(vehicle);
}

void VehicleSupport::RemoveVehicle(physx::PxVehicle* vehicle)
{
    m_Vehicles.erase(std::remove(m_Vehicles.begin(), m_Vehicles.end(), vehicle), m_Vehicles.end());
}

bool VehicleSupport::Update(float, physx::PxScene&)
{
    // The dirty vehicles' shapes take their vehicle's number, so that their wheels pass them over.
    for (int index : m_DirtyList)
    {
        if (!m_Dirty.test(size_t(index)))
            continue;
        if (size_t(index) < m_Vehicles.size())
            VehicleSupportDetail::TagShapes(m_Vehicles[size_t(index)]->getChassis(), physx::PxU32(index + 1));
    }
    m_DirtyList.clear();
    m_Dirty.reset();
    if (m_Capacity < m_WheelCount)
    {
        m_Capacity = m_WheelCount + kCapacitySlack;
        m_ResultBlock.clear_dealloc();
        m_ResultBlock.resize(size_t(m_Capacity) * VehicleSupportDetail::kResultEntrySize, 0);
    }
    if (m_Vehicles.empty())
        return false;
    // The kit casts each wheel's suspension ray inside the step and updates the vehicles there.
    int rays = 0;
    for (physx::PxVehicle* vehicle : m_Vehicles)
        rays += int(vehicle->getSuspensionRaycastCount());
    m_SuspensionRaycasts = rays;
    return true;
}

int VehicleSupport::WheelRaycastPreFilter(const physx::PxFilterData& wheel, const physx::PxFilterData& shape,
                                          bool shapeIsTrigger)
{
    const physx::PxU32 wheelVehicle = wheel.word2 >> 16, shapeVehicle = shape.word2 >> 16;
    if ((wheelVehicle != 0 && wheelVehicle == shapeVehicle) || (wheel.word1 == 0 && wheel.word3 == 0))
        return 0;
    if (shapeIsTrigger)
        return 0;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if ((manager != nullptr &&
         manager->GetIgnoreLayerCollision(int(wheel.word0 & kFilterLayerMask), int(shape.word0 & kFilterLayerMask))) ||
        PhysicsManager::IsPairIgnored(wheel, shape) || ((wheel.word2 | shape.word2) & kFilterCollisionsDisabled))
        return 0;
    return 2;
}
