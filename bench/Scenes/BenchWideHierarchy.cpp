// Loading a first scene whose transforms hang under very wide fathers: 200,000 children under one
// father against the same 200,000 children spread over ten fathers of 20,000. Every step of the
// load that touches a children list (reading, the consistency repair, activation, the report
// walk) must stay linear in the number of children, so both shapes take about the same time; the
// ratio of the one-father load to the ten-father load is printed (target 3x).
//
// Two forms of the data: the fathers list their children (as the data builder writes them), and
// the fathers list none (the orphans are re-attached by the repair). Each iteration destroys what
// the previous one loaded, outside the timing.
//
// Destruction is timed the same way: the loaded fathers destroyed as a script destroys them (each
// with its whole subtree), and every child let go of its father one at a time in sibling order;
// both must stay linear in the number of children (target 1.3x). So must children leaving from
// the middle: every other child let go as a script walking the children by index lets them go,
// and the children let go, and destroyed, one at a time in a shuffled order (target 1.3x).

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace BenchWideHierarchy
{
const int kChildCount = 200000;
const char* const kFolder = "mem:/bench-wide-hierarchy";

// "level0" with `fathers` root game objects sharing kChildCount children evenly; with orphans the
// fathers' children lists are written empty while every child still names its father.
std::string WriteScene(int fathers, bool orphans)
{
    const std::string name = "level-" + std::to_string(fathers) + (orphans ? "-orphans" : "-listed");
    std::vector<Object*> objects;
    std::vector<Transform*> fatherTransforms;
    std::vector<Orvex::GameObject*> orphaned;
    for (int f = 0; f < fathers; ++f)
    {
        Orvex::GameObject* father = NewTestGameObject(("father " + std::to_string(f)).c_str(), true, false);
        objects.push_back(father);
        objects.push_back(father->QueryTransform());
        fatherTransforms.push_back(father->QueryTransform());
    }
    for (int i = 0; i < kChildCount; ++i)
    {
        Orvex::GameObject* child = NewTestGameObject("child", true, false);
        Transform* transform = child->QueryTransform();
        transform->SetParent(fatherTransforms[size_t(i % fathers)], Transform::kLinksOnly);
        // The father lets the child go; the child keeps naming it.
        if (orphans)
        {
            transform->RemoveFromParent(false);
            orphaned.push_back(child);
        }
        objects.push_back(child);
        objects.push_back(transform);
    }
    {
        SerializedFileWriter writer(name, SerializedFileLayout());
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], SInt64(i + 1));
        if (!writer.Write(std::string(kFolder) + "/" + name))
        {
            std::fprintf(stderr, "%s\n", writer.GetError().c_str());
            std::abort();
        }
    }
    // The objects go again, so that the load reads its own. Orphans let their father go first.
    for (Orvex::GameObject* child : orphaned)
    {
        child->QueryTransform()->SetParent(nullptr, Transform::kLinksOnly);
        DestroyTestHierarchy(child);
    }
    for (Transform* father : fatherTransforms)
        DestroyTestHierarchy(father->GetGameObjectPtr());
    return name;
}

void DestroyLoadedObjects()
{
    GetRuntimeSceneManager().UnloadAllScenes();
    dynamic_array<SInt32> others(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Object), others);
    for (SInt32 instanceID : others)
        DestroySingleObject(Object::IDToPointer(instanceID));
}

void BM_LoadWideHierarchy(benchmark::State& state, int fathers, bool orphans)
{
    const std::string level = WriteScene(fathers, orphans);
    for (auto _ : state)
    {
        Scene* scene =
            GetRuntimeSceneManager().LoadScene("Assets/Wide.scene", level.c_str(), "", GUID(), 0, kLoadSceneFirstScene);
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        if (GetLoadedObjectCount() < size_t(2 * (kChildCount + fathers)))
            state.SkipWithError("the scene did not load");
        DestroyLoadedObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * kChildCount);
}

// The root game objects of the loaded scene: the fathers.
std::vector<SInt32> LoadFathers(const std::string& level, int fathers)
{
    GetRuntimeSceneManager().LoadScene("Assets/Wide.scene", level.c_str(), "", GUID(), 0, kLoadSceneFirstScene);
    std::vector<SInt32> roots;
    dynamic_array<SInt32> transforms(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Transform), transforms);
    for (SInt32 instanceID : transforms)
    {
        Transform* transform = static_cast<Transform*>(Object::IDToPointer(instanceID));
        if (transform != nullptr && transform->GetParent() == nullptr && transform->GetGameObjectPtr() != nullptr)
            roots.push_back(transform->GetGameObjectPtr()->GetInstanceID());
    }
    if (int(roots.size()) != fathers)
    {
        std::fprintf(stderr, "%zu fathers loaded, %d expected\n", roots.size(), fathers);
        std::abort();
    }
    return roots;
}

// The children of every father in one shuffled order (the same for both shapes' children).
std::vector<SInt32> ShuffledChildren(const std::vector<SInt32>& roots)
{
    std::vector<SInt32> children;
    for (SInt32 root : roots)
    {
        Transform* father = static_cast<Orvex::GameObject*>(Object::IDToPointer(root))->QueryTransform();
        for (int i = 0; i < father->GetChildCount(); ++i)
            children.push_back(father->GetChild(i).GetInstanceID());
    }
    std::shuffle(children.begin(), children.end(), std::mt19937(17));
    return children;
}

