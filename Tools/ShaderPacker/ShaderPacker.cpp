/*
 * Turns shader source into its stored form: text in which each inline program has become
 * "GpuProgramIndex N", and one compressed block of binary entries that N counts into.
 * PackShaderSource parses the source, lists the sub-programs in source order, optionally
 * test-compiles their GLSL and compiles SPIR-V, then copies the source once from front to back,
 * splicing in indices while entries are gathered. Entries are laid out by WriteSubProgramEntry
 * through EntryBytes, joined behind an offset table by WriteSubProgramData, and compressed last.
 * The splice uses the parser's textBegin and textEnd as offsets into the same source string, so
 * both must describe identical text.
 */
#include "Tools/ShaderPacker/ShaderPacker.h"

#include "Platform/Metal/MTLSpirv.h"
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FragmaticParser.h"
#include "Runtime/Shaders/FragmaticPrograms.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tools/ShaderPacker/GLSLCompileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <map>

namespace ShaderPackerDetail
{
// Little-endian writer for one entry or for the offset table. A string is its length, its bytes
// and padding to a multiple of four, so the next word starts aligned: "abc" takes 4 + 3 + 1 = 8
// bytes, "abcde" takes 4 + 5 + 3 = 12.
class EntryBytes
{
public:
    EntryBytes() : m_Writer(m_Bytes, ByteOrder::kLittleEndian) {}
    void U32(UInt32 value) { m_Writer.WriteU32(value); }
    void String(const std::string& text)
    {
        m_Writer.WriteU32(UInt32(text.size()));
        m_Writer.WriteBytes(text.data(), text.size());
        m_Writer.Align(4);
    }
    // One count covers both lists, vectors first. Every record is a name and six words of the same
    // shape, the fourth telling a vector (0) from a matrix (1). A three-column vector of type 0 at
    // location 16 gives 0, 1, 3, 0, 0, 16; a four-row matrix there gives 0, 4, 4, 1, 0, 16.
    void Parameters(const std::vector<Fragmatic::ParserVectorParam>& vectors,
                    const std::vector<Fragmatic::ParserMatrixParam>& matrices)
    {
        U32(UInt32(vectors.size() + matrices.size()));
        for (const auto& param : vectors)
        {
            String(param.name);
            for (UInt32 word : {UInt32(param.dataType), 1U, UInt32(param.columns), 0U, 0U, UInt32(param.location)})
                U32(word);
        }
        for (const auto& param : matrices)
        {
            String(param.name);
            for (UInt32 word : {UInt32(param.dataType), UInt32(param.rows), 4U, 1U, 0U, UInt32(param.location)})
                U32(word);
        }
    }
    std::vector<UInt8> Take() const { return std::vector<UInt8>(m_Bytes.begin(), m_Bytes.end()); }

private:
    // Declared before the writer because members are constructed in declaration order and the
    // writer is built on this array.
    dynamic_array<UInt8> m_Bytes{kMemTempAlloc};
    ByteWriter m_Writer;
};

// Every sub-program of the parsed shader, with the slot of its program (1 "vp", 2 "fp", ...).
void CollectSubPrograms(const Fragmatic::ParserShader& shader, std::vector<const Fragmatic::ParserSubProgram*>& out,
                        std::map<const Fragmatic::ParserSubProgram*, int>* slots = nullptr)
{
    for (const auto& subShader : shader.subShaders)
    {
        for (const auto& basePass : subShader->passes)
        {
            // The kind check is what makes the cast below valid; passes of other kinds are not
            // ParserPass objects.
            if (basePass->GetKind() != Fragmatic::ParserBasePass::kNormal)
                continue;
            const auto& pass = static_cast<const Fragmatic::ParserPass&>(*basePass);
            for (size_t slot = 0; slot < std::size(pass.programs); ++slot)
            {
                const auto& program = pass.programs[slot];
                if (program == nullptr)
                    continue;
                for (const auto& subProgram : program->subPrograms)
                {
                    // The list borrows raw pointers, so the parsed shader must outlive both the
                    // list and the slot map.
                    out.push_back(subProgram.get());
                    // The slot is known only while walking the pass; once the list is flat and
                    // sorted, it can be found again only through this map.
                    if (slots != nullptr)
                        (*slots)[subProgram.get()] = int(slot);
                }
            }
        }
    }
}
// Refusals of shaders that no device could ever use.
bool CheckUsable(const Fragmatic::ParserShader& shader, std::string& message)
{
    if (!shader.fallbackOff && !shader.fallback.empty() && shader.fallback == shader.name)
    {
        message = "Shader \"" + shader.name + "\" falls back to itself.";
        return false;
    }
    for (const auto& subShader : shader.subShaders)
    {
        if (subShader->passes.size() > size_t(Fragmatic::SubShader::kMaxPassCount))
        {
            message = "Shader \"" + shader.name + "\" has a sub-shader of " + std::to_string(subShader->passes.size()) +
                      " passes; at most " + std::to_string(Fragmatic::SubShader::kMaxPassCount) + " can be drawn.";
            return false;
        }
        for (const auto& pass : subShader->passes)
        {
            if (pass->GetKind() != Fragmatic::ParserBasePass::kUsePass)
                continue;
            const std::string& reference = static_cast<const Fragmatic::ParserUsePass&>(*pass).reference;
            // A reference is a shader name, a slash and a pass name. The split is at the last
            // slash because shader names may hold slashes themselves: for "FX/Glow/BLUR" it falls
            // at 7, and the seven characters before it are compared with this shader's name.
            const size_t slash = reference.rfind('/');
            if (slash != std::string::npos && reference.compare(0, slash, shader.name) == 0 &&
                slash == shader.name.size())
            {
                message = "Shader \"" + shader.name + "\" uses a pass of its own (\"" + reference + "\").";
                return false;
            }
        }
    }
    return true;
}
// The SPIR-V of a "gles3" sub-program's stage as the bytes of a program entry; false with the
// line (within the program text) and message of the first error.
// The channel a vertex input's name stands for ("in_POSITION0", "in_TEXCOORD1", ...), or -1.
int ChannelOfInput(const std::string& name)
{
    // Names must match in full. "in_TEXCOORD4" is not listed and gives -1, which makes
    // MetalSubProgram leave that input unbound. The channel numbers also serve as bit positions in
    // sourceMask.
    static const struct
    {
        const char* name;
        int channel;
    } kInputs[] = {{"in_POSITION0", 0}, {"in_NORMAL0", 1},   {"in_COLOR0", 2},    {"in_TEXCOORD0", 3},
                   {"in_TEXCOORD1", 4}, {"in_TEXCOORD2", 5}, {"in_TEXCOORD3", 6}, {"in_TANGENT0", 7}};
    for (const auto& input : kInputs)
    {
        if (name == input.name)
            return input.channel;
    }
    return -1;
}

// The Metal sub-program of a stage: its uniforms in one constant buffer at their offsets, its
// samplers at their texture indices and its vertex inputs bound from input 12 on, by location.
Fragmatic::ParserSubProgram MetalSubProgram(const Fragmatic::ParserSubProgram& source,
                                            const SpirvReflection& reflection)
{
    // Copying first carries over what both variants share, such as the keywords. The lists cleared
    // next are refilled from the reflection, since the GLSL locations and units do not apply to
    // the Metal stage.
    Fragmatic::ParserSubProgram sub = source;
    sub.vectors.clear();
    sub.matrices.clear();
    sub.textures.clear();
    sub.constantBuffers.clear();
    sub.constantBufferBindings.clear();
    Fragmatic::ParserConstantBuffer block;
    // The uniforms go into this named buffer, so the "$Globals" buffer that WriteSubProgramEntry
    // puts first has no parameters for a Metal entry.
    block.name = "orvex_Globals";
    block.size = int(reflection.blockSize);
    for (const SpirvReflection::Uniform& uniform : reflection.uniforms)
    {
        // The codes of a vector family are consecutive, so subtraction yields the column count:
        // 0x8B51 gives 0x8B51 - 0x8B50 + 2 = 3, and the scalar codes outside the run are set to 1.
        // A type that matches no branch adds no parameter, while the block keeps its reflected
        // size.
        const int type = uniform.glType;
        // Within a constant buffer the location is a byte offset, not a uniform location.
        const int location = int(uniform.offset);
        if (type == 0x8B5C) // a 4x4 float matrix
            block.matrices.push_back(Fragmatic::ParserMatrixParam{uniform.name, 0, location, 4});
        else if (type == 0x1406 || (type >= 0x8B50 && type <= 0x8B52))
            block.vectors.push_back(
                Fragmatic::ParserVectorParam{uniform.name, 0, location, type == 0x1406 ? 1 : type - 0x8B50 + 2});
        else if (type == 0x1404 || (type >= 0x8B53 && type <= 0x8B55))
            block.vectors.push_back(
                Fragmatic::ParserVectorParam{uniform.name, 1, location, type == 0x1404 ? 1 : type - 0x8B53 + 2});
        else if (type >= 0x8B56 && type <= 0x8B59)
            block.vectors.push_back(Fragmatic::ParserVectorParam{uniform.name, 2, location, type - 0x8B56 + 1});
    }
    // A stage without uniforms gets no buffer at all rather than one of size zero.
    if (block.size > 0)
        sub.constantBuffers.push_back(block);
    for (const SpirvReflection::Uniform& sampler : reflection.samplers)
    {
        const int dimension = sampler.glType == 0x8B60 ? 4 : sampler.glType == 0x8B5F ? 3 : 2;
        // Reflected sampler bindings start at kMTLTextureBindingBase, so base + 2 becomes unit 2.
        // The same number is used for the texture and for its sampler.
        const int unit = sampler.binding - int(kMTLTextureBindingBase);
        sub.textures.push_back(Fragmatic::ParserTextureBinding{sampler.name, unit, dimension, unit});
    }
    // When the reflection lists no inputs, the channels copied from the GLSL sub-program stay as
    // they are.
    if (!reflection.inputs.empty())
    {
        // Old bindings are wiped before the new ones are added; a leftover bit in targetMask would
        // be written out as a binding the Metal stage does not have.
        sub.channels = Fragmatic::ParserChannels();
        for (int& channel : sub.channels.source)
            channel = -1;
        sub.channels.targetMask = 0;
        sub.channels.sourceMask = 0;
        for (const SpirvReflection::Input& input : reflection.inputs)
        {
            const int channel = ChannelOfInput(input.name);
            const int target = Fragmatic::kParserFirstAttributeTarget + int(input.location);
            // Besides unknown names, this drops locations past the end of the source array, which
            // also bounds the shift by target below.
            if (channel < 0 || target >= Fragmatic::kParserChannelTargetCount)
                continue;
            // The three updates belong together: the array says which channel feeds a target, and
            // the masks say which targets and channels are in use. "in_NORMAL0" at location 2 sets
            // source[first + 2] = 1, target bit first + 2 and source bit 1.
            sub.channels.source[target] = channel;
            sub.channels.targetMask |= 1U << target;
            sub.channels.sourceMask |= 1U << channel;
        }
    }
    return sub;
}

// Compiles a single stage per call: slot 1 is the vertex stage and any other value is treated as
// the fragment stage, so the caller must filter slots first. On success bytes holds the raw SPIR-V
// words, with the string serving as a byte container that may include zeros. On failure line
// counts from the start of the program text, or is 0 if the error names none.
bool CompileSpirvStage(const std::string& text, int slot, std::string& bytes, SpirvReflection& reflection, int& line,
                       std::string& message)
{
    MTLCompileOptions options;
    options.onlyStage = slot == 1 ? MTLFunctionTypeVertex : MTLFunctionTypeFragment;
    std::vector<CompiledStage> stages;
    std::string error;
    std::string warnings;
    if (!CompileGLSLToSpirv(text, options, stages, error, warnings) || stages.empty())
    {
        // "<stage>:<line>: <message>"
        line = 0;
        const size_t colon = error.find(':');
        std::string rest = colon == std::string::npos ? error : error.substr(colon + 1);
        const size_t second = rest.find(':');
        if (second != std::string::npos && second > 0 && std::isdigit(static_cast<unsigned char>(rest[0])))
        {
            line = std::atoi(rest.substr(0, second).c_str());
            rest = rest.substr(second + 1);
        }
        const size_t first = rest.find_first_not_of(' ');
        message = std::string("SPIR-V error in the ") + (slot == 1 ? "vertex" : "fragment") +
                  " stage: " + (first == std::string::npos ? rest : rest.substr(first));
        return false;
    }
    const std::vector<uint32_t>& words = stages.front().spirv;
    bytes.assign(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t));
    reflection = stages.front().reflection;
    return true;
}
} // namespace ShaderPackerDetail

