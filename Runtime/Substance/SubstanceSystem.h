#pragma once
// SubstanceSystem: drives procedural materials. The main thread queues link and compute requests
// in queue A; the one worker thread executes a batch (queue B, A and B exchanged whole while the
// worker is idle), links packages and computes outputs through the kit, and writes its results to
// queue R under the processing flag; the main thread's Update drains R, uploads finished outputs
// into their textures (at most 40 materials a frame) and, once nothing is left to upload, queues a
// GPU fence wait so that the system reports idle only after the device consumed the uploads.
// Counters and flags are 32-bit atomics (sequentially consistent: full barriers).
//
// Nothing creates the system in the shipped player: GetSubstanceSystem answers null and every
// caller outside this library tests for that first.

#include "Runtime/Substance/ProceduralMaterialData.h"

#include "Platform/Posix/Semaphore.h"
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Objects/Loading/IProceduralMaterials.h"
#include "Runtime/Textures/RasterImage.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

class ISubstanceTexture
{
public:
    virtual void UploadGeneratedData(const SubstanceOutputTexture& output) = 0;

protected:
    ~ISubstanceTexture() = default;
};

// What the system needs of a material asset.
class ISubstanceMaterial
{
public:
    SInt32 GetInstanceID() const { return m_InstanceID; }
    UInt32& Flags() { return m_Flags; }
    SInt32 GetLoadingBehavior() const { return m_LoadingBehavior; }
    SubstanceLinkedData* GetLinkedData() const { return m_Linked; }
    void DecrementOutstandingRequests() { m_OutstandingRequests.fetch_sub(1); }
    SInt32 GetOutstandingRequests() const { return m_OutstandingRequests.load(); }
    void IncrementOutstandingRequests() { m_OutstandingRequests.fetch_add(1); }

    // Copies the material into a snapshot (one reference to its linked record).
    virtual void FillSnapshot(ProceduralMaterialData& snapshot) = 0;
    // Takes a snapshot's data back.
    virtual void ApplyData(const ProceduralMaterialData& snapshot) = 0;
    virtual void UpdateAnimatedTime(float time) = 0;
    // Logs when the material may no longer change.
    virtual void CheckNotFrozen(const char* operation) = 0;
    // Frees the raster images of its image inputs.
    virtual void FreeInputImages() = 0;
    virtual const char* GetName() const = 0;

protected:
    ~ISubstanceMaterial() = default;

    SInt32 m_InstanceID = 0;
    UInt32 m_Flags = 0;
    SInt32 m_LoadingBehavior = 1;
    SubstanceLinkedData* m_Linked = nullptr;
    std::atomic<SInt32> m_OutstandingRequests{0};
};

// What became of a copy of a texture's pixels into an image input's image.
enum class SubstanceImageCopy
{
    kCopied,
    kNoTexture,   // the instance ID resolves to no texture
    kNotInMemory, // the texture keeps no pixels in memory
    kUndecodable, // its pixels are in a form that cannot be read back
};

// How the system finds its assets by instance ID and what it needs of the player; the asset
// classes install theirs.
class ISubstanceHost
{
public:
    // loadWhenNeeded false: the instance-ID map only.
    virtual ISubstanceMaterial* FindMaterial(SInt32 instanceID, bool loadWhenNeeded) = 0;
    virtual ISubstanceTexture* FindTexture(SInt32 instanceID, bool loadWhenNeeded) = 0;
    // Copies the pixels of any texture (loaded when needed) into the image, scaled from the mip
    // level that fits it best; rows as the texture keeps them (from the bottom). Main thread.
    virtual SubstanceImageCopy CopyTextureToImage(SInt32 textureInstanceID, const RasterView& image) = 0;
    virtual bool IsWorldPlaying() = 0;
    virtual float GetGameTime() = 0;

protected:
    ~ISubstanceHost() = default;
};

