#pragma once
// The GI kit's update manager: it holds the systems and probe sets of the scene, takes in their
// albedo and emission, the lights and the environment, and in each update step solves the light
// bouncing between all clusters of all systems and writes every system's outputs into the
// textures the system's owner handed it.
//
// Every change goes through a command. With a thread group the manager runs a worker thread of its
// own: commands queue for it, and an update step hands the solve to it and waits until it is
// done, the solve's stages running on the group's threads. Without one, commands run at once.
//
//   MultithreadCpuUpdateManager manager(properties, nullptr);
//   CpuSystem* system = nullptr;
//   manager.AllocateSystem(core, workspace, visibility, 1, system);
//   manager.AddSystem(system);
//   manager.Enqueue(SetParameterCommand<BaseSystem, SystemAlbedoData>(guid, {albedo, emissive}));
//   manager.Update();
//
// The solve (one bounce per step, so a scene converges over a few steps): for cluster i,
//   gathered_i = sum of F_ij x B_j over its form factors, B the exitance of the previous step
//   irradiance_i = indirectScale x (gathered_i + environment_i)
//   B_i = emission_i + albedo_i x (direct_i + environment_i + bounceScale x gathered_i)
// where direct_i is the lights' light, environment_i the sky's light through the cluster's
// visibility, both arriving at the cluster.

#include "Platform/Enlighten/EnlightenGpuTextures.h"
#include "Platform/Enlighten/EnlightenLights.h"
#include "Platform/Enlighten/EnlightenMaterials.h"
#include "Platform/Enlighten/EnlightenSystem.h"
#include "Platform/Enlighten/EnlightenThreads.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Enlighten
{
class MultithreadCpuUpdateManager;

// The format of the outputs the solve writes: 8-bit RGBM.
enum
{
    kOutputFormatRGBM = 1
};

// What the manager is built from.
struct UpdateManagerProperties
{
    IGpuTextureAllocator* textureAllocator = nullptr;
    int32_t values[15] = {};
    IThreadGroup* threadGroup = nullptr; // null: unthreaded
};

// The properties the engine's settings give.
struct UpdateProperties
{
    int32_t updateMode = 1;
    float indirectOutputScale = 1.0F;
    float bounceScale = 0.9F;
    float temporalCoherenceThreshold = 1.0F;
    float fifth = 0.0625F;
    float sixth = 1.0F;
    int32_t seventh = 0;
    uint8_t bytes[4] = {0, 1, 1, 1};
    uint8_t forced = 0;
};

// The 12 floats of one probe's output: three bands of four for red, green and blue.
struct ProbeOutput
{
    float values[12];
};

class BaseProbeSet
{
public:
    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_EnvironmentGuid;
    const RadProbeSetCore* m_Core = nullptr;
    const void* m_Positions = nullptr;
    int m_OutputKind = 0;
    ProbeOutput* m_Output = nullptr;
    bool m_NewOutput = false;
};

// One change of the manager's state.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(MultithreadCpuUpdateManager& manager) const = 0;
};

// Points a system or probe set at an environment, or hands a system its albedo.
struct SystemAlbedoData
{
    const AlbedoBuffer* albedo;
    const EmissiveBuffer* emissive;
};
template<typename Target, typename Value>
class SetParameterCommand : public Command
{
public:
    SetParameterCommand(const Geo::GeoGuid& guid, const Value& value) : m_Guid(guid), m_Value(value) {}
    void Execute(MultithreadCpuUpdateManager& manager) const override;

private:
    Geo::GeoGuid m_Guid;
    Value m_Value;
};

template<typename Light>
class UpdateLightCommandGeneric : public Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const LightUpdateValues& values) : m_Light(light), m_Values(values) {}
    void Execute(MultithreadCpuUpdateManager& manager) const override;

private:
    Light m_Light;
    LightUpdateValues m_Values;
};

