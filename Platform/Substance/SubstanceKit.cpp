/*
 * Joins procedural packages into one block of linked data and turns that block into finished
 * textures. On the linker side packages are pushed first, which settles their UIDs, then outputs
 * are shuffled, inputs made constant and outputs selected, and linking writes the block. On the
 * engine side a handle reads the block back, takes input values and a list of wanted outputs, and
 * a compute call evaluates, shuffles and mips them before passing them to the callback. The two
 * sides share the records in the linked namespace, so a change to what LinkerHandleLink writes
 * needs the same change in ReadLinked. Contexts are held by plain pointer and must outlive the
 * handles made from them.
 */
#include "Platform/Substance/SubstanceKit.h"

#include "Platform/Substance/ProceduralGraph.h"
#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace substance
{
// Records of linked data, shared by the linker and the engine.
namespace linked
{
const char kLinkedMagic[4] = {'O', 'X', 'S', 'L'};
constexpr UInt32 kMaxAssemblies = 64;
constexpr UInt32 kMaxLinkedOutputs = kMaxAssemblies * procedural::kMaxOutputs;
constexpr UInt32 kHeaderBytes = 4 + 4 + 4;
// Stored size of one output record, 96 bytes: UID, pixel format and mip count (12), four channels
// of five 4-byte fields (80), and the floats flag (4). ReadLinked checks the output count against
// it, so it must follow the fields LinkerHandleLink writes.
constexpr UInt32 kLinkedOutputBytes = 4 * 3 + 4 * 20 + 4;

// One package with its link-time state. The input vectors run parallel to graph.inputs and
// outputUids runs parallel to graph.outputs, so an index into the graph is also an index into
// them.
struct LinkedAssembly
{
    // The package as it was pushed, written out unchanged. Renumbered UIDs are kept beside it and
    // never patched into it, so the UIDs inside the graph may differ from the linked ones.
    std::vector<UInt8> bytes;
    procedural::Graph graph;
    std::vector<UInt32> inputUids;
    // 1 where the input was fixed at link time; constants then holds its four values, otherwise
    // they stay zero.
    std::vector<UInt8> constant;
    std::vector<std::array<SInt32, 4>> constants;
    std::vector<UInt32> outputUids;
};

// A linked output's channel, resolved to the output of an assembly it reads.
struct LinkedChannel
{
    UInt32 assembly;
    UInt32 output;
    UInt32 channel;
    // The values that texel values 0 and 255 map to when the output's floatsUsed is set.
    float floats[2];
};

// A texture as the engine delivers it: four slots, each reading one channel of some assembly's
// output.
struct LinkedOutput
{
    UInt32 uid;
    UInt32 pixelFormat;
    // Number of levels wanted; 0 asks for the whole chain.
    UInt32 mipCount;
    LinkedChannel channels[4];
    UInt32 floatsUsed;
};

// Finds which assembly and output a linked UID belongs to. Claim keeps UIDs distinct across
// assemblies, so the first match is the only one. On false the two results are left untouched.
bool FindRawOutput(const std::vector<LinkedAssembly>& assemblies, UInt32 uid, UInt32& assembly, UInt32& output)
{
    for (size_t a = 0; a < assemblies.size(); ++a)
        for (size_t o = 0; o < assemblies[a].outputUids.size(); ++o)
            if (assemblies[a].outputUids[o] == uid)
            {
                assembly = UInt32(a);
                output = UInt32(o);
                return true;
            }
    return false;
}
} // namespace linked

using namespace linked;

struct LinkerContext
{
    LinkerUIDCollisionCallback collision = nullptr;
};

// The state of one link. Inputs, package outputs and shuffled outputs draw their UIDs from the
// single set usedUids, so a UID names one thing in the whole handle.
struct LinkerHandle
{
    LinkerContext* context;
    std::vector<LinkedAssembly> assemblies;
    std::vector<LinkedOutput> shuffled;
    std::set<UInt32> usedUids;
    // UIDs in the order they were selected, which is also the order the outputs are written in.
    std::vector<UInt32> selected;
    // Backs the pointer LinkerHandleLink returns.
    std::vector<UInt8> linked;

    UInt32 NewUid()
    {
        // The set is ordered, so its last element is the highest UID in use: with 3 and 7 taken
        // the next one is 8.
        const UInt32 uid = usedUids.empty() ? 1 : *usedUids.rbegin() + 1;
        usedUids.insert(uid);
        return uid;
    }

    // Keeps a package's UID if it is still free, otherwise replaces it and reports the old and new
    // values. With 5 and 9 in use, claiming 9 gives 10, while claiming 6 gives 6.
    UInt32 Claim(UInt32 uid, UInt32 kind)
    {
        if (usedUids.insert(uid).second)
            return uid;
        const UInt32 renumbered = NewUid();
        if (context->collision)
            context->collision(kind, uid, renumbered);
        return renumbered;
    }
};

// The engine id is only checked for being non-zero and is not kept.
UInt32 LinkerContextInit(LinkerContext** context, UInt32 version, UInt32 engineId)
{
    if (!context || version != kLinkerVersion || engineId == 0)
        return kErrorInvalidArgument;
    *context = new LinkerContext();
    return kOk;
}

// A null callback is accepted and turns the reports off; Claim renumbers either way. Set it before
// pushing, since collisions are reported during the push.
UInt32 LinkerContextSetCallback(LinkerContext* context, UInt32 kind, LinkerUIDCollisionCallback callback)
{
    if (!context || kind != kLinkerCallbackUIDCollision)
        return kErrorInvalidArgument;
    context->collision = callback;
    return kOk;
}

// Handles still refer to the context through their pointer, so release them first. Null is
// accepted.
UInt32 LinkerContextRelease(LinkerContext* context)
{
    delete context;
    return kOk;
}

UInt32 LinkerHandleInit(LinkerHandle** handle, LinkerContext* context)
{
    if (!handle || !context)
        return kErrorInvalidArgument;
    *handle = new LinkerHandle{context, {}, {}, {}, {}, {}};
    return kOk;
}

// Adds a package and settles its UIDs. The bytes are copied, so the caller may free them
// afterwards. Pushing the same package twice works: the UIDs of the second copy are renumbered,
// and the callback is the way to learn the new ones.
UInt32 LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size)
{
    if (!handle || !bytes)
        return kErrorInvalidArgument;
    if (handle->assemblies.size() >= kMaxAssemblies)
        return kErrorWrongState;
    LinkedAssembly assembly;
    std::string error;
    // Parsing comes before any UID is claimed, so a refused package leaves the handle as it was.
    if (!procedural::ReadGraph(bytes, size, assembly.graph, error))
        return kErrorInvalidData;
    assembly.bytes.assign(static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + size);
    // Inputs claim before outputs, and a package whose input and output share a UID has the output
    // renumbered.
    for (const procedural::GraphInput& input : assembly.graph.inputs)
        assembly.inputUids.push_back(handle->Claim(input.uid, kLinkerUIDInput));
    assembly.constant.assign(assembly.inputUids.size(), 0);
    assembly.constants.assign(assembly.inputUids.size(), {0, 0, 0, 0});
    for (const procedural::GraphOutput& output : assembly.graph.outputs)
        assembly.outputUids.push_back(handle->Claim(output.uid, kLinkerUIDOutput));
    handle->assemblies.push_back(std::move(assembly));
    return kOk;
}

