/*
 * Keeps the systems, probe sets, lights and environment of the GI solve and changes them through
 * commands that run one at a time. Post queues a command for the worker thread, or runs it at once
 * on the caller's thread when no worker is running; FlushCommands waits until the queued ones are
 * done. Update posts Solve and waits for it. Solve spreads input lighting and then the bounce over
 * the thread group, swaps the exitance buffers of the solved systems, and writes textures and
 * probes from the result. The mutex guards the queue and its flags, not the maps, which rely on
 * commands never overlapping.
 */
#include "Platform/Enlighten/EnlightenUpdateManager.h"

#include <algorithm>
#include <cmath>

namespace Enlighten
{
namespace
{
// The face a direction falls in: +X, -X, +Y, -Y, +Z, -Z.
int DominantFace(const float* n)
{
    // Ties go to X before Y before Z, so (0.5, 0.5, 0) falls in face 0, and so does a zero vector.
    // The face numbers index the environment means that Solve builds, so both must use the same
    // order.
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    if (ax >= ay && ax >= az)
        return n[0] >= 0 ? 0 : 1;
    if (ay >= az)
        return n[1] >= 0 ? 2 : 3;
    return n[2] >= 0 ? 4 : 5;
}

Colour Scaled(const Colour& c, float s)
{
    return Colour{c.r * s, c.g * s, c.b * s, c.a};
}
}

std::vector<Colour> MultithreadCpuUpdateManager::CopyInputLightingBuffer(const Geo::GeoGuid& guid) const
{
    // Read without the mutex and without a flush, so call this while no command is running, for
    // instance after Update. The result is a copy that later solves do not touch; an unknown GUID
    // gives an empty one.
    auto found = m_Systems.find(guid);
    return found != m_Systems.end() ? found->second.direct : std::vector<Colour>();
}

int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace != nullptr ? int(workspace->clusters.Size()) : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputDebugPoint& point)
{
    if (workspace == nullptr || index < 0 || size_t(index) >= workspace->clusters.Size())
        return false;
    const Cluster& cluster = workspace->clusters[size_t(index)];
    for (int c = 0; c < 3; ++c)
    {
        point.position[c] = cluster.position[c];
        point.normal[c] = cluster.normal[c];
    }
    // The low 24 bits of flags carry the cluster index.
    point.flags = uint32_t(index) & 0xffffffu;
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const std::vector<Colour>& buffer, int index,
                                    Colour& colour)
{
    // The index is checked against the buffer, not the workspace, so the empty buffer of an
    // unknown system simply yields false.
    if (workspace == nullptr || index < 0 || size_t(index) >= buffer.size())
        return false;
    colour = buffer[size_t(index)];
    return true;
}

// Stores a colour as rgb times a shared multiplier in alpha; a reader gets it back as rgb * (5 *
// alpha) ^ gammaExponent. With exponent 1, the colour (2.5, 1.25, 0) gives m = 0.5, alpha 128/255
// and scale 2.51, hence the texel (254, 127, 0, 128).
void EncodeRGBM(const Colour& value, float gammaExponent, uint8_t* texel)
{
    const float r = std::max(0.0F, value.r), g = std::max(0.0F, value.g), b = std::max(0.0F, value.b);
    const float largest = std::max(r, std::max(g, b));
    if (largest <= 0.0F)
    {
        texel[0] = texel[1] = texel[2] = texel[3] = 0;
        return;
    }
    // The multiplier m in (0, 1] must scale the largest channel to at most 1.
    float m = std::pow(largest, 1.0F / gammaExponent) / 5.0F;
    // The lower bound keeps alpha, and with it the divisor scale, above zero. The upper bound
    // means channels beyond 5 ^ gammaExponent are clipped to 255.
    m = std::min(1.0F, std::max(m, 1.0F / 255.0F));
    // Rounded up, not to nearest: a smaller alpha would put scale below the largest channel and
    // clip it.
    const float alpha = std::ceil(m * 255.0F) / 255.0F;
    const float scale = std::pow(5.0F * alpha, gammaExponent);
    texel[0] = uint8_t(std::lround(std::min(1.0F, r / scale) * 255.0F));
    texel[1] = uint8_t(std::lround(std::min(1.0F, g / scale) * 255.0F));
    texel[2] = uint8_t(std::lround(std::min(1.0F, b / scale) * 255.0F));
    texel[3] = uint8_t(std::lround(alpha * 255.0F));
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*)
    : m_TextureAllocator(properties.textureAllocator), m_ThreadGroup(properties.threadGroup)
{
    // Without a thread group there is no worker, and each command runs inside the call that posts
    // it. The thread starts in the constructor's body because WorkerMain uses members that must
    // all exist by then.
    if (m_ThreadGroup != nullptr)
    {
        m_Running = true;
        m_Worker = std::thread([this]() { WorkerMain(); });
    }
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The worker has to be gone before the maps are emptied, since its commands use them. Systems
    // and probe sets that were added are owned here; those allocated but never added are not in
    // the maps and are not deleted.
    Shutdown();
    for (auto& entry : m_Systems)
        delete entry.second.system;
    m_Systems.clear();
    for (auto& entry : m_ProbeSets)
        delete entry.second;
    m_ProbeSets.clear();
}

