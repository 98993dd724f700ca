/*
 * Passes work between the main thread and a worker as commands in three queues. The main thread
 * appends to m_QueueA; Update swaps it with m_QueueB when the worker is idle, and the worker runs
 * that batch and puts results into m_QueueR under the processing lock. Update drains m_QueueR,
 * uploads finished textures and ends with a fence for the worker to wait on. The same
 * ProcessCommands serves both directions. Counters of pending commands, outputs and fences tell
 * WaitForAll when everything has settled.
 */
#include "Runtime/Substance/SubstanceSystem.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace
{
SubstanceSystem* s_System = nullptr;
constexpr size_t kCommandRecordBytes = 24; // a record's size on the device the format is kept for
constexpr size_t kKeptQueueBytes = 1024;
constexpr size_t kMaxIntegratedMaterials = 40;

// Zeroing the whole record leaves the payload and argument bytes a kind does not use in a known
// state.
SubstanceCommand MakeCommand(UInt32 kind)
{
    SubstanceCommand command;
    std::memset(&command, 0, sizeof(command));
    command.kind = kind;
    return command;
}
} // namespace

// Null before a system is constructed and after the current one is destroyed.
SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

SubstanceCommandQueue::~SubstanceCommandQueue()
{
    if (!(m_Capacity & kNotOwned))
        ORVEX_FREE(m_Label, m_Data);
}

// Capacity grows 1, 2, 4, 8 and so on. Records are moved as raw bytes, so a command must stay
// plain data. Adopted memory is copied into a new block rather than reallocated, and the new
// capacity lacks the kNotOwned bit, so the queue owns its block from then on.
void SubstanceCommandQueue::Append(const SubstanceCommand& command)
{
    if (m_Count == Capacity())
    {
        const size_t capacity = Capacity() == 0 ? 1 : Capacity() * 2;
        SubstanceCommand* data;
        if (m_Capacity & kNotOwned)
        {
            data = static_cast<SubstanceCommand*>(ORVEX_MALLOC(m_Label, capacity * sizeof(SubstanceCommand)));
            if (m_Count != 0)
                std::memcpy(data, m_Data, m_Count * sizeof(SubstanceCommand));
        }
        else
            data = static_cast<SubstanceCommand*>(ORVEX_REALLOC(m_Label, m_Data, capacity * sizeof(SubstanceCommand)));
        m_Data = data;
        m_Capacity = capacity;
    }
    m_Data[m_Count++] = command;
}

void SubstanceCommandQueue::ResetAfterBatch()
{
    // Small blocks are kept for the next batch: 42 records count as 1008 bytes and stay, 43 count
    // as 1032 and are freed. The count uses the fixed record size, not sizeof.
    if (m_Count * kCommandRecordBytes <= kKeptQueueBytes)
    {
        m_Count = 0;
        return;
    }
    if (!(m_Capacity & kNotOwned))
        ORVEX_FREE(m_Label, m_Data);
    m_Data = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

// The queue uses the given block without taking ownership; the bit stored with the capacity keeps
// later code from freeing it.
void SubstanceCommandQueue::Adopt(SubstanceCommand* data, size_t count, size_t capacity)
{
    if (!(m_Capacity & kNotOwned))
        ORVEX_FREE(m_Label, m_Data);
    m_Data = data;
    m_Count = count;
    m_Capacity = capacity | kNotOwned;
}

// The label moves with the block, so memory is freed under the label it was allocated with.
void SubstanceCommandQueue::Swap(SubstanceCommandQueue& other)
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Label, other.m_Label);
    std::swap(m_Count, other.m_Count);
    std::swap(m_Capacity, other.m_Capacity);
}

// Levels 0 to 2 give 64, 128 and 256 MiB and level 3 gives 0. Any other level gives 1, which
// SetMemoryBudget recognises and replaces with 64 MiB for an active record.
UInt64 SubstanceBudgetForLevel(SInt32 level)
{
    switch (level)
    {
        case 0: return UInt64(64) << 20;
        case 1: return UInt64(128) << 20;
        case 2: return UInt64(256) << 20;
        case 3: return 0;
        default: return 1;
    }
}