// Defines a new output whose four channels are picked from outputs already pushed. Sources are
// looked up among package outputs only, so one shuffled output cannot read another. The result is
// not selected by this call; pass the returned UID to LinkerHandleSelectOutputs to have it
// written.
UInt32 LinkerHandleShuffleOutputs(LinkerHandle* handle, UInt32* newUid, UInt32 pixelFormat, UInt32 mipCount,
                                  UInt32 mode, const ShuffleDesc* desc)
{
    if (!handle || !newUid || !desc || mode != 2)
        return kErrorInvalidArgument;
    // ReadLinked refuses other formats as well, so accepting one here would produce data that
    // cannot be loaded.
    if (pixelFormat != 0)
        return kErrorUnsupported;
    if (handle->shuffled.size() >= kMaxLinkedOutputs)
        return kErrorWrongState;
    LinkedOutput output = {};
    output.pixelFormat = pixelFormat;
    output.mipCount = mipCount;
    output.floatsUsed = desc->floatsUsed != 0;
    for (int slot = 0; slot < 4; ++slot)
    {
        const ShuffleChannel& channel = desc->channels[slot];
        LinkedChannel& linked = output.channels[slot];
        // Each slot is resolved to indices now. Assemblies are only ever appended, so the indices
        // stay valid until the link.
        if (channel.sourceChannel > 3 ||
            !FindRawOutput(handle->assemblies, channel.sourceUid, linked.assembly, linked.output))
            return kErrorNotFound;
        linked.channel = channel.sourceChannel;
        linked.floats[0] = channel.floats[0];
        linked.floats[1] = channel.floats[1];
    }
    // The UID is drawn once all four slots are resolved, so a failed call uses up no number.
    output.uid = handle->NewUid();
    handle->shuffled.push_back(output);
    *newUid = output.uid;
    return kOk;
}