void MultithreadCpuUpdateManager::Shutdown()
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Makes a second call, such as the destructor's after an explicit Shutdown, do nothing.
        if (!m_Running)
            return;
        m_Quit = true;
    }
    m_Wake.notify_all();
    // Joined without holding the mutex, which the worker needs to drain the queue and leave.
    m_Worker.join();
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Cleared before the drain, so that commands posted from now on run directly instead of
    // entering a queue nobody serves.
    m_Running = false;
    RunCommandsLocked(lock); // what was queued after the worker left
}

void MultithreadCpuUpdateManager::WorkerMain()
{
    m_ThreadGroup->StartThreads();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // The predicate is tested before sleeping, so work posted before the worker gets here is
        // not missed, and a spurious wake goes back to sleep.
        m_Wake.wait(lock, [this]() { return m_Quit || !m_Queue.empty(); });
        // The queue is drained before m_Quit is looked at, so commands queued ahead of the
        // shutdown still run.
        RunCommandsLocked(lock);
        if (m_Quit)
            break;
    }
    lock.unlock();
    m_ThreadGroup->StopThreads();
}

// Enter with the mutex held; it is held again on return but released while commands run. That lets
// other threads keep posting and lets a command take the mutex itself, as the one from
// FlushCommands does.
void MultithreadCpuUpdateManager::RunCommandsLocked(std::unique_lock<std::mutex>& lock)
{
    while (!m_Queue.empty())
    {
        std::vector<std::function<void()>> work;
        // Taking the whole batch keeps the posting order; commands posted meanwhile land in the
        // emptied queue and form the next round of the loop.
        work.swap(m_Queue);
        // While a batch runs the queue may look empty, so this flag is what tells Update that
        // commands are still in progress.
        m_WorkerBusy = true;
        lock.unlock();
        for (std::function<void()>& item : work)
            item();
        lock.lock();
        m_WorkerBusy = false;
    }
    m_Done.notify_all();
}

void MultithreadCpuUpdateManager::Post(std::function<void()> work)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Running)
    {
        // Released first because the mutex is not recursive and the command may post again or lock
        // it.
        lock.unlock();
        work();
        return;
    }
    m_Queue.push_back(std::move(work));
    lock.unlock();
    m_Wake.notify_all();
}

// Must not be called from a command on the worker: it would wait for a later command that the same
// thread has to run.
void MultithreadCpuUpdateManager::FlushCommands()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Running)
        return;
    // Done once the queue is empty and the worker is past the batch it took.
    bool flushed = false;
    // Commands run in order, so once this one has run, those queued before it have too. Capturing
    // the local flag by reference holds because the function does not return until it is set.
    m_Queue.push_back([this, &flushed]() {
        std::lock_guard<std::mutex> inner(m_Mutex);
        flushed = true;
    });
    m_Wake.notify_all();
    // The wait releases the mutex for the worker. The wake-up comes from RunCommandsLocked once
    // the queue is empty, so commands posted in the meantime may also have run by then.
    m_Done.wait(lock, [&flushed]() { return flushed; });
}

void MultithreadCpuUpdateManager::Update()
{
    {
        // Without a system or probe set a solve changes nothing; with no command waiting or
        // running either, the worker is left asleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The order of the tests matters: the maps are looked at only once the queue is known to
        // be empty and the worker idle, because commands change them without the mutex.
        if (m_Queue.empty() && !m_WorkerBusy && m_Systems.empty() && m_ProbeSets.empty())
            return;
    }
    // Returns only after the solve is finished, so results can be read straight afterwards.
    Post([this]() { Solve(); });
    FlushCommands();
}

