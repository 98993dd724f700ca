// 1,000 skeletons of 60 bones animated per frame through their Animators: each plays a mixer that
// blends two clips of the skeleton's 60 bone positions (the blend of two motions a two-state
// character plays), evaluated and written back in the animators' jobs across the cores. Beside it
// the plain baseline: the same sampling of two clips, the blend and the local-to-global of the 60
// bones, as straight loops on one thread per core. The ratio of the two is printed (target 1.5x).
//
// The animators' frame is the player's: the director's clock moves every graph a 60th of a second,
// then its prepare and process passes (stages 3 and 4) run; the transforms' world matrices are not
// asked for.

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Testing/AnimatorTestClips.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace BenchAnimators
{
const int kSkeletonCount = 1000;
const int kBoneCount = 60;
const double kFrameTime = 1.0 / 60.0;

// Bone i hangs under bone (i - 1) / 2; bone 0 under the skeleton's root.
int ParentOf(int bone)
{
    return bone == 0 ? -1 : (bone - 1) / 2;
}

std::vector<std::string> BonePaths()
{
    std::vector<std::string> paths;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        std::string path = "b" + std::to_string(bone);
        for (int parent = ParentOf(bone); parent != -1; parent = ParentOf(parent))
            path = "b" + std::to_string(parent) + "/" + path;
        paths.push_back(path);
    }
    return paths;
}

// The two motions: every bone sways along x, or along y, by an amount of its own.
std::vector<Vector3f> Keys(int clip, bool end)
{
    std::vector<Vector3f> keys;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        const float step = end ? 0.01F * float(bone + 1) : 0.0F;
        keys.push_back(clip == 0 ? Vector3f(0.1F + step, 0.1F, 0.0F) : Vector3f(0.1F, 0.1F + step, 0.0F));
    }
    return keys;
}

double s_Clock = 0.0;
double ReadClock()
{
    return s_Clock;
}

struct Character
{
    Orvex::GameObject* root;
    Animator* animator;
    AnimationMixerPlayable* mixer;
    std::vector<Transform*> bones;
};

struct Scene
{
    kinovar::memory::KinovarAllocator heap{kMemAnimation};
    AnimationClip* clips[2] = {};
    std::vector<Character> characters;

    Scene()
    {
        const std::vector<std::string> paths = BonePaths();
        for (int c = 0; c < 2; ++c)
            clips[c] = AnimatorTestClips::NewMovingClip(paths, Keys(c, false), Keys(c, true), {});
        for (int s = 0; s < kSkeletonCount; ++s)
        {
            Orvex::GameObject* root = NewTestGameObject("Skeleton");
            std::vector<Transform*> bones;
            for (int bone = 0; bone < kBoneCount; ++bone)
            {
                Orvex::GameObject* child = NewTestGameObject(("b" + std::to_string(bone)).c_str());
                const int parent = ParentOf(bone);
                child->QueryTransform()->SetParent(parent == -1 ? root->QueryTransform() : bones[size_t(parent)],
                                                   Transform::kLocalValuesStay);
                bones.push_back(child->QueryTransform());
            }
            auto* animator =
                static_cast<Animator*>(Object::Produce(ClassID(Animator), 0, kMemBaseObject, kCreateObjectDefault));
            animator->InitializeDefaults();
            root->AddComponentInternal(*animator);
            animator->PostLoad(kPostLoadCreatedFromCode);
            AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(heap);
            for (AnimationClip* clip : clips)
            {
                AnimationClipPlayable* node = CreateAnimationPlayable<AnimationClipPlayable>(heap, clip);
                node->SetPlayState(Playable::kPlaying);
                Playable::Connect(node, mixer, -1, -1);
            }
            Playable::SetInputWeight(mixer, 0, 0.5F);
            Playable::SetInputWeight(mixer, 1, 0.5F);
            mixer->SetPlayState(Playable::kPlaying);
            animator->Play(mixer, nullptr);
            characters.push_back(Character{root, animator, mixer, bones});
        }
    }

    ~Scene()
    {
        for (Character& character : characters)
            character.animator->Stop();
        GetDirectorManager()->RunStage(3);
        for (Character& character : characters)
        {
            character.animator->SetControllerPlayable(nullptr);
            ReleaseResourcesRecursive(character.mixer);
            character.mixer->DestroyTree(heap);
            DestroyTestHierarchy(character.root);
        }
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }

    void Frame()
    {
        // The player's frame clock: the time steps a 60th of a second (the capture rate) and the
        // director advances every playing graph by it.
        GetTimeManager().Update();
        GetDirectorManager()->AdvanceFrameGraphs();
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
    }

    // The frames that are timed, apart from the first (which binds): a profiler can count them alone
    // (callgrind --toggle-collect='BenchAnimators::Scene::TimedFrame()').
    __attribute__((noinline)) void TimedFrame() { Frame(); }
};

// Whether every bone of every skeleton stands where the plain loop's sampling and blend put it at
// the animators' clock: both sides do the same work.
bool PosesMatchThePlainLoop(const Scene& scene)
{
    const std::vector<Vector3f> keys[2][2] = {{Keys(0, false), Keys(0, true)}, {Keys(1, false), Keys(1, true)}};
    for (const Character& character : scene.characters)
    {
        const float t = std::min(float(character.animator->GetGraph()->GetFrameData().time), 1.0F);
        for (int bone = 0; bone < kBoneCount; ++bone)
        {
            const Vector3f a = keys[0][0][size_t(bone)] + (keys[0][1][size_t(bone)] - keys[0][0][size_t(bone)]) * t;
            const Vector3f b = keys[1][0][size_t(bone)] + (keys[1][1][size_t(bone)] - keys[1][0][size_t(bone)]) * t;
            const Vector3f expected = a * 0.5F + b * 0.5F;
            const Vector3f actual = character.bones[size_t(bone)]->GetLocalPosition();
            if (std::fabs(expected.x - actual.x) > 1e-4F || std::fabs(expected.y - actual.y) > 1e-4F ||
                std::fabs(expected.z - actual.z) > 1e-4F)
                return false;
        }
    }
    return true;
}

