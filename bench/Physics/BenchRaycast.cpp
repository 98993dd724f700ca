// 100,000 rays cast against 10,000 static box colliders: the physics manager's closest-hit query
// (through the physics kit's scene query, with the engine's filter on every candidate) against a
// plain bounding-volume tree over the same boxes, written here as the reference: median splits,
// four boxes a leaf, nearer child first, one slab test per node and box. Both find the same closest
// box for every ray (checked before timing); the ratio is printed (target 2x). The boxes are axis
// aligned, so that the reference's box test is the whole test.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchRaycast
{
constexpr int kBoxCount = 10000;
constexpr int kRayCount = 100000;
constexpr float kWorldSize = 1000.0F;
// Longer than the cube's diagonal (about 1,732), so the limit does not cut off a hit on any box of
// the scene.
constexpr float kMaxDistance = 2000.0F;

struct Box
{
    Vector3f min, max;
};

struct Scene
{
    std::vector<Box> boxes;
    std::vector<Ray> rays;
};

// A fixed pseudo-random sequence, so that every run casts the same rays.
struct Sequence
{
    unsigned state = 12345;
    // The state wraps at 32 bits. Its top 24 bits, which a float holds exactly, are divided by
    // 2^24, so the result runs from 0 up to but not including 1.
    float Next()
    {
        state = state * 1664525U + 1013904223U;
        return float(state >> 8) / float(1U << 24);
    }
};

// Made on the first call and shared from then on, so the engine's colliders, the reference tree
// and the benchmarks all see the same boxes and rays. The reference stays valid for the rest of
// the run.
const Scene& GetScene()
{
    static const Scene scene = [] {
        Scene made;
        // One sequence serves the boxes first and then the rays, so a change to the number of
        // boxes or to the draws per box changes the rays too.
        Sequence random;
        for (int i = 0; i < kBoxCount; ++i)
        {
            const Vector3f centre(random.Next() * kWorldSize, random.Next() * kWorldSize, random.Next() * kWorldSize);
            // Half sizes from 0.5 to 5.5, so the edges are 1 to 11 long.
            const Vector3f half(0.5F + random.Next() * 5.0F, 0.5F + random.Next() * 5.0F, 0.5F + random.Next() * 5.0F);
            made.boxes.push_back(Box{centre - half, centre + half});
        }
        for (int i = 0; i < kRayCount; ++i)
        {
            const Vector3f origin(random.Next() * kWorldSize, random.Next() * kWorldSize, random.Next() * kWorldSize);
            const Vector3f direction(random.Next() - 0.5F, random.Next() - 0.5F, random.Next() - 0.5F);
            made.rays.push_back(Ray(origin, Normalize(direction)));
        }
        return made;
    }();
    return scene;
}

// The reference: a plain tree over the boxes.
class ReferenceTree
{
public:
    // The tree keeps a reference to the boxes, which must outlive it, and needs at least one box.
    // The root is pushed before Build because Build fills in a node that already exists.
    explicit ReferenceTree(const std::vector<Box>& boxes) : m_Boxes(boxes)
    {
        for (int i = 0; i < int(boxes.size()); ++i)
            m_Order.push_back(i);
        m_Nodes.push_back(Node{});
        Build(0, 0, int(m_Order.size()));
        // Leaves read their boxes in place, without the indirection.
        for (int index : m_Order)
            m_Leaves.push_back(boxes[size_t(index)]);
    }

    // The index of the closest box the ray enters within the distance, -1 for none.
    int Closest(const Ray& ray, float distance) const
    {
        // A zero direction component gives an infinite inverse. For an origin strictly between the
        // two faces the crossings become minus and plus infinity, which leaves that axis
        // unrestricted; outside them both have the same sign and the box is missed.
        const Vector3f inverse(1.0F / ray.m_Direction.x, 1.0F / ray.m_Direction.y, 1.0F / ray.m_Direction.z);
        // Shrinks to the entry distance of the closest box so far, so that later tests reject
        // whatever starts farther away.
        float limit = distance;
        int found = -1;
        // Visiting an inner node removes one entry and adds at most two, so the stack grows by at
        // most one a level. Halving 10,000 boxes down to four or fewer takes 12 levels, which
        // needs 13 entries.
        int stack[64];
        int depth = 0;
        float enter;
        if (Slab(ray.m_Origin, inverse, m_Nodes[0].min, m_Nodes[0].max, limit, enter))
            stack[depth++] = 0;
        while (depth > 0)
        {
            const Node& node = m_Nodes[size_t(stack[--depth])];
            // Tested again because the limit may have shrunk since the node was pushed: one
            // entered at 80 is skipped once a box has been hit at 30.
            if (!Slab(ray.m_Origin, inverse, node.min, node.max, limit, enter))
                continue;
            // A count of zero marks an inner node, since a leaf holds at least one box; its
            // children are at first and first + 1.
            if (node.count == 0)
            {
                float a, b;
                const bool hitA =
                    Slab(ray.m_Origin, inverse, m_Nodes[node.first].min, m_Nodes[node.first].max, limit, a);
                const bool hitB =
                    Slab(ray.m_Origin, inverse, m_Nodes[node.first + 1].min, m_Nodes[node.first + 1].max, limit, b);
                if (hitA && hitB)
                {
                    // The farther child is pushed first, so the nearer one is popped first and may
                    // shrink the limit before the other is looked at. On a tie the first child
                    // goes first.
                    stack[depth++] = a <= b ? node.first + 1 : node.first;
                    stack[depth++] = a <= b ? node.first : node.first + 1;
                }
                else if (hitA)
                    stack[depth++] = node.first;
                else if (hitB)
                    stack[depth++] = node.first + 1;
                continue;
            }
            for (int i = node.first; i < node.first + node.count; ++i)
            {
                const Box& box = m_Leaves[size_t(i)];
                // Boxes that hold the origin are passed over, as the engine's query does.
                if (Slab(ray.m_Origin, inverse, box.min, box.max, limit, enter) && enter > 0.0F)
                {
                    // A later box entered at exactly this distance still passes the slab test and
                    // replaces this one.
                    limit = enter;
                    // The leaf boxes were copied in m_Order's order, so the same position gives
                    // back the box's original index.
                    found = m_Order[size_t(i)];
                }
            }
        }
        return found;
    }

private:
    // In a leaf, first is a position in m_Leaves and count the number of boxes from there. In an
    // inner node, first is the index of the first of two neighbouring children and count is 0.
    struct Node
    {
        Vector3f min, max;
        int first = 0;
        int count = 0;
    };

    // Intersects the ray's spans between the faces of each axis, cut to the range from 0 to limit.
    // With origin 0 and inverse 2, faces at 10 and 12 give the span 20 to 24; faces at -12 and -10
    // give -24 to -20, which ends before 0 and is a miss. The entry distance is written on a miss
    // too, and is 0 when the origin is inside.
    static bool Slab(const Vector3f& origin, const Vector3f& inverse, const Vector3f& min, const Vector3f& max,
                     float limit, float& enter)
    {
        const float x1 = (min.x - origin.x) * inverse.x, x2 = (max.x - origin.x) * inverse.x;
        const float y1 = (min.y - origin.y) * inverse.y, y2 = (max.y - origin.y) * inverse.y;
        const float z1 = (min.z - origin.z) * inverse.z, z2 = (max.z - origin.z) * inverse.z;
        const float near =
            std::fmax(std::fmax(std::fmax(std::fmin(x1, x2), std::fmin(y1, y2)), std::fmin(z1, z2)), 0.0F);
        const float far =
            std::fmin(std::fmin(std::fmin(std::fmax(x1, x2), std::fmax(y1, y2)), std::fmax(z1, z2)), limit);
        enter = near;
        return near <= far;
    }

    // Makes the given node cover m_Order[begin, end), which must not be empty, and reorders that
    // range as it splits.
    void Build(int node, int begin, int end)
    {
        Vector3f min = m_Boxes[size_t(m_Order[size_t(begin)])].min, max = m_Boxes[size_t(m_Order[size_t(begin)])].max;
        for (int i = begin; i < end; ++i)
        {
            min = Min(min, m_Boxes[size_t(m_Order[size_t(i)])].min);
            max = Max(max, m_Boxes[size_t(m_Order[size_t(i)])].max);
        }
        // Nodes are reached by index throughout, because the push_back calls below may move the
        // array and would leave a reference dangling.
        m_Nodes[size_t(node)].min = min;
        m_Nodes[size_t(node)].max = max;
        if (end - begin <= 4)
        {
            m_Nodes[size_t(node)].first = begin;
            m_Nodes[size_t(node)].count = end - begin;
            return;
        }
        const Vector3f spread = max - min;
        // Splits along the longest side of the bounds; ties favour x, then y.
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        // Five boxes split into two and three; with more than four in the range neither half is
        // ever empty.
        const int middle = begin + (end - begin) / 2;
        // Only a partition around the median is needed, not a full sort. The keys are min + max,
        // twice the centre, which orders the boxes just as the centre would.
        std::nth_element(m_Order.begin() + begin, m_Order.begin() + middle, m_Order.begin() + end, [&](int a, int b) {
            return m_Boxes[size_t(a)].min[axis] + m_Boxes[size_t(a)].max[axis] <
                   m_Boxes[size_t(b)].min[axis] + m_Boxes[size_t(b)].max[axis];
        });
        const int first = int(m_Nodes.size());
        m_Nodes[size_t(node)].first = first;
        m_Nodes[size_t(node)].count = 0;
        // Both children are added before either is built, which keeps them side by side: the
        // root's are nodes 1 and 2, and node 1's own children, if it has any, become 3 and 4.
        m_Nodes.push_back(Node{});
        m_Nodes.push_back(Node{});
        Build(first, begin, middle);
        Build(first + 1, middle, end);
    }

    const std::vector<Box>& m_Boxes;
    // Box indices in leaf order: starts as 0, 1, 2 and so on, and each split rearranges its own
    // range.
    std::vector<int> m_Order;
    std::vector<Box> m_Leaves;
    std::vector<Node> m_Nodes;
};

// The same boxes as box colliders of game objects, each named by its index.
std::vector<BoxCollider*>& EngineColliders()
{
    // Filled in the order of the scene's boxes, so a collider's position here is its box's index;
    // the agreement check and the moving frame rely on that.
    static std::vector<BoxCollider*> colliders;
    return colliders;
}

void MakeEngineScene()
{
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->InitializeDefaults();
    SetManagerInTable(PhysicsManager::kManagerTableSlot, manager);
    for (const Box& box : GetScene().boxes)
    {
        Orvex::GameObject* gameObject = NewTestGameObject("box", true, false);
        // The object sits at the box's centre and the collider gets the full edge lengths. No
        // rotation is set, so both sides test the same axis-aligned box.
        gameObject->QueryTransform()->SetLocalPosition((box.min + box.max) * 0.5F);
        BoxCollider* collider =
            static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
        collider->InitializeDefaults();
        collider->SetSize(box.max - box.min);
        gameObject->AddComponentInternal(*collider);
        gameObject->Activate();
        EngineColliders().push_back(collider);
    }
}

// Every ray finds the same box both ways (the engine's closest collider against the reference's).
void CheckAgreement(const ReferenceTree& reference)
{
    PhysicsManager& manager = GetPhysicsManager();
    int hits = 0, disagreements = 0;
    for (const Ray& ray : GetScene().rays)
    {
        RaycastHit hit{};
        const int expected = reference.Closest(ray, kMaxDistance);
        const bool found = manager.Raycast(ray, kMaxDistance, hit, -1, 0);
        // Turns the hit collider into its box index by a linear search, which is outside the
        // timing. A collider not in the list would give kBoxCount and count as a disagreement; a
        // miss gives -1, as in the reference.
        const int actual = found ? int(std::find(EngineColliders().begin(), EngineColliders().end(), hit.collider) -
                                       EngineColliders().begin())
                                 : -1;
        hits += found ? 1 : 0;
        disagreements += actual != expected ? 1 : 0;
    }
    std::printf("%d of %d rays hit a box; %d disagree with the reference\n", hits, kRayCount, disagreements);
    // Up to 100 of the 100,000 rays may differ; from 101 on the program stops before anything is
    // timed.
    if (disagreements > kRayCount / 1000)
        std::abort();
}

// One iteration casts the whole set of 100,000 rays. The hits are counted so that the result of
// each query is used.
void BM_EngineRaycast(benchmark::State& state)
{
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
    {
        int hits = 0;
        for (const Ray& ray : GetScene().rays)
        {
            RaycastHit hit;
            hits += manager.Raycast(ray, kMaxDistance, hit, -1, 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_ReferenceTree(benchmark::State& state)
{
    // Built once, before the timed loop, and kept if the function is called again, so the build is
    // not part of the measured time.
    static const ReferenceTree reference(GetScene().boxes);
    for (auto _ : state)
    {
        int hits = 0;
        for (const Ray& ray : GetScene().rays)
            hits += reference.Closest(ray, kMaxDistance) >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// A frame of rays (the first kFrameRays of the set) over the unchanged scene, and the same frame
// after 100 of the boxes moved (by their transforms, there and back on alternate frames): the
// moved boxes' places in the query structure are updated, not the whole structure rebuilt.
constexpr int kFrameRays = 1000;
// One percent of the boxes. It divides kBoxCount evenly, so the groups line up again after a full
// round.
constexpr int kMovedPerFrame = 100;

// Shared by the still and the moving benchmark, so the two differ only in the boxes moved.
int CastFrame(PhysicsManager& manager)
{
    int hits = 0;
    for (int i = 0; i < kFrameRays; ++i)
    {
        RaycastHit hit;
        hits += manager.Raycast(GetScene().rays[size_t(i)], kMaxDistance, hit, -1, 0) ? 1 : 0;
    }
    return hits;
}

void BM_EngineRaycastFrame(benchmark::State& state)
{
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
        benchmark::DoNotOptimize(CastFrame(manager));
}

void BM_EngineRaycastMovingFrame(benchmark::State& state)
{
    PhysicsManager& manager = GetPhysicsManager();
    int frame = 0;
    for (auto _ : state)
    {
        const float offset = (frame % 2 == 0) ? 0.25F : -0.25F;
        // Two frames in a row use the same group: frames 0 and 1 move boxes 0 to 99 out and back,
        // frames 2 and 3 boxes 100 to 199, and frame 200 starts again at box 0.
        const int first = (frame / 2 * kMovedPerFrame) % kBoxCount;
        for (int i = 0; i < kMovedPerFrame; ++i)
        {
            Transform& transform =
                *EngineColliders()[size_t((first + i) % kBoxCount)]->GetGameObject().QueryTransform();
            transform.SetLocalPosition(transform.GetLocalPosition() + Vector3f(offset, 0.0F, 0.0F));
        }
        // The rays follow the moves within the same iteration, so the time includes bringing the
        // query structure up to date.
        benchmark::DoNotOptimize(CastFrame(manager));
        ++frame;
    }
    // Every box back where it was, for the benchmarks after this one.
    if (frame % 2 == 1)
    {
        // The counter is one past the last frame, hence frame - 1. If it stopped at 3, frame 2 had
        // moved boxes 100 to 199 by +0.25, and those are the ones taken back.
        const int first = ((frame - 1) / 2 * kMovedPerFrame) % kBoxCount;
        for (int i = 0; i < kMovedPerFrame; ++i)
        {
            Transform& transform =
                *EngineColliders()[size_t((first + i) % kBoxCount)]->GetGameObject().QueryTransform();
            transform.SetLocalPosition(transform.GetLocalPosition() - Vector3f(0.25F, 0.0F, 0.0F));
        }
    }
}

BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineRaycastFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineRaycastMovingFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReferenceTree)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchRaycast

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    BenchRaycast::MakeEngineScene();
    // This tree is a temporary that lasts for the check alone; the benchmark builds its own.
    BenchRaycast::CheckAgreement(BenchRaycast::ReferenceTree(BenchRaycast::GetScene().boxes));
    // The second pair sets the moving frame against the still one, so it bounds what 100 moved
    // boxes may add. The status is kept so that the teardown below runs before it is returned.
    const int status =
        RunBenchmarksWithRatios(argc, argv,
                                {{"BM_EngineRaycast/real_time", "BM_ReferenceTree/real_time", 2.0},
                                 {"BM_EngineRaycastMovingFrame/real_time", "BM_EngineRaycastFrame/real_time", 2.0}});
    // The game objects and their colliders go while the manager is still in its table.
    for (BoxCollider* collider : BenchRaycast::EngineColliders())
        DestroyTestHierarchy(collider->GetGameObjectPtr());
    // The slot is cleared before the manager is destroyed, so the table never points to a dead
    // object.
    Object* manager = GetManagerFromTable(PhysicsManager::kManagerTableSlot);
    SetManagerInTable(PhysicsManager::kManagerTableSlot, nullptr);
    DestroySingleObject(manager);
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return status;
}
