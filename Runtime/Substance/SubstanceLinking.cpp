// Linking on the worker: every material waiting in the link list is linked in one run, so that
// materials linked together share one linked record and one engine handle.
#include "Runtime/Substance/SubstanceSystem.h"

#include "Runtime/Substance/SubstanceInputValues.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Both linker contexts, the one in LearnInputUids and the one in PackSubstances, are created with
// this value.
constexpr UInt32 kEngineIdentifier = 27;
// The material being linked, for the linker's UID-collision callback (same thread).
ProceduralMaterialData* s_LinkedMaterial = nullptr;

// The linker calls this when it has to renumber a UID. Matching goes by the declared UID and the
// result lands in the working one, so PushForLinking must reset the working UIDs before it pushes
// an assembly. With no current material the call is ignored.
void OnLinkerUIDCollision(UInt32 kind, UInt32 oldUid, UInt32 newUid)
{
    ProceduralMaterialData* material = s_LinkedMaterial;
    if (!material)
        return;
    if (kind == substance::kLinkerUIDOutput)
    {
        for (ProceduralOutputDesc& output : material->outputs)
        {
            // The loop runs to the end because several outputs can name the same alpha source. For
            // inputs the first match is enough.
            if (output.declaredUid == oldUid)
                output.uid = newUid;
            if (output.declaredAlphaSourceUid == oldUid)
                output.alphaSourceUid = newUid;
        }
    }
    else if (kind == substance::kLinkerUIDInput)
    {
        for (SubstanceInput& input : material->inputs)
            if (input.declaredUid == oldUid)
            {
                input.uid = newUid;
                break;
            }
    }
}

// A format without an entry gives 0. Format 5 is one of these; its different channel order is
// handled by the slots in ShuffleOutputs.
UInt32 KitPixelFormat(SInt32 textureFormat)
{
    switch (textureFormat)
    {
        case 10: return 1;
        case 12: return 17;
        case 32:
        case 33: return 7;
        case 34: return 11;
        default: return 0;
    }
}

// The flag has lasting effect: LinkQueued returns such a snapshot without asking for a
// computation, and QueueSubstance and QueueLink turn away a material that carries it.
void MarkFailed(std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* snapshot : list)
        snapshot->flags |= kProceduralFailed;
}

} // namespace

// The channel description of each output for the linker.
UInt32 ShuffleOutputs(substance::LinkerHandle* linker, std::vector<ProceduralOutputDesc>& outputs,
                      std::vector<SubstanceInput>& inputs, const ProceduralMaterialData& data)
{
    for (ProceduralOutputDesc& output : outputs)
    {
        // The UID before shuffling is kept here, because the shuffle below replaces output.uid
        // with a new one.
        output.linkerUid = output.uid;
        // Components are numbered with alpha as 3. Format 5 stores alpha first, so components 0,
        // 1, 2 and 3 go to slots 1, 2, 3 and 0; other formats keep their order.
        const int slots[4] = {output.textureFormat == 5 ? 1 : 0, output.textureFormat == 5 ? 2 : 1,
                              output.textureFormat == 5 ? 3 : 2, output.textureFormat == 5 ? 0 : 3};
        substance::ShuffleDesc desc;
        std::memset(&desc, 0, sizeof(desc));
        // The float pair says how a channel is mapped: 0 and 1 pass it through, 1 and 0 invert it,
        // as the alphaInverted case below shows.
        auto set = [&](int component, UInt32 uid, UInt32 channel, float a, float b) {
            desc.channels[slots[component]] = {uid, channel, {a, b}};
        };
        // Mode 3 puts channel 1, inverted, into the three colour components and channel 0 into
        // alpha. Mode 4 keeps the channels in place and inverts channel 1. Both contain an
        // inverted pair, so floatsUsed has to be set.
        if (output.usageMode == 3)
        {
            for (int c = 0; c < 3; ++c)
                set(c, output.uid, 1, 1.0f, 0.0f);
            set(3, output.uid, 0, 0.0f, 1.0f);
            desc.floatsUsed = 1;
        }
        else if (output.usageMode == 4)
        {
            set(0, output.uid, 0, 0.0f, 1.0f);
            set(1, output.uid, 1, 1.0f, 0.0f);
            set(2, output.uid, 2, 0.0f, 1.0f);
            set(3, output.uid, 3, 0.0f, 1.0f);
            desc.floatsUsed = 1;
        }
        else
        {
            const bool inverted = output.alphaInverted;
            for (int c = 0; c < 3; ++c)
                set(c, output.uid, UInt32(c), 0.0f, 1.0f);
            // The source is named by its UID from before shuffling, which the collision callback
            // may have changed. Without a usable source, alpha comes from the output itself:
            // channel 0 when alphaFromGrayscale is set, otherwise channel 3.
            const bool fromSource = output.hasAlphaSource && output.alphaSourceUid != 0;
            set(3, fromSource ? output.alphaSourceUid : output.uid, output.alphaFromGrayscale ? 0 : 3,
                inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
            desc.floatsUsed = inverted ? 1 : 0;
        }
        UInt32 newUid = 0;
        // An error ends the loop with the earlier outputs already renumbered. The caller then
        // takes the material out of the link, so the mixed UIDs are not used.
        const UInt32 result = substance::LinkerHandleShuffleOutputs(
            linker, &newUid, KitPixelFormat(output.textureFormat), UInt32(output.mipmaps), 2, &desc);
        if (result != 0)
            return result;
        // From here on this is the UID for selecting, pushing and recognising the delivered
        // texture; declaredUid stays the key for change tracking.
        output.uid = newUid;
        // An input that alters the alpha source alters this output too. If output 10 takes its
        // alpha from output 20, an input listing 20 gets 10 added, and a change to it then
        // regenerates both.
        if (output.hasAlphaSource)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.declaredAlphaSourceUid))
                    input.alteredTexturesUID.insert(output.declaredUid);
    }
    (void)data;
    return 0;
}

