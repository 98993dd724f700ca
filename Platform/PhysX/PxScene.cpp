#include "Platform/PhysX/PxScene.h"

#include <algorithm>
#include <thread>

namespace physx
{
// Tasks.

void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_Dispatcher != nullptr)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    task.run();
    task.release();
}

void PxLightCpuTask::setContinuation(PxTaskManager& manager, PxBaseTask* continuation)
{
    m_TaskManager = &manager;
    m_Continuation = continuation;
    if (continuation != nullptr)
        continuation->addReference();
    m_References.store(1, std::memory_order_release);
}

void PxLightCpuTask::addReference()
{
    m_References.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_TaskManager != nullptr)
        m_TaskManager->submit(*this);
}

void PxLightCpuTask::release()
{
    // The task may be prepared again as soon as its continuation runs: nothing of it is read after.
    PxBaseTask* continuation = m_Continuation;
    m_Continuation = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
}

// The scene's step as a task.
struct PxScene::StepTask : PxLightCpuTask
{
    explicit StepTask(PxScene& scene) : m_Scene(scene) {}
    void run() override { m_Scene.RunStep(); }
    const char* getName() const override { return "PxScene.step"; }

    PxScene& m_Scene;
};

// The scene query's bounding-volume tree over the world boxes of the query shapes, rebuilt when
// shapes changed. Nodes split their items at the median of the widest centroid axis; a node's two
// children are neighbours in the node array.
struct PxScene::QueryTree
{
    struct Item
    {
        PxVec3 min;
        PxVec3 max;
        PxTransform pose;
        PxVec3 halfExtents;
        PxShape* shape;
        PxRigidActor* actor;
        // A box whose world rotation is the identity: its world box is the shape itself.
        bool axisAligned;
    };
    struct Node
    {
        PxVec3 min;
        // Leaves: the first item; inner nodes: the first child.
        PxU32 first;
        PxVec3 max;
        // Items of a leaf; 0 for inner nodes.
        PxU32 count;
    };
    static constexpr PxU32 kLeafSize = 4;

    std::vector<Item, internal::KitAllocator<Item>> items;
    std::vector<Node, internal::KitAllocator<Node>> nodes;

    void Build(const std::vector<PxRigidActor*, internal::KitAllocator<PxRigidActor*>>& actors);
};

void PxScene::QueryTree::Build(const std::vector<PxRigidActor*, internal::KitAllocator<PxRigidActor*>>& actors)
{
    items.clear();
    nodes.clear();
    for (PxRigidActor* actor : actors)
    {
        const PxTransform actorPose = actor->getGlobalPose();
        PxShape* shapes[16];
        for (PxU32 start = 0; start < actor->getNbShapes(); start += 16)
        {
            const PxU32 count = actor->getShapes(shapes, 16, start);
            for (PxU32 i = 0; i < count; ++i)
            {
                PxShape* shape = shapes[i];
                // Only boxes answer rays in this kit.
                if (!(shape->getFlags() & kPxShapeSceneQuery) || shape->getGeometryType() != PxGeometryType::kBox)
                    continue;
                const PxTransform pose = actorPose * shape->getLocalPose();
                const PxBounds3 bounds = PxGetWorldBounds(shape->getGeometry(), pose, 1.0F);
                items.push_back(Item{bounds.minimum, bounds.maximum, pose, shape->getGeometry().halfExtents, shape,
                                     actor, pose.q.isIdentity()});
            }
        }
    }
    if (items.empty())
        return;

    struct Range
    {
        PxU32 node, begin, end;
    };
    std::vector<Range, internal::KitAllocator<Range>> pending;
    nodes.push_back(Node{});
    pending.push_back(Range{0, 0, PxU32(items.size())});
    while (!pending.empty())
    {
        const Range range = pending.back();
        pending.pop_back();
        PxVec3 min = items[range.begin].min, max = items[range.begin].max;
        PxVec3 centreMin = (items[range.begin].min + items[range.begin].max) * 0.5F, centreMax = centreMin;
        for (PxU32 i = range.begin; i < range.end; ++i)
        {
            const Item& item = items[i];
            min = PxVec3(std::min(min.x, item.min.x), std::min(min.y, item.min.y), std::min(min.z, item.min.z));
            max = PxVec3(std::max(max.x, item.max.x), std::max(max.y, item.max.y), std::max(max.z, item.max.z));
            const PxVec3 centre = (item.min + item.max) * 0.5F;
            centreMin = PxVec3(std::min(centreMin.x, centre.x), std::min(centreMin.y, centre.y),
                               std::min(centreMin.z, centre.z));
            centreMax = PxVec3(std::max(centreMax.x, centre.x), std::max(centreMax.y, centre.y),
                               std::max(centreMax.z, centre.z));
        }
        Node& node = nodes[range.node];
        node.min = min;
        node.max = max;
        if (range.end - range.begin <= kLeafSize)
        {
            node.first = range.begin;
            node.count = range.end - range.begin;
            continue;
        }
        const PxVec3 spread = centreMax - centreMin;
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        const PxU32 middle = range.begin + (range.end - range.begin) / 2;
        std::nth_element(
            items.begin() + range.begin, items.begin() + middle, items.begin() + range.end,
            [axis](const Item& a, const Item& b) { return (a.min + a.max)[axis] < (b.min + b.max)[axis]; });
        const PxU32 first = PxU32(nodes.size());
        node.first = first;
        node.count = 0;
        nodes.push_back(Node{});
        nodes.push_back(Node{});
        pending.push_back(Range{first, range.begin, middle});
        pending.push_back(Range{first + 1, middle, range.end});
    }
}