// Mode 1 gives 9 to the first entry and mode 2 to the first half; with 8 processors entries 0 to 3
// get 9 and the rest 1. Other modes give 9 throughout. The half is at least 1, which also covers a
// processor count of 0, as hardware_concurrency may report.
void SubstanceProcessorBytes(SInt32 processorMode, int processorCount, UInt8 bytes[32])
{
    const int half = std::max(processorCount < 1 ? 0 : processorCount / 2, 1);
    for (int j = 0; j < 32; ++j)
        bytes[j] = ((processorMode == 1 && j >= 1) || (processorMode == 2 && j >= half)) ? 1 : 9;
}

SubstanceSystem::SubstanceSystem(ISubstanceHost& host, SInt32 processorMode, bool startWorker)
    : m_Host(host), m_ProcessorMode(processorMode), m_ProcessorCount(int(std::thread::hardware_concurrency())),
      m_HasWorker(startWorker)
{
    // The engine context and semaphores have to exist before the worker starts, since it uses them
    // at once. The pointer passed here is the one OnOutputCompleted casts back.
    substance::ContextCallbacks callbacks = {OnMalloc, OnFree, OnOutputCompleted, this};
    substance::ContextInit(&m_EngineContext, callbacks);
    m_WorkSemaphore.Create();
    m_LockSemaphore.Create();
    s_System = this;
    SetIProceduralMaterials(this);
    if (m_HasWorker)
        m_Worker.Run(WorkerEntry, this);
    // Kind 5 is the first command in the queue, so the running flag that Compute tests is set
    // before any computation queued later.
    SubstanceCommand start = MakeCommand(5);
    AppendCommand(m_QueueA, start);
}

SubstanceSystem::~SubstanceSystem()
{
    if (m_HasWorker)
    {
        // The quit flag is set before the signals, so a woken worker sees it. The worker is joined
        // before the queues are touched, because they are not locked against it here.
        m_Quit = true;
        m_WorkSemaphore.Signal();
        // A worker waiting for an image input's pixels gives up on them.
        m_LockSemaphore.Signal();
        m_Worker.WaitForExit();
    }
    if (GetIProceduralMaterials() == this)
        SetIProceduralMaterials(nullptr);
    if (s_System == this)
        s_System = nullptr;
    for (SubstanceCommandQueue* queue : {&m_QueueA, &m_QueueB, &m_QueueR})
        for (size_t i = 0; i < queue->Count(); ++i)
        {
            SubstanceCommand& command = (*queue)[i];
            // These kinds own their snapshot and kind 12 owns both its record and the pixels. A
            // new kind that owns memory has to be added here, or it would leak when left
            // unprocessed at shutdown.
            if (command.kind == 1 || command.kind == 6 || command.kind == 8 || command.kind == 9 || command.kind == 11)
                DestroySnapshot(command.payload.snapshot);
            else if (command.kind == 12)
            {
                ORVEX_FREE(kMemSubstance, command.arguments.result.output->pixels);
                delete command.arguments.result.output;
            }
        }
    for (ProceduralMaterialData* snapshot : m_LinkList)
        DestroySnapshot(snapshot);
    for (auto& [material, entries] : m_Results)
        for (auto& entry : entries)
            ORVEX_FREE(kMemSubstance, entry.second.pixels);
    m_WorkSemaphore.Destroy();
    m_LockSemaphore.Destroy();
    // The context goes last, because the snapshots destroyed above can refer to linked records
    // whose engine handles were created from it.
    substance::ContextRelease(m_EngineContext);
}

void* SubstanceSystem::WorkerEntry(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        system.m_WorkSemaphore.WaitForSignal();
        if (system.m_Quit)
            break;
        system.RunWorkerBatch();
    }
    return nullptr;
}