void BM_AnimatorsThroughJobs(benchmark::State& state)
{
    Scene scene;
    scene.Frame();
    if (!scene.characters[0].animator->IsInitializedAndBound())
    {
        state.SkipWithError("the animators did not bind their clips");
        return;
    }
    if (!(scene.characters.back().animator->GetGraph()->GetFrameData().time > 0.0))
    {
        state.SkipWithError("the animators' clock did not move");
        return;
    }
    if (!PosesMatchThePlainLoop(scene))
    {
        state.SkipWithError("the animators' poses differ from the plain loop's");
        return;
    }
    for (auto _ : state)
        scene.TimedFrame();
    if (!PosesMatchThePlainLoop(scene))
        state.SkipWithError("the animators' poses differ from the plain loop's");
    benchmark::DoNotOptimize(scene.characters.back().root->QueryTransform()->GetLocalPosition());
    state.SetItemsProcessed(SInt64(state.iterations()) * kSkeletonCount);
}

// The baseline's data: per clip the two key frames of 60 positions; per skeleton its time, its local
// positions and its global matrices.
struct PlainSkeletons
{
    float keys[2][2][kBoneCount * 3];
    std::vector<double> times = std::vector<double>(kSkeletonCount, 0.0);
    std::vector<float> locals = std::vector<float>(size_t(kSkeletonCount) * kBoneCount * 3);
    std::vector<float> globals = std::vector<float>(size_t(kSkeletonCount) * kBoneCount * 16);

    PlainSkeletons()
    {
        for (int c = 0; c < 2; ++c)
            for (int frame = 0; frame < 2; ++frame)
            {
                const std::vector<Vector3f> values = Keys(c, frame == 1);
                for (int bone = 0; bone < kBoneCount; ++bone)
                {
                    keys[c][frame][bone * 3 + 0] = values[size_t(bone)].x;
                    keys[c][frame][bone * 3 + 1] = values[size_t(bone)].y;
                    keys[c][frame][bone * 3 + 2] = values[size_t(bone)].z;
                }
            }
    }

    void Animate(int first, int last)
    {
        for (int s = first; s < last; ++s)
        {
            times[size_t(s)] += kFrameTime;
            const float t = std::min(float(times[size_t(s)]), 1.0F);
            float* local = &locals[size_t(s) * kBoneCount * 3];
            // Sampling both clips and blending them half and half.
            for (int v = 0; v < kBoneCount * 3; ++v)
            {
                const float a = keys[0][0][v] + (keys[0][1][v] - keys[0][0][v]) * t;
                const float b = keys[1][0][v] + (keys[1][1][v] - keys[1][0][v]) * t;
                local[v] = a * 0.5F + b * 0.5F;
            }
            // Local to global: each bone's matrix is its parent's times its translation.
            float* global = &globals[size_t(s) * kBoneCount * 16];
            for (int bone = 0; bone < kBoneCount; ++bone)
            {
                float* m = global + bone * 16;
                const float* x = local + bone * 3;
                const int parent = ParentOf(bone);
                if (parent == -1)
                {
                    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x[0], x[1], x[2], 1};
                    std::copy(identity, identity + 16, m);
                    continue;
                }
                const float* p = global + parent * 16;
                const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x[0], x[1], x[2], 1};
                for (int col = 0; col < 4; ++col)
                    for (int row = 0; row < 4; ++row)
                    {
                        float sum = 0.0F;
                        for (int k = 0; k < 4; ++k)
                            sum += p[k * 4 + row] * translation[col * 4 + k];
                        m[col * 4 + row] = sum;
                    }
            }
        }
    }
};

void BM_PlainLoopPerCore(benchmark::State& state)
{
    PlainSkeletons skeletons;
    const int threads = QueryProcessorCount();
    std::vector<std::thread> workers;
    for (auto _ : state)
    {
        workers.clear();
        for (int t = 0; t < threads; ++t)
        {
            const int first = kSkeletonCount * t / threads, last = kSkeletonCount * (t + 1) / threads;
            workers.emplace_back([&skeletons, first, last] { skeletons.Animate(first, last); });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
    benchmark::DoNotOptimize(skeletons.globals.back());
    state.SetItemsProcessed(SInt64(state.iterations()) * kSkeletonCount);
}
} // namespace BenchAnimators

BENCHMARK(BenchAnimators::BM_AnimatorsThroughJobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchAnimators::BM_PlainLoopPerCore)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    CreateJobSystem();
    TimeManager::SetRealtimeClock(&BenchAnimators::ReadClock);
    auto* time =
        static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    time->InitializeDefaults();
    SetManagerInTable(TimeManager::kManagerTableSlot, time);
    time->ResetTime(true);
    time->SetCaptureFramerate(60);
    const int status = RunBenchmarksWithRatios(
        argc, argv,
        {{"BenchAnimators::BM_AnimatorsThroughJobs/real_time", "BenchAnimators::BM_PlainLoopPerCore/real_time", 1.5}});
    SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
    DestroySingleObject(time);
    TimeManager::SetRealtimeClock(nullptr);
    DestroyJobSystem();
    CallClassCleanupCallbacks();
    return status;
}
