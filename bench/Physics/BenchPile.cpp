// 1,000 dynamic unit boxes dropped in a 10 x 10 x 10 grid onto a ground box, 150 steps of 0.02 s:
// through the physics kit (its scene, the filter shader on every new pair, contact reports built
// after each step and handed to an event callback) against the same world stepped by bare calls of
// the rigid-body library, written here as the reference (the same broadphase, solver, iterations,
// shapes and sleeping thresholds, no filter and no reports). Both sides make the engine's default
// number of solver passes a step (the physics manager's solver iteration count, 6), which is
// printed with the ratio (target 1.2x).

#include "Platform/PhysX/PxExtensions.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace BenchPile
{
// Boxes along each axis of the grid, 10 * 10 * 10 = 1,000 in all.
constexpr int kSide = 10;
// 150 steps of 0.02 s simulate 3 seconds.
constexpr int kSteps = 150;
constexpr float kStep = 0.02F;
// Distance between box centres; unit boxes start 0.2 apart, so no two touch at first.
constexpr float kSpacing = 1.2F;
// The physics manager's default solver iteration count, which it gives every rigid body.
constexpr int kSolverIterations = 6;
// The manager's default sleep threshold (kinetic energy per unit mass) as the library's speeds.
const float kSleepSpeed = std::sqrt(2.0F * 0.005F);

// The ground's top is at y = 0, so layer 0 (centre 1.0) starts with its underside 0.5 above it;
// layer 9 has its centre at 11.8.
float BoxHeight(int layer)
{
    return 1.0F + float(layer) * kSpacing;
}

// Hands out 16-byte aligned blocks. The size is rounded up to a multiple of 16 because
// aligned_alloc wants a multiple of the alignment: 20 bytes become 35 / 16 * 16 = 32. Such blocks
// are released with free.
class HeapAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* block) override { std::free(block); }
};

// Drops each message, so nothing the kit reports is printed among the results.
class QuietErrors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// Keeps each pair whatever its filter data, and asks for contact solving plus notices when a touch
// begins or ends. Without the two notify flags the pairs would ask for no touch reports, and the
// cost of building them would leave the measurement.
physx::PxU16 KeepAndReport(physx::PxU32, physx::PxFilterData, physx::PxU32, physx::PxFilterData, physx::PxU16& flags,
                           const void*, physx::PxU32)
{
    flags = physx::kPxPairSolveContact | physx::kPxPairNotifyTouchFound | physx::kPxPairNotifyTouchLost;
    return physx::kPxFilterKeep;
}

// Adds up the contact pairs handed to it and ignores the other events. The total is not reset
// between scenes, so it covers all iterations of one benchmark call.
class CountingEvents : public physx::PxSimulationEventCallback
{
public:
    void onConstraintBreak(physx::PxConstraintInfo*, physx::PxU32) override {}
    void onWake(physx::PxRigidActor**, physx::PxU32) override {}
    void onSleep(physx::PxRigidActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader&, const physx::PxContactPair*, physx::PxU32 count) override
    {
        reports += count;
    }
    void onTrigger(physx::PxTriggerPair*, physx::PxU32) override {}
    long reports = 0;
};

// Marks the end of a step and has no work of its own; the stepping loop waits through fetchResults
// instead.
class DoneTask : public physx::PxLightCpuTask
{
public:
    void run() override {}
    const char* getName() const override { return "done"; }
};