struct SubstanceCommand
{
    UInt32 kind;
    // A snapshot, an instance ID, an engine handle or a fence.
    union
    {
        ProceduralMaterialData* snapshot;
        SInt32 instanceID;
        substance::Handle* handle;
        UInt32 fence;
        void* pointer;
    } payload;
    // Meaning by kind.
    union
    {
        struct
        {
            SInt32 materialInstanceID;
        } handleMaterial;
        struct
        {
            const char* text;
            SInt32 instanceID;
            UInt32 code;
        } error;
        struct
        {
            SInt32 textureInstanceID;
            SubstanceOutputTexture* output;
        } result;
        UInt8 bytes[16];
    } arguments;
};
static_assert(sizeof(SubstanceCommand) == 32 || sizeof(void*) == 4, "command record");

// A growable array of commands; the top bit of the capacity marks memory it does not own.
class SubstanceCommandQueue
{
public:
    explicit SubstanceCommandQueue(MemoryLabel label = kMemSubstance) : m_Label(label) {}
    ~SubstanceCommandQueue();
    SubstanceCommandQueue(const SubstanceCommandQueue&) = delete;
    SubstanceCommandQueue& operator=(const SubstanceCommandQueue&) = delete;

    void Append(const SubstanceCommand& command);
    size_t Count() const { return m_Count; }
    size_t Capacity() const { return m_Capacity & ~kNotOwned; }
    const SubstanceCommand* Data() const { return m_Data; }
    SubstanceCommand& operator[](size_t index) { return m_Data[index]; }
    // After a batch: a batch of at most 1,024 bytes of records keeps its buffer.
    void ResetAfterBatch();
    // Uses memory the queue does not own, holding count commands.
    void Adopt(SubstanceCommand* data, size_t count, size_t capacity);
    void Swap(SubstanceCommandQueue& other);

private:
    static constexpr size_t kNotOwned = size_t(1) << (sizeof(size_t) * 8 - 1);
    SubstanceCommand* m_Data = nullptr;
    MemoryLabel m_Label;
    size_t m_Count = 0;
    size_t m_Capacity = 0;
};

// The kit's per-processor bytes and memory budgets.
UInt64 SubstanceBudgetForLevel(SInt32 level);
void SubstanceProcessorBytes(SInt32 processorMode, int processorCount, UInt8 bytes[32]);

class SubstanceSystem final : public IProceduralMaterials
{
public:
    // startWorker false: the worker's batches run when RunWorkerBatch is called (tests).
    SubstanceSystem(ISubstanceHost& host, SInt32 processorMode, bool startWorker);
    ~SubstanceSystem();

    // IProceduralMaterials
    bool IsProcessing() override;
    void Update(bool background) override;
    void IncrementLoadsInProgress() override { m_LoadCounter.fetch_add(1); }

    void WaitForAll(struct SubstanceProgress* progress = nullptr);
    void QueueSubstance(ISubstanceMaterial& material, int mode);
    bool QueueLink(ISubstanceMaterial& material);
    void AddAnimatedMaterial(ISubstanceMaterial& material);
    void RemoveAnimatedMaterial(SInt32 instanceID);
    void UnregisterMaterialFromHandle(substance::Handle* handle, SInt32 instanceID);
    void FreeInputImagesOfHandle(substance::Handle* handle);
    void SetMemoryBudget(SubstanceLinkedData& record, bool active);
    void ActivateMemoryBudget(SubstanceLinkedData& record);
    void ReportError(const char* text, SInt32 instanceID, UInt32 code);
    void ReleaseEngineHandle(substance::Handle* handle);
    void ForgetLinkedData(SubstanceLinkedData& record);
    // Main thread, each Update: copies the texture the worker asked for into its image input's
    // image and lets the worker go on.
    void ServeInputImageRequest();
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);

    // The worker's loop body: executes queue B and clears the busy flag.
    void RunWorkerBatch();

    // Worker side of linking and computing.
    void LinkQueued();
    void PackSubstances(std::vector<ProceduralMaterialData*>& list);
    void Compute(ProceduralMaterialData* snapshot);
    bool StartComputation(ProceduralMaterialData& snapshot);

    substance::Context* GetEngineContext() const { return m_EngineContext; }
    SInt32 GetLoadCounter() const { return m_LoadCounter.load(); }
    SInt32 GetPendingCommands() const { return m_PendingCommands.load(); }
    SInt32 GetOutputsPending() const { return m_OutputsPending.load(); }
    SInt32 GetFenceCount() const { return m_FenceCount.load(); }
    const SubstanceCommandQueue& GetQueueA() const { return m_QueueA; }
    const SubstanceCommandQueue& GetQueueB() const { return m_QueueB; }
    const std::map<substance::Handle*, std::set<SInt32>>& GetHandleMap() const { return m_HandleMap; }
    void SetProcessorCountForTests(int count) { m_ProcessorCount = count; }