// Learns the UIDs of inputs a package stores without them, from a link of its own.
static bool LearnInputUids(ProceduralMaterialData& snapshot, substance::Context* engine)
{
    using namespace substance;
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    Handle* handle = nullptr;
    // The steps are chained so that the first failure skips the rest. The pointers start as null,
    // which lets the end of the function release exactly what was created.
    bool ok = LinkerContextInit(&context, kLinkerVersion, kEngineIdentifier) == 0 &&
              LinkerHandleInit(&linker, context) == 0 &&
              LinkerHandlePushAssemblyMemory(linker, snapshot.package->assembly.data(),
                                             snapshot.package->assembly.size()) == 0;
    const void* linked = nullptr;
    size_t size = 0;
    // Nothing is shuffled in this linker, so the declared UIDs are the right ones to select.
    if (ok)
        for (const ProceduralOutputDesc& output : snapshot.outputs)
            LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, output.declaredUid);
    ok = ok && LinkerHandleLink(linker, &linked, &size) == 0 && HandleInit(&handle, engine, linked, size, nullptr) == 0;
    // The lookup relies on the internalIndex the snapshot already carries. ResolveInputIndices
    // later goes the other way and finds the index by UID in the shared handle.
    for (SubstanceInput& input : snapshot.inputs)
    {
        InputDesc desc;
        if (!ok || HandleGetInputDesc(handle, UInt32(input.internalIndex), &desc) != 0)
        {
            ok = false;
            break;
        }
        input.declaredUid = desc.uid;
    }
    // Release runs in reverse order of creation: the handle was built from bytes the linker
    // produced, and the linker from the context.
    if (handle)
        HandleRelease(handle);
    if (linker)
        LinkerHandleRelease(linker);
    if (context)
        LinkerContextRelease(context);
    return ok;
}