// The busy flag marks m_QueueB as belonging to this batch. It is cleared after the last command,
// so Update cannot swap the queue while it is being read.
void SubstanceSystem::RunWorkerBatch()
{
    if (m_WorkerBusy.load() < 1)
        return;
    ProcessCommands(m_QueueB);
    m_WorkerBusy.store(0);
}

// The alignment is raised to at least the default. Failure is logged and returned as null, so
// callers must test the result, as PrepareInputImage does.
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* block = MallocWithLabel(size, std::max<size_t>(alignment, kDefaultMemoryAlignment), kMemSubstance,
                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!block)
        ErrorString(FormatString("Could not allocate %zu bytes in OnMalloc (SubstanceSystem)", size));
    return block;
}

void SubstanceSystem::OnFree(void* block)
{
    ORVEX_FREE(kMemSubstance, block);
}

void SubstanceSystem::AppendCommand(SubstanceCommandQueue& queue, const SubstanceCommand& command)
{
    // Counting before appending, and counting down after a command has run, keeps the total above
    // zero while work remains. A follow-up command is counted before the one that caused it is
    // finished.
    m_PendingCommands.fetch_add(1);
    queue.Append(command);
}

// The lock cannot be taken twice by one thread. A signal is just a reason to try again, since
// other events share the semaphore. If the lock is released between the failed attempt and setting
// the waiter flag, the next release sends the signal.
void SubstanceSystem::AcquireProcessingLock()
{
    for (;;)
    {
        SInt32 expected = 0;
        if (m_Processing.compare_exchange_strong(expected, 1))
            return;
        m_LockWaiter.store(1);
        m_LockSemaphore.WaitForSignal();
    }
}

void SubstanceSystem::ReleaseProcessingLock()
{
    // The lock is opened before the signal, so the woken thread can find it free.
    m_Processing.store(0);
    if (m_LockWaiter.exchange(0) == 1)
        m_LockSemaphore.Signal();
}

// Must not be called while holding the processing lock, because the wait would have no end.
void SubstanceSystem::AppendResult(const SubstanceCommand& command)
{
    AcquireProcessingLock();
    AppendCommand(m_QueueR, command);
    ReleaseProcessingLock();
}

bool SubstanceSystem::IsProcessing()
{
    return m_PendingCommands.load() > 0 || m_OutputsPending.load() > 0 || m_FenceCount.load() > 0;
}