namespace scene_detail
{
constexpr float kMaxFloat = 3.4028235e38F;

// Where the ray enters the box of min and max, within [0, limit]; false when it does not.
// Directions along an axis give infinite inverse components, and an origin on a slab's plane gives
// NaN, which min and max of the standard library pass over.
inline bool RayHitsBox(const PxVec3& origin, const PxVec3& inverse, const PxVec3& min, const PxVec3& max, float limit,
                       float& enter)
{
    const float x1 = (min.x - origin.x) * inverse.x, x2 = (max.x - origin.x) * inverse.x;
    const float y1 = (min.y - origin.y) * inverse.y, y2 = (max.y - origin.y) * inverse.y;
    const float z1 = (min.z - origin.z) * inverse.z, z2 = (max.z - origin.z) * inverse.z;
    float near = std::fmax(std::fmax(std::fmin(x1, x2), std::fmin(y1, y2)), std::fmin(z1, z2));
    float far = std::fmin(std::fmin(std::fmax(x1, x2), std::fmax(y1, y2)), std::fmax(z1, z2));
    near = std::fmax(near, 0.0F);
    far = std::fmin(far, limit);
    enter = near;
    return near <= far;
}

// The ray (in the box's own frame) against the box of the half extents: the entry distance and
// the axis and side it enters through. A ray that starts inside meets it at 0 with axis -1.
inline bool RayHitsLocalBox(const PxVec3& origin, const PxVec3& direction, const PxVec3& half, float limit,
                            float& distance, int& axis, float& side)
{
    float enter = -kMaxFloat, exit = kMaxFloat;
    axis = -1;
    side = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        const float o = origin[i], d = direction[i], h = half[i];
        if (std::fabs(d) < 1e-12F)
        {
            if (o < -h || o > h)
                return false;
            continue;
        }
        const float inverse = 1.0F / d;
        float t1 = (-h - o) * inverse, t2 = (h - o) * inverse;
        float s = -1.0F;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1.0F;
        }
        if (t1 > enter)
        {
            enter = t1;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t2);
        if (enter > exit)
            return false;
    }
    if (exit < 0.0F)
        return false;
    if (enter < 0.0F)
    {
        distance = 0.0F;
        axis = -1;
        return true;
    }
    if (enter > limit)
        return false;
    distance = enter;
    return true;
}
} // namespace scene_detail

// The scene.