// Fixes an input to four integers for the life of the linked data. HandleInit converts them to
// floats and leaves the input out of the list it shows to callers. A second call for the same
// input replaces the values.
UInt32 LinkerHandleSetConstantInput(LinkerHandle* handle, UInt32 inputUid, const SInt32 values[4])
{
    if (!handle || !values)
        return kErrorInvalidArgument;
    for (LinkedAssembly& assembly : handle->assemblies)
        for (size_t i = 0; i < assembly.inputUids.size(); ++i)
            if (assembly.inputUids[i] == inputUid)
            {
                assembly.constant[i] = 1;
                std::copy(values, values + 4, assembly.constants[i].begin());
                return kOk;
            }
    return kErrorNotFound;
}

UInt32 LinkerHandleSelectOutputs(LinkerHandle* handle, UInt32 mode, UInt32 uid)
{
    if (!handle)
        return kErrorInvalidArgument;
    // The uid argument is ignored in this mode.
    if (mode == kLinkerSelectUnselectAll)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != kLinkerSelectSelect)
        return kErrorInvalidArgument;
    UInt32 assembly, output;
    const bool shuffled = std::any_of(handle->shuffled.begin(), handle->shuffled.end(),
                                      [uid](const LinkedOutput& linked) { return linked.uid == uid; });
    // Only the answer of the search matters here; the indices are looked up again when linking.
    // This check is what lets LinkerHandleLink use the UID without testing for a miss.
    if (!shuffled && !FindRawOutput(handle->assemblies, uid, assembly, output))
        return kErrorNotFound;
    // Selecting an output twice keeps its first position and writes it once.
    if (std::find(handle->selected.begin(), handle->selected.end(), uid) == handle->selected.end())
        handle->selected.push_back(uid);
    return kOk;
}

