/*
 * Turns parsed or serialized sub-programs into the runtime programs of a pass. BuildStageProgram
 * walks the sub-programs of a slot and calls LoadGpuProgramsFromBlob for those it does not skip. A
 * sub-program with an index is first fetched from its owner, decoded by ReadSubProgramEntry and
 * then loaded like one that came from text. Reads from the data go through a bounded reader, and
 * an entry that fails to decode gives no partial result. User property ids found while the
 * parameter layouts are built collect in a set that the caller passes through.
 */
#include "Runtime/Shaders/FragmaticPrograms.h"

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <algorithm>

namespace Fragmatic
{
namespace FragmaticProgramsDetail
{
// The cursor over one entry: every read checks that its bytes remain.
class EntryReader
{
public:
    EntryReader(const UInt8* data, size_t size) : m_Reader(data, size, ByteOrder::kLittleEndian) {}

    UInt32 U32() { return m_Reader.ReadU32(); }
    // Reinterprets the word as signed, so 0xFFFFFFFF reads as -1.
    int Int() { return int(m_Reader.ReadU32()); }
    // A u32 length, the bytes, and padding to 4 bytes.
    std::string String()
    {
        const UInt32 length = m_Reader.ReadU32();
        // Rounds up to a multiple of 4: a length of 5 takes 8 bytes. The sum is made in 64 bits
        // because a length near the 32-bit limit would otherwise wrap to a small number and pass
        // the check below.
        const UInt64 padded = (UInt64(length) + 3) & ~UInt64(3);
        // Tested before the string is allocated, so a damaged length cannot ask for gigabytes of
        // memory.
        if (m_Reader.Failed() || m_Reader.Remaining() < padded)
        {
            m_Reader.Fail(ByteReadFailure::kTruncated);
            return std::string();
        }
        std::string text(length, '\0');
        m_Reader.ReadBytes(text.data(), length);
        m_Reader.Skip(padded - length);
        return text;
    }
    bool Failed() const { return m_Reader.Failed(); }

private:
    BoundedByteReader m_Reader;
};

// Reads one parameter and files it as a matrix or a vector. The fields are read in stored order
// before anything is decided, and a failed read adds nothing to either list.
void ReadParameter(EntryReader& reader, std::vector<ParserVectorParam>& vectors,
                   std::vector<ParserMatrixParam>& matrices)
{
    const std::string name = reader.String();
    const int dataType = reader.Int();
    const int rows = reader.Int();
    const int columns = reader.Int();
    const UInt32 isMatrix = reader.U32();
    // This word is not used, but it has to be consumed or the location would be read from the
    // wrong place.
    reader.U32();
    const int location = reader.Int();
    if (reader.Failed())
        return;
    // A matrix keeps its row count and a vector its column count; the other number is dropped.
    if (isMatrix != 0)
        matrices.push_back(ParserMatrixParam{name, dataType, location, rows});
    else
        vectors.push_back(ParserVectorParam{name, dataType, location, columns});
}

// User properties are the ids from 0 to 0x3FFFFFFF; negative ids and those from 0x40000000 up are
// kept out of the pass's set.
bool IsUserProperty(int nameID)
{
    return nameID >= 0 && nameID < 0x40000000;
}

// The set may be null when the caller does not collect properties.
void AddUserProperty(ShaderPropertyIDSet* set, int nameID)
{
    if (set != nullptr && IsUserProperty(nameID))
        set->insert(nameID);
}

// Adds the parameters to the layout and records the property ids that the layout returns for them.
// A constantBuffer of -1 stands for the sub-program's own parameters; otherwise it is the index
// that AddConstantBuffer returned.
void AddParameters(GpuProgramParameters& layout, const std::vector<ParserVectorParam>& vectors,
                   const std::vector<ParserMatrixParam>& matrices, int constantBuffer,
                   ShaderPropertyIDSet* passProperties)
{
    for (const ParserVectorParam& param : vectors)
        AddUserProperty(passProperties, layout.AddValueParam(param.name.c_str(), param.location, param.dataType,
                                                             param.columns, constantBuffer, nullptr));
    // Each matrix is passed with 4 columns, since the parsed parameter carries just the rows.
    for (const ParserMatrixParam& param : matrices)
        AddUserProperty(passProperties, layout.AddMatrixParam(param.name.c_str(), param.location, param.dataType,
                                                              param.rows, 4, constantBuffer, nullptr));
}

// Without a device the answer is the null renderer, so callers need no check of their own.
int CurrentRenderer()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? int(device->GetRenderer()) : int(kGfxRendererNull);
}
} // namespace FragmaticProgramsDetail