void SubstanceSystem::Update(bool background)
{
    // Several link requests become one kind 3 command behind their kind 8 commands: three
    // QueueLink calls give three snapshots and a single link run over them.
    if (m_LinkRequests.exchange(0) >= 1)
        AppendCommand(m_QueueA, MakeCommand(3));

    SInt32 expected = 0;
    // One attempt is made and no wait follows, so the main thread does not stall behind the
    // worker; results left over are taken on a later call.
    if (m_Processing.compare_exchange_strong(expected, 1))
    {
        ProcessCommands(m_QueueR);
        m_Processing.store(0);
        if (m_LockWaiter.exchange(0) == 1)
            m_LockSemaphore.Signal();
    }

    SInt32 idle = 0;
    // Once the busy flag is won the worker is idle and m_QueueB has been emptied by its last
    // batch, so the swap hands over the new commands and gets an empty queue back.
    if (m_QueueA.Count() >= 1 && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_QueueA.Swap(m_QueueB);
        m_WorkSemaphore.Signal();
    }

    // A worker inside PrepareInputImage depends on this call. WaitForAll keeps calling Update on
    // the main thread, so waiting there does not block the worker.
    ServeInputImageRequest();

    // Animated time stands still during WaitForAll, as advancing it could keep producing new work.
    if (!m_Waiting && !background && m_Host.IsWorldPlaying())
    {
        const float time = m_Host.GetGameTime();
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (ISubstanceMaterial* material = m_Host.FindMaterial(m_Animated[i], true))
            {
                material->UpdateAnimatedTime(time);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + i);
        }
    }

    // At most 40 materials are integrated in one call; with 100 waiting that takes three calls:
    // 40, 40 and 20.
    const size_t integrated = std::min(m_Results.size(), kMaxIntegratedMaterials);
    for (size_t n = 0; n < integrated; ++n)
    {
        auto entry = m_Results.begin();
        ISubstanceMaterial* material = m_Host.FindMaterial(entry->first, false);
        if (material)
        {
            for (auto& [textureID, output] : entry->second)
            {
                if (ISubstanceTexture* texture = m_Host.FindTexture(textureID, false))
                    texture->UploadGeneratedData(output);
                else
                {
                    ORVEX_FREE(kMemSubstance, output.pixels);
                    // The pointer is cleared because the loop after the uploads frees the pixels
                    // of this entry again.
                    output.pixels = nullptr;
                }
                m_OutputsPending.fetch_sub(1);
            }
            if (material->Flags() & kProceduralAwaitingFirstIntegration)
            {
                material->Flags() &= ~kProceduralAwaitingFirstIntegration;
                if (SubstanceLinkedData* linked = material->GetLinkedData())
                    linked->integrationCount.fetch_sub(1);
            }
            // One request is given back for the material, however many textures its computation
            // produced.
            material->DecrementOutstandingRequests();
            for (auto& [textureID, output] : entry->second)
                ORVEX_FREE(kMemSubstance, output.pixels);
        }
        else
        {
            // The material is gone, but its outputs must still be counted off, or IsProcessing
            // would stay true and WaitForAll would not return.
            m_OutputsPending.fetch_sub(SInt32(entry->second.size()));
            for (auto& [textureID, output] : entry->second)
                ORVEX_FREE(kMemSubstance, output.pixels);
        }
        m_Results.erase(entry);
    }
    if (integrated >= 1 && m_OutputsPending.load() == 0)
    {
        // The fence count goes up before the command is queued and comes down after the worker has
        // waited on the fence. Completion therefore includes the graphics device having reached
        // the uploads made so far.
        m_FenceCount.fetch_add(1);
        SubstanceCommand wait = MakeCommand(13);
        GfxDevice* device = GetGfxDevice();
        wait.payload.fence = device ? device->InsertCPUFence() : 0;
        AppendCommand(m_QueueA, wait);
    }
}

// Runs m_QueueB on the worker and m_QueueR on the main thread. A handler must not append to the
// queue being run, because growth would move the record that command refers to. Handlers for
// m_QueueR must not use AppendResult either, as Update already holds its lock.
void SubstanceSystem::ProcessCommands(SubstanceCommandQueue& queue)
{
    for (size_t i = 0; i < queue.Count(); ++i)
    {
        SubstanceCommand& command = queue[i];
        switch (command.kind)
        {
            case 0:
                m_HandleMap[command.payload.handle].insert(command.arguments.handleMaterial.materialInstanceID);
                break;
            case 1:
                if (command.payload.snapshot->linked)
                    SetMemoryBudget(*command.payload.snapshot->linked, false);
                DestroySnapshot(command.payload.snapshot);
                break;
            case 2:
            {
                ISubstanceMaterial* material = m_Host.FindMaterial(command.arguments.error.instanceID, false);
                const std::string message =
                    FormatString("%s Material(%s) Error Code (%u)", command.arguments.error.text,
                                 material ? material->GetName() : "INVALID", command.arguments.error.code);
                if (material)
                    ErrorStringInstanceID(message, material->GetInstanceID());
                else
                    ErrorString(message);
                break;
            }
            case 3: LinkQueued(); break;
            case 5: m_WorkerRunning.store(1); break;
            case 6: Compute(command.payload.snapshot); break;
            case 7:
                if (ISubstanceMaterial* material = m_Host.FindMaterial(command.payload.instanceID, true))
                    QueueSubstance(*material, 1);
                break;
            case 8:
                m_LinkList.push_back(command.payload.snapshot);
                m_LinkListSize.store(SInt32(m_LinkList.size()));
                break;
            case 9:
            case 11:
            {
                // The snapshot is destroyed even if the material no longer exists. For kind 9 the
                // data is applied first, so that QueueSubstance finds the new engine handle and
                // queues a computation instead of another link.
                ProceduralMaterialData* snapshot = command.payload.snapshot;
                if (ISubstanceMaterial* material = m_Host.FindMaterial(snapshot->instanceID, true))
                {
                    material->ApplyData(*snapshot);
                    if (command.kind == 9)
                        QueueSubstance(*material, 0);
                }
                DestroySnapshot(snapshot);
                break;
            }
            case 10: substance::HandleRelease(command.payload.handle); break;
            case 12:
            {
                SubstanceOutputTexture* output = command.arguments.result.output;
                // The pixels now belong to m_Results and just the carrier record is deleted.
                // Update or the destructor frees the pixels.
                m_Results[command.payload.instanceID].push_back({command.arguments.result.textureInstanceID, *output});
                delete output;
                m_OutputsPending.fetch_add(1);
                break;
            }
            case 13:
                if (GfxDevice* device = GetGfxDevice())
                    device->WaitOnCPUFence(command.payload.fence);
                m_FenceCount.fetch_sub(1);
                break;
            case 14:
                if (ISubstanceMaterial* material = m_Host.FindMaterial(command.payload.instanceID, false))
                    material->DecrementOutstandingRequests();
                break;
            default:
                // Kind 4 and kinds above 14 do nothing.
                break;
        }
        m_PendingCommands.fetch_sub(1);
    }
    queue.ResetAfterBatch();
}