bool MultithreadCpuUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                                 const VisibilityData* visibility, int, CpuSystem*& system)
{
    system = nullptr;
    // The solve indexes clusters, visibility and its own buffers by the same cluster number up to
    // clusterCount, so the sizes must agree exactly. Visibility may be null, which the solve
    // treats as a fully open sky.
    if (core == nullptr || workspace == nullptr || workspace->clusters.Size() != core->clusterCount ||
        (visibility != nullptr && visibility->visibility.Size() != core->clusterCount))
        return false;
    system = CreateSystem(core, workspace, visibility);
    if (system == nullptr)
        return false;
    // The output textures are asked for here, on the caller's thread, where the owner may make
    // engine objects; the solve only writes into them.
    for (int output = 0; output < 2; ++output)
        system->m_OutputTextures[output] = system->CreateOutputTexture(output, kOutputFormatRGBM);
    return true;
}

bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    // From here the manager owns the system and will delete it on removal, replacement or
    // destruction. True means queued, not yet added.
    Post([this, system]() { DoAddSystem(system); });
    return true;
}

void MultithreadCpuUpdateManager::RemoveAndDeleteSystem(const Geo::GeoGuid& guid)
{
    Post([this, guid]() { DoRemoveSystem(guid); });
}

bool MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int, const void* positions,
                                                   int outputKind, ProbeOutput* output, BaseProbeSet*& probeSet)
{
    probeSet = nullptr;
    // Only the pointers are kept, so the core and the output array must outlive the probe set. A
    // null output is accepted only when there are no probes to write.
    if (core == nullptr || (output == nullptr && core->probeCount > 0))
        return false;
    probeSet = new BaseProbeSet();
    probeSet->m_Guid = core->guid;
    probeSet->m_Core = core;
    probeSet->m_Positions = positions;
    probeSet->m_OutputKind = outputKind;
    probeSet->m_Output = output;
    return true;
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    Post([this, probeSet]() { DoAddProbeSet(probeSet); });
    return true;
}

void MultithreadCpuUpdateManager::RemoveAndDeleteProbeSet(const Geo::GeoGuid& guid)
{
    Post([this, guid]() { DoRemoveProbeSet(guid); });
}

void MultithreadCpuUpdateManager::SetUpdateProperties(const UpdateProperties& properties)
{
    Post([this, properties]() {
        m_UpdateProperties = properties;
        ++m_PropertiesUpdates;
    });
}

void MultithreadCpuUpdateManager::SetAllUpdateCounters(int counter)
{
    // Reaches the systems present when the command runs. In Solve a counter of 3 allows three more
    // solves, 0 pauses the system, and a negative value never runs out.
    Post([this, counter]() {
        for (auto& entry : m_Systems)
            entry.second.updateCounter = counter;
    });
}

void MultithreadCpuUpdateManager::SetEnvironment(const Geo::GeoGuid&, int resolution, const float* values)
{
    // Copied now because the command may run after the caller's array is gone. The layout is six
    // faces of resolution x resolution texels with four floats each: resolution 16 takes 6144
    // floats.
    std::vector<float> copy;
    if (values != nullptr && resolution > 0)
        copy.assign(values, values + size_t(resolution) * resolution * 6 * 4);
    Post([this, resolution, copy]() {
        m_Environment = copy;
        // The resolution is nonzero only together with data, which is what lets Solve index the
        // array after testing the resolution alone.
        m_EnvironmentResolution = copy.empty() ? 0 : resolution;
        ++m_EnvironmentUpdates;
    });
}

void MultithreadCpuUpdateManager::SetEnvironment(const Geo::GeoGuid& guid)
{
    // Passing no values clears the environment, so the sky becomes black.
    SetEnvironment(guid, 0, nullptr);
}

void MultithreadCpuUpdateManager::RemoveLight(const Geo::GeoGuid& guid)
{
    Post([this, guid]() { m_Lights.erase(guid); });
}

