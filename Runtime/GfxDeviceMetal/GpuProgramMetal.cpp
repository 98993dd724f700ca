/*
 * Turns shader text or SPIR-V into Metal functions, works out where their constants, textures and
 * vertex inputs go, and writes recorded constant values into a stage's memory. A program starts
 * unsupported and becomes supported once its functions are found; its parameters then come from
 * the loaded output or, if that has none, from the reflection of the compiled GLSL. The constant
 * layout is checked after that, so a bad layout is refused at creation and not at draw time. At
 * draw time a value record is walked in step with the same parameter lists. Two built-in programs,
 * a blit and a clear, compile their shaders on first use and keep their pipelines for later calls.
 */
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace GpuProgramMetalDetail
{
// Looked up in the library of a single-stage program. The functions of a GLSL text are looked up
// by each stage's own name instead.
const char* kEntryPoint = "xlatMtlMain";
// Compared with the first four bytes of a program to tell a SPIR-V module from GLSL text.
const UInt32 kSpirvMagic = 0x07230203U;

// The source need not end in a zero, so it is copied by its length before printing. A length of 0
// prints the messages with an empty text, which the caller uses for SPIR-V, whose bytes are not
// readable.
void LogCompileError(const MTLError& error, const char* source, size_t length)
{
    PrintConsole("%s\n%s\n\n", error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                 error.localizedFailureReason.c_str());
    const std::string text(source, length);
    PrintLongText(text.c_str());
}

// The vertex ("vprog") and fragment ("fshader") functions of a built-in program's source; false
// (the compiler's message and the source printed) when it does not compile.
bool CompileBuiltinFunctions(MTLDevice& device, const char* source, std::shared_ptr<MTLFunction>& vertex,
                             std::shared_ptr<MTLFunction>& fragment)
{
    MTLCompileOptions options;
    options.vertexFunctionName = "vprog";
    options.fragmentFunctionName = "fshader";
    MTLError error;
    std::shared_ptr<MTLLibrary> library = device.newLibraryWithSource(source, options, error);
    // Warnings fill the error too, so its text is printed here while success is judged by the
    // library alone.
    if (!error.localizedDescription.empty())
        LogCompileError(error, source, std::strlen(source));
    if (library == nullptr)
        return false;
    vertex = library->newFunctionWithName("vprog");
    fragment = library->newFunctionWithName("fshader");
    // True says that the library compiled; a function it does not contain is still null here.
    return true;
}

// The built-in blit program: a quad whose vertices carry position (xy) and texture coordinate (zw).
const char* kBlitSource = R"(#version 310 es
#ifdef VERTEX
in highp vec4 in_pos;
out highp vec2 texcoord;
void main()
{
    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);
    texcoord = in_pos.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D tex;
in highp vec2 texcoord;
out mediump vec4 frag_data;
void main()
{
    frag_data = texture(tex, texcoord);
}
#endif
)";
// The built-in clear program. Position goes through unchanged, so the z given to the vertices
// becomes the depth written. The colour goes to four outputs, so one fragment function serves
// passes with up to four colour targets. Locations 0 and 1 match the two attributes that Clear
// describes.
const char* kClearSource = R"(#version 310 es
#ifdef VERTEX
layout(location = 0) in highp vec4 in_pos;
layout(location = 1) in highp vec4 in_color;
out highp vec4 color;
void main()
{
    gl_Position = in_pos;
    color = in_color;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 color;
layout(location = 0) out highp vec4 frag_data0;
layout(location = 1) out highp vec4 frag_data1;
layout(location = 2) out highp vec4 frag_data2;
layout(location = 3) out highp vec4 frag_data3;
void main()
{
    frag_data0 = color;
    frag_data1 = color;
    frag_data2 = color;
    frag_data3 = color;
}
#endif
)";
// The stages of a GLSL text compiled to SPIR-V and their functions (one per stage, in the same
// order; null where a module has no function of the stage's name); false with the compiler's
// message in the error. Warnings come back in the error beside the functions.
bool CompileGlslStages(MTLDevice& device, const std::string& text, const MTLCompileOptions& options,
                       std::vector<CompiledStage>& stages, std::vector<std::shared_ptr<MTLFunction>>& functions,
                       MTLError& error)
{
    std::string warnings;
    // Callers look at the error's text even after success, so nothing from an earlier compile may
    // stay in it.
    error = MTLError();
    functions.clear();
    // The compiler's message lands directly in the failure reason; the description is added below
    // to mark the failure.
    if (!CompileGLSLToSpirv(text, options, stages, error.localizedFailureReason, warnings))
    {
        error.localizedDescription = "Compilation failed";
        return false;
    }
    if (!warnings.empty())
        error = MTLError{"Compilation succeeded with warnings", warnings};
    for (const CompiledStage& stage : stages)
    {
        MTLError moduleError;
        // The module is held as 32-bit words but the library takes bytes: 100 words are passed as
        // 400.
        std::shared_ptr<MTLLibrary> module =
            device.newLibraryWithData(stage.spirv.data(), stage.spirv.size() * sizeof(uint32_t), moduleError);
        if (module == nullptr)
        {
            // Replaces any warnings stored above. The functions of earlier stages stay in the
            // list, so it is of use to a caller only when the result is true.
            error = moduleError;
            return false;
        }
        // A null is pushed as well. Skipping it would shift the later entries, and functions[i]
        // would no longer belong to stages[i].
        functions.push_back(module->newFunctionWithName(stage.name));
    }
    return true;
}