Transform* FatherOf(SInt32 root)
{
    return static_cast<Orvex::GameObject*>(Object::IDToPointer(root))->QueryTransform();
}

Transform* TransformOf(SInt32 child)
{
    return static_cast<Transform*>(Object::IDToPointer(child));
}

// Each iteration loads the fathers (untimed), picks what the removal works on (untimed: the
// fathers, or their children shuffled), times the removal, and destroys what is left (untimed).
// `destroyed` says that the removal destroys transforms: fewer than all children may stay alive.
template<typename Pick, typename Remove>
void TimeRemoval(benchmark::State& state, int fathers, SInt64 items, bool destroyed, Pick pick, Remove remove)
{
    const std::string level = WriteScene(fathers, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<SInt32> picked = pick(LoadFathers(level, fathers));
        state.ResumeTiming();
        for (SInt32 id : picked)
            remove(id);
        state.PauseTiming();
        if (destroyed && Transform::GetLiveCount() >= size_t(kChildCount))
            state.SkipWithError("the removal left every transform alive");
        DestroyLoadedObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * items);
}

std::vector<SInt32> TheFathers(std::vector<SInt32> roots)
{
    return roots;
}

void BM_DestroyWideHierarchy(benchmark::State& state, int fathers)
{
    TimeRemoval(state, fathers, kChildCount, true, TheFathers,
                [](SInt32 root) { DestroyObjectChecked(Object::IDToPointer(root)); });
}

void BM_LetChildrenGoOneByOne(benchmark::State& state, int fathers)
{
    TimeRemoval(state, fathers, kChildCount, false, TheFathers, [](SInt32 root) {
        Transform* father = FatherOf(root);
        while (father->GetChildCount() > 0)
            father->GetChild(0).SetParent(nullptr, Transform::kLinksOnly);
    });
}

// Every other child: the one at each index goes, and the next one takes its index.
void BM_LetEveryOtherChildGo(benchmark::State& state, int fathers)
{
    TimeRemoval(state, fathers, kChildCount / 2, false, TheFathers, [](SInt32 root) {
        Transform* father = FatherOf(root);
        for (int i = 0; i < father->GetChildCount(); ++i)
            father->GetChild(i).SetParent(nullptr, Transform::kLinksOnly);
    });
}

void BM_LetChildrenGoShuffled(benchmark::State& state, int fathers)
{
    TimeRemoval(state, fathers, kChildCount, false, ShuffledChildren,
                [](SInt32 child) { TransformOf(child)->SetParent(nullptr, Transform::kLinksOnly); });
}

void BM_DestroyChildrenShuffled(benchmark::State& state, int fathers)
{
    TimeRemoval(state, fathers, kChildCount, true, ShuffledChildren,
                [](SInt32 child) { DestroyObjectChecked(TransformOf(child)->GetGameObjectPtr()); });
}

BENCHMARK_CAPTURE(BM_DestroyWideHierarchy, 1x200000, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DestroyWideHierarchy, 10x20000, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetChildrenGoOneByOne, 1x200000, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetChildrenGoOneByOne, 10x20000, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetEveryOtherChildGo, 1x200000, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetEveryOtherChildGo, 10x20000, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetChildrenGoShuffled, 1x200000, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LetChildrenGoShuffled, 10x20000, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DestroyChildrenShuffled, 1x200000, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DestroyChildrenShuffled, 10x20000, 10)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_LoadWideHierarchy, listed_1x200000, 1, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadWideHierarchy, listed_10x20000, 10, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadWideHierarchy, orphans_1x200000, 1, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadWideHierarchy, orphans_10x20000, 10, true)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchWideHierarchy

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    CreatePersistentManager();
    GetFileSystem().GetMemoryFileSystem();
    FileSystem::SetCurrentDirectory(BenchWideHierarchy::kFolder);
    const int status = RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_LoadWideHierarchy/listed_1x200000/real_time", "BM_LoadWideHierarchy/listed_10x20000/real_time", 3.0},
         {"BM_LoadWideHierarchy/orphans_1x200000/real_time", "BM_LoadWideHierarchy/orphans_10x20000/real_time", 3.0},
         {"BM_DestroyWideHierarchy/1x200000/real_time", "BM_DestroyWideHierarchy/10x20000/real_time", 1.3},
         {"BM_LetChildrenGoOneByOne/1x200000/real_time", "BM_LetChildrenGoOneByOne/10x20000/real_time", 1.3},
         {"BM_LetEveryOtherChildGo/1x200000/real_time", "BM_LetEveryOtherChildGo/10x20000/real_time", 1.3},
         {"BM_LetChildrenGoShuffled/1x200000/real_time", "BM_LetChildrenGoShuffled/10x20000/real_time", 1.3},
         {"BM_DestroyChildrenShuffled/1x200000/real_time", "BM_DestroyChildrenShuffled/10x20000/real_time", 1.3}});
    ReleasePreloadManager();
    CleanupPersistentManager();
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return status;
}
