/*
 * Steps the vehicles of one physics scene: a batched query casts the wheels' suspension rays, then
 * the vehicle library advances the vehicles. AddVehicle and RemoveVehicle keep the vehicle list
 * and the wheel-result list parallel, index for index, along with the wheel total that sizes the
 * query. MarkVehicleDirty queues an index, and the next Update writes that index plus one into the
 * filter data of the chassis shapes and the wheels. The pre-filter compares those numbers to let a
 * ray pass through its own vehicle, and also skips triggers and pairs ruled out by the collision
 * settings.
 */
#include "Runtime/Physics/VehicleSupport.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <new>

namespace VehicleSupportDetail
{
// The vehicle's number (index + 1) in the upper half of query filter word 2.
physx::PxFilterData Tagged(physx::PxFilterData data, physx::PxU32 tag)
{
    // The lower half keeps its bits: tag 3 turns 0x00010005 into 0x00030005. Any earlier number is
    // replaced.
    data.word2 = (data.word2 & 0xFFFFU) | (tag << 16);
    return data;
}

// Reads the shapes in groups of eight until a group comes back short. 19 shapes take three reads
// (8, 8, 3); exactly 8 take a second read that returns 0.
void TagShapes(physx::PxRigidActor& actor, physx::PxU32 tag)
{
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0;; start += 8)
    {
        const physx::PxU32 count = actor.getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < count; ++i)
            shapes[i]->setQueryFilterData(Tagged(shapes[i]->getQueryFilterData(), tag));
        if (count < 8)
            break;
    }
}

// Adapts the engine's filter to the signature the batch query calls: 2 becomes a blocking hit,
// anything else lets the ray go on.
physx::PxQueryHitType WheelRaycastPreFilterShader(physx::PxFilterData wheel, physx::PxFilterData shape, const void*,
                                                  physx::PxU32, physx::PxU16&)
{
    return VehicleSupport::WheelRaycastPreFilter(wheel, shape) == 2 ? physx::PxQueryHitType::kBlock
                                                                    : physx::PxQueryHitType::kNone;
}
} // namespace VehicleSupportDetail

VehicleSupport::VehicleSupport(physx::PxScene& scene)
    : m_Vehicles(kMemPhysics), m_WheelResults(kMemPhysics), m_DirtyList(kMemPhysics), m_WheelCount(0), m_Capacity(0),
      m_Block(nullptr), m_BatchQuery(nullptr), m_FrictionPairs(nullptr), m_SuspensionRaycasts(0)
{
    m_Vehicles.reserve(kMaxVehicles);
    m_WheelResults.reserve(kMaxVehicles);
    m_DirtyList.reserve(kMaxVehicles);
    CreateBatchQuery(scene, kInitialCapacity);
    m_FrictionPairs = physx::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
}

VehicleSupport::~VehicleSupport()
{
    // The vehicles still listed are owned here and released last; a vehicle taken out by
    // RemoveVehicle is no longer released by this class.
    ReleaseBatchQuery();
    if (m_FrictionPairs != nullptr)
        m_FrictionPairs->release();
    for (physx::PxVehicle* vehicle : m_Vehicles)
        vehicle->release();
}

// Places the header, one result per ray and one hit per ray in a single allocation. The start of
// the results is rounded up to their alignment: with an alignment of 8, a 36-byte header puts them
// at 40. If the allocation fails, the query stays null and m_Capacity keeps its old value.
void VehicleSupport::CreateBatchQuery(physx::PxScene& scene, int capacity)
{
    using physx::PxRaycastHit;
    using physx::PxRaycastQueryResult;
    const size_t resultsAt = (sizeof(BlockHeader) + alignof(PxRaycastQueryResult) - 1) / alignof(PxRaycastQueryResult) *
                             alignof(PxRaycastQueryResult);
    const size_t hitsAt = resultsAt + sizeof(PxRaycastQueryResult) * size_t(capacity);
    const size_t size = hitsAt + sizeof(PxRaycastHit) * size_t(capacity);
    void* memory = ORVEX_MALLOC_ALIGNED(kMemPhysics, size, 16);
    if (memory == nullptr)
        return;
    m_Block = new (memory) BlockHeader();
    unsigned char* bytes = static_cast<unsigned char*>(memory);
    m_Block->results = reinterpret_cast<PxRaycastQueryResult*>(bytes + resultsAt);
    m_Block->hits = reinterpret_cast<PxRaycastHit*>(bytes + hitsAt);
    for (int i = 0; i < capacity; ++i)
    {
        new (m_Block->results + i) PxRaycastQueryResult();
        new (m_Block->hits + i) PxRaycastHit();
    }
    m_Block->preFilter = &VehicleSupportDetail::WheelRaycastPreFilterShader;
    m_Block->capacity = capacity;
    m_Capacity = capacity;
    physx::PxBatchQueryDesc description{physx::PxU32(capacity)};
    // The query writes into the block's arrays, so the block must live as long as the query does.
    description.queryMemory.userRaycastResultBuffer = m_Block->results;
    description.queryMemory.userRaycastTouchBuffer = m_Block->hits;
    description.queryMemory.raycastTouchBufferSize = physx::PxU32(capacity);
    description.preFilterShader = m_Block->preFilter;
    m_BatchQuery = scene.createBatchQuery(description);
}