// Writes the block: magic, total size, the assemblies with their UIDs and constants, then the
// selected outputs. The returned pointer belongs to the handle and lasts until the next link or
// the handle's release.
UInt32 LinkerHandleLink(LinkerHandle* handle, const void** data, size_t* size)
{
    if (!handle || !data || !size)
        return kErrorInvalidArgument;
    if (handle->selected.empty())
        return kErrorWrongState;
    dynamic_array<UInt8> bytes;
    ByteWriter writer(bytes, ByteOrder::kLittleEndian);
    writer.WriteBytes(kLinkedMagic, 4);
    writer.WriteU32(0); // the total size, written below
    writer.WriteU32(UInt32(handle->assemblies.size()));
    for (const LinkedAssembly& assembly : handle->assemblies)
    {
        writer.WriteU32(UInt32(assembly.bytes.size()));
        writer.WriteBytes(assembly.bytes.data(), assembly.bytes.size());
        // No input or output count is written here, since the reader takes both from the graph it
        // has just parsed. Both sides must therefore walk the graph in the same order.
        for (size_t i = 0; i < assembly.inputUids.size(); ++i)
        {
            writer.WriteU32(assembly.inputUids[i]);
            writer.WriteU8(assembly.constant[i]);
            for (SInt32 value : assembly.constants[i])
                writer.WriteS32(value);
        }
        for (UInt32 uid : assembly.outputUids)
            writer.WriteU32(uid);
    }
    writer.WriteU32(UInt32(handle->selected.size()));
    for (UInt32 uid : handle->selected)
    {
        // Zeroed, so an output selected as pushed gets pixel format 0 and has the float mapping
        // off.
        LinkedOutput output = {};
        auto found = std::find_if(handle->shuffled.begin(), handle->shuffled.end(),
                                  [uid](const LinkedOutput& linked) { return linked.uid == uid; });
        if (found != handle->shuffled.end())
            output = *found;
        else
        {
            // An output selected as pushed: its own channels in order.
            UInt32 assembly = 0, index = 0;
            FindRawOutput(handle->assemblies, uid, assembly, index);
            output.uid = uid;
            // A package output that was not shuffled gets its base level only.
            output.mipCount = 1;
            for (UInt32 slot = 0; slot < 4; ++slot)
                output.channels[slot] = {assembly, index, slot, {0.0f, 1.0f}};
        }
        writer.WriteU32(output.uid);
        writer.WriteU32(output.pixelFormat);
        writer.WriteU32(output.mipCount);
        for (const LinkedChannel& channel : output.channels)
        {
            writer.WriteU32(channel.assembly);
            writer.WriteU32(channel.output);
            writer.WriteU32(channel.channel);
            writer.WriteF32(channel.floats[0]);
            writer.WriteF32(channel.floats[1]);
        }
        writer.WriteU32(output.floatsUsed);
    }
    handle->linked.assign(bytes.begin(), bytes.end());
    const UInt32 total = UInt32(handle->linked.size());
    // The total goes into the four bytes after the magic and counts the header too. HandleInit
    // relies on it when it is given no size.
    std::memcpy(handle->linked.data() + 4, &total, 4);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kOk;
}

UInt32 LinkerHandleRelease(LinkerHandle* handle)
{
    delete handle;
    return kOk;
}

struct Context
{
    ContextCallbacks callbacks;
};

// A loaded block with its current input values. The vectors values and images run parallel to
// assemblies, and inputs maps the indices callers use to positions in them.
struct Handle
{
    Context* context;
    std::vector<LinkedAssembly> assemblies;
    std::vector<LinkedOutput> outputs;
    // (assembly, input) of each input the handle shows, in order.
    std::vector<std::pair<UInt32, UInt32>> inputs;
    // Four floats per input, whatever its type, so input i of an assembly starts at i * 4.
    std::vector<procedural::InputValues> values;
    // The images of each assembly's image inputs.
    std::vector<procedural::InputImages> images;
    // UIDs waiting for the next HandleCompute, without duplicates.
    std::vector<UInt32> pushed;
    HandleStatistics statistics;
};

// The allocate and release callbacks are required; outputCompleted may be null, in which case
// HandleCompute frees the textures itself.
UInt32 ContextInit(Context** context, const ContextCallbacks& callbacks)
{
    if (!context || !callbacks.allocate || !callbacks.release)
        return kErrorInvalidArgument;
    *context = new Context{callbacks};
    return kOk;
}

UInt32 ContextRelease(Context* context)
{
    delete context;
    return kOk;
}