// Matches by substring, and the order matters: "gles3" also contains "gles", so it has to be
// tested first. A platform with none of these names is unknown, which exempts its programs from
// the GLSL check but not from packing.
int ProgramTypeForPlatform(const std::string& platform)
{
    if (platform.find("gles3") != std::string::npos)
        return kShaderGpuProgramGLES3;
    if (platform.find("glcore") != std::string::npos)
        return kShaderGpuProgramGLCore32;
    if (platform.find("gles") != std::string::npos)
        return kShaderGpuProgramGLES;
    return kShaderGpuProgramUnknown;
}

// Writes one entry as a fixed sequence without field tags: header, keywords, program, channels,
// buffers, resources. Any change of order or width must be matched by the code that reads entries.
// A non-null programBytes replaces the program text, which is how SPIR-V gets in.
std::vector<UInt8> WriteSubProgramEntry(const Fragmatic::ParserSubProgram& sub, int programType,
                                        const std::string* programBytes)
{
    ShaderPackerDetail::EntryBytes bytes;
    bytes.U32(Fragmatic::kSubProgramEntryMagic);
    bytes.U32(UInt32(programType));
    for (int i = 0; i < 3; ++i)
        bytes.U32(0);
    bytes.U32(UInt32(sub.keywordNames.size()));
    for (const std::string& keyword : sub.keywordNames)
        bytes.String(keyword);
    // The length prefix lets binary programs with embedded zeros through unchanged.
    bytes.String(programBytes != nullptr ? *programBytes : sub.programText);
    bytes.U32(sub.channels.sourceMask);
    // Gathered first because the count precedes the pairs. They come out in ascending target
    // order, so equal channel sets give equal bytes and entries can be shared.
    std::vector<std::pair<int, int>> bindings;
    for (int target = 0; target < Fragmatic::kParserChannelTargetCount; ++target)
    {
        if ((sub.channels.targetMask & (1U << target)) != 0)
            bindings.emplace_back(sub.channels.source[target], target);
    }
    bytes.U32(UInt32(bindings.size()));
    for (const auto& [source, target] : bindings)
    {
        bytes.U32(UInt32(source));
        bytes.U32(UInt32(target));
    }
    // Buffer 0 holds the sub-program's own parameters.
    bytes.U32(UInt32(1 + sub.constantBuffers.size()));
    bytes.String("$Globals");
    bytes.U32(0);
    bytes.Parameters(sub.vectors, sub.matrices);
    for (const auto& buffer : sub.constantBuffers)
    {
        bytes.String(buffer.name);
        bytes.U32(UInt32(buffer.size));
        bytes.Parameters(buffer.vectors, buffer.matrices);
    }
    // Textures, constant buffer bindings and buffer bindings share one list under one count. Each
    // record is a name and three words, the first of them the kind: 0, 1 or 2 in that order.
    bytes.U32(UInt32(sub.textures.size() + sub.constantBufferBindings.size() + sub.bufferBindings.size()));
    for (const auto& texture : sub.textures)
    {
        bytes.String(texture.name);
        bytes.U32(0);
        bytes.U32(UInt32(texture.unit));
        // Dimension and sampler share a word, with the dimension in the low 8 bits and the sampler
        // in the upper 24. Dimension 2 with sampler 3 gives 0x302; a negative sampler becomes
        // 0xFFFFFF, giving 0xFFFFFF02.
        const UInt32 sampler = texture.sampler < 0 ? 0xFFFFFFU : UInt32(texture.sampler) & 0xFFFFFFU;
        bytes.U32((UInt32(texture.dimension) & 0xFF) | (sampler << 8));
    }
    for (const auto& binding : sub.constantBufferBindings)
    {
        bytes.String(binding.name);
        bytes.U32(1);
        bytes.U32(UInt32(binding.bindPoint));
        bytes.U32(0);
    }
    for (const auto& binding : sub.bufferBindings)
    {
        bytes.String(binding.name);
        bytes.U32(2);
        bytes.U32(UInt32(binding.index));
        bytes.U32(0);
    }
    return bytes.Take();
}

