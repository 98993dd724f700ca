// Computation on the worker: the changed inputs and the outputs to regenerate go to the kit's
// engine, which delivers each generated texture before its compute call returns.
#include "Runtime/Substance/SubstanceSystem.h"

#include "Runtime/Substance/ProceduralCache.h"
#include "Runtime/Substance/SubstanceInputValues.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <cmath>
#include <cstring>

// The kit calls this from inside HandleCompute, with the system pointer given to ContextInit as
// its user data. Ownership of texture.pixels passes to this function, so a path either frees them
// or keeps them in m_ComputedOutputs, from which Compute sends them on.
void SubstanceSystem::OnOutputCompleted(substance::Handle*, UInt32 uid, const substance::OutputTexture& texture,
                                        void* user)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    // The key is the linked UID that ApplyOutputs pushed, not the declared one. A texture that was
    // not asked for is dropped together with its pixels.
    auto found = system.m_PushedOutputs.find(uid);
    if (found == system.m_PushedOutputs.end())
    {
        OnFree(texture.pixels);
        return;
    }
    SubstanceOutputTexture& output = system.m_ComputedOutputs[found->second.textureInstanceID];
    // A partial cache read may already have put pixels under this texture's ID; overwriting the
    // entry without freeing them would leak them.
    if (output.pixels)
        OnFree(output.pixels);
    output = {texture.pixels, texture.size, texture.width, texture.height, texture.pixelFormat, texture.mipCount};
}

// Takes ownership of the snapshot. It is destroyed here if command kind 5 has not yet set the
// running flag, otherwise it travels back to the main thread with kind 11.
void SubstanceSystem::Compute(ProceduralMaterialData* snapshot)
{
    if (m_WorkerRunning.load() < 1)
    {
        DestroySnapshot(snapshot);
        return;
    }
    m_ComputingMaterial = snapshot;
    m_ComputedOutputs.clear();
    // The computation runs before the processing lock is taken, because StartComputation reports
    // errors through AppendResult, which takes the same lock and would wait for itself. The main
    // thread can also go on draining results meanwhile.
    const bool ready = StartComputation(*snapshot);
    const SInt32 instanceID = snapshot->instanceID;
    // Kind 11 and its results are queued under one hold of the lock, so Update meets them in one
    // batch. Split over two batches, the material's results would give back its outstanding
    // request twice.
    AcquireProcessingLock();
    SubstanceCommand command;
    std::memset(&command, 0, sizeof(command));
    command.kind = 11;
    command.payload.snapshot = snapshot;
    AppendCommand(m_QueueR, command);
    if (ready)
        for (auto& [textureID, output] : m_ComputedOutputs)
        {
            SubstanceCommand result;
            std::memset(&result, 0, sizeof(result));
            result.kind = 12;
            result.payload.instanceID = instanceID;
            result.arguments.result.textureInstanceID = textureID;
            // The heap copy carries the pixel pointer to ProcessCommands, which puts it into
            // m_Results and deletes just the copy. Clearing m_ComputedOutputs below therefore
            // frees no pixels.
            result.arguments.result.output = new SubstanceOutputTexture(output);
            AppendCommand(m_QueueR, result);
        }
    else
    {
        SubstanceCommand done;
        std::memset(&done, 0, sizeof(done));
        // With no results there will be no entry in m_Results through which Update gives back the
        // outstanding request, so kind 14 does it.
        done.kind = 14;
        done.payload.instanceID = instanceID;
        AppendCommand(m_QueueR, done);
        // Outputs a partial cache read left behind go unused.
        for (auto& entry : m_ComputedOutputs)
            OnFree(entry.second.pixels);
    }
    m_ComputedOutputs.clear();
    ReleaseProcessingLock();
    m_ComputingMaterial = nullptr;
}