private:
    friend struct SubstanceSystemAccess;
    void AppendCommand(SubstanceCommandQueue& queue, const SubstanceCommand& command);
    void AppendResult(const SubstanceCommand& command);
    void ProcessCommands(SubstanceCommandQueue& queue);
    void AcquireProcessingLock();
    void ReleaseProcessingLock();
    ProceduralMaterialData* MakeSnapshot(ISubstanceMaterial& material);
    static void DestroySnapshot(ProceduralMaterialData* snapshot);
    void ApplyInputs(ProceduralMaterialData& snapshot, bool& changed, int pass, std::set<UInt32>& regenerate);
    // Worker: fills the image of an image input with its texture's pixels (through the main thread)
    // and describes them for the kit; false when the kit does not say what size it reads it at.
    bool PrepareInputImage(ProceduralMaterialData& snapshot, const SubstanceInput& input, SubstanceInputImage& image);
    void ApplyOutputs(ProceduralMaterialData& snapshot, bool& changed, int pass, std::set<UInt32>& regenerate,
                      const std::set<UInt32>& loaded);
    static void* WorkerEntry(void* self);
    static void OnOutputCompleted(substance::Handle* handle, UInt32 uid, const substance::OutputTexture& texture,
                                  void* user);

    ISubstanceHost& m_Host;
    substance::Context* m_EngineContext = nullptr;
    std::atomic<SInt32> m_LoadCounter{0};
    std::map<UInt32, ProceduralOutputDesc> m_PushedOutputs;
    Semaphore m_WorkSemaphore;
    Semaphore m_LockSemaphore;
    std::atomic<SInt32> m_PendingCommands{0};
    std::atomic<SInt32> m_WorkerBusy{0};
    SubstanceCommandQueue m_QueueA;
    SubstanceCommandQueue m_QueueB;
    SubstanceCommandQueue m_QueueR;
    std::atomic<SInt32> m_Processing{0};
    std::atomic<SInt32> m_LockWaiter{0};
    std::atomic<SInt32> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_LinkList; // worker only
    // The link list's size, for WaitForAll's progress on another thread.
    std::atomic<SInt32> m_LinkListSize{0};
    ProceduralMaterialData* m_ComputingMaterial = nullptr;
    std::map<SInt32, SubstanceOutputTexture> m_ComputedOutputs;
    std::map<SInt32, std::vector<std::pair<SInt32, SubstanceOutputTexture>>> m_Results;
    std::atomic<SInt32> m_OutputsPending{0};
    std::atomic<SInt32> m_FenceCount{0};
    std::atomic<SInt32> m_WorkerRunning{0};
    // The worker's request to read an image input's texture, served by the main thread: the
    // fields are set before the flag goes to 1, and read by the worker once served is 1.
    struct InputImageRequest
    {
        SInt32 materialInstanceID = 0;
        SInt32 textureInstanceID = 0;
        RasterView image;
    } m_InputImageRequest;
    std::atomic<SInt32> m_InputImageRequested{0};
    std::atomic<SInt32> m_InputImageServed{0};
    std::vector<SInt32> m_Animated;
    // The record whose budget is the active one. The worker changes it while it sets the budgets,
    // under the lock, so a record forgotten meanwhile waits for it to be done with the record.
    std::mutex m_ActiveBudgetLock;
    std::atomic<SubstanceLinkedData*> m_ActiveBudget{nullptr};
    SInt32 m_ProcessorMode;
    int m_ProcessorCount;
    bool m_Waiting = false;
    std::map<substance::Handle*, std::set<SInt32>> m_HandleMap;
    Thread m_Worker;
    bool m_HasWorker;
    std::atomic<bool> m_Quit{false};
};

struct SubstanceProgress
{
    float* progress;
    float weight;
    float total;
    float done;
};

SubstanceSystem* GetSubstanceSystem();