bool FindSubProgramEntry(const UInt8* data, size_t size, int index, const UInt8*& entry, size_t& entrySize)
{
    // Cleared first, so a false result never leaves the caller with an old pointer or size.
    entry = nullptr;
    entrySize = 0;
    if (data == nullptr || size < 4 || index < 0)
        return false;
    BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
    const UInt32 count = reader.ReadU32();
    // The negative case is already gone, so the unsigned comparison is exact. It also covers a
    // count of 0, for which no index is valid.
    if (UInt32(index) >= count)
        return false;
    // Skips the count and the pairs before this one: the pair of index 2 starts at byte 4 + 16 =
    // 20. The 64-bit product cannot overflow for a large index.
    reader.Seek(4 + UInt64(index) * 8);
    // The offset is compared with the size before it is subtracted from it, so the subtraction
    // cannot wrap. With 100 bytes, offset 90 and length 20 are refused because 20 exceeds the 10
    // that remain.
    const UInt64 offset = reader.ReadU32();
    const UInt64 length = reader.ReadU32();
    // An entry that does not lie inside the data is no entry: it is never read.
    if (reader.Failed() || offset > size || length > size - offset)
        return false;
    entry = data + offset;
    entrySize = size_t(length);
    return true;
}

// Reads just the first two words, so a caller can turn down an entry before decoding it and
// registering its keywords.
int PeekSubProgramType(const UInt8* entry, size_t size)
{
    if (entry == nullptr || size < 8)
        return 0;
    BoundedByteReader reader(entry, size, ByteOrder::kLittleEndian);
    if (reader.ReadU32() != kSubProgramEntryMagic)
        return 0;
    return int(reader.ReadU32());
}

// Decodes an entry front to back. The fields have no offsets of their own, so each must be read in
// order, used or not, for the next one to line up.
std::unique_ptr<ParserSubProgram> ReadSubProgramEntry(const UInt8* entry, size_t size)
{
    using namespace FragmaticProgramsDetail;
    if (entry == nullptr)
        return nullptr;
    EntryReader reader(entry, size);
    auto sub = std::make_unique<ParserSubProgram>();
    if (reader.U32() != kSubProgramEntryMagic || reader.Failed())
        return nullptr;
    sub->gpuProgramType = reader.Int();
    for (int i = 0; i < 3; ++i)
        reader.U32();
    const UInt32 keywordCount = reader.U32();
    // The count comes from the data and may be far too large; the loop ends at the first failed
    // read instead of running through it. The loops below rely on the same check.
    for (UInt32 i = 0; i < keywordCount && !reader.Failed(); ++i)
    {
        const std::string name = reader.String();
        if (reader.Failed())
            break;
        sub->keywordNames.push_back(name);
        sub->keywords.Enable(ShaderKeywordIndexFor(name.c_str()));
    }
    sub->programText = reader.String();
    sub->channels.sourceMask |= reader.U32();
    const UInt32 bindingCount = reader.U32();
    for (UInt32 i = 0; i < bindingCount && !reader.Failed(); ++i)
    {
        const int source = reader.Int();
        const int target = reader.Int();
        // Bound only when both words were read, because the indices of a failed read mean nothing.
        if (!reader.Failed())
            sub->channels.Bind(source, target);
    }
    const UInt32 bufferCount = reader.U32();
    for (UInt32 i = 0; i < bufferCount && !reader.Failed(); ++i)
    {
        ParserConstantBuffer buffer;
        buffer.name = reader.String();
        buffer.size = reader.Int();
        const UInt32 parameterCount = reader.U32();
        // Buffer 0 is the sub-program's own parameters; it declares no buffer.
        std::vector<ParserVectorParam>& vectors = i == 0 ? sub->vectors : buffer.vectors;
        // For buffer 0 these references point into the sub-program itself, so its name and size
        // are read and then dropped with the local buffer.
        std::vector<ParserMatrixParam>& matrices = i == 0 ? sub->matrices : buffer.matrices;
        for (UInt32 p = 0; p < parameterCount && !reader.Failed(); ++p)
            ReadParameter(reader, vectors, matrices);
        if (i > 0 && !reader.Failed())
            sub->constantBuffers.push_back(std::move(buffer));
    }
    const UInt32 resourceCount = reader.U32();
    for (UInt32 i = 0; i < resourceCount && !reader.Failed(); ++i)
    {
        const std::string name = reader.String();
        const UInt32 kind = reader.U32();
        const int index = reader.Int();
        const UInt32 extra = reader.U32();
        if (reader.Failed())
            break;
        // An unknown kind adds nothing, but its fields were already consumed, so the next resource
        // still lines up.
        if (kind == 0)
        {
            // The dimension takes the low byte and the sampler the 24 bits above it: 0x00000302 is
            // dimension 2 with sampler 3, and 0xFFFFFF02 is dimension 2 with sampler -1, meaning
            // none.
            const UInt32 sampler = extra >> 8;
            sub->textures.push_back(
                ParserTextureBinding{name, index, int(extra & 0xFF), sampler == 0xFFFFFF ? -1 : int(sampler)});
        }
        else if (kind == 1)
            sub->constantBufferBindings.push_back(ParserConstantBufferBinding{name, index});
        else if (kind == 2)
            sub->bufferBindings.push_back(ParserBufferBinding{name, index});
    }
    // One check at the end covers the reads since the start, and a damaged entry is dropped whole,
    // including what was decoded before the damage.
    if (reader.Failed())
        return nullptr;
    return sub;
}

