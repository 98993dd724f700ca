#pragma once
// Stand-ins for the graphics device layer and the procedural-material system that the loading
// code consults, each installed for the lifetime of the stand-in object.

#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IGraphicsDeviceLayer.h"
#include "Runtime/Objects/Loading/IProceduralMaterials.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

// Texture uploads: the fence of each texture is set by the test; fences complete when the test
// says so.
struct FakeGraphicsDeviceLayer : IGraphicsDeviceLayer
{
    FakeGraphicsDeviceLayer() { SetIGraphicsDeviceLayer(this); }
    ~FakeGraphicsDeviceLayer() { SetIGraphicsDeviceLayer(nullptr); }

    void AsyncUploadTimeSliceUpdate() override { ++uploadSlices; }
    UInt64 GetTextureUploadFence(Object& object) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = fencesByName.find(object.GetName());
        return found == fencesByName.end() ? 0 : found->second;
    }
    bool IsUploadFenceComplete(UInt64 fence) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return completedFences.count(fence) != 0;
    }
    void CompleteFence(UInt64 fence)
    {
        std::lock_guard<std::mutex> lock(mutex);
        completedFences.insert(fence);
    }

    int uploadSlices = 0;
    std::mutex mutex;
    // By object name: the loading thread asks before the object is registered.
    std::map<std::string, UInt64> fencesByName;
    std::set<UInt64> completedFences;
};

struct FakeProceduralMaterials : IProceduralMaterials
{
    FakeProceduralMaterials() { SetIProceduralMaterials(this); }
    ~FakeProceduralMaterials() { SetIProceduralMaterials(nullptr); }

    bool IsProcessing() override { return processing; }
    void Update(bool stopping) override { ++(stopping ? stoppingUpdates : updates); }
    void IncrementLoadsInProgress() override { loadsStarted.fetch_add(1); }

    bool processing = true;
    int updates = 0;
    int stoppingUpdates = 0;
    std::atomic<int> loadsStarted{0};
};