// Runs a function on the worker, with the manager (a copy request of the solve's state, say).
class WorkerFunctionParameterCommand : public Command
{
public:
    explicit WorkerFunctionParameterCommand(std::function<void(MultithreadCpuUpdateManager&)> function)
        : m_Function(std::move(function))
    {
    }
    void Execute(MultithreadCpuUpdateManager& manager) const override { m_Function(manager); }

private:
    std::function<void(MultithreadCpuUpdateManager&)> m_Function;
};

class MultithreadCpuUpdateManager
{
public:
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* reserved);
    virtual ~MultithreadCpuUpdateManager();
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    virtual void Release() = 0;
    // One step: the queued commands, then one solve of every system whose counter allows it.
    // Nothing at all without systems, probe sets and queued commands.
    virtual void Update();
    // The system the manager makes for data; the owner's class in place of the plain one.
    virtual CpuSystem* CreateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                    const VisibilityData* visibility) = 0;

    bool IsThreaded() const { return m_ThreadGroup != nullptr; }
    // Where the kit's own textures (dynamic cube maps) would come from.
    IGpuTextureAllocator* GetTextureAllocator() const { return m_TextureAllocator; }
    // Waits until every queued command ran.
    void FlushCommands();
    // Ends the worker (the thread group stops with it).
    void Shutdown();
    // The worker has reached its update limit (it never runs ahead of the caller here).
    bool IsUpdateLimitReached() const { return false; }

    // Queues a copy of the command for the worker, or runs it at once when unthreaded.
    template<typename T>
    void Enqueue(const T& command)
    {
        Post([this, command]() { command.Execute(*this); });
    }
    void Post(std::function<void()> work);

    bool AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace, const VisibilityData* visibility,
                        int flags, CpuSystem*& system);
    bool AddSystem(CpuSystem* system);
    void RemoveAndDeleteSystem(const Geo::GeoGuid& guid);
    bool AllocateProbeSet(const RadProbeSetCore* core, int reserved, const void* positions, int outputKind,
                          ProbeOutput* output, BaseProbeSet*& probeSet);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveAndDeleteProbeSet(const Geo::GeoGuid& guid);
    void SetUpdateProperties(const UpdateProperties& properties);
    void SetAllUpdateCounters(int counter);
    void MarkAllForUpdate() { SetAllUpdateCounters(-1); }
    // The environment: 6 faces of resolution x resolution float4 values (+X, -X, +Y, -Y, +Z, -Z),
    // or no values (black).
    void SetEnvironment(const Geo::GeoGuid& guid, int resolution, const float* values);
    void SetEnvironment(const Geo::GeoGuid& guid);
    void RemoveLight(const Geo::GeoGuid& guid);
    // True once after a step wrote new output for the probe set.
    bool ProbeSetHasNewOutput(const Geo::GeoGuid& guid);

    // The worker's side of the commands; they run on the worker (or at once when unthreaded).
    void DoAddSystem(CpuSystem* system);
    void DoRemoveSystem(const Geo::GeoGuid& guid);
    void DoAddProbeSet(BaseProbeSet* probeSet);
    void DoRemoveProbeSet(const Geo::GeoGuid& guid);
    void DoSetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
    void DoSetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment);
    void DoSetSystemAlbedo(const Geo::GeoGuid& system, const SystemAlbedoData& albedo);
    void DoUpdateLight(const LightInput& light);

    // Read on the worker or, between steps, by the caller.
    int GetSystemCount() const { return int(m_Systems.size()); }
    int GetMaxUpdateCounter() const;
    size_t GetLightCount() const { return m_Lights.size(); }
    const UpdateProperties& GetUpdateProperties() const { return m_UpdateProperties; }
    int GetPropertiesUpdateCount() const { return m_PropertiesUpdates; }
    int GetEnvironmentUpdateCount() const { return m_EnvironmentUpdates; }
    // A system's per-cluster irradiance and exitance after the last step (linear RGB), or null.
    const Colour* GetSystemIrradiance(const Geo::GeoGuid& guid) const;
    // The system's input lighting (the light arriving at each cluster) of the last step; empty
    // for a system the manager does not hold. Read on the worker (a copy request's command).
    std::vector<Colour> CopyInputLightingBuffer(const Geo::GeoGuid& guid) const;
    const Colour* GetSystemExitance(const Geo::GeoGuid& guid) const;

