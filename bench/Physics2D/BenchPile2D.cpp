// 1,000 boxes falling into a pile in a walled pit, 200 fixed steps of 0.02 s: through the engine
// (bodies and colliders as components, the manager's fixed step with its contact filter and pose
// write-back to the transforms) against the same world stepped by bare Box2D calls, written here
// as the reference. Both build their world in every iteration; both piles come to the same height
// (checked before timing). The ratio is printed (target 1.2x).

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchPile2D
{
constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr int kSteps = 200;
constexpr float kStep = 0.02F;
constexpr float kPitHalfWidth = 20.0F;

b2Vec2 StartOf(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    // Every other row shifted by a quarter box, so that the pile settles unevenly.
    return b2Vec2(-kColumns * 0.6F + float(column) * 1.2F + float(row % 2) * 0.25F, 2.0F + float(row) * 1.2F);
}

// The pit: a floor and two walls.
void AddPit(b2Body& ground, void* userData)
{
    const b2Vec2 corners[4] = {b2Vec2(-kPitHalfWidth, 60), b2Vec2(-kPitHalfWidth, 0), b2Vec2(kPitHalfWidth, 0),
                               b2Vec2(kPitHalfWidth, 60)};
    for (int i = 0; i < 3; ++i)
    {
        b2EdgeShape edge;
        edge.SetTwoSided(corners[i], corners[i + 1]);
        b2FixtureDef definition;
        definition.shape = &edge;
        definition.userData.pointer = reinterpret_cast<uintptr_t>(userData);
        ground.CreateFixture(&definition);
    }
}

float Highest(b2World& world)
{
    float top = -1e9F;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody)
            top = std::fmax(top, body->GetPosition().y);
    }
    return top;
}

// The reference: the same world with plain Box2D calls.
float RunReference()
{
    b2World world(b2Vec2(0.0F, -9.81F));
    b2BodyDef groundDefinition;
    AddPit(*world.CreateBody(&groundDefinition), nullptr);
    b2PolygonShape box;
    box.SetAsBox(0.5F, 0.5F);
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position = StartOf(i);
        definition.angularDamping = 0.05F;
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0F;
        world.CreateBody(&definition)->CreateFixture(&fixture);
    }
    for (int step = 0; step < kSteps; ++step)
        world.Step(kStep, 8, 3);
    return Highest(world);
}

// A unit box collider, or (pit) the pit's three edges, on the body the base chooses.
class BenchCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(BenchCollider2D, Collider2D, 310)

public:
    explicit BenchCollider2D(MemoryLabel label) : Collider2D(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(BenchCollider2D, label)(label); }

    bool pit = false;

protected:
    void CreateFixtures(int) override
    {
        Matrix4x4f pose;
        b2Body* body = nullptr;
        ComputeBodyPose(pose, body, nullptr);
        if (pit)
        {
            // The pit stands at the origin of the ground body.
            AddPit(*body, this);
            for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                if (fixture->GetUserData().pointer == reinterpret_cast<uintptr_t>(this))
                    TrackFixture(fixture);
            }
            FinishFixtures(pose, *body);
            return;
        }
        b2PolygonShape box;
        box.SetAsBox(0.5F, 0.5F);
        b2FixtureDef definition;
        definition.shape = &box;
        definition.density = 1.0F;
        AddFixture(*body, definition);
        FinishFixtures(pose, *body);
    }
};

float RunEngine()
{
    Physics2DWorld::DestroyWorld();
    Physics2DWorld::CreateWorld(b2Vec2(0.0F, -9.81F));
    std::vector<Orvex::GameObject*> objects;
    objects.reserve(kColumns * kRows + 1);
    Orvex::GameObject* pit = NewTestGameObject("pit", true, false);
    BenchCollider2D* pitCollider = static_cast<BenchCollider2D*>(
        Object::Produce(BenchCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    pitCollider->pit = true;
    pit->AddComponentInternal(*pitCollider);
    pit->Activate();
    objects.push_back(pit);
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        Orvex::GameObject* gameObject = NewTestGameObject("box", true, true);
        const b2Vec2 start = StartOf(i);
        gameObject->QueryTransform()->SetPosition(Vector3f(start.x, start.y, 0.0F));
        Rigidbody2D* body =
            static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*body);
        body->CreateBody(b2_dynamicBody);
        gameObject->AddComponentInternal(*static_cast<BenchCollider2D*>(
            Object::Produce(BenchCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        objects.push_back(gameObject);
    }
    Physics2DManager& manager = *GetPhysics2DManager();
    for (int step = 0; step < kSteps; ++step)
        manager.Simulate();
    const float top = Highest(*GetPhysics2DWorld());
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyTestHierarchy(*it);
    return top;
}

void BM_EnginePile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RunEngine());
}

void BM_ReferencePile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RunReference());
}

BENCHMARK(BM_EnginePile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePile)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchPile2D

int main(int argc, char** argv)
{
    using namespace BenchPile2D;
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    ClassRegistry& registry = GetClassRegistry();
    registry.RegisterClassType(Rigidbody2D::kClassID, ClassID(Behaviour), "Rigidbody2D", int(sizeof(Rigidbody2D)),
                               &Rigidbody2D::Create, false);
    registry.RegisterClassType(BenchCollider2D::kClassID, ClassID(Collider2D), "BenchCollider2D",
                               int(sizeof(BenchCollider2D)), &BenchCollider2D::Create, false);
    registry.BuildDerivationMatrix();
    Physics2DModuleStart();
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(ClassID(Physics2DSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->InitializeDefaults();
    SetManagerInTable(Physics2DSettings::kManagerTableSlot, settings);

    // Both piles settle to the same height (within a box: the solvers see the pairs in another order).
    const float engineTop = RunEngine();
    const float referenceTop = RunReference();
    if (!(std::fabs(engineTop - referenceTop) < 1.0F))
    {
        std::fprintf(stderr, "the piles differ: %g (engine) against %g (reference)\n", engineTop, referenceTop);
        return 1;
    }
    const int status =
        RunBenchmarksWithRatios(argc, argv, {{"BM_EnginePile/real_time", "BM_ReferencePile/real_time", 1.2}});
    SetManagerInTable(Physics2DSettings::kManagerTableSlot, nullptr);
    DestroySingleObject(settings);
    Physics2DModuleShutdown();
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return status;
}