// The vertex channel an input's name stands for ("in_POSITION0", "in_TEXCOORD1", ...), or -1.
int ChannelOfInput(const std::string& name)
{
    // The whole name must match, digit included: "in_COLOR0" is found, "in_COLOR" and "in_COLOR1"
    // give -1.
    static const struct
    {
        const char* name;
        int channel;
    } kInputs[] = {{"in_POSITION0", kShaderChannelVertex},    {"in_NORMAL0", kShaderChannelNormal},
                   {"in_COLOR0", kShaderChannelColor},        {"in_TEXCOORD0", kShaderChannelTexCoord0},
                   {"in_TEXCOORD1", kShaderChannelTexCoord1}, {"in_TEXCOORD2", kShaderChannelTexCoord2},
                   {"in_TEXCOORD3", kShaderChannelTexCoord3}, {"in_TANGENT0", kShaderChannelTangent}};
    for (const auto& input : kInputs)
    {
        if (name == input.name)
            return input.channel;
    }
    return -1;
}

// Added to an input's location to get the vertex input its channel is bound to: location 2 becomes
// input 14.
const int kFirstAttributeInput = 12;

// The program's stored constants checked before anything is written with them: a program whose
// values lie outside what the device lays out for its stage is refused, with one message naming
// the shader, and stays unsupported (so no pass sets it).
void RefuseOutsideConstants(GpuProgramMetal& program, const GpuProgramOutput& output)
{
    // Filled by the check only when it fails. Programs that are already unsupported, or have no
    // parameters, are left as they are without a second message.
    std::string why;
    if (!program.IsSupported() || !output.HasParameters() || CheckMetalConstantLayout(*output.m_Parameters, why))
        return;
    PrintConsole("Metal: Shader '%s' is refused: %s.\n",
                 output.m_ShaderName.empty() ? "<unknown>" : output.m_ShaderName.c_str(), why.c_str());
    program.MarkRefused();
}

// Corners run top left, bottom left, bottom right, top right. The texture's v is 0 at the top edge
// and 1 at the bottom, against the upward y of the position.
const float kBlitQuad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles, 0-1-2 and 2-3-0, sharing the diagonal from corner 0 to corner 2. The clear quad
// uses these indices too, so its corners must keep the same order.
const UInt16 kBlitIndices[] = {0, 1, 2, 2, 3, 0};
} // namespace GpuProgramMetalDetail

// An empty stage without a function. CreateGlslGpuProgramMetal makes the pair this way and fills
// both once the whole text has compiled.
GpuProgramMetal::GpuProgramMetal(ShaderType stage) : m_Stage(stage)
{
    m_Implementation = kGpuProgramImplementationMetal;
    m_NotSupported = true;
}

// Builds one stage from SPIR-V or GLSL. Any program type other than the Metal vertex one is taken
// as a fragment program. The unsupported flag is cleared on the last line alone, so each early
// return leaves a program that exists but reports itself unsupported.
GpuProgramMetal::GpuProgramMetal(int programType, MTLDevice* device, const char* source, size_t sourceLength)
    : m_Stage(programType == kShaderGpuProgramMetalVS ? kShaderVertex : kShaderFragment)
{
    using namespace GpuProgramMetalDetail;
    m_Implementation = kGpuProgramImplementationMetal;
    m_NotSupported = true;
    if (device == nullptr || source == nullptr)
        return;
    MTLError error;
    std::shared_ptr<MTLLibrary> library;
    // Stays 0 for a source shorter than four bytes, which then goes the GLSL way. The copy also
    // avoids reading a word from an address that may not be aligned for it.
    UInt32 magic = 0;
    if (sourceLength >= 4)
        std::memcpy(&magic, source, 4);
    const MTLFunctionType wanted = m_Stage == kShaderVertex ? MTLFunctionTypeVertex : MTLFunctionTypeFragment;
    if (magic == kSpirvMagic)
        library = device->newLibraryWithData(source, sourceLength, error);
    else
    {
        // GLSL: compiled here, so that what the stage reads is known to its parameters.
        MTLCompileOptions options;
        // The text may hold both stages; this restricts the compile to the one this program stands
        // for.
        options.onlyStage = wanted;
        std::vector<CompiledStage> stages;
        std::vector<std::shared_ptr<MTLFunction>> functions;
        if (CompileGlslStages(*device, std::string(source, sourceLength), options, stages, functions, error))
        {
            // The list may hold nulls for modules without a matching function. They are taken out
            // before a library is made of it, since the lookup below goes through that library.
            functions.erase(std::remove(functions.begin(), functions.end(), nullptr), functions.end());
            library = std::make_shared<MTLLibrary>(functions);
            // The reflection is copied because the stages end with this block. SPIR-V input does
            // not pass here and leaves it null, so no parameters can be derived for it later.
            if (!stages.empty())
                m_Reflection = std::make_unique<SpirvReflection>(stages.front().reflection);
        }
    }
    // A library may come with warnings; it is used all the same.
    if (!error.localizedDescription.empty() || !error.localizedFailureReason.empty())
        LogCompileError(error, source, magic == kSpirvMagic ? 0 : sourceLength);
    if (library == nullptr)
        return;
    m_Function = library->newFunctionWithName(kEntryPoint);
    // A function with the right name but of the other stage is dropped, so it ends in the same
    // message as a missing one.
    if (m_Function != nullptr && m_Function->functionType() != wanted)
        m_Function.reset();
    if (m_Function == nullptr)
    {
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", kEntryPoint);
        return;
    }
    m_NotSupported = false;
}