// The query goes before the block it points into. The block is freed without running destructors,
// so nothing placed in it may own a resource. Calling this twice does no harm, as both pointers
// are nulled.
void VehicleSupport::ReleaseBatchQuery()
{
    if (m_BatchQuery != nullptr)
        m_BatchQuery->release();
    m_BatchQuery = nullptr;
    if (m_Block != nullptr)
        FreeWithLabel(m_Block, kMemPhysics);
    m_Block = nullptr;
}

void VehicleSupport::MarkVehicleDirty(int index)
{
    // The bit keeps an index from being listed twice, so the list never outgrows the kMaxVehicles
    // entries reserved for it.
    if (index < 0 || index >= kMaxVehicles || m_Dirty.test(size_t(index)))
        return;
    m_Dirty.set(size_t(index));
    m_DirtyList.push_back(index);
}

// Returns the vehicle's index, or -1 for a null vehicle or a full list. The wheel-result array is
// kept by pointer, so it must stay valid while the vehicle is listed. The total grows by the
// vehicle's own wheel count, not by wheelCount.
int VehicleSupport::AddVehicle(physx::PxVehicle* vehicle, physx::PxWheelQueryResult* wheelResults, int wheelCount)
{
    if (vehicle == nullptr)
        return -1;
    if (m_Vehicles.size() >= size_t(kMaxVehicles))
    {
        ErrorString("A scene holds at most 256 vehicles.");
        return -1;
    }
    m_Vehicles.push_back(vehicle);
    physx::PxVehicleWheelQueryResult results;
    results.wheelQueryResults = wheelResults;
    // A null array or a negative count is stored as zero results, so loops over them do nothing.
    results.nbWheelQueryResults = wheelResults != nullptr ? physx::PxU32(std::max(wheelCount, 0)) : 0;
    m_WheelResults.push_back(results);
    m_WheelCount += int(vehicle->getNbWheels());
    return int(m_Vehicles.size()) - 1;
}

// Later vehicles move down one place, so an index from AddVehicle holds only until an earlier
// vehicle is removed. An unlisted pointer changes nothing.
void VehicleSupport::RemoveVehicle(physx::PxVehicle* vehicle)
{
    for (size_t i = 0; i < m_Vehicles.size(); ++i)
    {
        if (m_Vehicles[i] != vehicle)
            continue;
        m_WheelCount -= int(vehicle->getNbWheels());
        m_Vehicles.erase(m_Vehicles.begin() + i);
        m_WheelResults.erase(m_WheelResults.begin() + i);
        return;
    }
}

void VehicleSupport::ClearWheelContactsWithShape(const physx::PxShape* shape)
{
    // A wheel without contact stores a null shape, so a null argument would match every such
    // wheel.
    if (shape == nullptr)
        return;
    for (physx::PxVehicleWheelQueryResult& vehicle : m_WheelResults)
    {
        for (physx::PxU32 i = 0; i < vehicle.nbWheelQueryResults; ++i)
        {
            physx::PxWheelQueryResult& wheel = vehicle.wheelQueryResults[i];
            if (wheel.tireContactShape != shape)
                continue;
            // All three fields change together, so no stored result keeps pointing at the shape or
            // its actor. The shape itself is only compared, never read.
            wheel.isInAir = true;
            wheel.tireContactActor = nullptr;
            wheel.tireContactShape = nullptr;
        }
    }
}