ProceduralMaterialData* SubstanceSystem::MakeSnapshot(ISubstanceMaterial& material)
{
    void* block = ORVEX_MALLOC_ALIGNED(kMemSubstance, sizeof(ProceduralMaterialData), 16);
    ProceduralMaterialData* snapshot = new (block) ProceduralMaterialData();
    material.FillSnapshot(*snapshot);
    return snapshot;
}

// Counterpart of MakeSnapshot: the object was built in an aligned block by placement new, so it
// needs an explicit destructor call and a matching free, not delete.
void SubstanceSystem::DestroySnapshot(ProceduralMaterialData* snapshot)
{
    if (!snapshot)
        return;
    snapshot->~ProceduralMaterialData();
    ORVEX_FREE(kMemSubstance, snapshot);
}

// Mode 0 asks for a computation and mode 1 for a return to the idle memory budget. A material
// without an engine handle is sent to be linked instead. Where a request merges with one already
// queued, the outstanding count is lowered so that it still reaches zero.
void SubstanceSystem::QueueSubstance(ISubstanceMaterial& material, int mode)
{
    if (material.Flags() & kProceduralFailed)
        return;
    material.CheckNotFrozen("QueueSubstance");
    SubstanceLinkedData* linked = material.GetLinkedData();
    if (linked && linked->engineHandle)
    {
        if (mode == 1)
        {
            FreeInputImagesOfHandle(linked->engineHandle);
            // Materials linked together share the record, so one queued budget change serves them
            // together.
            for (size_t i = 0; i < m_QueueA.Count(); ++i)
                if (m_QueueA.Data()[i].kind == 1 && m_QueueA.Data()[i].payload.snapshot->linked == linked)
                    return;
            SubstanceCommand command = MakeCommand(1);
            command.payload.snapshot = MakeSnapshot(material);
            AppendCommand(m_QueueA, command);
        }
        else
        {
            for (size_t i = 0; i < m_QueueA.Count(); ++i)
                if (m_QueueA.Data()[i].kind == 6 &&
                    m_QueueA.Data()[i].payload.snapshot->instanceID == material.GetInstanceID())
                {
                    material.DecrementOutstandingRequests();
                    return;
                }
            SubstanceCommand command = MakeCommand(6);
            command.payload.snapshot = MakeSnapshot(material);
            AppendCommand(m_QueueA, command);
        }
        return;
    }
    // The flag must be set before QueueLink takes its snapshot, because LinkQueued reads it there
    // to decide whether a computation follows the link.
    const bool playing = m_Host.IsWorldPlaying();
    if (playing && (material.GetLoadingBehavior() == 0 || material.GetLoadingBehavior() == 5))
        material.Flags() |= kProceduralGenerateOnDemand;
    if (QueueLink(material) && !(playing && material.GetLoadingBehavior() == 3))
        material.DecrementOutstandingRequests();
}