namespace
{
// Reads linked data into the handle; false when it is damaged.
bool ReadLinked(const void* data, size_t size, Handle& handle)
{
    BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
    char magic[4];
    reader.ReadBytes(magic, 4);
    // Steps over the stored total; reading is bounded by the size passed in.
    reader.ReadU32();
    const UInt32 assemblyCount = reader.ReadU32();
    if (reader.Failed() || std::memcmp(magic, kLinkedMagic, 4) != 0 || assemblyCount > kMaxAssemblies)
        return false;
    for (UInt32 a = 0; a < assemblyCount; ++a)
    {
        LinkedAssembly assembly;
        const UInt32 bytes = reader.ReadU32();
        // The length is checked against the bytes left before the resize, so a damaged count
        // cannot cause a huge allocation.
        if (!reader.CanHold(bytes, 1))
            return false;
        assembly.bytes.resize(bytes);
        reader.ReadBytes(assembly.bytes.data(), bytes);
        std::string error;
        // The graph has to parse before the reader can go on, because the number of UIDs and
        // constants that follow comes from it.
        if (reader.Failed() || !procedural::ReadGraph(assembly.bytes.data(), bytes, assembly.graph, error))
            return false;
        const size_t inputs = assembly.graph.inputs.size();
        assembly.inputUids.resize(inputs);
        assembly.constant.resize(inputs);
        assembly.constants.resize(inputs);
        for (size_t i = 0; i < inputs; ++i)
        {
            assembly.inputUids[i] = reader.ReadU32();
            assembly.constant[i] = reader.ReadU8();
            for (SInt32& value : assembly.constants[i])
                value = reader.ReadS32();
        }
        for (size_t i = 0; i < assembly.graph.outputs.size(); ++i)
            assembly.outputUids.push_back(reader.ReadU32());
        if (reader.Failed())
            return false;
        handle.assemblies.push_back(std::move(assembly));
    }
    const UInt32 outputCount = reader.ReadU32();
    if (outputCount > kMaxLinkedOutputs || !reader.CanHold(outputCount, kLinkedOutputBytes))
        return false;
    handle.outputs.resize(outputCount);
    for (LinkedOutput& output : handle.outputs)
    {
        output.uid = reader.ReadU32();
        output.pixelFormat = reader.ReadU32();
        output.mipCount = reader.ReadU32();
        for (LinkedChannel& channel : output.channels)
        {
            channel.assembly = reader.ReadU32();
            channel.output = reader.ReadU32();
            channel.channel = reader.ReadU32();
            channel.floats[0] = reader.ReadF32();
            channel.floats[1] = reader.ReadF32();
            // HandleCompute indexes assemblies, outputs and texel channels with these values
            // without further checks, so a bad one has to be refused here.
            if (channel.assembly >= handle.assemblies.size() ||
                channel.output >= handle.assemblies[channel.assembly].graph.outputs.size() || channel.channel > 3)
                return false;
        }
        output.floatsUsed = reader.ReadU32();
        if (output.pixelFormat != 0)
            return false;
    }
    return !reader.Failed();
}

// Sorts an input type by how its value is passed: 1 for floats copied as they are, 2 for integers
// that need converting, 0 for images and unknown types. The result is not a number of floats.
UInt32 FloatsOfType(UInt32 type)
{
    switch (type)
    {
        case procedural::kInputFloat1:
        case procedural::kInputFloat2:
        case procedural::kInputFloat3:
        case procedural::kInputFloat4: return 1;
        case procedural::kInputInt1:
        case procedural::kInputInt2:
        case procedural::kInputInt3:
        case procedural::kInputInt4: return 2;
        default: return 0;
    }
}
} // namespace

// Loads linked data and gives each input its starting value. What is needed is copied out of the
// block, and *handle is set only on success.
UInt32 HandleInit(Handle** handle, Context* context, const void* linked, size_t size, void* /*extraMemory*/)
{
    if (!handle || !context || !linked)
        return kErrorInvalidArgument;
    if (size == 0)
    {
        // Linked data the caller keeps whole (stored beside its package): its header holds its size.
        const UInt8* header = static_cast<const UInt8*>(linked) + 4;
        // Put together byte by byte, so it works at any alignment and byte order: 10 01 00 00 in
        // hex gives 0x110, or 272 bytes.
        size = UInt32(header[0]) | UInt32(header[1]) << 8 | UInt32(header[2]) << 16 | UInt32(header[3]) << 24;
    }
    Handle* created = new Handle();
    created->context = context;
    if (!ReadLinked(linked, size, *created))
    {
        delete created;
        return kErrorInvalidData;
    }
    for (UInt32 a = 0; a < created->assemblies.size(); ++a)
    {
        const LinkedAssembly& assembly = created->assemblies[a];
        procedural::InputValues values(assembly.graph.inputs.size() * 4);
        for (UInt32 i = 0; i < assembly.graph.inputs.size(); ++i)
        {
            // A constant input takes its four linked integers as floats, the others take the
            // package's defaults. For an image input those defaults are its size as powers of two.
            for (int k = 0; k < 4; ++k)
                values[i * 4 + k] =
                    assembly.constant[i] ? float(assembly.constants[i][k]) : assembly.graph.inputs[i].value[k];
            // Constant inputs are left out of the list, so a caller's index can differ from the
            // graph's. If the middle one of three inputs is constant, index 1 shows the third.
            if (!assembly.constant[i])
                created->inputs.push_back({a, i});
        }
        created->values.push_back(std::move(values));
        // Image inputs start without texels and stay that way until HandleSetInput supplies them.
        created->images.emplace_back(assembly.graph.inputs.size());
    }
    *handle = created;
    return kOk;
}