bool CheckProgramTypeSupported(int type, const ShaderBuildOwner* owner)
{
    // The devices answer only supported or unsupported (never that a program is of an older
    // engine's kind), so an unsupported type is left out without a message.
    (void)owner;
    return !IsGpuProgramTypeUnsupported(type);
}

SubProgram* LoadGpuProgramsFromBlob(const ParserSubProgram& subProgram, ShaderPropertyIDSet* passProperties,
                                    ShaderBuildOwner* owner)
{
    using namespace FragmaticProgramsDetail;
    // An index other than -1 refers to compiled data held by the owner. If the data is missing or
    // cannot be decoded, a warning is logged and the code below goes on with what the parsed
    // sub-program itself holds.
    if (subProgram.gpuProgramIndex != -1)
    {
        const UInt8* entry = nullptr;
        size_t entrySize = 0;
        if (owner == nullptr || !owner->GetSubProgramData(subProgram.gpuProgramIndex, entry, entrySize))
        {
            ORVEX_LOG_ENTRY(FormatString("Failed to find expected binary shader data in '%s'.", GetCurrentShaderName()),
                            kScriptingWarning, owner != nullptr ? owner->GetInstanceID() : 0);
        }
        else
        {
            const int type = PeekSubProgramType(entry, entrySize);
            // Type 0 means the entry has no usable header or really stores 0. Either way it goes
            // on to the full read, which tells the two apart.
            if (type != 0 && !CheckProgramTypeSupported(type, owner))
                return nullptr;
            std::unique_ptr<ParserSubProgram> read = ReadSubProgramEntry(entry, entrySize);
            // ReadSubProgramEntry leaves gpuProgramIndex at its default, and this call depends on
            // that default being -1; any other value would send it back to the owner for data.
            if (read != nullptr)
                return LoadGpuProgramsFromBlob(*read, passProperties, owner);
            ORVEX_LOG_ENTRY(
                FormatString("Failed to load GpuProgram from binary shader data in '%s'.", GetCurrentShaderName()),
                kScriptingWarning, owner != nullptr ? owner->GetInstanceID() : 0);
        }
    }
    // Reached for sub-programs from text, for decoded entries and after a failed fetch, and it
    // comes before anything is allocated.
    if (!CheckProgramTypeSupported(subProgram.gpuProgramType, owner))
        return nullptr;

    SubProgram* result = ORVEX_NEW(ShaderSubProgram, kMemShader)(subProgram.gpuProgramType, subProgram.keywords,
                                                                 subProgram.programText.data(),
                                                                 subProgram.programText.size(), passProperties);

    // Vertex channels: the parsed bindings, or the position alone when none is bound.
    VertexInputBindings bindings;
    bindings.Reset();
    for (int target = 0; target < kParserChannelTargetCount; ++target)
        bindings.inputChannel[target] = SInt8(subProgram.channels.source[target]);
    // The masks are copied together with the channel array because they describe the same
    // bindings.
    bindings.inputMask = subProgram.channels.targetMask;
    bindings.channelMask = subProgram.channels.sourceMask;
    if (bindings.inputMask == 0)
        bindings.Bind(kShaderChannelVertex, 0);
    result->SetChannelBindings(bindings);

    GpuProgramParameters* layout = ORVEX_NEW(GpuProgramParameters, kMemGfxDevice)();
    // The -1 places these parameters outside the constant buffers added below.
    AddParameters(*layout, subProgram.vectors, subProgram.matrices, -1, passProperties);
    GfxDevice* device = GetGfxDevice();
    for (size_t i = 0; i < subProgram.constantBuffers.size(); ++i)
    {
        // A size of 20 becomes 32 and 16 stays 16, while sizes near the int limit are held at
        // 0x7FFFFFF0. A negative size is passed on unchanged.
        const ParserConstantBuffer& buffer = subProgram.constantBuffers[i];
        // Rounded up to 16 bytes without overflowing: a stored size is any 32-bit word.
        const int size =
            buffer.size < 0 ? buffer.size : int(std::min<SInt64>((SInt64(buffer.size) + 15) & ~SInt64(15), 0x7FFFFFF0));
        // Bindings are matched by name. The last match wins, and -1 remains when the buffer has
        // none.
        int bindPoint = -1;
        for (const ParserConstantBufferBinding& binding : subProgram.constantBufferBindings)
        {
            if (binding.name == buffer.name)
                bindPoint = binding.bindPoint;
        }
        const int index = layout->AddConstantBuffer(buffer.name.c_str(), size, bindPoint);
        // The layout is built even without a device; only the registration is left out. It uses
        // the same rounded size as the layout.
        if (device != nullptr)
            device->RegisterConstantBuffer(FastPropertyName::AssignID(buffer.name.c_str()), size);
        AddParameters(*layout, buffer.vectors, buffer.matrices, index, passProperties);
    }
    // Called once the value, matrix and constant-buffer entries are complete, and before textures
    // and buffers are added; keep new parameter kinds on the matching side.
    layout->MakeReady();
    for (const ParserTextureBinding& texture : subProgram.textures)
        AddUserProperty(passProperties, layout->AddTextureParam(texture.name.c_str(), texture.unit, texture.sampler,
                                                                texture.dimension, nullptr));
    // Unlike the parameters and textures above, buffer names do not join passProperties.
    for (const ParserBufferBinding& buffer : subProgram.bufferBindings)
        layout->AddBufferParam(buffer.index, buffer.name.c_str(), nullptr, -1, -1);
    result->SetParameters(layout);
    return result;
}