namespace SubstanceLinkingDetail
{
// Readies one material's snapshot for the link: its outputs' and inputs' identifiers, its package's
// assembly pushed once (again for a second material of the same prototype), its outputs shuffled,
// its constant size and seed set. False when it cannot take part (then marked failed).
bool PushForLinking(substance::LinkerHandle* linker, ProceduralMaterialData* snapshot, substance::Context* engine)
{
    using namespace substance;
    if (!snapshot->package)
    {
        // Nothing to link: left as it is, the material would ask to be linked again forever.
        ErrorStringInstanceID("Failed to initialize substance linker", snapshot->instanceID);
        snapshot->flags |= kProceduralFailed;
        return false;
    }
    // This must be set before the assembly is pushed, so that UIDs renumbered during the push
    // reach this snapshot.
    s_LinkedMaterial = snapshot;
    // A snapshot taken from a material linked before may still hold shuffled UIDs, so the working
    // UIDs start again from the declared ones.
    for (ProceduralOutputDesc& output : snapshot->outputs)
        output.uid = output.declaredUid;
    // The first input stands for the others: a zero UID there makes LearnInputUids fill in the
    // whole list. The working input UIDs are copied after this, once the declared ones are known.
    if (!snapshot->inputs.empty() && snapshot->inputs[0].declaredUid == 0 && !LearnInputUids(*snapshot, engine))
    {
        ErrorStringInstanceID("Failed to initialize substance linker", snapshot->instanceID);
        snapshot->flags |= kProceduralFailed;
        return false;
    }
    for (SubstanceInput& input : snapshot->inputs)
        input.uid = input.declaredUid;
    for (ProceduralOutputDesc& output : snapshot->outputs)
        output.alphaSourceUid = output.declaredAlphaSourceUid;
    SubstancePackageData& package = *snapshot->package;
    // Two materials of one package with different prototypes share a single push. A second
    // material with an already claimed prototype pushes the assembly again, and UIDs the linker
    // changes on that push come back through OnLinkerUIDCollision.
    if (!package.pushed || package.claimed.count(snapshot->prototypeName))
    {
        if (LinkerHandlePushAssemblyMemory(linker, package.assembly.data(), package.assembly.size()) != 0)
        {
            ErrorStringInstanceID("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  snapshot->instanceID);
            snapshot->flags |= kProceduralFailed;
            return false;
        }
    }
    package.pushed = true;
    package.claimed.insert(snapshot->prototypeName);
    // Shuffling follows the push because it refers to outputs by the UIDs they have after any
    // collision.
    const UInt32 shuffled = ShuffleOutputs(linker, snapshot->outputs, snapshot->inputs, *snapshot);
    if (shuffled != 0)
    {
        ErrorStringInstanceID(FormatString("Failed to pack substance (ShuffleOutputs, %d)", int(shuffled)),
                              snapshot->instanceID);
        snapshot->flags |= kProceduralFailed;
        return false;
    }
    // These values become part of the linked data and are addressed by the working UID.
    // ApplyInputs therefore does not send them, and ResolveInputIndices accepts that the handle
    // lacks them.
    if (snapshot->flags & kProceduralConstSizeAndSeed)
        for (const SubstanceInput& input : snapshot->inputs)
            if (input.name == "$outputsize" || input.name == "$randomseed")
            {
                const SInt32 values[4] = {TruncateInputValue(input.value[0]), TruncateInputValue(input.value[1]),
                                          TruncateInputValue(input.value[2]), TruncateInputValue(input.value[3])};
                if (LinkerHandleSetConstantInput(linker, input.uid, values) != 0)
                    break;
            }
    return true;
}

// Selects the outputs of every snapshot that takes part; a snapshot whose outputs cannot be selected
// leaves the run (marked failed), and all of them when nothing can be.
void SelectLinkedOutputs(substance::LinkerHandle* linker, std::vector<ProceduralMaterialData*>& run)
{
    using namespace substance;
    if (!run.empty())
    {
        // The selection is emptied first, so the link contains just what the loop below selects.
        if (LinkerHandleSelectOutputs(linker, kLinkerSelectUnselectAll, 0) != 0)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkFailed(run);
            run.clear();
        }
        // Walking backwards keeps erase from disturbing what is still to be visited: with three
        // snapshots, removing index 1 moves the one at 2, which has been handled. Testing before
        // decrementing also ends the unsigned count cleanly at zero.
        for (size_t i = run.size(); i-- > 0;)
            for (const ProceduralOutputDesc& output : run[i]->outputs)
            {
                const UInt32 r = LinkerHandleSelectOutputs(linker, kLinkerSelectSelect, output.uid);
                if (r != 0)
                {
                    ErrorStringInstanceID(
                        FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(r)),
                        run[i]->instanceID);
                    run[i]->flags |= kProceduralFailed;
                    // The loop over the outputs must stop after this, because run[i] no longer
                    // names the snapshot that was removed.
                    run.erase(run.begin() + i);
                    break;
                }
            }
    }
}