// Describes an input by its position in the shown list. The UID is the linked one, possibly
// renumbered, and the default is the package's, not the value currently set.
UInt32 HandleGetInputDesc(Handle* handle, UInt32 index, InputDesc* desc)
{
    if (!handle || !desc)
        return kErrorInvalidArgument;
    if (index >= handle->inputs.size())
        return kErrorNotFound;
    const auto [a, i] = handle->inputs[index];
    const procedural::GraphInput& input = handle->assemblies[a].graph.inputs[i];
    desc->uid = handle->assemblies[a].inputUids[i];
    desc->type = input.type;
    desc->name = input.name.c_str();
    std::copy(input.value, input.value + 4, desc->defaultValue);
    return kOk;
}

UInt32 HandleSetInput(Handle* handle, UInt32 flags, UInt32 index, UInt32 type, const void* value, UInt32 /*reserved*/)
{
    if (!handle)
        return kErrorInvalidArgument;
    if (index >= handle->inputs.size())
        return kErrorNotFound;
    const auto [a, i] = handle->inputs[index];
    // The caller must name the exact declared type, since it decides how the bytes behind value
    // are read.
    if (handle->assemblies[a].graph.inputs[i].type != type)
        return kErrorInvalidArgument;
    // A hint is counted and changes no value, so value may be null here.
    if (flags == kSetInputHintOnly)
    {
        ++handle->statistics.hints;
        return kOk;
    }
    if (flags != kSetInputValue || !value)
        return kErrorInvalidArgument;
    float* target = &handle->values[a][i * 4];
    switch (FloatsOfType(type))
    {
        // Four floats are read even for a one-float input, so value must point to 16 bytes.
        case 1: std::memcpy(target, value, 4 * sizeof(float)); break;
        case 2:
        {
            SInt32 ints[4];
            // As with floats, four integers are read whatever the type's component count.
            std::memcpy(ints, value, sizeof(ints));
            for (int k = 0; k < 4; ++k)
                target[k] = float(ints[k]);
            break;
        }
        default:
        {
            // An image input: its texels are copied, at the size the input is read at.
            const procedural::GraphInput& declared = handle->assemblies[a].graph.inputs[i];
            const InputImage& image = *static_cast<const InputImage*>(value);
            // The image must match the declared size exactly, as nothing is rescaled here. The
            // type test also turns away types that are neither float, int nor image. A row may be
            // longer than its texels but not shorter.
            if (type != procedural::kInputImage || image.pixelFormat != 0 || image.pixels == nullptr ||
                image.width != procedural::ImageInputWidth(declared) ||
                image.height != procedural::ImageInputHeight(declared) || image.rowBytes < image.width * 4)
                return kErrorInvalidArgument;
            procedural::InputImagePixels& held = handle->images[a][i];
            held.width = image.width;
            held.height = image.height;
            held.texels.resize(size_t(image.width) * image.height * 4);
            // Copied row by row to drop padding: at width 256 and 1040 bytes a row, 1024 bytes are
            // kept and 16 skipped.
            for (UInt32 y = 0; y < image.height; ++y)
                std::memcpy(&held.texels[size_t(y) * image.width * 4], image.pixels + size_t(y) * image.rowBytes,
                            size_t(image.width) * 4);
            break;
        }
    }
    ++handle->statistics.valuesSet;
    return kOk;
}