// Joins the entries into one block: a count, an offset and size for each entry, then the entry
// bytes in the same order. An entry's position here is the number the packed text refers to.
std::vector<UInt8> WriteSubProgramData(const std::vector<std::vector<UInt8>>& entries)
{
    ShaderPackerDetail::EntryBytes bytes;
    bytes.U32(UInt32(entries.size()));
    // Offsets count from the start of the block, so the first entry begins right after the table.
    // Two entries of 40 and 24 bytes get offsets 4 + 16 = 20 and 60, and the block is 84 bytes
    // long.
    UInt32 offset = 4 + 8 * UInt32(entries.size());
    for (const auto& entry : entries)
    {
        bytes.U32(offset);
        bytes.U32(UInt32(entry.size()));
        offset += UInt32(entry.size());
    }
    std::vector<UInt8> data = bytes.Take();
    for (const auto& entry : entries)
        data.insert(data.end(), entry.begin(), entry.end());
    return data;
}

// Returns false with problem filled in; packed may then be partly written, as the name is set
// before the later checks. Success with decompressedSize 0 means that no sub-program had inline
// text.
bool PackShaderSource(const std::string& source, PackedShader& packed, ShaderPackProblem& problem,
                      const ShaderPackOptions& options)
{
    ShaderErrors errors;
    std::unique_ptr<Fragmatic::ParserShader> parsed =
        Fragmatic::ParseShaderText(source.data(), source.size(), Fragmatic::kKeepAllSubPrograms, errors);
    // A shader object can come back even though errors were recorded, so both conditions refuse
    // the source.
    if (parsed == nullptr || errors.HasErrors())
    {
        // Errors come first, by line.
        const ShaderErrors::Entry& first = *errors.GetEntries().begin();
        problem.line = first.line;
        problem.message = first.message;
        return false;
    }
    packed.name = parsed->name;
    std::vector<const Fragmatic::ParserSubProgram*> subPrograms;
    std::map<const Fragmatic::ParserSubProgram*, int> slots;
    ShaderPackerDetail::CollectSubPrograms(*parsed, subPrograms, &slots);
    // The splice loop below only moves forward through the source. The collected order follows
    // passes and program slots, and an earlier textBegin after a later one would make the unsigned
    // length textBegin - copied wrap around.
    std::sort(subPrograms.begin(), subPrograms.end(),
              [](const auto* a, const auto* b) { return a->textBegin < b->textBegin; });
    if (options.compilePrograms)
    {
        if (!ShaderPackerDetail::CheckUsable(*parsed, problem.message))
        {
            problem.line = 0;
            return false;
        }
        for (const Fragmatic::ParserSubProgram* sub : subPrograms)
        {
            const int programType = ProgramTypeForPlatform(sub->platform);
            // Skips sub-programs without an inline text range, those with empty text, and
            // platforms for which there is no GLSL type to compile as.
            if (sub->textEnd <= sub->textBegin || sub->programText.empty() || programType == kShaderGpuProgramUnknown)
                continue;
            int line = 0;
            if (!CompileGLSLProgramText(sub->programText, programType, line, problem.message))
            {
                // The program text starts on the line of its opening quote.
                const int firstLine = 1 + int(std::count(source.begin(), source.begin() + long(sub->textBegin), '\n'));
                problem.line = firstLine + std::max(line, 1) - 1;
                return false;
            }
        }
    }

    // The SPIR-V of every "gles3" stage, compiled before anything is packed.
    std::map<const Fragmatic::ParserSubProgram*, std::string> spirv;
    std::map<const Fragmatic::ParserSubProgram*, SpirvReflection> reflections;
    if (options.spirvPrograms)
    {
        for (const Fragmatic::ParserSubProgram* sub : subPrograms)
        {
            const int slot = slots[sub];
            // Besides the platform, the slot must be 1 or 2, since CompileSpirvStage would compile
            // any other slot as a fragment stage.
            if (sub->textEnd <= sub->textBegin || ProgramTypeForPlatform(sub->platform) != kShaderGpuProgramGLES3 ||
                (slot != 1 && slot != 2))
                continue;
            int line = 0;
            // Indexing the maps creates both records before the compile runs. A failure leaves the
            // function, so by the time of the splice a record in spirv means that the stage
            // compiled.
            if (!ShaderPackerDetail::CompileSpirvStage(sub->programText, slot, spirv[sub], reflections[sub], line,
                                                       problem.message))
            {
                const int firstLine = 1 + int(std::count(source.begin(), source.begin() + long(sub->textBegin), '\n'));
                problem.line = firstLine + std::max(line, 1) - 1;
                return false;
            }
        }
    }

    std::vector<std::vector<UInt8>> entries;
    // Keyed by the entry's bytes as a string: GCC's -O3 overread check misfires on vector keys.
    std::map<std::string, int> indexOfEntry;
    packed.text.clear();
    // Everything in the source before this position has been copied or replaced. It must never
    // pass the textBegin of the next inline program.
    size_t copied = 0;
    // Gives identical entries one shared index: entries A, B, A yield 0, 1, 0 and only two are
    // stored. Keywords are part of the bytes, so the same program under different keywords stays
    // separate.
    auto indexOf = [&](const std::vector<UInt8>& entry) {
        std::string key(entry.begin(), entry.end());
        auto found = indexOfEntry.find(key);
        if (found != indexOfEntry.end())
            return found->second;
        const int index = int(entries.size());
        indexOfEntry.emplace(std::move(key), index);
        entries.push_back(entry);
        return index;
    };
    for (const Fragmatic::ParserSubProgram* sub : subPrograms)
    {
        if (sub->textEnd <= sub->textBegin)
            continue;
        const int index = indexOf(WriteSubProgramEntry(*sub, ProgramTypeForPlatform(sub->platform)));
        // Copies the untouched source since the last splice, then puts the index in place of the
        // range from textBegin to textEnd. With copied at 0 and a program at 120 to 400, 120
        // characters are copied and the next copy starts at 400.
        packed.text.append(source, copied, sub->textBegin - copied);
        packed.text += "GpuProgramIndex " + std::to_string(index);
        copied = sub->textEnd;
        auto compiled = spirv.find(sub);
        if (compiled == spirv.end())
            continue;
        // The Metal sub-program follows its GLSL one, after the block's closing brace.
        const size_t brace = source.find_first_not_of(" \t\r\n", copied);
        // The Metal block is added only if nothing but white space stands between the program and
        // its closing brace. Otherwise the GLSL variant stands alone, and copying resumes after
        // its text.
        if (brace == std::string::npos || source[brace] != '}')
            continue;
        const int type = slots[sub] == 1 ? kShaderGpuProgramMetalVS : kShaderGpuProgramMetalFS;
        const Fragmatic::ParserSubProgram metal = ShaderPackerDetail::MetalSubProgram(*sub, reflections[sub]);
        const int metalIndex = indexOf(WriteSubProgramEntry(metal, type, &compiled->second));
        // Copies through the closing brace so that the Metal block becomes a sibling of the GLSL
        // one instead of nesting inside it.
        packed.text.append(source, copied, brace + 1 - copied);
        packed.text += " SubProgram \"metal\" {";
        // The Metal variant repeats the keywords so that it stands for the same keyword set as its
        // GLSL counterpart.
        if (!sub->keywordNames.empty())
        {
            packed.text += " Keywords {";
            for (const std::string& keyword : sub->keywordNames)
                packed.text += " \"" + keyword + "\"";
            packed.text += " }";
        }
        packed.text += " GpuProgramIndex " + std::to_string(metalIndex) + " }";
        // Steps past the brace copied above, which would otherwise appear twice.
        copied = brace + 1;
    }
    // Copies the tail after the last splice. With no inline programs copied is still 0, and the
    // packed text equals the source.
    packed.text.append(source, copied, std::string::npos);

    packed.compressed.clear();
    packed.decompressedSize = 0;
    if (entries.empty())
        return true;
    const std::vector<UInt8> data = WriteSubProgramData(entries);
    ICompressor* compressor = CreateCompressor(3, kMemTempAlloc);
    // The size is the buffer's capacity going into Compress and the bytes used coming out; the
    // buffer is cut to that length afterwards.
    size_t size = compressor->GetMaxCompressedSize(data.size());
    packed.compressed.resize_uninitialized(size);
    const bool compressed = compressor->Compress(data.data(), data.size(), packed.compressed.data(), &size, 9);
    // Released before the result is examined, so the failure return does not leak it.
    ORVEX_DELETE(compressor, kMemTempAlloc);
    if (!compressed)
    {
        problem.message = "the compiled programs could not be compressed";
        return false;
    }
    packed.compressed.resize_uninitialized(size);
    // A reader needs the unpacked size to allocate its destination before decompressing, so it is
    // kept beside the block.
    packed.decompressedSize = UInt32(data.size());
    return true;
}