Program* BuildStageProgram(const ParserProgram& slot, int stage, int gpuProgramID, ShaderPropertyIDSet* passProperties,
                           ShaderBuildOwner* owner)
{
    using namespace FragmaticProgramsDetail;
    (void)gpuProgramID; // the pass's program id has no reader in this engine
    // Sized for the whole slot, though skipped sub-programs can leave it with fewer variants.
    Program* program = ORVEX_NEW(Program, kMemShader)(int(slot.subPrograms.size()), stage);
    const int renderer = CurrentRenderer();
    // The capabilities are consulted only for a real renderer; under the null one the
    // native-shadow variants stay in.
    const bool skipNativeShadows = renderer != kGfxRendererNull && !GetGraphicsCaps().hasShadowSamplers;
    for (size_t i = 0; i < slot.subPrograms.size(); ++i)
    {
        const ParserSubProgram& subProgram = *slot.subPrograms[i];
        if (skipNativeShadows && subProgram.keywords.IsEnabled(kKeywordShadowsNative))
            continue;
        // The compile test below looks at the position in the slot, not at the variants added so
        // far. When sub-program 0 is skipped or unsupported, nothing is compiled here.
        SubProgram* variant = LoadGpuProgramsFromBlob(subProgram, passProperties, owner);
        // Only the slot's first sub-program compiles now; the others on first use.
        if (variant != nullptr && i == 0)
            variant->EnsureDeviceProgram();
        program->AddVariant(variant);
    }
    return program;
}
}