// True means the material was already waiting in m_QueueA. False covers both a new request and a
// material that is failed or already linked, so it does not tell whether something was queued.
bool SubstanceSystem::QueueLink(ISubstanceMaterial& material)
{
    if ((material.Flags() & kProceduralFailed) || (material.GetLinkedData() && material.GetLinkedData()->engineHandle))
        return false;
    for (size_t i = 0; i < m_QueueA.Count(); ++i)
        if (m_QueueA.Data()[i].kind == 8 && m_QueueA.Data()[i].payload.snapshot->instanceID == material.GetInstanceID())
            return true;
    SubstanceCommand command = MakeCommand(8);
    command.payload.snapshot = MakeSnapshot(material);
    AppendCommand(m_QueueA, command);
    m_LinkRequests.fetch_add(1);
    return false;
}

// Returns when commands, outputs and fences are all done. On the main thread it drives Update
// itself; another thread just sleeps and relies on the main thread to do so.
void SubstanceSystem::WaitForAll(SubstanceProgress* progress)
{
    m_Waiting = true;
    size_t outstanding = size_t(m_LinkListSize.load());
    if (progress)
        progress->total += float(outstanding);
    while (IsProcessing())
    {
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress)
        {
            const size_t waiting = size_t(m_LinkListSize.load());
            // Progress counts links that left the list: from 10 waiting to 7 adds 3. If the list
            // grows from 7 to 9, the inner minimum makes the step 0 instead of wrapping round, and
            // the outer one keeps done within the total.
            progress->done =
                std::min(progress->done + float(outstanding - std::min(outstanding, waiting)), progress->total);
            *progress->progress = progress->total == 0.0f ? 1.0f : progress->weight * progress->done / progress->total;
            outstanding = waiting;
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

// Materials are kept by instance ID, not pointer, so one destroyed without being removed is
// noticed and dropped by Update. The search keeps an ID from being updated twice in a frame.
void SubstanceSystem::AddAnimatedMaterial(ISubstanceMaterial& material)
{
    if (!(material.Flags() & kProceduralAnimated))
        return;
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimatedMaterial(SInt32 instanceID)
{
    auto found = std::find(m_Animated.begin(), m_Animated.end(), instanceID);
    if (found != m_Animated.end())
        m_Animated.erase(found);
}

void SubstanceSystem::UnregisterMaterialFromHandle(substance::Handle* handle, SInt32 instanceID)
{
    auto found = m_HandleMap.find(handle);
    if (found != m_HandleMap.end())
        found->second.erase(instanceID);
}

void SubstanceSystem::FreeInputImagesOfHandle(substance::Handle* handle)
{
    auto found = m_HandleMap.find(handle);
    if (found == m_HandleMap.end())
        return;
    for (SInt32 instanceID : found->second)
        if (ISubstanceMaterial* material = m_Host.FindMaterial(instanceID, true))
            material->FreeInputImages();
}

// Setting the resources is followed by a compute call on the same handle, so this must not run
// between pushing outputs and computing them.
void SubstanceSystem::SetMemoryBudget(SubstanceLinkedData& record, bool active)
{
    substance::Resources resources;
    std::memset(&resources, 0, sizeof(resources));
    SubstanceProcessorBytes(m_ProcessorMode, m_ProcessorCount, resources.processors);
    if (active)
    {
        const UInt64 budget = SubstanceBudgetForLevel(record.activeBudgetLevel);
        resources.memoryBudget = budget == 1 ? UInt64(64) << 20 : budget;
    }
    else
        resources.memoryBudget = SubstanceBudgetForLevel(record.idleBudgetLevel);
    if (substance::HandleSetResources(record.engineHandle, 0, &resources, 0, 0) != 0)
        ErrorString("Failed to set substance memory budget");
    if (substance::HandleCompute(record.engineHandle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

// At most one record is tracked as active. The previous one goes back to its idle budget unless it
// has the same engine handle. The mutex is shared with ForgetLinkedData, which keeps a record from
// being forgotten while it is in use here.
void SubstanceSystem::ActivateMemoryBudget(SubstanceLinkedData& record)
{
    std::lock_guard<std::mutex> lock(m_ActiveBudgetLock);
    SubstanceLinkedData* previous = m_ActiveBudget.exchange(nullptr);
    if (previous && previous->engineHandle != record.engineHandle)
        SetMemoryBudget(*previous, false);
    SetMemoryBudget(record, true);
    SubstanceLinkedData* expected = nullptr;
    // A weak exchange may fail without cause, so the value is read again and the attempt repeated
    // until the record is stored.
    while (!m_ActiveBudget.compare_exchange_weak(expected, &record))
        expected = m_ActiveBudget.load();
}

// Only the text pointer is stored and it is read later on the main thread, so callers must pass
// text that outlives the command, such as a literal. The processing lock must not be held here.
void SubstanceSystem::ReportError(const char* text, SInt32 instanceID, UInt32 code)
{
    SubstanceCommand command = MakeCommand(2);
    command.arguments.error.text = text;
    command.arguments.error.instanceID = instanceID;
    command.arguments.error.code = code;
    AppendResult(command);
}

// While the worker is busy it may be using the handle, so the main thread queues the release
// behind that work. Otherwise the handle is released at once.
void SubstanceSystem::ReleaseEngineHandle(substance::Handle* handle)
{
    if (CurrentThreadIsMainThread() && m_WorkerBusy.load() >= 1)
    {
        SubstanceCommand command = MakeCommand(10);
        command.payload.handle = handle;
        AppendCommand(m_QueueA, command);
    }
    else
        substance::HandleRelease(handle);
}

void SubstanceSystem::ServeInputImageRequest()
{
    // Exchanging the flag from 1 to 0 claims the request, so it is served once. The request can
    // then be read without a lock, since the worker waits until the served flag is set.
    SInt32 requested = 1;
    if (!m_InputImageRequested.compare_exchange_strong(requested, 0))
        return;
    const InputImageRequest& request = m_InputImageRequest;
    const SubstanceImageCopy copy = m_Host.CopyTextureToImage(request.textureInstanceID, request.image);
    if (copy == SubstanceImageCopy::kCopied)
        // The kit reads rows from the top.
        RasterView::FlipVertically(request.image);
    else
    {
        if (copy != SubstanceImageCopy::kNoTexture)
        {
            ISubstanceMaterial* material = m_Host.FindMaterial(request.materialInstanceID, false);
            const char* name = material ? material->GetName() : "";
            ErrorStringInstanceID(
                copy == SubstanceImageCopy::kNotInMemory
                    ? FormatString("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a "
                                   "reimport",
                                   name)
                    : FormatString("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, "
                                   "you should switch it to RAW, then reimport the material",
                                   name),
                request.textureInstanceID);
        }
        // An image that cannot be copied becomes opaque red and still counts as served, so the
        // computation continues. A missing texture gets the same colour without an error message.
        RasterView::Clear(request.image, ColorRGBA32(255, 0, 0, 255), kClearColorAndAlpha);
    }
    m_InputImageServed.store(1);
    m_LockSemaphore.Signal();
}

// Removes the engine handle from the map and clears the active budget if it still points to this
// record. Another record that has become active meanwhile stays as it is.
void SubstanceSystem::ForgetLinkedData(SubstanceLinkedData& record)
{
    m_HandleMap.erase(record.engineHandle);
    std::lock_guard<std::mutex> lock(m_ActiveBudgetLock);
    SubstanceLinkedData* expected = &record;
    m_ActiveBudget.compare_exchange_strong(expected, nullptr);
}