bool MultithreadCpuUpdateManager::ProbeSetHasNewOutput(const Geo::GeoGuid& guid)
{
    // Finishes pending solves first, so that the flag is current and the map can be read.
    FlushCommands();
    auto found = m_ProbeSets.find(guid);
    if (found == m_ProbeSets.end())
        return false;
    const bool result = found->second->m_NewOutput;
    // Reading consumes the flag: a second call gives false until a solve writes the probes again.
    found->second->m_NewOutput = false;
    return result;
}

void MultithreadCpuUpdateManager::DoAddSystem(CpuSystem* system)
{
    auto found = m_Systems.find(system->m_Guid);
    if (found != m_Systems.end())
    {
        // Adding the same object again must not delete it, but its state is still rebuilt from
        // scratch below, which also drops the albedo set earlier.
        if (found->second.system != system)
            delete found->second.system;
        m_Systems.erase(found);
    }
    SystemState& state = m_Systems[system->m_Guid];
    state.system = system;
    const size_t clusters = system->m_RadiosityCore->clusterCount;
    state.direct.assign(clusters, Colour{0, 0, 0, 0});
    state.exitance.assign(clusters, Colour{0, 0, 0, 0});
    state.nextExitance.assign(clusters, Colour{0, 0, 0, 0});
    state.irradiance.assign(clusters, Colour{0, 0, 0, 0});
    state.gathered.assign(clusters, Colour{0, 0, 0, 0});
    // What each source must hold for its factors, found once so the solve need not check.
    const RadSystemCore& core = *system->m_RadiosityCore;
    state.sourceClusterEnd.assign(core.sourceSystems.Size(), 0);
    for (size_t f = 0; f < core.formFactors.Size(); ++f)
    {
        // Holds one past the highest cluster used from each source: if the factors reach cluster
        // 15 of a source, end becomes 16 and that source must have at least 16 clusters.
        uint32_t& end = state.sourceClusterEnd[core.formFactors[f].sourceSystem];
        end = std::max(end, core.formFactors[f].sourceCluster + 1);
    }
}

void MultithreadCpuUpdateManager::DoRemoveSystem(const Geo::GeoGuid& guid)
{
    auto found = m_Systems.find(guid);
    if (found == m_Systems.end())
        return;
    // Other systems may list this one as a source; Solve looks sources up afresh each time, so
    // they do not keep a pointer into the erased state.
    delete found->second.system;
    m_Systems.erase(found);
}

void MultithreadCpuUpdateManager::DoAddProbeSet(BaseProbeSet* probeSet)
{
    auto found = m_ProbeSets.find(probeSet->m_Guid);
    if (found != m_ProbeSets.end() && found->second != probeSet)
        delete found->second;
    m_ProbeSets[probeSet->m_Guid] = probeSet;
}

void MultithreadCpuUpdateManager::DoRemoveProbeSet(const Geo::GeoGuid& guid)
{
    auto found = m_ProbeSets.find(guid);
    if (found == m_ProbeSets.end())
        return;
    delete found->second;
    m_ProbeSets.erase(found);
}

void MultithreadCpuUpdateManager::DoSetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment)
{
    auto found = m_Systems.find(system);
    // The flag is raised only for a real change; setting the same environment again leaves it
    // alone.
    if (found != m_Systems.end() && found->second.system->m_EnvironmentGuid != environment)
    {
        found->second.system->m_EnvironmentGuid = environment;
        found->second.system->m_EnvironmentChanged = true;
    }
}

void MultithreadCpuUpdateManager::DoSetProbeSetEnvironment(const Geo::GeoGuid& probeSet,
                                                           const Geo::GeoGuid& environment)
{
    auto found = m_ProbeSets.find(probeSet);
    if (found != m_ProbeSets.end())
        found->second->m_EnvironmentGuid = environment;
}

void MultithreadCpuUpdateManager::DoSetSystemAlbedo(const Geo::GeoGuid& system, const SystemAlbedoData& albedo)
{
    // The system must have been added before; for an unknown GUID the data is dropped. The albedo
    // and emissive buffers are referred to by pointer, so they must stay alive while solves use
    // them.
    auto found = m_Systems.find(system);
    if (found != m_Systems.end())
        found->second.albedo = albedo;
}

void MultithreadCpuUpdateManager::DoUpdateLight(const LightInput& light)
{
    m_Lights[light.guid] = light;
}

int MultithreadCpuUpdateManager::GetMaxUpdateCounter() const
{
    // Starting from 0 hides negative counters, so systems that solve without limit are reported as
    // 0.
    int largest = 0;
    for (const auto& entry : m_Systems)
        largest = std::max(largest, entry.second.updateCounter);
    return largest;
}

