// Loading a scene of 10,000 objects (5,000 game objects with their transforms) with its shared
// assets from the player data archive, through the scene load operation in the first-scene mode:
// archive block reads and LZ4 decompression, the serialized-file reads on the loading thread (their
// blocks fetched by the asynchronous read manager), the integration of the assets and the
// activation of the scene on the main thread. Each iteration destroys what the previous one
// loaded, outside the timing, so every load reads everything.

#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerDataArchive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
const int kGameObjectCount = 5000;
const int kTextureCount = 16;

Object* NewNamed(int classID, const std::string& name)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->InitializeDefaults();
    object->SetName(name.c_str());
    return object;
}

// The bytes of a serialized file holding the objects, which are destroyed afterwards.
bool WriteFileBytes(const char* path, const std::vector<Object*>& objects, dynamic_array<UInt8>& bytes)
{
    SerializedFileWriter writer(path, SerializedFileLayout());
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(*objects[i], SInt64(i + 1));
    const bool written = writer.WriteToBytes(bytes);
    if (!written)
        std::fprintf(stderr, "%s\n", writer.GetError().c_str());
    for (Object* object : objects)
        DestroySingleObject(object);
    return written;
}

// "data.orvex3d" in a fresh folder, holding "level0" and "sharedassets0.assets", mounted as the
// player data archive; the folder is the current directory.
struct Fixture
{
    std::string folder;

    Fixture()
    {
        folder = (std::filesystem::temp_directory_path() / ("orvex-bench-scenes-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        FileSystem::SetCurrentDirectory(folder.c_str());

        std::vector<Object*> assets;
        PreloadData* preload = static_cast<PreloadData*>(NewNamed(ClassID(PreloadData), "preload"));
        assets.push_back(preload);
        for (int i = 0; i < kTextureCount; ++i)
        {
            assets.push_back(NewNamed(ClassID(Texture2D), "texture " + std::to_string(i)));
            preload->GetAssets().push_back(PPtr<Object>(assets.back()));
        }
        std::vector<Object*> scene;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            Orvex::GameObject* gameObject = NewTestGameObject(("object " + std::to_string(i)).c_str(), true, false);
            gameObject->SetActive(true);
            scene.push_back(gameObject);
            scene.push_back(gameObject->QueryTransform());
        }

        dynamic_array<UInt8> shared(kMemTempAlloc);
        dynamic_array<UInt8> level(kMemTempAlloc);
        if (!WriteFileBytes("sharedassets0.assets", assets, shared) || !WriteFileBytes("level0", scene, level))
            std::abort();

        const std::string archive = folder + "/data.orvex3d";
        ArchiveStorageWriter writer;
        bool packed = writer.Begin(archive.c_str(), true, false) &&
                      writer.BeginChunkedBlock(kCompressionLz4, 1, 128 << 10) &&
                      writer.AddData(level.data(), level.size()) && writer.AddData(shared.data(), shared.size()) &&
                      writer.AddNode("level0", kArchiveNodeSerializedFile, 0, level.size()) &&
                      writer.AddNode("sharedassets0.assets", kArchiveNodeSerializedFile, level.size(), shared.size()) &&
                      writer.Finish(nullptr);
        if (!packed || !MountPlayerDataArchive(folder.c_str(), archive.c_str()))
            std::abort();
    }

    ~Fixture() { std::filesystem::remove_all(folder); }
};

// Everything the load made: game objects with their components, then the assets and managers.
void DestroyLoadedObjects()
{
    dynamic_array<SInt32> gameObjects(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(GameObject), gameObjects);
    for (SInt32 instanceID : gameObjects)
        DestroyTestHierarchy(static_cast<Orvex::GameObject*>(Object::IDToPointer(instanceID)));
    GetRuntimeSceneManager().UnloadAllScenes();
    dynamic_array<SInt32> others(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Object), others);
    for (SInt32 instanceID : others)
        DestroySingleObject(Object::IDToPointer(instanceID));
}

void BM_LoadSceneFromArchive(benchmark::State& state)
{
    static Fixture fixture;
    for (auto _ : state)
    {
        Scene* scene = GetRuntimeSceneManager().LoadScene("Assets/Bench.scene", "level0", "sharedassets0.assets",
                                                          GUID(), 0, kLoadSceneFirstScene);
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        if (GetLoadedObjectCount() < size_t(2 * kGameObjectCount + kTextureCount + 1))
            state.SkipWithError("the scene did not load");
        DestroyLoadedObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * 2 * kGameObjectCount);
}

BENCHMARK(BM_LoadSceneFromArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    CreatePersistentManager();
    // As in the player, serialized files read their blocks on the read manager's thread.
    CreateAsyncReadManager();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleasePreloadManager();
    CleanupPersistentManager();
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return 0;
}
