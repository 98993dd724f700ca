// A program shaped like the map application's script code: worker threads attach, make markers and
// post closures to a task queue, and end (some without detaching); the main thread drains the
// queue into layers, walks them through the enumerator interface as a coroutine would, prunes them
// and measures a large route, collecting all along. Run it with collection stress
// (KESTRO_GC_STRESS=N) under AddressSanitizer: a reference kept where the collector does not look
// then loses its object at once.
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/ScriptLike/MapScripts.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Kestro/Thread.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ScriptLikeProgram
{
using MapScripts::Marker;
using MapScripts::MarkerLayer;
using MapScripts::TaskQueue;

constexpr int kRounds = 4;
constexpr int kWorkers = 4;
constexpr int kMarkersPerWorker = 40;

std::string Title(int round, int worker, int index)
{
    return "r" + std::to_string(round) + "-w" + std::to_string(worker) + "-" + std::to_string(index);
}

// One worker's life: attach, post a closure per marker, end. Odd workers end still attached and
// are detached by the runtime as their thread ends.
void RunWorker(Kestro::GCHandle layerHandle, Kestro::GCHandle queueHandle, int round, int worker,
               std::atomic<int>& progress)
{
    Kestro::Thread* thread = Kestro::ThreadAttach(Kestro::GetRootDomain());
    auto* layer = static_cast<MarkerLayer*>(Kestro::GCHandleGetTarget(layerHandle));
    auto* queue = static_cast<TaskQueue*>(Kestro::GCHandleGetTarget(queueHandle));
    for (int i = 0; i < kMarkersPerWorker; ++i)
    {
        Marker* marker = Marker::Create(Title(round, worker, i), MapScripts::Vector2{float(worker), float(i)});
        Kestro::String::New("garbage of " + Title(round, worker, i));
        // The closure is the marker's only holder until the main thread runs it; it posts a second
        // closure that visits the marker as many times as its index is odd.
        queue->Post(Kestro::DelegateRef<void()>::New([layer, queue, marker, i] {
            layer->Add(marker);
            if (i % 2 == 1)
                queue->Post(Kestro::DelegateRef<void()>::New([marker] { marker->Visit(); }));
        }));
        progress.fetch_add(1);
        progress.notify_all();
    }
    if (worker % 2 == 0)
        Kestro::ThreadDetach(thread);
}

class ScriptLikeProgramTest : public KestroTest::RuntimeTest
{};

TEST_F(ScriptLikeProgramTest, MarkersClosuresAndWorkerThreadsSurviveCollections)
{
    // The engine holds its script objects through handles only.
    Kestro::GCHandle layerHandle = Kestro::GCHandleNew(MarkerLayer::Create("Pins"), Kestro::kGCHandleStrong);
    Kestro::GCHandle queueHandle = Kestro::GCHandleNew(TaskQueue::Create(), Kestro::kGCHandleStrong);
    Kestro::Method* moveNext = Kestro::ClassOf<Kestro::IEnumerator>()->FindMethod("MoveNext", 0);
    Kestro::Method* getCurrent = Kestro::ClassOf<Kestro::IEnumerator>()->FindMethod("get_Current", 0);
    std::int32_t expectedCount = 0;

    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::thread> workers;
        std::atomic<int> finished{0};
        std::atomic<int> progress{0};
        for (int worker = 0; worker < kWorkers; ++worker)
        {
            workers.emplace_back([&, round, worker] {
                RunWorker(layerHandle, queueHandle, round, worker, progress);
                ++finished;
                progress.fetch_add(1);
                progress.notify_all();
            });
        }
        // Drain and collect while the workers run. Each collection waits for a worker to have
        // moved on since the last one: collections back to back hold the heap's lock nearly all
        // the time, and under collection stress the workers then starve.
        auto* queue = static_cast<TaskQueue*>(Kestro::GCHandleGetTarget(queueHandle));
        int seen = progress.load();
        while (finished.load() < kWorkers)
        {
            queue->Drain();
            Kestro::GCCollect();
            progress.wait(seen);
            seen = progress.load();
        }
        for (std::thread& worker : workers)
            worker.join();
        queue->Drain();
        Kestro::GCCollect();

        auto* layer = static_cast<MarkerLayer*>(Kestro::GCHandleGetTarget(layerHandle));
        expectedCount += kWorkers * kMarkersPerWorker;
        ASSERT_EQ(expectedCount, layer->m_Markers.Count()) << "round " << round;
        EXPECT_EQ(layer->m_Added, layer->m_Markers.Count() + round * kWorkers * kMarkersPerWorker / 2);
        for (int worker = 0; worker < kWorkers; ++worker)
        {
            Marker* marker = layer->Find(Title(round, worker, kMarkersPerWorker - 1));
            ASSERT_NE(nullptr, marker);
            EXPECT_EQ(float(worker), marker->m_Position.x);
            EXPECT_EQ(1, marker->m_Visits);
            EXPECT_TRUE(marker->m_Tags.GetAt(0)->Equals("tag of " + Title(round, worker, kMarkersPerWorker - 1)));
        }

        // The engine steps an enumerator over the layer through the interface, as a coroutine.
        auto* walk =
            static_cast<MapScripts::MarkerWalk*>(Kestro::Object::New(Kestro::ClassOf<MapScripts::MarkerWalk*>()));
        walk->m_Layer = layer;
        std::int32_t walked = 0;
        Kestro::Exception* exception = nullptr;
        for (;;)
        {
            bool more = false;
            ASSERT_TRUE(Kestro::InvokeForValue(moveNext, walk, nullptr, &more, &exception));
            if (!more)
                break;
            auto* current = static_cast<Marker*>(Kestro::Invoke(getCurrent, walk, nullptr, &exception));
            ASSERT_NE(nullptr, current);
            EXPECT_EQ(layer->m_Markers.GetAt(walked++), current);
        }
        EXPECT_EQ(layer->m_Markers.Count(), walked);

        // Half the markers of the round were never visited: prune them, keep the rest.
        std::int32_t removed = layer->RemoveLessVisitedThan(1);
        EXPECT_EQ(kWorkers * kMarkersPerWorker / 2, removed);
        expectedCount -= removed;
        Kestro::GCCollect();
        for (Marker* marker : layer->m_Markers)
            ASSERT_EQ(1, marker->m_Visits);
    }

    // A route over 1 MiB of points, measured through element pointers only.
    constexpr std::int32_t kPoints = 128 * 1024;
    auto* route = MapScripts::Route::Create(kPoints);
    Kestro::GCCollect();
    EXPECT_EQ(double(kPoints - 1), route->Length());

    auto* queue = static_cast<TaskQueue*>(Kestro::GCHandleGetTarget(queueHandle));
    EXPECT_EQ(kRounds * kWorkers * kMarkersPerWorker * 3 / 2, queue->m_Ran);
    Kestro::GCHandleFree(layerHandle);
    Kestro::GCHandleFree(queueHandle);
}
} // namespace ScriptLikeProgram