const Colour* MultithreadCpuUpdateManager::GetSystemIrradiance(const Geo::GeoGuid& guid) const
{
    // Points into the live state: valid until the system is removed or added again, and rewritten
    // by each solve of that system.
    auto found = m_Systems.find(guid);
    return found != m_Systems.end() ? found->second.irradiance.data() : nullptr;
}

const Colour* MultithreadCpuUpdateManager::GetSystemExitance(const Geo::GeoGuid& guid) const
{
    // Solve swaps this buffer with nextExitance, so fetch the pointer again after each Update
    // instead of keeping it.
    auto found = m_Systems.find(guid);
    return found != m_Systems.end() ? found->second.exitance.data() : nullptr;
}

void MultithreadCpuUpdateManager::RunStage(std::vector<WorkerTask>& tasks, const char* name)
{
    // A stage without tasks (no system to update) leaves the workers asleep.
    if (tasks.empty())
        return;
    if (m_ThreadGroup == nullptr)
    {
        // Without a thread group the tasks run in turn on the calling thread as thread 0.
        for (WorkerTask& task : tasks)
            task.function(task.userData, 0);
        return;
    }
    m_Processors.resize(size_t(m_ThreadGroup->GetNumThreads()));
    for (size_t i = 0; i < m_Processors.size(); ++i)
        m_Processors[i] = TaskProcessor{&m_StageWorker, nullptr, int(i)};
    // Resets the claim counter, so it must come before Execute lets the threads claim. Execute
    // returns when all are done, which is why the caller's local task list may be used.
    m_StageWorker.BeginStage(tasks.data(), int(tasks.size()));
    m_ThreadGroup->Execute(m_Processors.data(), name);
}

// Runs in parallel with other systems: it writes only its own state and reads the shared light
// list, which stays unchanged during the stage.
void MultithreadCpuUpdateManager::SolveInputLighting(SystemState& state)
{
    const InputWorkspace& workspace = *state.system->m_InputWorkspace;
    const VisibilityData* visibility = state.system->m_Visibility;
    for (size_t i = 0; i < workspace.clusters.Size(); ++i)
    {
        const Cluster& cluster = workspace.clusters[i];
        // Scales the sky light only; the direct light is not reduced by it.
        const float open = visibility != nullptr ? visibility->visibility[i] : 1.0F;
        Colour direct{0, 0, 0, 1};
        for (const LightInput& light : m_LightList)
        {
            const float arriving = light.Arriving(cluster.position, cluster.normal);
            direct.r += light.colour[0] * arriving;
            direct.g += light.colour[1] * arriving;
            direct.b += light.colour[2] * arriving;
        }
        state.direct[i] = direct;
        const Colour& sky = state.environment[DominantFace(cluster.normal)];
        state.irradiance[i] = Colour{sky.r * open, sky.g * open, sky.b * open, 1}; // the environment, for now
    }
}