PxScene::PxScene(const PxSceneDesc& description)
    : m_Gravity(description.gravity), m_BounceThreshold(description.bounceThresholdVelocity),
      m_Flags(description.flags), m_FilterShader(description.filterShader),
      m_EventCallback(description.simulationEventCallback), m_TaskManager(description.cpuDispatcher),
      m_StepTask(internal::New<StepTask>(*this)), m_Query(internal::New<QueryTree>())
{
}

PxScene::~PxScene()
{
    for (PxRigidActor* actor : m_Actors)
        actor->m_Scene = nullptr;
    internal::Delete(m_StepTask);
    internal::Delete(m_Query);
}

void PxScene::release()
{
    if (m_Simulating)
        fetchResults(true);
    internal::Delete(this);
}

void PxScene::addActor(PxRigidActor& actor)
{
    if (actor.m_Scene != nullptr || m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::addActor: the actor is in a scene already, or the scene is simulating.");
        return;
    }
    actor.m_Scene = this;
    actor.m_SceneIndex = PxU32(m_Actors.size());
    m_Actors.push_back(&actor);
    m_QueryDirty = true;
}

void PxScene::removeActor(PxRigidActor& actor, bool)
{
    if (actor.m_Scene != this || m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::removeActor: the actor is not in this scene, or the scene is simulating.");
        return;
    }
    const PxU32 index = actor.m_SceneIndex;
    m_Actors[index] = m_Actors.back();
    m_Actors[index]->m_SceneIndex = index;
    m_Actors.pop_back();
    actor.m_Scene = nullptr;
    m_QueryDirty = true;
}

PxU32 PxScene::getNbActors(PxU32 types) const
{
    PxU32 count = 0;
    for (const PxRigidActor* actor : m_Actors)
        count += (actor->getType() & types) != 0 ? 1 : 0;
    return count;
}

PxU32 PxScene::getActors(PxU32 types, PxRigidActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, written = 0;
    for (PxRigidActor* actor : m_Actors)
    {
        if (!(actor->getType() & types))
            continue;
        if (seen++ >= startIndex && written < bufferSize)
            buffer[written++] = actor;
    }
    return written;
}

bool PxScene::simulate(float elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (m_Simulating)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxScene::simulate: the previous step's results were not fetched.");
        return false;
    }
    if (!(elapsedTime > 0.0F) || !std::isfinite(elapsedTime))
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxScene::simulate: the elapsed time must be positive.");
        return false;
    }
    m_Simulating = true;
    m_StepTime = elapsedTime;
    m_StepDone.store(false, std::memory_order_release);
    m_StepTask->setContinuation(m_TaskManager, completionTask);
    m_StepTask->removeReference();
    return true;
}

void PxScene::RunStep()
{
    // Static actors keep their poses and make no pairs: a step only counts.
    m_StepCount.fetch_add(1, std::memory_order_acq_rel);
    m_StepDone.store(true, std::memory_order_release);
}