// The bytes PackMetalValue writes for the same arguments; the two must change together, since
// bounds are checked with this one before the other writes. Three components of type 3 take 6
// bytes, and a matrix of type 0 takes 64. A matrix counts as 16 elements whatever its components
// say; other counts are held to 0 to 4.
size_t MetalValueSize(int dataType, bool isMatrix, int components)
{
    const size_t count = isMatrix ? 16 : size_t(std::min(std::max(components, 0), 4));
    switch (dataType)
    {
        case 2: return count;
        case 3:
        case 4: return count * 2;
        default: return count * 4;
    }
}

// Checks in turn the buffer sizes, the values of the global list, each buffer's own values and the
// built-in matrices. It stops at the first one that does not fit and describes it in the text,
// which is left alone on success.
bool CheckMetalConstantLayout(const GpuProgramParameters& parameters, std::string& why)
{
    // The stage's region is its largest buffer (GfxDeviceMetal::SetPrograms).
    SInt64 region = 0;
    for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
    {
        // A negative size is refused here too, before any limit is derived from it.
        if (buffer.size < 0 || UInt64(buffer.size) > kMetalMaxStageConstantBytes)
        {
            why = FormatString("its constant buffer '%s' of %d bytes is larger than the %zu bytes of constants a stage "
                               "may have",
                               ShaderPropertyNameOf(buffer.nameID), buffer.size, kMetalMaxStageConstantBytes);
            return false;
        }
        region = std::max<SInt64>(region, buffer.size);
    }
    auto fits = [&](const dynamic_array<ValueParameter>& list, SInt64 limit, const char* buffer) {
        for (const ValueParameter& value : list)
        {
            // A negative index means the value has no place in the constants; ApplyValues skips
            // writing it as well.
            if (value.index < 0)
                continue;
            // An array entry is measured as 16 elements, like a matrix, because ApplyValues reads
            // and writes it that way. A smaller measure here would let that write pass the end.
            const bool matrix = value.isMatrix != 0 || value.arraySize > 1;
            // Worked out in 64 bits so that an index near the top of the int range cannot wrap to
            // a small end. With a limit of 256, four floats at 240 end at 256 and fit; at 244 they
            // end at 260 and are refused.
            const SInt64 end = SInt64(value.index) + SInt64(MetalValueSize(value.dataType, matrix, value.columns));
            if (end > limit)
            {
                why = FormatString("its value '%s' at bytes %d to %lld lies outside %s of %lld bytes",
                                   ShaderPropertyNameOf(value.nameID), value.index, static_cast<long long>(end), buffer,
                                   static_cast<long long>(limit));
                return false;
            }
        }
        return true;
    };
    // Without any constant buffer the region is 0, so a value that has a place and takes bytes is
    // refused.
    if (!fits(parameters.GetValueParams(), region, "its constants"))
        return false;
    for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
    {
        // These values are held to the size of their own buffer, which may be smaller than the
        // region.
        const std::string name = FormatString("its constant buffer '%s'", ShaderPropertyNameOf(buffer.nameID));
        if (!fits(buffer.values, buffer.size, name.c_str()))
            return false;
    }
    // Used for the message only. The names stand in the order of the matrix bindings, and there
    // must be one for each index below kShaderMatPerDrawCount.
    static const char* const kMatrixNames[] = {
        "glstate_matrix_mvp", "glstate_matrix_modelview0",           "_Object2World",
        "_World2Object",      "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};
    const BuiltinMatrixParamBinding* matrices = parameters.GetBuiltinMatrixBindings();
    for (int i = 0; i < kShaderMatPerDrawCount; ++i)
    {
        // A matrix is 16 floats, 64 bytes. A negative location marks one the program does not use
        // and passes.
        const SInt64 end = SInt64(matrices[i].location) + 64;
        if (matrices[i].location >= 0 && end > region)
        {
            why = FormatString("its matrix '%s' at bytes %d to %lld lies outside its constants of %lld bytes",
                               kMatrixNames[i], matrices[i].location, static_cast<long long>(end),
                               static_cast<long long>(region));
            return false;
        }
    }
    return true;
}

// Converts floats to the stored type and returns the bytes written. The caller must have checked
// the room with MetalValueSize. Elements are copied bytewise, so the destination need not be
// aligned for their type.
size_t PackMetalValue(UInt8* destination, const float* values, int dataType, bool isMatrix, int components)
{
    const int count = isMatrix ? 16 : std::min(std::max(components, 0), 4);
    switch (dataType)
    {
        case 0: std::memcpy(destination, values, size_t(count) * 4); return size_t(count) * 4;
        // One byte per component, set to exactly 0 or 1, so 0.25 is stored as 1 and not cut to 0.
        case 2:
            for (int i = 0; i < count; ++i)
                destination[i] = values[i] != 0.0F ? 1 : 0;
            return size_t(count);
        // Half floats, two bytes each: 1.0 is stored as 0x3C00.
        case 3:
            for (int i = 0; i < count; ++i)
            {
                const UInt16 half = FloatToHalf(values[i]);
                std::memcpy(destination + 2 * i, &half, 2);
            }
            return size_t(count) * 2;
        // For example -2.0 is stored as 0xFFFE in a vector and as 0 in a matrix.
        case 4:
            for (int i = 0; i < count; ++i)
            {
                // A matrix converts to unsigned (negative values give 0), a vector to signed.
                const UInt16 value =
                    isMatrix ? UInt16(values[i] > 0.0F ? UInt32(values[i]) : 0U) : UInt16(SInt16(SInt32(values[i])));
                std::memcpy(destination + 2 * i, &value, 2);
            }
            return size_t(count) * 2;
        // Type 1 comes here, as does any type without a case, just as in MetalValueSize. The
        // fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        default:
            for (int i = 0; i < count; ++i)
            {
                const SInt32 value = SInt32(values[i]);
                std::memcpy(destination + 4 * i, &value, 4);
            }
            return size_t(count) * 4;
    }
}

// Reads nothing and hands the record back at the same position; stepping through it is the work of
// ApplyValues.
const UInt8* GpuProgramMetal::ApplyGpuProgram(const UInt8* valueRecord)
{
    return valueRecord;
}

// Returns the position just after what was read. The record holds neither sizes nor types, so the
// parameters must be the ones it was written for, or every later read is out of step. Two plain
// values in the global list take 4 + 16 + 4 + 16 bytes and 4 for the closing -1, 44 in all.
const UInt8* GpuProgramMetal::ApplyValues(const GpuProgramParameters& parameters, const UInt8* record,
                                          UInt8* destination, size_t regionSize, GfxDevice* device) const
{
    if (record == nullptr)
        return record;
    // The global list, then one list per constant buffer: {index, 16 or 64 bytes} closed by -1.
    auto applyList = [&](const dynamic_array<ValueParameter>& list) {
        for (;;)
        {
            SInt32 index = 0;
            std::memcpy(&index, record, 4);
            record += 4;
            if (index < 0)
                return;
            // An index beyond the list has no parameter to tell its size; it is stepped over as a
            // plain value of 16 bytes and not written.
            const bool valid = size_t(index) < list.size();
            const ValueParameter* param = valid ? &list[size_t(index)] : nullptr;
            // The same rule as in CheckMetalConstantLayout. Here it also decides how far the
            // record moves, so the two must stay alike.
            const bool matrix = param != nullptr && (param->isMatrix != 0 || param->arraySize > 1);
            float values[16];
            const size_t bytes = matrix ? 64 : 16;
            std::memcpy(values, record, bytes);
            // Moved on before the tests below, so a value that is not written still leaves the
            // record at the next index. With a null destination the record is thus walked without
            // storing anything.
            record += bytes;
            if (param == nullptr || destination == nullptr || param->index < 0)
                continue;
            // Programs are refused at load when a value lies outside (CheckMetalConstantLayout);
            // the region's end holds for whatever else sets them.
            if (UInt64(param->index) + MetalValueSize(param->dataType, matrix, param->columns) <= regionSize)
                PackMetalValue(destination + param->index, values, param->dataType, matrix, param->columns);
        }
    };
    // Global list first, then the buffers in their stored order. An empty list still has its
    // closing -1 in the record.
    applyList(parameters.GetValueParams());
    for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
        applyList(buffer.values);
    // Texture parameters follow the last list. Without a device they are not read, and the
    // returned position is where they start.
    if (device != nullptr)
        record = ApplyTextureParams(record, *device, m_Stage);
    return record;
}

// Null means there is no device. A source that fails to compile still gives a program, marked
// unsupported, so the caller must ask IsSupported and not just test the pointer. The program is
// allocated here and handed to the caller.
GpuProgram* CreateGpuProgramMetal(int programType, const char* source, size_t sourceLength, GpuProgramOutput& output)
{
    MTLDevice* device = MetalContext::Get().GetDevice().get();
    if (device == nullptr)
        return nullptr;
    GpuProgramMetal* program = new GpuProgramMetal(programType, device, source, sourceLength);
    // Parameters that came with the output win; reflection fills them only when there are none.
    if (!output.HasParameters() && program->GetReflection() != nullptr)
    {
        const SpirvReflection* stages[] = {program->GetReflection()};
        FillMetalProgramParameters(stages, 1, output.GetParameters(), output.GetChannelBindings());
    }
    // Comes after the filling, so that derived parameters pass the same check as stored ones.
    GpuProgramMetalDetail::RefuseOutsideConstants(*program, output);
    return program;
}

// Compiles a text holding both stages into one program: the returned object is the vertex stage
// and owns the fragment stage. Null is returned only without a device; on any other failure both
// stages stay unsupported.
GpuProgram* CreateGlslGpuProgramMetal(MTLDevice* device, const char* source, size_t sourceLength,
                                      GpuProgramOutput& output)
{
    using namespace GpuProgramMetalDetail;
    if (device == nullptr)
        return nullptr;
    GpuProgramMetal* program = new GpuProgramMetal(kShaderVertex);
    program->m_FragmentStage.reset(new GpuProgramMetal(kShaderFragment));
    if (source == nullptr)
        return program;
    std::vector<CompiledStage> stages;
    std::vector<std::shared_ptr<MTLFunction>> functions;
    MTLError error;
    const bool compiled =
        CompileGlslStages(*device, std::string(source, sourceLength), MTLCompileOptions(), stages, functions, error);
    // Printed for a successful compile with warnings as well, so this stands apart from the test
    // of the result.
    if (!error.localizedDescription.empty() || !error.localizedFailureReason.empty())
        LogCompileError(error, source, sourceLength);
    if (!compiled)
        return program;
    const CompiledStage* vertex = nullptr;
    const CompiledStage* fragment = nullptr;
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    // Anything that is not a vertex stage is taken as the fragment stage. The index pairs each
    // stage with its function, which relies on CompileGlslStages keeping a null in its place.
    for (size_t i = 0; i < stages.size(); ++i)
    {
        if (stages[i].stage == MTLFunctionTypeVertex)
            vertex = &stages[i], vertexFunction = functions[i];
        else
            fragment = &stages[i], fragmentFunction = functions[i];
    }
    if (vertex == nullptr || fragment == nullptr || vertexFunction == nullptr || fragmentFunction == nullptr)
    {
        PrintConsole("Metal: A GLSL program needs a vertex and a fragment stage with the entry point '%s'\n",
                     kEntryPoint);
        return program;
    }
    // Nothing is assigned until both stages are known to be complete, so there is no program with
    // just one usable half.
    program->m_Function = vertexFunction;
    program->m_Reflection = std::make_unique<SpirvReflection>(vertex->reflection);
    program->m_NotSupported = false;
    GpuProgramMetal& fragmentStage = *program->m_FragmentStage;
    fragmentStage.m_Function = fragmentFunction;
    fragmentStage.m_Reflection = std::make_unique<SpirvReflection>(fragment->reflection);
    fragmentStage.m_NotSupported = false;
    if (!output.HasParameters())
    {
        // The vertex stage goes first: where both stages name the same uniform or texture unit,
        // its entry is the one kept.
        const SpirvReflection* reflected[] = {program->GetReflection(), fragmentStage.GetReflection()};
        FillMetalProgramParameters(reflected, 2, output.GetParameters(), output.GetChannelBindings());
    }
    RefuseOutsideConstants(*program, output);
    return program;
}

// Derives the parameters from what the compiled stages report: one constant buffer, its values,
// the textures and the vertex channels. Stages are taken in the order given, and the first to name
// something decides its entry.
void FillMetalProgramParameters(const SpirvReflection* const* stages, int stageCount, GpuProgramParameters& parameters,
                                VertexInputBindings& bindings)
{
    using namespace GpuProgramMetalDetail;
    // Both stages of a program compiled together share one block: its largest size, each name once.
    UInt32 blockSize = 0;
    for (int i = 0; i < stageCount; ++i)
        blockSize = std::max(blockSize, stages[i]->blockSize);
    // The size is rounded up to a multiple of 16: 52 bytes become 64. If no stage has constants,
    // no buffer is added, and the -1 keeps the loop below from running.
    const int buffer = blockSize > 0 ? parameters.AddConstantBuffer("orvex_Globals", int((blockSize + 15) & ~15U)) : -1;
    std::set<std::string> names;
    for (int i = 0; i < stageCount && buffer >= 0; ++i)
    {
        for (const SpirvReflection::Uniform& uniform : stages[i]->uniforms)
        {
            // The base name without its bracket is what duplicates are found by. A "weights[0]" of
            // size 3 is reduced to "weights" here and added as weights0, weights1 and weights2.
            std::string name = uniform.name;
            const size_t bracket = name.find('[');
            const bool isArray = bracket != std::string::npos || uniform.arraySize > 1;
            if (bracket != std::string::npos)
                name.resize(bracket);
            // Already added by an earlier stage, or met before in this one. A second entry would
            // make the same value be listed twice.
            if (!names.insert(name).second)
                continue;
            const int type = uniform.glType;
            // A size of 0 is treated as a single element, so the uniform is not lost.
            const int count = std::max(uniform.arraySize, 1);
            // An array's elements are named by their index, 16 bytes apart (64 for matrices), as
            // OpenGL ES lists them (the compiler reports a one-element array as a single value).
            auto elementName = [&](int element) { return isArray ? name + std::to_string(element) : name; };
            // Handled apart because its elements lie 64 bytes apart: an array at offset 32 has its
            // elements at 32, 96 and 160.
            if (type == 0x8B5C) // a 4x4 float matrix
            {
                for (int e = 0; e < count; ++e)
                    parameters.AddMatrixParam(elementName(e).c_str(), int(uniform.offset) + 64 * e, 0, 4, 4, buffer,
                                              nullptr);
                continue;
            }
            int dataType = -1;
            int columns = 0;
            // The OpenGL codes for vectors follow each other from two components up, with the
            // scalar's code elsewhere: 0x8B51 gives 0x8B51 - 0x8B50 + 2 = 3 columns. For booleans
            // the run begins with the scalar, so 1 is added there instead of 2.
            if (type == 0x1406 || (type >= 0x8B50 && type <= 0x8B52)) // float and vectors
                dataType = 0, columns = type == 0x1406 ? 1 : type - 0x8B50 + 2;
            else if (type == 0x1404 || (type >= 0x8B53 && type <= 0x8B55)) // int and vectors
                dataType = 1, columns = type == 0x1404 ? 1 : type - 0x8B53 + 2;
            else if (type == 0x1405 || (type >= 0x8DC6 && type <= 0x8DC8)) // unsigned int and vectors
                dataType = 1, columns = type == 0x1405 ? 1 : type - 0x8DC6 + 2;
            else if (type >= 0x8B56 && type <= 0x8B59) // booleans are 32-bit words in a block
                dataType = 1, columns = type - 0x8B56 + 1;
            // Types outside these ranges, such as a 3x3 matrix, get no parameter.
            if (dataType < 0)
                continue;
            // Each element starts a new 16-byte slot even when it is smaller: element 2 of a float
            // array at offset 64 lies at 96.
            for (int e = 0; e < count; ++e)
                parameters.AddValueParam(elementName(e).c_str(), int(uniform.offset) + 16 * e, dataType, columns,
                                         buffer, nullptr);
        }
    }
    parameters.MakeReady();
    // A unit used by both stages is added once, under the name of the first stage that has it.
    std::set<int> units;
    for (int i = 0; i < stageCount; ++i)
    {
        for (const SpirvReflection::Uniform& sampler : stages[i]->samplers)
        {
            // Texture bindings start at a base; the distance from it is the unit. A binding below
            // the base gives a negative unit and is left out.
            const int unit = sampler.binding - int(kMTLTextureBindingBase);
            if (unit < 0 || !units.insert(unit).second)
                continue;
            // The codes are OpenGL's: 0x8B60 is a cube sampler and 0x8B5F a 3D one; all others
            // count as 2D.
            const int dimension = sampler.glType == 0x8B60 ? 4 : sampler.glType == 0x8B5F ? 3 : 2;
            parameters.AddTextureParam(sampler.name.c_str(), unit, unit, dimension, nullptr);
        }
    }
    // Bindings from before are dropped, so the result depends on these stages alone.
    bindings.Reset();
    for (int i = 0; i < stageCount; ++i)
    {
        for (const SpirvReflection::Input& input : stages[i]->inputs)
        {
            // Inputs whose names stand for no channel give -1 and are not bound, which also leaves
            // out fragment inputs with names of their own. An input past the last slot is skipped
            // as well.
            const int channel = ChannelOfInput(input.name);
            const int target = kFirstAttributeInput + int(input.location);
            if (channel >= 0 && target < kMaxVertexInputs)
                bindings.Bind(channel, target);
        }
    }
}

// --- The blit program --------------------------------------------------------------------------

bool MetalBlitProgram::Prepare(MTLDevice& device, const std::shared_ptr<MTLTexture>& target)
{
    using namespace GpuProgramMetalDetail;
    // The vertex function doubles as the mark that the one-time setup is done. If the source does
    // not compile it stays null, and the next call tries again.
    if (m_Vertex == nullptr)
    {
        if (!CompileBuiltinFunctions(device, kBlitSource, m_Vertex, m_Fragment))
            return false;
        m_Vertices = device.newBufferWithBytes(kBlitQuad, sizeof(kBlitQuad));
        m_Indices = device.newBufferWithBytes(kBlitIndices, sizeof(kBlitIndices));
        m_VertexDescriptor = std::make_shared<MTLVertexDescriptor>();
        // One attribute holds all of a vertex in kBlitQuad: four floats at offset 0 of buffer 0,
        // hence the stride of 16 below.
        m_VertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
        m_VertexDescriptor->layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1};
        MTLSamplerDescriptor sampler;
        sampler.minFilter = sampler.magFilter = MTLSamplerMinMagFilterLinear;
        m_Sampler = device.newSamplerState(sampler);
    }
    // Without a target the call just makes the shaders ready; an earlier target and its pipeline
    // are kept.
    if (m_Vertex == nullptr || target == nullptr)
        return m_Vertex != nullptr;
    // The pipeline depends on the target through its pixel format alone. A new texture of the same
    // format, as when a window's drawables change from frame to frame, keeps the existing one.
    if (m_Target == nullptr || m_Target->pixelFormat() != target->pixelFormat() || m_Pipeline == nullptr)
    {
        MTLRenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = m_Vertex;
        descriptor.fragmentFunction = m_Fragment;
        descriptor.vertexDescriptor = m_VertexDescriptor;
        descriptor.colorAttachments[0].pixelFormat = target->pixelFormat();
        descriptor.label = "Final Blit";
        MTLError error;
        m_Pipeline = device.newRenderPipelineState(descriptor, error);
        // Counts attempts, so a build that failed is included.
        ++m_PipelineBuilds;
        if (m_Pipeline == nullptr)
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                         error.localizedFailureReason.c_str());
    }
    // Held until the next call with a target, since Blit draws into it. The result is true even if
    // the pipeline could not be built; Blit tests for that itself.
    m_Target = target;
    return true;
}