// True tells Compute to send whatever m_ComputedOutputs holds, which may be nothing for a failed
// or unlinked material; false means the engine had nothing to compute. The cache is asked first,
// and the engine takes over when ReadAll returns false.
bool SubstanceSystem::StartComputation(ProceduralMaterialData& snapshot)
{
    if (snapshot.flags & kProceduralFailed)
        return true;
    std::set<UInt32> loaded;
    if (ProceduralCache::ReadAll(snapshot, m_ComputedOutputs, loaded))
    {
        // A full cache hit bypasses the engine, so the value-changed flags stay set in the
        // snapshot: the engine handle has not received those values.
        for (SubstanceInput& input : snapshot.inputs)
            input.flags &= ~kSubstanceInputMustApply;
        snapshot.flags &= ~kProceduralRegenerateAll;
        return true;
    }
    if (!snapshot.linked || !snapshot.linked->engineHandle)
        return true;
    std::set<UInt32> regenerate;
    bool changed = false;
    // This comes before inputs and outputs are pushed, because setting a budget calls
    // HandleCompute itself and would otherwise run on a half-prepared handle.
    ActivateMemoryBudget(*snapshot.linked);
    const bool regenerateAll = snapshot.flags & kProceduralRegenerateAll;
    snapshot.flags &= ~kProceduralRegenerateAll;
    // Pass 0 sends values and the outputs to compute; pass 1 sends hints and clears the change
    // flags. The set filled in pass 0 serves both output passes, so the four calls must keep this
    // order.
    ApplyInputs(snapshot, changed, 0, regenerate);
    const bool readable = snapshot.flags & kProceduralReadable;
    if (regenerateAll || readable)
        for (const ProceduralOutputDesc& output : snapshot.outputs)
            regenerate.insert(output.declaredUid);
    ApplyOutputs(snapshot, changed, 0, regenerate, loaded);
    ApplyInputs(snapshot, changed, 1, regenerate);
    ApplyOutputs(snapshot, changed, 1, regenerate, loaded);
    substance::Handle* handle = snapshot.linked->engineHandle;
    // Take a changed input that alters no output with a texture. Pass 0 finds nothing to push and
    // resets changed, the inputs of pass 1 set it again, the outputs of pass 1 reset it once more,
    // and the run ends here.
    if (!regenerateAll && !readable && !changed)
    {
        substance::HandleControl(handle, substance::kControlNothingToCompute);
        return false;
    }
    const UInt32 code = substance::HandleCompute(handle, 0);
    if (code != 0)
        ReportError("Failed to start substance computation", snapshot.instanceID, code);
    substance::HandleControl(handle, substance::kControlComputationDone);
    ProceduralCache::WriteAll(snapshot, m_ComputedOutputs, loaded);
    return true;
}

bool SubstanceSystem::PrepareInputImage(ProceduralMaterialData& snapshot, const SubstanceInput& input,
                                        SubstanceInputImage& image)
{
    substance::InputDesc desc;
    // For input type 5 the first two default values are base-2 logarithms of width and height: 9
    // and 8 give 512 by 256 pixels and 524288 bytes, and the limit 11 gives 2048. Writing the
    // range test as a negation also turns away NaN, which could not be converted for the shift.
    if (substance::HandleGetInputDesc(snapshot.linked->engineHandle, UInt32(input.internalIndex), &desc) != 0 ||
        desc.type != 5 || !(desc.defaultValue[0] >= 0.0f && desc.defaultValue[0] <= 11.0f) ||
        !(desc.defaultValue[1] >= 0.0f && desc.defaultValue[1] <= 11.0f))
        return false;
    const int width = 1 << int(desc.defaultValue[0]);
    const int height = 1 << int(desc.defaultValue[1]);
    image.FreePixels();
    image.pixels = static_cast<UInt8*>(OnMalloc(size_t(width) * size_t(height) * 4, 16));
    if (!image.pixels)
        return false;
    // The texture is read on the main thread: the request is handed over and the worker waits
    // until it has been served (at once when this is the main thread, as in a run without worker).
    m_InputImageRequest.materialInstanceID = snapshot.instanceID;
    m_InputImageRequest.textureInstanceID = image.textureInstanceID;
    m_InputImageRequest.image = RasterView(width, height, width * 4, kTexFormatRGBA32, image.pixels);
    // The request is filled in and the served flag reset before the requested flag is raised. In
    // another order the main thread could read a half-written request, or its answer could be
    // wiped out and leave the worker waiting.
    m_InputImageServed.store(0);
    m_InputImageRequested.store(1);
    if (CurrentThreadIsMainThread())
        ServeInputImageRequest();
    // The semaphore is shared with the processing lock, so a wake-up alone proves nothing and the
    // flags are tested again. m_Quit ends the wait at shutdown.
    while (m_InputImageServed.load() == 0 && !m_Quit.load())
        m_LockSemaphore.WaitForSignal();
    if (m_InputImageServed.load() == 0)
    {
        // The system is going away: the request is withdrawn unserved.
        m_InputImageRequested.store(0);
        image.FreePixels();
        return false;
    }
    image.description = {UInt32(width), UInt32(height), UInt32(width) * 4, 0, image.pixels};
    return true;
}