// Relies on SolveInputLighting having just filled direct and irradiance. It replaces irradiance
// with the final output, so it must run once per input lighting pass; a second run would take that
// output for the environment.
void MultithreadCpuUpdateManager::SolveSystem(SystemState& state)
{
    const RadSystemCore& core = *state.system->m_RadiosityCore;
    const size_t clusters = core.clusterCount;
    std::vector<Colour>& gathered = state.gathered;
    // The loop below only adds, so last solve's sums have to be cleared.
    std::fill(gathered.begin(), gathered.end(), Colour{0, 0, 0, 0});
    const Colour* const* sources = state.sources.data();
    const FormFactor* factors = core.formFactors.Data();
    const size_t factorCount = core.formFactors.Size();
    for (size_t f = 0; f < factorCount; ++f)
    {
        const FormFactor& factor = factors[f];
        const Colour* source = sources[factor.sourceSystem];
        // Null marks a source that is not loaded or too small; its light is simply left out. The
        // cluster index needs no test because Solve compared the source's size with
        // sourceClusterEnd.
        if (source == nullptr)
            continue;
        // Read before writing: the gathered and source colours may be the same memory to the
        // compiler, which would otherwise load every channel again after each store.
        const Colour& b = source[factor.sourceCluster];
        const float weight = factor.factor, r = b.r, g = b.g, bl = b.b;
        Colour& into = gathered[factor.targetCluster];
        into.r += weight * r;
        into.g += weight * g;
        into.b += weight * bl;
    }
    const float bounce = m_UpdateProperties.bounceScale;
    const float indirect = m_UpdateProperties.indirectOutputScale;
    // A missing or mismatched buffer counts as black: without albedo the system reflects nothing
    // but can still emit.
    const bool hasAlbedo = state.albedo.albedo != nullptr && state.albedo.albedo->clusterCount == clusters;
    const bool hasEmission = state.albedo.emissive != nullptr && state.albedo.emissive->clusterCount == clusters;
    for (size_t i = 0; i < clusters; ++i)
    {
        // Taken by value because the same element is overwritten at the end of this round.
        const Colour environment = state.irradiance[i];
        const Colour albedo = hasAlbedo ? state.albedo.albedo->Colours()[i] : Colour{0, 0, 0, 0};
        const Colour emission = hasEmission ? state.albedo.emissive->Colours()[i] : Colour{0, 0, 0, 0};
        const Colour& g = gathered[i];
        const Colour& d = state.direct[i];
        // Goes to nextExitance because other tasks may be reading this system's exitance right
        // now. With albedo 0.5, no emission, direct 1, environment 0.2, gathered 0.4 and bounce 1,
        // the result is 0.5 * 1.6 = 0.8.
        state.nextExitance[i] = Colour{emission.r + albedo.r * (d.r + environment.r + bounce * g.r),
                                       emission.g + albedo.g * (d.g + environment.g + bounce * g.g),
                                       emission.b + albedo.b * (d.b + environment.b + bounce * g.b), 1};
        // Direct light is left out of the output: the same numbers with an indirect scale of 1
        // give 0.4 + 0.2 = 0.6.
        state.irradiance[i] = Colour{indirect * (g.r + environment.r), indirect * (g.g + environment.g),
                                     indirect * (g.b + environment.b), 1};
    }
}

void MultithreadCpuUpdateManager::WriteOutputs(SystemState& state)
{
    CpuSystem& system = *state.system;
    const RadSystemCore& core = *system.m_RadiosityCore;
    for (int output = 0; output < 2; ++output)
    {
        IGpuTexture* texture = system.m_OutputTextures[output];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
        uint8_t* pixels = updater != nullptr ? static_cast<uint8_t*>(updater->GetTextureData()) : nullptr;
        // An output without a writable texture is passed over and its written flag is not raised.
        if (pixels == nullptr)
            continue;
        const int rowBytes = updater->GetRowBytes();
        for (int y = 0; y < core.outputHeight; ++y)
        {
            for (int x = 0; x < core.outputWidth; ++x)
            {
                const int32_t cluster = core.outputClusters[size_t(y) * core.outputWidth + x];
                // Rows are stepped by the updater's own row size, which need not equal width * 4.
                uint8_t* texel = pixels + ptrdiff_t(y) * rowBytes + x * 4;
                // A negative entry marks a texel without a cluster, which is cleared.
                if (cluster < 0)
                    texel[0] = texel[1] = texel[2] = texel[3] = 0;
                else
                    EncodeRGBM(state.irradiance[size_t(cluster)], 1.0F, texel);
            }
        }
        system.m_OutputWritten[output] = true;
    }
    // Called on the thread that runs Solve, not on one of the thread group's, once per solved
    // system.
    system.MarkOutputsUpdated();
}

void MultithreadCpuUpdateManager::WriteProbes(BaseProbeSet& probeSet)
{
    const RadProbeSetCore& core = *probeSet.m_Core;
    if (probeSet.m_Output == nullptr)
        return;
    // The weights are added up below, so old values must go first. It also leaves the entries
    // other than 0, 4 and 8 at zero.
    for (uint32_t p = 0; p < core.probeCount; ++p)
        for (float& value : probeSet.m_Output[p].values)
            value = 0.0F;
    for (size_t w = 0; w < core.weights.Size(); ++w)
    {
        const ProbeWeight& weight = core.weights[w];
        auto found = m_Systems.find(core.sourceSystems[weight.sourceSystem]);
        // A system that is absent or has too few clusters adds nothing; the probe is not rescaled
        // for the missing share.
        if (found == m_Systems.end() || weight.sourceCluster >= found->second.exitance.size())
            continue;
        const Colour& b = found->second.exitance[weight.sourceCluster];
        // The constant band of each channel.
        probeSet.m_Output[weight.probe].values[0] += weight.weight * b.r;
        probeSet.m_Output[weight.probe].values[4] += weight.weight * b.g;
        probeSet.m_Output[weight.probe].values[8] += weight.weight * b.b;
    }
    probeSet.m_NewOutput = true;
}