// Queues outputs for the next HandleCompute. Nothing is evaluated here.
UInt32 HandlePushOutputs(Handle* handle, UInt32 flags, const UInt32* uids, UInt32 count, UInt32 /*reserved*/)
{
    if (!handle || (count != 0 && !uids))
        return kErrorInvalidArgument;
    if (flags == kPushOutputsHintOnly)
    {
        ++handle->statistics.hints;
        return kOk;
    }
    if (flags != kPushOutputsToCompute)
        return kErrorInvalidArgument;
    for (UInt32 i = 0; i < count; ++i)
    {
        // HandleCompute dereferences its own search for the UID without testing it, so an unknown
        // UID must not get into the list.
        if (std::none_of(handle->outputs.begin(), handle->outputs.end(),
                         [uid = uids[i]](const LinkedOutput& output) { return output.uid == uid; }))
            return kErrorNotFound;
        // An output pushed several times before a compute is generated once.
        if (std::find(handle->pushed.begin(), handle->pushed.end(), uids[i]) == handle->pushed.end())
            handle->pushed.push_back(uids[i]);
    }
    ++handle->statistics.outputPushes;
    return kOk;
}

// Generates the queued outputs one after another and hands each to the callback from within this
// call.
UInt32 HandleCompute(Handle* handle, UInt32 flags)
{
    if (!handle || flags != 0)
        return kErrorInvalidArgument;
    ++handle->statistics.computations;
    std::vector<UInt32> pushed;
    // The queue is emptied up front, so outputs pushed from within the callback wait for the next
    // compute and do not disturb the loop below.
    pushed.swap(handle->pushed);
    // Evaluated package outputs by assembly and output index, so several slots or textures reading
    // the same one share a single evaluation. It lasts for this call only, so the next compute
    // sees new input values.
    std::map<std::pair<UInt32, UInt32>, std::vector<UInt8>> evaluated;
    const ContextCallbacks& callbacks = handle->context->callbacks;
    for (UInt32 uid : pushed)
    {
        const LinkedOutput& output = *std::find_if(handle->outputs.begin(), handle->outputs.end(),
                                                   [uid](const LinkedOutput& linked) { return linked.uid == uid; });
        // The texture takes the size of the output its first slot reads; other sources are
        // sampled at the nearest texel.
        const procedural::GraphOutput& first =
            handle->assemblies[output.channels[0].assembly].graph.outputs[output.channels[0].output];
        const UInt32 width = 1u << first.widthLog2, height = 1u << first.heightLog2;
        const UInt8* sources[4];
        UInt32 sourceWidth[4], sourceHeight[4];
        for (int slot = 0; slot < 4; ++slot)
        {
            const LinkedChannel& channel = output.channels[slot];
            const LinkedAssembly& assembly = handle->assemblies[channel.assembly];
            std::vector<UInt8>& texels = evaluated[{channel.assembly, channel.output}];
            // Empty means not evaluated yet. The pointers in sources stay good while later slots
            // add entries, because inserting into a std::map does not move existing elements.
            if (texels.empty())
                texels = procedural::EvaluateOutput(assembly.graph, handle->values[channel.assembly], channel.output,
                                                    &handle->images[channel.assembly]);
            sources[slot] = texels.data();
            sourceWidth[slot] = 1u << assembly.graph.outputs[channel.output].widthLog2;
            sourceHeight[slot] = 1u << assembly.graph.outputs[channel.output].heightLog2;
        }
        UInt32 maxLevels = 1;
        // Counts levels until both sides would shift to zero: 256 x 64 gives 9, the last being 1 x
        // 1.
        while ((width >> maxLevels) > 0 || (height >> maxLevels) > 0)
            ++maxLevels;
        // Mip count 0 asks for the whole chain; more levels than the chain holds give the chain.
        const UInt32 levels = output.mipCount == 0 ? maxLevels : std::min(output.mipCount, maxLevels);
        // The levels share one buffer, largest first. A 4 x 2 texture with three levels takes 32 +
        // 8 + 4 = 44 bytes.
        size_t size = 0;
        for (UInt32 level = 0; level < levels; ++level)
            size += size_t(std::max(width >> level, 1u)) * std::max(height >> level, 1u) * 4;
        UInt8* pixels = static_cast<UInt8*>(callbacks.allocate(size, 16));
        if (!pixels)
            return kErrorOutOfMemory;
        for (UInt32 y = 0; y < height; ++y)
            for (UInt32 x = 0; x < width; ++x)
                for (int slot = 0; slot < 4; ++slot)
                {
                    const LinkedChannel& channel = output.channels[slot];
                    // Scales the position to the source's size, rounding down: column 100 of 256
                    // reads column 200 of a 512 wide source and column 25 of a 64 wide one.
                    const size_t sx = size_t(x) * sourceWidth[slot] / width,
                                 sy = size_t(y) * sourceHeight[slot] / height;
                    UInt8 value = sources[slot][(sy * sourceWidth[slot] + sx) * 4 + channel.channel];
                    if (output.floatsUsed)
                    {
                        const float t = float(value) / 255.0f;
                        // Maps 0 to 1 onto the channel's two floats. With floats 1 and 0 the
                        // channel is inverted: 51 becomes 0.2, then 0.8, then 204. The clamp keeps
                        // results outside 0 to 1 within a byte.
                        const float mapped = channel.floats[0] + (channel.floats[1] - channel.floats[0]) * t;
                        value = UInt8(std::lround(std::clamp(mapped, 0.0f, 1.0f) * 255.0f));
                    }
                    pixels[(size_t(y) * width + x) * 4 + slot] = value;
                }
        // Each further level is the 2 x 2 average of the one before.
        UInt8* previous = pixels;
        UInt32 previousWidth = width, previousHeight = height;
        for (UInt32 level = 1; level < levels; ++level)
        {
            // The next level starts right behind the last texel of the previous one, in step with
            // the size summed above.
            UInt8* current = previous + size_t(previousWidth) * previousHeight * 4;
            const UInt32 w = std::max(previousWidth >> 1, 1u), h = std::max(previousHeight >> 1, 1u);
            for (UInt32 y = 0; y < h; ++y)
                for (UInt32 x = 0; x < w; ++x)
                    for (int k = 0; k < 4; ++k)
                    {
                        // Once a side has shrunk to 1, both indices fall on texel 0, so a
                        // one-texel-wide level averages its two rows without reading past the
                        // edge.
                        const UInt32 x0 = std::min(x * 2, previousWidth - 1),
                                     x1 = std::min(x * 2 + 1, previousWidth - 1);
                        const UInt32 y0 = std::min(y * 2, previousHeight - 1),
                                     y1 = std::min(y * 2 + 1, previousHeight - 1);
                        const UInt32 sum = previous[(size_t(y0) * previousWidth + x0) * 4 + k] +
                                           previous[(size_t(y0) * previousWidth + x1) * 4 + k] +
                                           previous[(size_t(y1) * previousWidth + x0) * 4 + k] +
                                           previous[(size_t(y1) * previousWidth + x1) * 4 + k];
                        // Adding 2 rounds to nearest, halves upwards: 10, 10, 11 and 11 sum to 42
                        // and give 11.
                        current[(size_t(y) * w + x) * 4 + k] = UInt8((sum + 2) / 4);
                    }
            previous = current;
            previousWidth = w;
            previousHeight = h;
        }
        OutputTexture texture = {pixels, size, width, height, output.pixelFormat, levels};
        ++handle->statistics.outputsGenerated;
        // The callback takes over the pixel buffer, which is not freed here; with no callback it
        // is released at once.
        if (callbacks.outputCompleted)
            callbacks.outputCompleted(handle, uid, texture, callbacks.user);
        else
            callbacks.release(pixels);
    }
    return kOk;
}

// Records the command for the statistics; it neither starts nor stops any work.
UInt32 HandleControl(Handle* handle, UInt32 command)
{
    if (!handle || (command != kControlNothingToCompute && command != kControlComputationDone))
        return kErrorInvalidArgument;
    handle->statistics.lastControl = command;
    return kOk;
}

// The limits are kept for the statistics only; HandleCompute does not consult them.
UInt32 HandleSetResources(Handle* handle, UInt32 /*reserved*/, const Resources* resources, UInt32, UInt32)
{
    if (!handle || !resources)
        return kErrorInvalidArgument;
    handle->statistics.resources = *resources;
    return kOk;
}

// Gives a copy, so later work on the handle does not change what the caller holds.
UInt32 HandleGetStatistics(Handle* handle, HandleStatistics* statistics)
{
    if (!handle || !statistics)
        return kErrorInvalidArgument;
    *statistics = handle->statistics;
    return kOk;
}

// Frees the handle with its values and images. The context and the textures already passed to the
// callback are left alone.
UInt32 HandleRelease(Handle* handle)
{
    delete handle;
    return kOk;
}
} // namespace substance