// Finds the engine handle's index of each of the snapshot's inputs; false (the snapshot marked
// failed) when an input the handle must have is not there.
bool ResolveInputIndices(substance::Handle* handle, ProceduralMaterialData* snapshot)
{
    using namespace substance;
    bool ok = true;
    for (SubstanceInput& input : snapshot->inputs)
    {
        // An index from an earlier handle means nothing in the new one, so it is cleared first.
        // The search ends when the engine refuses an index: with three inputs, 0 to 2 succeed and
        // 3 ends it.
        input.internalIndex = -1;
        InputDesc desc;
        for (UInt32 index = 0; HandleGetInputDesc(handle, index, &desc) == 0; ++index)
            if (desc.uid == input.uid)
            {
                input.internalIndex = SInt32(index);
                break;
            }
        if (input.internalIndex == -1 && !IsConstSizeOrSeedInput(*snapshot, input))
        {
            ErrorStringInstanceID("Failed to pack substances (SubstanceInputDesc)", snapshot->instanceID);
            snapshot->flags |= kProceduralFailed;
            ok = false;
            break;
        }
    }
    return ok;
}
} // namespace SubstanceLinkingDetail

// Links the whole list into one record. Each snapshot that takes part gets a reference to it, and
// this function holds the creation reference until its end, so the record disappears if no
// snapshot could use it. Failures are left as flags on the snapshots, which stay in the list.
void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& list)
{
    using namespace substance;
    if (list.empty())
        return;
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    // Each exit after this point has to call this. The pushed and claimed marks describe this
    // linker alone; left behind, they would make the next link skip a push it needs. The whole
    // list is covered, since a snapshot that dropped out may have set them too.
    auto finish = [&] {
        for (ProceduralMaterialData* snapshot : list)
            if (snapshot->package)
            {
                snapshot->package->pushed = false;
                snapshot->package->claimed.clear();
            }
        if (linker)
            LinkerHandleRelease(linker);
        if (context)
            LinkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
        s_LinkedMaterial = nullptr;
    };
    if (LinkerContextInit(&context, kLinkerVersion, kEngineIdentifier) != 0 ||
        LinkerContextSetCallback(context, kLinkerCallbackUIDCollision, OnLinkerUIDCollision) != 0 ||
        LinkerHandleInit(&linker, context) != 0)
    {
        ErrorString("Failed to initialize substance linker");
        MarkFailed(list);
        finish();
        return;
    }

    std::vector<ProceduralMaterialData*> run;
    for (ProceduralMaterialData* snapshot : list)
    {
        // Skipped snapshots still go back to their materials, because LinkQueued walks the full
        // list.
        if ((snapshot->flags & kProceduralFailed) || snapshot->loadingBehavior == 3)
            continue;
        if (SubstanceLinkingDetail::PushForLinking(linker, snapshot, m_EngineContext))
            run.push_back(snapshot);
    }
    s_LinkedMaterial = nullptr;

    SubstanceLinkingDetail::SelectLinkedOutputs(linker, run);
    if (run.empty())
    {
        finish();
        return;
    }

    void* recordBlock = MallocWithLabel(sizeof(SubstanceLinkedData), 32, kMemSubstance,
                                        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!recordBlock)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkFailed(run);
        finish();
        return;
    }
    SubstanceLinkedData* record = new (recordBlock) SubstanceLinkedData();

    ProceduralMaterialData& first = *run.front();
    // Linked data may be kept in the package just for a lone material that shares its package
    // data; a link of several materials belongs to that group and gets a private copy.
    const bool single = run.size() == 1 && (first.flags & kProceduralSharePackageData);
    const void* linked = nullptr;
    size_t size = 0;
    // Data already stored in the package saves the link step. The size then stays 0, the same
    // value that is set further down for freshly stored data.
    if (single && first.package->HasLinkedData(first.prototypeName))
        linked = first.package->GetLinkedData(first.prototypeName);
    else if (LinkerHandleLink(linker, &linked, &size) != 0)
    {
        ErrorStringInstanceID("Failed to pack substances (substanceLinkerHandleLink)", first.instanceID);
        MarkFailed(run);
        finish();
        record->Release();
        return;
    }

    // This decides who owns the linked bytes: the record when a private copy is made, the package
    // otherwise. A failed store falls back to the copy with a warning, so the material still
    // links.
    bool privateCopy = !single;
    if (single)
    {
        if (!first.package->HasLinkedData(first.prototypeName) &&
            !first.package->StoreLinkedData(first.prototypeName, linked, size))
        {
            WarningString(FormatString("Failed to save SBSBIN data for material %s", first.prototypeName.c_str()));
            privateCopy = true;
        }
        else
        {
            record->linkedData = first.package->GetLinkedData(first.prototypeName);
            size = 0;
        }
    }
    if (privateCopy)
    {
        // The linked bytes were produced by the linker, which finish() releases, so they must be
        // copied before that call.
        void* copy =
            MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (!copy)
        {
            ErrorString("Could not allocate memory for Substance linked data");
            MarkFailed(run);
            finish();
            record->Release();
            return;
        }
        std::memcpy(copy, linked, size);
        record->linkedData = static_cast<UInt8*>(copy);
    }
    const bool sharedBytes = !privateCopy;
    finish();

    if (HandleInit(&record->engineHandle, m_EngineContext, record->linkedData, size, nullptr) != 0)
    {
        record->engineHandle = nullptr;
        ErrorStringInstanceID("Failed to pack substances (substanceHandleInit)", first.instanceID);
        MarkFailed(run);
        // This has to be set before Release, which drops the last reference here, so the record
        // knows whether its bytes belong to the package.
        record->storedInPackage = sharedBytes;
        record->Release();
        return;
    }
    for (ProceduralMaterialData* snapshot : run)
    {
        const bool ok = SubstanceLinkingDetail::ResolveInputIndices(record->engineHandle, snapshot);
        if (!ok)
            continue;
        if (snapshot->flags & kProceduralSharePackageData)
            record->storedInPackage = true;
        // The new reference is taken before the old record is let go. integrationCount and the
        // awaiting flag go together: Update clears the flag and lowers the count once, when the
        // first results are integrated.
        record->AddReference();
        record->integrationCount.fetch_add(1);
        snapshot->flags |= kProceduralAwaitingFirstIntegration;
        if (snapshot->linked)
            snapshot->linked->Release();
        snapshot->linked = record;
    }
    if (sharedBytes)
        record->storedInPackage = true;
    record->Release();
}