// Works on the maps without the mutex, so it must run as a command, as Update arranges.
void MultithreadCpuUpdateManager::Solve()
{
    // The environment's mean per face.
    Colour faces[6] = {};
    if (m_EnvironmentResolution > 0)
    {
        const size_t perFace = size_t(m_EnvironmentResolution) * m_EnvironmentResolution;
        for (int face = 0; face < 6; ++face)
        {
            Colour sum{0, 0, 0, 0};
            for (size_t t = 0; t < perFace; ++t)
            {
                // Faces are stored one after another: at resolution 2 a face has 4 texels, so face
                // 3 starts at float (3 * 4) * 4 = 48.
                const float* value = &m_Environment[(face * perFace + t) * 4];
                sum.r += value[0];
                sum.g += value[1];
                sum.b += value[2];
            }
            faces[face] = Scaled(sum, 1.0F / float(perFace));
        }
    }

    // A flat copy of the map for the per-cluster loop of the input lighting.
    m_LightList.clear();
    for (const auto& entry : m_Lights)
        m_LightList.push_back(entry.second);

    std::vector<SystemState*> active;
    for (auto& entry : m_Systems)
    {
        SystemState& state = entry.second;
        // A paused system is not solved, but it keeps its last exitance and still lights the
        // systems that list it as a source.
        if (state.updateCounter == 0)
            continue;
        if (state.updateCounter > 0)
            --state.updateCounter;
        for (int face = 0; face < 6; ++face)
            state.environment[face] = faces[face];
        const RadSystemCore& core = *state.system->m_RadiosityCore;
        // Looked up on each solve because systems come and go and the swap below exchanges the
        // buffers behind these pointers.
        state.sources.assign(core.sourceSystems.Size(), nullptr);
        for (size_t s = 0; s < core.sourceSystems.Size(); ++s)
        {
            auto found = m_Systems.find(core.sourceSystems[s]);
            // One size test per source replaces a test per factor; a source that is too small is
            // dropped as a whole.
            if (found != m_Systems.end() && found->second.exitance.size() >= state.sourceClusterEnd[s])
                state.sources[s] = found->second.exitance.data();
        }
        active.push_back(&state);
    }

    std::vector<WorkerTask> tasks(active.size());
    for (size_t i = 0; i < active.size(); ++i)
        tasks[i] = WorkerTask{[](void* user, int) {
                                  auto* pair =
                                      static_cast<std::pair<MultithreadCpuUpdateManager*, SystemState*>*>(user);
                                  pair->first->SolveInputLighting(*pair->second);
                              },
                              nullptr};
    // Sized once and not grown afterwards, because the tasks hold addresses of its elements. It
    // serves both stages: a task function is a plain pointer, so the manager and state travel
    // through userData.
    std::vector<std::pair<MultithreadCpuUpdateManager*, SystemState*>> users(active.size());
    for (size_t i = 0; i < active.size(); ++i)
    {
        users[i] = {this, active[i]};
        tasks[i].userData = &users[i];
    }
    RunStage(tasks, "Enlighten Input Lighting");
    // The second stage reuses the same tasks and user data with another function. It starts after
    // RunStage has returned, so direct and irradiance are complete.
    for (WorkerTask& task : tasks)
        task.function = [](void* user, int) {
            auto* pair = static_cast<std::pair<MultithreadCpuUpdateManager*, SystemState*>*>(user);
            pair->first->SolveSystem(*pair->second);
        };
    RunStage(tasks, "Enlighten Solvers");
    // Every system read the previous exitance; now all move on together.
    for (SystemState* state : active)
        state->exitance.swap(state->nextExitance);
    for (SystemState* state : active)
        WriteOutputs(*state);
    // Comes after the swap, so probes see the new exitance. Probe sets are rewritten on each
    // solve, even when no system was active.
    for (auto& entry : m_ProbeSets)
        WriteProbes(*entry.second);
}
}