bool PxScene::fetchResults(bool block)
{
    if (!m_Simulating)
        return false;
    while (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    m_Simulating = false;
    return true;
}

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxRaycastCallback& hits,
                      PxU16 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter) const
{
    using namespace scene_detail;
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (m_QueryDirty)
    {
        m_Query->Build(m_Actors);
        m_QueryDirty = false;
    }
    const auto& nodes = m_Query->nodes;
    const auto& items = m_Query->items;
    if (nodes.empty() || !(distance >= 0.0F) || !origin.isFinite() || !unitDirection.isFinite())
    {
        hits.finalizeQuery();
        return false;
    }
    const bool preFilter = filter != nullptr && (filterData.flags & kPxQueryPreFilter);
    const bool postFilter = filter != nullptr && (filterData.flags & kPxQueryPostFilter);
    const PxU32 actorTypes = ((filterData.flags & kPxQueryStatic) ? PxU32(kPxActorRigidStatic) : 0U) |
                             ((filterData.flags & kPxQueryDynamic) ? PxU32(kPxActorRigidDynamic) : 0U);
    const PxVec3 inverse(1.0F / unitDirection.x, 1.0F / unitDirection.y, 1.0F / unitDirection.z);
    float limit = std::min(distance, kMaxFloat);
    bool touched = false;
    bool goOn = true;

    PxU32 stack[64];
    PxU32 depth = 0;
    float enter;
    if (RayHitsBox(origin, inverse, nodes[0].min, nodes[0].max, limit, enter))
        stack[depth++] = 0;
    while (depth > 0 && goOn)
    {
        const QueryTree::Node& node = nodes[stack[--depth]];
        // The limit may have shrunk since the node was pushed.
        if (!RayHitsBox(origin, inverse, node.min, node.max, limit, enter))
            continue;
        if (node.count == 0)
        {
            float enterA, enterB;
            const bool a = RayHitsBox(origin, inverse, nodes[node.first].min, nodes[node.first].max, limit, enterA);
            const bool b =
                RayHitsBox(origin, inverse, nodes[node.first + 1].min, nodes[node.first + 1].max, limit, enterB);
            // The nearer child is visited first, so that blocks shrink the limit early.
            if (a && b)
            {
                const bool aFirst = enterA <= enterB;
                stack[depth++] = aFirst ? node.first + 1 : node.first;
                stack[depth++] = aFirst ? node.first : node.first + 1;
            }
            else if (a)
                stack[depth++] = node.first;
            else if (b)
                stack[depth++] = node.first + 1;
            continue;
        }
        for (PxU32 i = node.first; i < node.first + node.count && goOn; ++i)
        {
            const QueryTree::Item& item = items[i];
            if (!(item.actor->getType() & actorTypes))
                continue;
            float hitDistance;
            int axis;
            float side;
            PxVec3 localOrigin, localDirection;
            if (item.axisAligned)
            {
                localOrigin = origin - item.pose.p;
                localDirection = unitDirection;
            }
            else
            {
                localOrigin = item.pose.transformInv(origin);
                localDirection = item.pose.q.rotateInv(unitDirection);
            }
            if (!RayHitsLocalBox(localOrigin, localDirection, item.halfExtents, limit, hitDistance, axis, side))
                continue;
            PxU16 flags = hitFlags;
            PxQueryHitType type = PxQueryHitType::kBlock;
            if (preFilter)
            {
                type = filter->preFilter(filterData.data, item.shape, item.actor, flags);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            PxRaycastHit hit;
            hit.actor = item.actor;
            hit.shape = item.shape;
            hit.flags = flags;
            hit.distance = hitDistance;
            hit.position = origin + unitDirection * hitDistance;
            if (axis < 0)
                hit.normal = -unitDirection;
            else
            {
                PxVec3 local(0.0F, 0.0F, 0.0F);
                (axis == 0 ? local.x : (axis == 1 ? local.y : local.z)) = side;
                hit.normal = item.axisAligned ? local : item.pose.q.rotate(local);
            }
            if (postFilter)
            {
                type = filter->postFilter(filterData.data, hit);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            if (type == PxQueryHitType::kBlock)
            {
                hits.block = hit;
                hits.hasBlock = true;
                limit = hitDistance;
                // Touches behind the block that are still in the buffer go.
                PxU32 kept = 0;
                for (PxU32 t = 0; t < hits.nbTouches; ++t)
                {
                    if (hits.touches[t].distance <= limit)
                        hits.touches[kept++] = hits.touches[t];
                }
                hits.nbTouches = kept;
            }
            else if (hits.maxNbTouches > 0)
            {
                touched = true;
                hits.touches[hits.nbTouches++] = hit;
                if (hits.nbTouches == hits.maxNbTouches)
                {
                    const PxU32 count = hits.nbTouches;
                    hits.nbTouches = 0;
                    goOn = hits.processTouches(hits.touches, count);
                }
            }
        }
    }
    if (hits.nbTouches > 0)
    {
        const PxU32 count = hits.nbTouches;
        hits.nbTouches = 0;
        hits.processTouches(hits.touches, count);
    }
    hits.finalizeQuery();
    return hits.hasBlock || touched;
}
} // namespace physx