// Returns false when nothing was simulated: no vehicles, no batch query or no friction table.
// Tagging and resizing happen before that check, so the dirty marks are used up either way.
bool VehicleSupport::Update(float dt, physx::PxScene& scene)
{
    using namespace VehicleSupportDetail;
    // The dirty vehicles' shapes and wheels take their vehicle's number, so that their wheels pass
    // them over.
    for (int index : m_DirtyList)
    {
        // A mark may lie past the end of the list, for instance after a removal; it is dropped.
        if (!m_Dirty.test(size_t(index)) || size_t(index) >= m_Vehicles.size())
            continue;
        physx::PxVehicle& vehicle = *m_Vehicles[size_t(index)];
        // Numbers start at 1, so that 0 can mean a shape of no vehicle.
        const physx::PxU32 tag = physx::PxU32(index + 1);
        if (physx::PxRigidDynamic* chassis = vehicle.getRigidDynamicActor())
            TagShapes(*chassis, tag);
        physx::PxVehicleWheelsSimData& wheels = vehicle.getWheelsSimData();
        for (physx::PxU32 i = 0; i < wheels.getNbWheels(); ++i)
            wheels.setSceneQueryFilterData(i, Tagged(wheels.getSceneQueryFilterData(i), tag));
    }
    m_DirtyList.clear();
    m_Dirty.reset();
    // Capacity only grows, with some slack so that the next few wheels need no new query. If the
    // allocation fails, m_Capacity stays below the wheel count and the next Update tries again.
    if (m_Capacity < m_WheelCount)
    {
        ReleaseBatchQuery();
        CreateBatchQuery(scene, m_WheelCount + kCapacitySlack);
    }
    m_SuspensionRaycasts = 0;
    if (m_Vehicles.empty() || m_BatchQuery == nullptr || m_FrictionPairs == nullptr)
        return false;
    physx::PxVehicleSuspensionRaycasts(m_BatchQuery, physx::PxU32(m_Vehicles.size()), m_Vehicles.data(),
                                       physx::PxU32(m_Capacity), m_Block->results);
    // One slot a wheel, in the vehicles' order.
    int slot = 0;
    for (physx::PxVehicle* vehicle : m_Vehicles)
    {
        for (physx::PxU32 i = 0; i < vehicle->getNbWheels() && slot < m_Capacity; ++i, ++slot)
            m_SuspensionRaycasts += m_Block->results[slot].queryStatus != physx::kPxBatchQueryPending ? 1 : 0;
    }
    // Runs after the raycasts because the suspension works from their hits. The wheel results are
    // matched to the vehicles by position, which is why both lists must stay parallel.
    physx::PxVehicleUpdates(dt, scene.getGravity(), *m_FrictionPairs, physx::PxU32(m_Vehicles.size()),
                            m_Vehicles.data(), m_WheelResults.data());
    return true;
}

// Returns 2 when the wheel's ray should stop at the shape and 0 when it should pass through. It
// runs for shapes met during the suspension raycasts.
int VehicleSupport::WheelRaycastPreFilter(const physx::PxFilterData& wheel, const physx::PxFilterData& shape)
{
    const physx::PxU32 wheelVehicle = wheel.word2 >> 16, shapeVehicle = shape.word2 >> 16;
    // A wheel of vehicle index 2 carries 3 and passes shapes that carry 3. Two untagged sides are
    // both 0, which does not count as the same vehicle.
    if ((wheelVehicle != 0 && wheelVehicle == shapeVehicle) || (wheel.word1 == 0 && wheel.word3 == 0))
        return 0;
    const Collider* collider = ColliderFromFilterWord(shape.word1);
    if (collider != nullptr && collider->GetIsTrigger())
        return 0;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // Without a manager only the layer test is skipped; ignored pairs and the disabled bit on
    // either side still let the ray through.
    if ((manager != nullptr &&
         manager->GetIgnoreLayerCollision(int(wheel.word0 & kFilterLayerMask), int(shape.word0 & kFilterLayerMask))) ||
        PhysicsManager::IsPairIgnored(wheel, shape) || ((wheel.word2 | shape.word2) & kFilterCollisionsDisabled))
        return 0;
    return 2;
}