// Draws the source over the whole target in a render pass of its own. Prepare must have been given
// a target first, otherwise nothing is encoded.
void MetalBlitProgram::Blit(MTLCommandBuffer& commands, const std::shared_ptr<MTLTexture>& source)
{
    if (m_Target == nullptr || m_Pipeline == nullptr)
        return;
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = m_Target;
    // The quad covers every pixel, so loading the old contents would be wasted work.
    pass.colorAttachments[0].loadAction = MTLLoadActionDontCare;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    std::shared_ptr<MTLRenderCommandEncoder> encoder = commands.renderCommandEncoder(pass);
    if (encoder == nullptr)
        return;
    encoder->setRenderPipelineState(m_Pipeline);
    encoder->setCullMode(MTLCullModeNone);
    // Buffer index 0 is the one the vertex descriptor refers to; texture and sampler index 0
    // belong to the shader's single sampler.
    encoder->setVertexBuffer(m_Vertices, 0, 0);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentSamplerState(m_Sampler, 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, m_Indices, 0);
    // Metal requires an encoder to be ended before the command buffer opens another one or is
    // committed.
    encoder->endEncoding();
}

// Clears by drawing a quad in a pass that is already open. The encoder is not ended, but its
// pipeline, depth-stencil state, cull and fill modes and vertex buffer 0 are replaced, so the
// caller must set its own again before drawing. False means that nothing was drawn.
bool MetalClearProgram::Clear(MTLDevice& device, MTLRenderCommandEncoder& encoder, const Targets& targets,
                              uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    using namespace GpuProgramMetalDetail;
    if (m_Vertex == nullptr)
    {
        if (!CompileBuiltinFunctions(device, kClearSource, m_Vertex, m_Fragment))
            return false;
        m_Indices = device.newBufferWithBytes(kBlitIndices, sizeof(kBlitIndices));
        m_VertexDescriptor = std::make_shared<MTLVertexDescriptor>();
        m_VertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
        // The colour follows the four floats of the position, at byte 16 of a 32-byte vertex. The
        // vertices filled in below must keep this layout.
        m_VertexDescriptor->attributes[1] = {MTLVertexFormatFloat4, 16, 0};
        m_VertexDescriptor->layouts[0] = {32, MTLVertexStepFunctionPerVertex, 1};
    }
    if (m_Vertex == nullptr || m_Fragment == nullptr)
        return false;
    // Bit 1 asks for colour, 2 for depth and 4 for stencil. Depth and stencil are dropped when the
    // pass has no such attachment: flags of 7 on a colour-only pass clear just the colour.
    const bool clearColor = (clearFlags & 1) != 0;
    const bool clearDepth = (clearFlags & 2) != 0 && targets.depth != MTLPixelFormatInvalid;
    const bool clearStencil = (clearFlags & 4) != 0 && targets.stencil != MTLPixelFormatInvalid;

    // Holds whatever varies in the pipeline descriptor below. A setting added there must be added
    // here, or a pipeline built for another pass would be reused. The clear colour, depth and
    // stencil values stay out because they are given per draw.
    std::vector<uint32_t> key;
    for (MTLPixelFormat format : targets.color)
        key.push_back(uint32_t(format));
    key.insert(key.end(),
               {uint32_t(targets.depth), uint32_t(targets.stencil), targets.sampleCount, uint32_t(clearColor ? 1 : 0)});
    std::shared_ptr<MTLRenderPipelineState>& pipeline = m_Pipelines[key];
    if (pipeline == nullptr)
    {
        MTLRenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = m_Vertex;
        descriptor.fragmentFunction = m_Fragment;
        descriptor.vertexDescriptor = m_VertexDescriptor;
        for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
        {
            descriptor.colorAttachments[i].pixelFormat = targets.color[i];
            // 15 writes all four channels. With 0 the quad still runs but leaves the colours as
            // they are, as a depth-only clear needs.
            descriptor.colorAttachments[i].writeMask = clearColor ? 15 : 0;
        }
        descriptor.depthAttachmentPixelFormat = targets.depth;
        descriptor.stencilAttachmentPixelFormat = targets.stencil;
        descriptor.sampleCount = targets.sampleCount;
        descriptor.label = "Clear";
        MTLError error;
        pipeline = device.newRenderPipelineState(descriptor, error);
        if (pipeline == nullptr)
        {
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                         error.localizedFailureReason.c_str());
            // Removes the empty entry that the lookup created. The reference to it ends here too,
            // so the pipeline must not be touched after this line.
            m_Pipelines.erase(key);
            return false;
        }
    }
    // One of four states, kept for later calls: 0 writes nothing, 1 depth, 2 stencil, 3 both.
    const int state = (clearDepth ? 1 : 0) | (clearStencil ? 2 : 0);
    if (m_DepthStencil[state] == nullptr)
    {
        MTLDepthStencilDescriptor descriptor;
        // The test must pass whatever depth is stored, or the quad would be rejected where
        // something nearer was drawn. Writing is a separate setting, so a stencil-only clear
        // leaves the depth alone.
        descriptor.depthCompareFunction = MTLCompareFunctionAlways;
        descriptor.depthWriteEnabled = clearDepth;
        if (clearStencil)
        {
            auto replace = std::make_shared<MTLStencilDescriptor>();
            replace->depthStencilPassOperation = MTLStencilOperationReplace;
            // Both faces share the operation, so the quad's winding does not matter.
            descriptor.frontFaceStencil = descriptor.backFaceStencil = replace;
        }
        descriptor.label = "ClearDepthState";
        m_DepthStencil[state] = device.newDepthStencilState(descriptor);
    }
    // The quad covers the viewport: normalised corners at the clear depth, the colour per vertex.
    float vertices[4 * 8];
    const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (int v = 0; v < 4; ++v)
    {
        float* out = vertices + 8 * v;
        out[0] = corners[v][0];
        out[1] = corners[v][1];
        // With a w of 1 the division by w leaves z as given, so the depth reaches the attachment
        // unchanged under a full depth range.
        out[2] = depth;
        out[3] = 1.0F;
        std::memcpy(out + 4, color, 4 * sizeof(float));
    }
    // A new buffer for each clear: draws encoded earlier may still have to read their vertices
    // when the GPU runs them, so these cannot be overwritten.
    std::shared_ptr<MTLBuffer> buffer = device.newBufferWithBytes(vertices, sizeof(vertices));
    if (buffer == nullptr)
        return false;
    encoder.setRenderPipelineState(pipeline);
    if (targets.depth != MTLPixelFormatInvalid || targets.stencil != MTLPixelFormatInvalid)
        encoder.setDepthStencilState(m_DepthStencil[state]);
    // Negative values become 0; cast directly, -1 would turn into 4294967295.
    encoder.setStencilReferenceValue(uint32_t(std::max(stencil, 0)));
    encoder.setCullMode(MTLCullModeNone);
    // An encoder left in line mode would draw just the edges of the two triangles.
    encoder.setTriangleFillMode(MTLTriangleFillModeFill);
    encoder.setVertexBuffer(buffer, 0, 0);
    encoder.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, m_Indices, 0);
    return true;
}