void SubstanceSystem::ApplyInputs(ProceduralMaterialData& snapshot, bool& changed, int pass,
                                  std::set<UInt32>& regenerate)
{
    substance::Handle* handle = snapshot.linked->engineHandle;
    // The n-th image input takes the n-th input image.
    size_t images = 0;
    for (SubstanceInput& input : snapshot.inputs)
    {
        // The counter advances before any continue below, so a skipped image input still uses up
        // its image and later ones keep theirs.
        const size_t imageIndex = input.internalType == 5 ? images++ : 0;
        const bool constant = IsConstSizeOrSeedInput(snapshot, input);
        // A constant input had its value fixed by the linker. Without the must-apply flag it is
        // skipped; with it, its textures are still regenerated but no value is sent.
        if (input.flags & kSubstanceInputMustApply)
            changed = true;
        else if (constant)
            continue;
        if (pass == 1)
        {
            // The flags survive pass 0 and are cleared here, so both passes act on the same
            // inputs. kSubstanceInputNoHint suppresses just the engine call, not the change.
            if (input.flags & (kSubstanceInputValueChanged | kSubstanceInputHintRequested))
            {
                if (!(input.flags & kSubstanceInputNoHint))
                {
                    const UInt32 code =
                        substance::HandleSetInput(handle, substance::kSetInputHintOnly, UInt32(input.internalIndex),
                                                  input.internalType, nullptr, 0);
                    if (code != 0)
                        ReportError("Failed to apply substance input as hint", snapshot.instanceID, code);
                }
                changed = true;
                input.flags &= ~kSubstanceInputValueChanged;
            }
            if (input.flags & kSubstanceInputMustApply)
            {
                changed = true;
                input.flags &= ~kSubstanceInputMustApply;
            }
            continue;
        }
        // Image inputs take their texture's pixels again at every computation.
        if ((input.flags & (kSubstanceInputMustApply | kSubstanceInputValueChanged)) || input.internalType == 5)
        {
            if (!constant)
            {
                const UInt32 type = input.internalType;
                if (type <= 3)
                {
                    if (substance::HandleSetInput(handle, 0, UInt32(input.internalIndex), type, input.value, 0) != 0)
                        ReportError("Failed to apply substance input", snapshot.instanceID, 0);
                }
                else if (type == 4 || type == 8 || type == 9 || type == 10)
                {
                    // These types take integers, so 2.9 is sent as 2 and -2.9 as -2.
                    const SInt32 ints[4] = {TruncateInputValue(input.value[0]), TruncateInputValue(input.value[1]),
                                            TruncateInputValue(input.value[2]), TruncateInputValue(input.value[3])};
                    if (substance::HandleSetInput(handle, 0, UInt32(input.internalIndex), type, ints, 0) != 0)
                        ReportError("Failed to apply substance input", snapshot.instanceID, 0);
                }
                else if (type == 5)
                {
                    SubstanceInputImage* image =
                        imageIndex < snapshot.inputImages.size() ? &snapshot.inputImages[imageIndex] : nullptr;
                    if (!image || !PrepareInputImage(snapshot, input, *image))
                        ReportError("Failed to apply substance input image", snapshot.instanceID, 0);
                    else if (substance::HandleSetInput(handle, 0, UInt32(input.internalIndex), type,
                                                       &image->description, 0) != 0)
                        ReportError("Failed to apply substance input", snapshot.instanceID, 0);
                    // The kit keeps a copy of the texels.
                    if (image)
                        image->FreePixels();
                }
                else
                    ReportError("Unsupported substance input type", snapshot.instanceID, 0);
            }
            regenerate.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
    }
}

void SubstanceSystem::ApplyOutputs(ProceduralMaterialData& snapshot, bool& changed, int pass,
                                   std::set<UInt32>& regenerate, const std::set<UInt32>& loaded)
{
    if (pass == 0)
        for (const ProceduralOutputDesc& output : snapshot.outputs)
            if (output.textureInstanceID != 0 && !output.present)
            {
                regenerate.insert(output.declaredUid);
                changed = true;
            }
    m_PushedOutputs.clear();
    std::vector<UInt32> push;
    // Both sets hold declared UIDs while the engine knows the linked ones: an output declared as
    // 100 and shuffled to 7 is looked up as 100 but pushed as 7.
    for (const ProceduralOutputDesc& output : snapshot.outputs)
        if (output.textureInstanceID != 0 && regenerate.count(output.declaredUid) && !loaded.count(output.declaredUid))
        {
            m_PushedOutputs[output.uid] = output;
            push.push_back(output.uid);
        }
    // Emptying regenerate in pass 0 also leaves pass 1 with nothing to push, since pass 1 adds no
    // UIDs of its own.
    if (push.empty())
    {
        regenerate.clear();
        changed = false;
        return;
    }
    const UInt32 code = substance::HandlePushOutputs(
        snapshot.linked->engineHandle, pass == 0 ? substance::kPushOutputsToCompute : substance::kPushOutputsHintOnly,
        push.data(), UInt32(push.size()), 0);
    if (code != 0)
        ReportError("Failed to apply substance texture outputs", snapshot.instanceID, code);
}