// Runs for command kind 3, after the kind 8 commands ahead of it have filled m_LinkList. Each
// snapshot goes back to the main thread as a result, whether or not its link succeeded.
void SubstanceSystem::LinkQueued()
{
    if (m_LinkList.empty())
        return;
    PackSubstances(m_LinkList);
    // The main thread may destroy a snapshot as soon as its result is queued.
    const SInt32 lastInstanceID = m_LinkList.back()->instanceID;
    const bool playing = m_Host.IsWorldPlaying();
    bool noted = false;
    for (ProceduralMaterialData* snapshot : m_LinkList)
    {
        const bool onDemandBehaviour = snapshot->loadingBehavior == 0 || snapshot->loadingBehavior == 5;
        SubstanceCommand command;
        std::memset(&command, 0, sizeof(command));
        command.payload.snapshot = snapshot;
        // Kind 11 just applies the data; kind 9 also queues a computation. While playing, a
        // material with behaviour 0 and no on-demand flag gets 11, but with the flag set, or when
        // not playing, it gets 9.
        if ((snapshot->flags & kProceduralFailed) ||
            (!(snapshot->flags & kProceduralGenerateOnDemand) && playing && onDemandBehaviour))
            command.kind = 11;
        else
        {
            command.kind = 9;
            noted = noted || !onDemandBehaviour;
        }
        AppendResult(command);
    }
    // Kind 7 follows the kind 9 results in the queue, so the request it makes to drop to the idle
    // memory budget lands behind the computations those results queue. One material is enough, as
    // the budget belongs to the shared record.
    if (noted)
    {
        SubstanceCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = 7;
        command.payload.instanceID = lastInstanceID;
        AppendResult(command);
    }
    // The commands own the snapshots now, so just the pointers are dropped. The stored size is
    // what WaitForAll reads for its progress.
    m_LinkList.clear();
    m_LinkListSize.store(0);
}