// The foundation, physics object and material serve all iterations, while the scene and its actors
// are made anew with the timer paused, so each iteration drops a fresh pile.
void BM_KitPile(benchmark::State& state)
{
    // The foundation is given both callbacks, so they are declared before it and stay alive until
    // it has been released.
    HeapAllocator allocator;
    QuietErrors errors;
    physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::kPxKitVersion, allocator, errors);
    physx::PxPhysics* physics = physx::PxCreatePhysics(physx::kPxKitVersion, *foundation, physx::PxTolerancesScale());
    physx::PxMaterial* material = physics->createMaterial(0.5F, 0.5F, 0.0F);
    CountingEvents events;
    float lowest = 0.0F;
    for (auto _ : state)
    {
        state.PauseTiming();
        physx::PxSceneDesc description(physics->getTolerancesScale());
        description.gravity = physx::PxVec3(0, -9.81F, 0);
        description.filterShader = &KeepAndReport;
        description.simulationEventCallback = &events;
        physx::PxScene* scene = physics->createScene(description);
        physx::PxRigidStatic* ground = physics->createRigidStatic(physx::PxTransform(physx::PxVec3(0, -0.5F, 0)));
        // Half extents: a slab 100 wide and 1 thick, whose top lies at y = 0 because its centre is
        // at -0.5.
        ground->createShape(physx::PxGeometry::Box(physx::PxVec3(50, 0.5F, 50)), *material, physx::kPxShapeSimulation);
        scene->addActor(*ground);
        std::vector<physx::PxRigidDynamic*> boxes;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int z = 0; z < kSide; ++z)
                {
                    physx::PxRigidDynamic* box = physics->createRigidDynamic(
                        physx::PxTransform(physx::PxVec3(float(x) * kSpacing, BoxHeight(y), float(z) * kSpacing)));
                    box->createShape(physx::PxGeometry::Box(physx::PxVec3(0.5F, 0.5F, 0.5F)), *material,
                                     physx::kPxShapeSimulation);
                    physx::PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0F);
                    // Six position passes, the count the bare library's solver gets below, and one
                    // velocity pass.
                    box->setSolverIterationCounts(physx::PxU32(kSolverIterations), 1);
                    scene->addActor(*box);
                    boxes.push_back(box);
                }
        // The actors join the library's world before the timing, as the reference's do.
        scene->flushUpdates();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            DoneTask done;
            // The task holds a reference from here until removeReference, so it can't complete
            // before simulate has been called with it.
            done.setContinuation(*scene->getTaskManager(), nullptr);
            scene->simulate(kStep, &done);
            done.removeReference();
            // Blocks until the step is finished, which must happen before the next simulate and
            // before the task on the stack goes out of scope.
            scene->fetchResults(true);
        }
        state.PauseTiming();
        state.counters["solver_iterations"] = double(scene->getSolverIterationCount());
        // The first box is the bottom one at the grid's corner; its height has to be read before
        // the boxes are released.
        lowest = boxes[0]->getGlobalPose().p.y;
        for (physx::PxRigidDynamic* box : boxes)
            box->release();
        ground->release();
        scene->release();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(lowest);
    state.counters["reports"] = double(events.reports);
    // The physics object was created from the foundation, so it goes first.
    physics->release();
    foundation->release();
}

void BM_BareLibraryPile(benchmark::State& state)
{
    float lowest = 0.0F;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The world keeps pointers to these four objects and does not own them; declared before
        // it, they are destroyed after it.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81F, 0));
        // Bounds are then refreshed for active bodies only, so sleeping boxes cost no update.
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_numIterations = kSolverIterations;
        world.getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS;
        btBoxShape groundShape(btVector3(50, 0.5F, 50));
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5F, 0)));
        // The mask clears the static bit, so the ground pairs with the boxes but not with other
        // static objects.
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // One shape is shared by all the bodies, which only point to it, so it must outlive them.
        btBoxShape boxShape(btVector3(0.5F, 0.5F, 0.5F));
        btVector3 inertia;
        // For a unit cube of mass 1 this gives (1 + 1) / 12, about 0.167, on each axis.
        boxShape.calculateLocalInertia(1.0F, inertia);
        std::vector<std::unique_ptr<btRigidBody>> boxes;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int z = 0; z < kSide; ++z)
                {
                    // With no motion state, the body starts from m_startWorldTransform, set below.
                    btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, &boxShape, inertia);
                    // The library's own default is no damping.
                    info.m_angularDamping = 0.05F;
                    // The speed is sqrt(2 * 0.005) = 0.1, since the energy per unit mass is v * v
                    // / 2.
                    info.m_linearSleepingThreshold = kSleepSpeed;
                    info.m_angularSleepingThreshold = kSleepSpeed;
                    info.m_startWorldTransform.setOrigin(
                        btVector3(float(x) * kSpacing, BoxHeight(y), float(z) * kSpacing));
                    boxes.push_back(std::make_unique<btRigidBody>(info));
                    world.addRigidBody(boxes.back().get());
                }
        state.ResumeTiming();
        // Zero substeps selects the variable step mode: each call makes exactly one step of the
        // time given, with no remainder carried over or interpolated.
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        state.counters["solver_iterations"] = double(world.getSolverInfo().m_numIterations);
        lowest = float(boxes[0]->getWorldTransform().getOrigin().y());
        // The world holds plain pointers to bodies that the vector owns, so they leave the world
        // before they are destroyed.
        for (auto& box : boxes)
            world.removeRigidBody(box.get());
        world.removeCollisionObject(&ground);
        // Frees the bodies while the timer is still paused rather than at the end of the
        // iteration.
        boxes.clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(lowest);
}

// Wall-clock time is used, which also adds "/real_time" to the benchmark's name; the names passed
// to the ratio check in main must carry that ending.
BENCHMARK(BM_KitPile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLibraryPile)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchPile

int main(int argc, char** argv)
{
    std::printf("Solver iterations a step, both sides: %d\n", BenchPile::kSolverIterations);
    return RunBenchmarksWithRatios(argc, argv, {{"BM_KitPile/real_time", "BM_BareLibraryPile/real_time", 1.2}});
}