private:
    struct SystemState
    {
        CpuSystem* system = nullptr;
        SystemAlbedoData albedo = {nullptr, nullptr};
        int updateCounter = -1;
        std::vector<Colour> direct, exitance, nextExitance, irradiance;
        std::vector<const Colour*> sources;     // exitance of each source system, null when unusable
        std::vector<uint32_t> sourceClusterEnd; // per source: 1 + the largest cluster its factors name
        std::vector<Colour> gathered;
        Colour environment[6] = {};
    };
    struct GuidLess
    {
        bool operator()(const Geo::GeoGuid& a, const Geo::GeoGuid& b) const { return a < b; }
    };

    void WorkerMain();
    void RunCommandsLocked(std::unique_lock<std::mutex>& lock);
    void Solve();
    void SolveInputLighting(SystemState& state);
    void SolveSystem(SystemState& state);
    void WriteOutputs(SystemState& state);
    void WriteProbes(BaseProbeSet& probeSet);
    void RunStage(std::vector<WorkerTask>& tasks, const char* name);

    IGpuTextureAllocator* m_TextureAllocator;
    IThreadGroup* m_ThreadGroup;
    UpdateProperties m_UpdateProperties;
    int m_PropertiesUpdates = 0;
    int m_EnvironmentUpdates = 0;
    std::map<Geo::GeoGuid, SystemState, GuidLess> m_Systems;
    std::map<Geo::GeoGuid, BaseProbeSet*, GuidLess> m_ProbeSets;
    std::map<Geo::GeoGuid, LightInput, GuidLess> m_Lights;
    std::vector<LightInput> m_LightList; // the lights of the step being solved
    std::vector<float> m_Environment;
    int m_EnvironmentResolution = 0;

    // The worker and its queue.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::vector<std::function<void()>> m_Queue;
    // Commands taken from the queue are running (on whichever thread runs them).
    bool m_WorkerBusy = false;
    bool m_Running = false;
    bool m_Quit = false;
    std::thread m_Worker;
    MultithreadCpuWorker m_StageWorker;
    std::vector<TaskProcessor> m_Processors;
};

template<>
inline void SetParameterCommand<BaseSystem, Geo::GeoGuid>::Execute(MultithreadCpuUpdateManager& manager) const
{
    manager.DoSetSystemEnvironment(m_Guid, m_Value);
}
template<>
inline void SetParameterCommand<BaseProbeSet, Geo::GeoGuid>::Execute(MultithreadCpuUpdateManager& manager) const
{
    manager.DoSetProbeSetEnvironment(m_Guid, m_Value);
}
template<>
inline void SetParameterCommand<BaseSystem, SystemAlbedoData>::Execute(MultithreadCpuUpdateManager& manager) const
{
    manager.DoSetSystemAlbedo(m_Guid, m_Value);
}
template<typename Light>
inline void UpdateLightCommandGeneric<Light>::Execute(MultithreadCpuUpdateManager& manager) const
{
    manager.DoUpdateLight(LightInput::From(m_Light, m_Values));
}

// An input point of a system's workspace: its cluster's position and normal.
struct InputDebugPoint
{
    float position[3];
    float normal[3];
    uint32_t flags;
};
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputDebugPoint& point);
// The light of the point in a copied input lighting buffer.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const std::vector<Colour>& buffer, int index,
                                    Colour& colour);

// RGBM of a linear value with the range 5: value = rgb x 5 x m (gammaExponent 1), or
// (5 x m)^gammaExponent x rgb for outputs decoded in gamma space.
void EncodeRGBM(const Colour& value, float gammaExponent, uint8_t* texel);
}
