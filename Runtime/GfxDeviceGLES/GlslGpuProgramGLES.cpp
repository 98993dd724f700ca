/*
 * Builds GL programs from combined GLSL source and feeds them parameter values at draw time. The
 * constructor runs Build, which splits the source by stage, compiles, fixes attribute locations,
 * links, and then reflects uniforms, blocks, samplers and buffers into the output's parameter
 * lists. ApplyParameters later walks a packed record whose positions refer to those lists, so
 * reflection and record must agree on their order. Plain vectors pass through a per-program cache
 * that drops repeated values, while block members go to constant buffers shared through the device
 * state. A program stays marked unsupported until Build reaches its end.
 */
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

#include "Platform/Posix/AddressSpace.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace GlslGpuProgramGLESDetail
{
// What the driver's compiler may take for one program.
constexpr size_t kCompilerRoom = size_t(64) << 20;

// Input slot i of a program: the attribute names older and newer shader translators give it, its
// fixed attribute location (-1 none) and the semantic that names its vertex channel.
struct AttributeSlot
{
    const char* oldName;
    const char* newName;
    // The location must be fixed before linking, since GL applies glBindAttribLocation only at the
    // next link.
    int location;
    const char* semantic;
};

// The slot number and the GL location differ after the unused slot 3: slot 4 has location 3, slot
// 11 has location 10. The bindings are given slots and GL is given locations, so the two must not
// be mixed up.
const AttributeSlot kAttributeSlots[12] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, ""},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7"},
};

// Uniform names of older shader translators and the built-in property each stands for.
const char* const kUniformNameMap[17][2] = {
    {"_glesLightSource[0].diffuse", "orvex_LightColor0"},
    {"_glesLightSource[1].diffuse", "orvex_LightColor1"},
    {"_glesLightSource[2].diffuse", "orvex_LightColor2"},
    {"_glesLightSource[3].diffuse", "orvex_LightColor3"},
    {"_glesLightSource[0].position", "orvex_LightPosition0"},
    {"_glesLightSource[1].position", "orvex_LightPosition1"},
    {"_glesLightSource[2].position", "orvex_LightPosition2"},
    {"_glesLightSource[3].position", "orvex_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "orvex_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "orvex_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "orvex_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "orvex_SpotDirection3"},
    {"_glesLightSource[0].atten", "orvex_LightAtten0"},
    {"_glesLightSource[1].atten", "orvex_LightAtten1"},
    {"_glesLightSource[2].atten", "orvex_LightAtten2"},
    {"_glesLightSource[3].atten", "orvex_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};

// A driver is free to hand out any uniform location; past this one values are sent uncached
// rather than growing the cache without bound.
const int kMaxCachedUniformLocation = 4095;
// Longer arrays are reported and cut to this many elements, so elements 0 to 98 get entries.
const int kMaxUniformArraySize = 99;

// This is a plain substring test, so a name also matches inside a longer identifier or a comment.
bool Contains(const std::string& text, const char* name)
{
    return text.find(name) != std::string::npos;
}

// Matches do not overlap, because the search resumes after each hit. The name must not be empty:
// the position would then never advance and the loop would not end.
int CountOccurrences(const std::string& text, const char* name)
{
    int count = 0;
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + length))
        ++count;
    return count;
}

std::string Trim(const std::string& text)
{
    const char* const kBlanks = " \n\t";
    const size_t first = text.find_first_not_of(kBlanks);
    // Text made only of blanks has no first character to keep; it becomes an empty string, which
    // Build takes as an absent stage.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

const char* ShaderName(const GpuProgramOutput& output)
{
    return output.m_ShaderName.empty() ? "<unknown>" : output.m_ShaderName.c_str();
}

// Adreno drivers at OpenGL ES 3.0 need to be told so after the directives.
std::string ApplyAdrenoPatch(const std::string& text)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Only API level 2 on Adreno gets the define; everything else is returned unchanged.
    if (!caps.gles.isAdreno || caps.gles.apiLevel != 2)
        return text;
    std::string directives, rest;
    // GLSL requires #version ahead of other code, so the define goes between the leading
    // directives and the rest instead of at the very top.
    SplitLeadingDirectives(text, directives, rest);
    return directives + "#define ORVEX_ADRENO_ES3 1\n" + rest;
}

std::string PrepareFragmentText(const std::string& text)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Level 1 needs a default float precision, which GLSL ES does not supply for fragment shaders.
    // Other levels take the Adreno path, which cannot apply to level 1.
    if (caps.gles.apiLevel != 1)
        return ApplyAdrenoPatch(text);
    // A shader that declares its own default precision keeps it; a second statement placed ahead
    // of it would be redundant.
    if (Contains(text, "precision highp float") || Contains(text, "precision mediump float"))
        return text;
    std::string directives, rest;
    SplitLeadingDirectives(text, directives, rest);
    return directives + (caps.gles.highpFragmentDefault ? "precision highp float;\n" : "precision mediump float;\n") +
           rest;
}

void BindVertexAttributeLocations(GLWrapperGLES& gl, const std::string& text, VertexInputBindings& bindings,
                                  GLuint program)
{
    const int maxAttribs = GetGraphicsCaps().gles.maxVertexAttribs;
    for (int slot = 0; slot < 12; ++slot)
    {
        const AttributeSlot& attribute = kAttributeSlots[slot];
        // Both spellings are tried for each slot, as the text may come from either generation of
        // translator. The test looks at the text, because attributes cannot be queried before the
        // link.
        for (const char* name : {attribute.oldName, attribute.newName})
        {
            if (!Contains(text, name))
                continue;
            // Giving up here also skips the tessellation and tangent handling below. Locations run
            // from 0, so with 8 attributes location 7 fits and 8 does not.
            if (attribute.location >= maxAttribs)
            {
                ErrorString("Shader uses too many vertex attributes for this platform");
                return;
            }
            gl.gl.glBindAttribLocation(program, GLuint(attribute.location), name);
            std::string semantic = attribute.semantic;
            // The table spells semantics in mixed case, while the channel lookup is given upper
            // case, such as TEXCOORD1. The empty semantic of the unused slot names no channel.
            std::transform(semantic.begin(), semantic.end(), semantic.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            const ShaderChannel channel = GetShaderChannelFromName(semantic.c_str());
            if (channel != kShaderChannelNone)
                bindings.Bind(channel, slot);
        }
    }
    // A single mention does not count; two suggest a declaration and a use. The position then
    // takes slot 0 and location 0, the place of the ordinary vertex position.
    if (CountOccurrences(text, "INTERNALTESSPOS") >= 2)
    {
        bindings.Bind(kShaderChannelVertex, 0);
        gl.gl.glBindAttribLocation(
            program, 0, Contains(text, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    // Tangents have no fixed row in the table, so they take the first slot from 6 upward that the
    // loop above left free. A shader using texture coordinates 0 to 2 occupies slots 4 to 6, and
    // its tangent lands in slot 7.
    if (CountOccurrences(text, "TANGENT") >= 2)
    {
        for (int slot = 6; slot <= 26; ++slot)
        {
            if (bindings.inputChannel[slot] != -1)
                continue;
            bindings.Bind(kShaderChannelTangent, slot);
            // From slot 4 onward the location is one less than the slot, so slot 7 becomes
            // location 6, matching the table.
            gl.gl.glBindAttribLocation(program, GLuint(slot - 1),
                                       Contains(text, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
}

// --- Reflection ------------------------------------------------------------------------------

struct ReflectionContext
{
    GLWrapperGLES& gl;
    GLuint program;
    GpuProgramParameters& parameters;
    // May be null: GlslGpuProgramGLES::Reflect passes no name list.
    PropertyNameList* names;
};

GLint ActiveUniformValue(ReflectionContext& context, GLuint index, GLenum property)
{
    // GL leaves the output untouched when a query fails, so -1 survives as the sign of no value.
    // ProgramResourceValue relies on the same thing.
    GLint value = -1;
    context.gl.gl.glGetActiveUniformsiv(context.program, 1, &index, property, &value);
    return value;
}

GLint ProgramResourceValue(ReflectionContext& context, GLenum interface, GLuint index, GLenum property)
{
    GLint value = -1;
    context.gl.gl.glGetProgramResourceiv(context.program, interface, index, 1, &property, 1, nullptr, &value);
    return value;
}

GLint ActiveResourceCount(ReflectionContext& context, GLenum interface)
{
    // A failed query leaves 0, which makes the callers' loops run zero times.
    GLint count = 0;
    context.gl.gl.glGetProgramInterfaceiv(context.program, interface, GL_ACTIVE_RESOURCES, &count);
    return count;
}

std::string PropertyNameFor(const std::string& uniformName)
{
    // The map is matched against the complete uniform name, with its index and member, so this
    // must run before an element suffix is cut off.
    for (const auto& pair : kUniformNameMap)
    {
        if (uniformName == pair[0])
            return pair[1];
    }
    // The prefix is dropped so that a comparison sampler shares the property of its texture:
    // hlslcc_zcmp_ShadowMap becomes _ShadowMap. The size minus one leaves out the terminating
    // zero.
    static const char kComparisonPrefix[] = "hlslcc_zcmp";
    if (uniformName.compare(0, sizeof(kComparisonPrefix) - 1, kComparisonPrefix) == 0)
        return uniformName.substr(sizeof(kComparisonPrefix) - 1);
    return uniformName;
}

GLint ElementLocation(ReflectionContext& context, const std::string& name, int element)
{
    // For the name _Weights and element 2 this asks GL about _Weights[2].
    const std::string elementName = name + "[" + std::to_string(element) + "]";
    return context.gl.gl.glGetUniformLocation(context.program, elementName.c_str());
}

void AddReflectedVector(ReflectionContext& context, const std::string& name, GLint location, int kind, int columns,
                        int blockIndex, bool isArray, int arraySize)
{
    GpuProgramParameters& parameters = context.parameters;
    if (!isArray)
    {
        parameters.AddValueParam(name.c_str(), location, kind, columns, blockIndex, context.names);
        return;
    }
    // The whole array under its own name; a one-element array is only its element.
    if (arraySize > 1)
        parameters.AddValueParam(name.c_str(), location, kind, 0, blockIndex, context.names);
    // Elements are registered under the name plus their index. An array _Weights of 3 yields
    // _Weights, then _Weights0, _Weights1 and _Weights2.
    for (int i = 0; i < arraySize; ++i)
    {
        // Inside a block, location is a byte offset and std140 places array elements 16 bytes
        // apart, so from offset 32 element 2 is at 64. Outside a block, each element's location is
        // asked for by name.
        const GLint elementLocation = blockIndex >= 0 ? location + 16 * i : ElementLocation(context, name, i);
        parameters.AddValueParam((name + std::to_string(i)).c_str(), elementLocation, kind, columns, blockIndex,
                                 context.names);
    }
}

void AddReflectedMatrix(ReflectionContext& context, const std::string& name, GLint location, int size, int blockIndex,
                        bool isArray, int arraySize)
{
    if (!isArray)
    {
        context.parameters.AddMatrixParam(name.c_str(), location, 0, size, size, blockIndex, context.names);
        return;
    }
    // Unlike vectors, a matrix array gets no entry for the whole; only its numbered elements are
    // registered.
    for (int i = 0; i < arraySize; ++i)
        context.parameters.AddMatrixParam((name + std::to_string(i)).c_str(), ElementLocation(context, name, i), 0,
                                          size, size, blockIndex, context.names);
}

// Kind (0 float, 1 int, 2 bool, 5 unsigned) and columns of a vector type; false for others.
bool VectorType(GLenum type, int& kind, int& columns)
{
    struct Row
    {
        GLenum type;
        int kind;
        int columns;
    };
    static const Row kRows[] = {
        {GL_FLOAT, 0, 1},
        {GL_FLOAT_VEC2, 0, 2},
        {GL_FLOAT_VEC3, 0, 3},
        {GL_FLOAT_VEC4, 0, 4},
        {GL_INT, 1, 1},
        {GL_INT_VEC2, 1, 2},
        {GL_INT_VEC3, 1, 3},
        {GL_INT_VEC4, 1, 4},
        {GL_BOOL, 2, 1},
        {GL_BOOL_VEC2, 2, 2},
        {GL_BOOL_VEC3, 2, 3},
        {GL_BOOL_VEC4, 2, 4},
        {GL_UNSIGNED_INT, 5, 1},
        {GL_UNSIGNED_INT_VEC2, 5, 2},
        {GL_UNSIGNED_INT_VEC3, 5, 3},
        {GL_UNSIGNED_INT_VEC4, 5, 4},
    };
    for (const Row& row : kRows)
    {
        if (row.type == type)
        {
            kind = row.kind;
            columns = row.columns;
            return true;
        }
    }
    // Both outputs keep their earlier values in this case, so the caller may use them only after a
    // true result.
    return false;
}

// The texture dimension a sampler type takes; 0 for other types.
int SamplerDimension(GLenum type)
{
    switch (type)
    {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D: return 2;
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D: return 3;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE: return 4;
        default: return 0;
    }
}

// An atomic counter found among the uniforms, waiting for the storage block of the same name.
struct CounterRecord
{
    std::string name;
    // Stays -1 when the counter's buffer index could not be resolved to a binding.
    int binding;
    int offset;
};

// Block i gets binding point i, once: no block binding happens per draw.
void ReflectUniformBlocks(ReflectionContext& context)
{
    GLEntryPointsGLES& api = context.gl.gl;
    char name[1024];
    GLint blockCount = 0;
    api.glGetProgramiv(context.program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
    for (GLint block = 0; block < blockCount; ++block)
    {
        GLsizei length = 0;
        name[0] = '\0';
        api.glGetActiveUniformBlockName(context.program, GLuint(block), sizeof(name), &length, name);
        GLint size = 0;
        api.glGetActiveUniformBlockiv(context.program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // Blocks are added in GL's index order. ApplyParameters uses an entry's place in the
        // constant buffer list as its binding point, so that list must keep this order or the data
        // would reach the wrong block.
        context.parameters.AddConstantBuffer(name, size);
        api.glUniformBlockBinding(context.program, GLuint(block), GLuint(block));
    }
}

// Vectors, matrices and samplers go into the lists; atomic counters are returned for the storage
// blocks they belong to.
std::vector<CounterRecord> ReflectActiveUniforms(ReflectionContext& context, const std::vector<GLint>& counterBindings)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLEntryPointsGLES& api = context.gl.gl;
    GpuProgramParameters& parameters = context.parameters;
    // Counters are set aside because their storage blocks are reflected later, and the two are
    // joined by name.
    std::vector<CounterRecord> counters;
    char name[1024];
    GLint uniformCount = 0;
    api.glGetProgramiv(context.program, GL_ACTIVE_UNIFORMS, &uniformCount);
    for (GLint i = 0; i < uniformCount; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        name[0] = '\0';
        api.glGetActiveUniform(context.program, GLuint(i), sizeof(name), &length, &arraySize, &type, name);
        // The reported length is kept between 0 and 1023 so that the string built from it cannot
        // run past the buffer.
        length = std::max<GLsizei>(0, std::min<GLsizei>(length, GLsizei(sizeof(name) - 1)));
        const std::string uniformName(name, size_t(length));
        // Built-in variables are fed by GL itself and have no value for the application to set.
        if (uniformName.compare(0, 3, "gl_") == 0)
            continue;

        GLint location = api.glGetUniformLocation(context.program, uniformName.c_str());
        int blockIndex = -1;
        // A member of a uniform block has no location, so its byte offset takes that place and the
        // block index tells the two meanings apart. A negative block index means location is a
        // real uniform location.
        if (location == -1 && caps.gles.hasUniformBuffers)
        {
            location = ActiveUniformValue(context, GLuint(i), GL_UNIFORM_OFFSET);
            blockIndex = ActiveUniformValue(context, GLuint(i), GL_UNIFORM_BLOCK_INDEX);
        }

        bool endsWithElement = false;
        // The helper separates two facts: whether the uniform is an array, and whether its
        // reported name ends with an element suffix. The suffix has to go even when the array is
        // not treated as one.
        const bool isArray = IsArrayElementName(uniformName.c_str(), uniformName.size(), arraySize, &endsWithElement);
        if (isArray && arraySize > kMaxUniformArraySize)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            arraySize = kMaxUniformArraySize;
        }
        std::string propertyName = PropertyNameFor(uniformName);
        // GL reports an array under its first element, so the three characters of [0] are removed:
        // _Weights[0] becomes _Weights. A shorter name becomes empty instead of wrapping around.
        if (endsWithElement)
            propertyName.resize(propertyName.size() >= 3 ? propertyName.size() - 3 : 0);

        int kind = 0, columns = 0;
        if (VectorType(type, kind, columns))
        {
            AddReflectedVector(context, propertyName, location, kind, columns, blockIndex, isArray, arraySize);
        }
        else if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            AddReflectedMatrix(context, propertyName, location, type == GL_FLOAT_MAT3 ? 3 : 4, blockIndex, isArray,
                               arraySize);
        }
        else if (const int dimension = SamplerDimension(type))
        {
            // Units in GL's order of the active uniforms, from 0.
            const int unit = int(parameters.GetTextureParams().size());
            // The next unit is the number of textures listed so far, so each sampler must be added
            // right after its unit is set. glUniform1i writes to the bound program, which is why
            // the caller has to bind it first.
            api.glUniform1i(location, unit);
            parameters.AddTextureParam(propertyName.c_str(), unit, -1, dimension, context.names);
        }
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && caps.hasComputeShaders && propertyName.size() >= 9 &&
                 EndsWith(propertyName, "_counter"))
        {
            // GL gives the index of the counter's buffer, not its binding point. The bindings were
            // collected in index order beforehand, so the index looks the binding up.
            const GLint bufferIndex = ActiveUniformValue(context, GLuint(i), GL_ATOMIC_COUNTER_BUFFER_INDEX);
            const int binding =
                bufferIndex >= 0 && size_t(bufferIndex) < counterBindings.size() ? counterBindings[bufferIndex] : -1;
            // The suffix _counter has 8 characters, and the size test above guarantees that at
            // least one remains. Particles_counter is stored as Particles, the name its storage
            // block is expected to have.
            counters.push_back(CounterRecord{propertyName.substr(0, propertyName.size() - 8), binding,
                                             ActiveUniformValue(context, GLuint(i), GL_UNIFORM_OFFSET)});
        }
        // Image uniforms keep the units the shader gave them; the parameter lists record none.
    }
    return counters;
}

// A buffer parameter per storage block at its binding, with the counter of the same name; counters
// without a block become buffer parameters of their own.
void ReflectStorageBlocks(ReflectionContext& context, std::vector<CounterRecord> counters)
{
    struct StorageEntry
    {
        std::string name;
        int binding = -1;
        int counterBinding = -1;
        int counterOffset = 0;
    };
    // A binding beyond this is a driver's mistake, not a slot to grow the list to.
    const GLint kMaxStorageBinding = 4096;
    // Indexed by binding point, so buffers are added in binding order whatever order GL lists them
    // in. Bindings 0 and 3 give four entries, of which 1 and 2 keep binding -1 and are passed
    // over.
    std::vector<StorageEntry> storage;
    char name[1024];
    const GLint count = ActiveResourceCount(context, GL_SHADER_STORAGE_BLOCK);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        name[0] = '\0';
        context.gl.gl.glGetProgramResourceName(context.program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name),
                                               &length, name);
        const GLint binding = ProgramResourceValue(context, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING);
        // This also drops a block whose binding query failed and left -1, which would be no valid
        // index.
        if (binding < 0 || binding > kMaxStorageBinding)
            continue;
        StorageEntry entry;
        entry.name = name;
        entry.binding = binding;
        auto counter = std::find_if(counters.begin(), counters.end(),
                                    [&](const CounterRecord& c) { return c.name == entry.name; });
        if (counter != counters.end())
        {
            entry.counterBinding = counter->binding;
            entry.counterOffset = counter->offset;
            // A matched counter is removed, so whatever is left at the end has no block of its
            // own.
            counters.erase(counter);
        }
        if (storage.size() <= size_t(binding))
            storage.resize(size_t(binding) + 1);
        // If two blocks report the same binding, the later one replaces the earlier.
        storage[size_t(binding)] = entry;
    }
    for (const StorageEntry& entry : storage)
    {
        if (entry.binding >= 0)
            context.parameters.AddBufferParam(entry.binding, entry.name.c_str(), context.names, entry.counterBinding,
                                              entry.counterOffset);
    }
    // These have no storage binding, hence the -1; only the counter's own binding and offset are
    // meaningful.
    for (const CounterRecord& counter : counters)
        context.parameters.AddBufferParam(-1, counter.name.c_str(), context.names, counter.binding, counter.offset);
}

// One value of a record's list: its parameter (null for a position outside the list, whose value
// is skipped as 64 bytes), whether it takes a matrix's 64 bytes, and the bytes.
struct RecordValue
{
    const ValueParameter* parameter;
    bool matrix;
    const UInt8* bytes;
};

// Reads the next value, moving past it; false at the list's end marker (moved past too).
bool ReadRecordValue(const UInt8*& record, const dynamic_array<ValueParameter>& list, RecordValue& value)
{
    // The position is copied out bytewise, so the record needs no particular alignment. A vector
    // entry takes 4 + 16 = 20 bytes and a matrix entry 4 + 64 = 68.
    SInt32 position = -1;
    std::memcpy(&position, record, sizeof(position));
    record += sizeof(position);
    if (position < 0)
        return false;
    value.parameter = size_t(position) < list.size() ? &list[position] : nullptr;
    // The null test comes first because the other two read the parameter. The size chosen here has
    // to match what the writer of the record stored, or every later value would be read from the
    // wrong place.
    value.matrix = value.parameter == nullptr || value.parameter->isMatrix || value.parameter->arraySize > 1;
    value.bytes = record;
    record += value.matrix ? 64 : 16;
    return true;
}

// Sends the record's vector and matrix values of one list; returns the position past its end.
const UInt8* ApplyUniformList(GLWrapperGLES& gl, UniformCacheGLES& cache, const dynamic_array<ValueParameter>& list,
                              const UInt8* record)
{
    RecordValue value;
    // An unknown position is skipped but still consumed, so the walk stays aligned and ends just
    // after the list's marker, where the next list begins.
    while (ReadRecordValue(record, list, value))
    {
        const ValueParameter* parameter = value.parameter;
        if (parameter == nullptr)
            continue;
        float values[16];
        // A vector fills the first four floats, which is all that the cache reads from the array.
        std::memcpy(values, value.bytes, value.matrix ? 64 : 16);
        if (!value.matrix)
        {
            // The column check also excludes entries registered for whole arrays, whose column
            // count is 0.
            if (parameter->columns >= 1 && parameter->columns <= 4)
                cache.Set(gl, parameter->columns, parameter->dataType != 0, parameter->index, values);
        }
        else if (parameter->rows == 3 && parameter->columns == 3)
        {
            // The record stores a 3x3 matrix in the 4x4 layout with four floats per column. GL
            // wants nine packed floats, so elements 3, 7 and 11 and the last column are dropped.
            const float matrix3[9] = {values[0], values[1], values[2], values[4], values[5],
                                      values[6], values[8], values[9], values[10]};
            // Matrices are sent each time; the uniform cache holds four floats per location and
            // has no room for them.
            gl.gl.glUniformMatrix3fv(parameter->index, 1, GL_FALSE, matrix3);
        }
        else
        {
            gl.gl.glUniformMatrix4fv(parameter->index, 1, GL_FALSE, values);
        }
    }
    return record;
}

// Writes the record's values of one uniform block's list into the device's buffer for the block.
const UInt8* ApplyBlockList(ConstantBufferSetGLES& buffers, const ConstantBufferParameters& block, int binding,
                            const UInt8* record)
{
    // The binding is made even if the record holds no values for this block, so the shader still
    // reads the right buffer.
    const int index = buffers.SetBinding(block.nameID, binding, block.size);
    RecordValue value;
    while (ReadRecordValue(record, block.values, value))
    {
        // Values are read and dropped when there is no buffer, because the returned position must
        // still reach the next list.
        if (value.parameter == nullptr || index < 0)
            continue;
        // std140: a matrix takes a 16-byte column per column, a vector its own components.
        const int columns = value.parameter->columns;
        // A 3x3 matrix therefore writes 48 bytes and a 4x4 matrix 64, while a three-component
        // vector writes 12. The parameter's index is its byte offset in the block here, not a
        // uniform location.
        buffers.SetData(index, value.parameter->index, value.bytes,
                        value.matrix ? 16 * std::max(columns, 1) : 4 * columns);
    }
    return record;
}
} // namespace GlslGpuProgramGLESDetail

// --- Uniform cache ---------------------------------------------------------------------------------

UniformCacheGLES::~UniformCacheGLES()
{
    ORVEX_FREE(kMemShader, m_Entries);
}

void UniformCacheGLES::Create(int highestLocation)
{
    // Any earlier cache is released first, so the method can be called again without leaking.
    ORVEX_FREE(kMemShader, m_Entries);
    m_Entries = nullptr;
    // Locations start at 0, so the count is one more than the highest. A highest location of -1
    // gives 0 entries, and Set then sends everything uncached.
    m_Count = std::min(highestLocation, GlslGpuProgramGLESDetail::kMaxCachedUniformLocation) + 1;
    if (m_Count <= 0)
    {
        m_Count = 0;
        return;
    }
    m_Entries = static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemShader, size_t(m_Count) * 16, 16));
    // Each entry is four 32-bit words filled with a NaN bit pattern that ordinary values do not
    // match. The first Set of a location therefore reaches GL, even for zeros.
    std::memset(m_Entries, 0xFF, size_t(m_Count) * 16);
}

// The program owning this cache must be bound, since glUniform calls act on the current one.
// Remembered values stay valid across program switches because GL keeps uniforms per program; a
// write that bypasses this method would make them stale.
void UniformCacheGLES::Set(GLWrapperGLES& gl, int count, bool asInteger, int location, const float values[4])
{
    if (location < 0 || count < 1 || count > 4)
        return;
    if (location < m_Count)
    {
        UInt32* entry = m_Entries + size_t(location) * 4;
        // Only the components being set are compared, bit for bit and before any conversion. A
        // zero of the other sign counts as a change and is merely sent again.
        if (std::memcmp(entry, values, size_t(count) * 4) == 0)
            return;
        std::memcpy(entry, values, size_t(count) * 4);
    }
    GLEntryPointsGLES& api = gl.gl;
    if (asInteger)
    {
        // Integer parameters arrive as floats and are converted by value, so 3.0 is sent as 3. All
        // four are converted, so values must have four readable floats even for a smaller count.
        const GLint integers[4] = {GLint(values[0]), GLint(values[1]), GLint(values[2]), GLint(values[3])};
        switch (count)
        {
            case 1: api.glUniform1iv(location, 1, integers); break;
            case 2: api.glUniform2iv(location, 1, integers); break;
            case 3: api.glUniform3iv(location, 1, integers); break;
            default: api.glUniform4iv(location, 1, integers); break;
        }
        return;
    }
    switch (count)
    {
        case 1: api.glUniform1fv(location, 1, values); break;
        case 2: api.glUniform2fv(location, 1, values); break;
        case 3: api.glUniform3fv(location, 1, values); break;
        default: api.glUniform4fv(location, 1, values); break;
    }
}

// --- Text helpers ----------------------------------------------------------------------------------

void SplitLeadingDirectives(const std::string& text, std::string& directives, std::string& rest)
{
    size_t at = 0;
    for (;;)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        // The first line that does not start with # after its blanks ends the block; a comment
        // ends it too.
        if (at >= text.size() || text[at] != '#')
            break;
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
    }
    // The block keeps the line break that ends its last directive.
    size_t end = at;
    // The scan above also ran over blanks in front of the first code line, and these are handed
    // back to the rest. For "#version 300 es", a line break and an indented statement, the
    // indentation goes with the statement.
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) && text[end - 1] != '\n' &&
           text[end - 1] != '\r')
        --end;
    directives = text.substr(0, end);
    rest = text.substr(end);
}

// --- The program -----------------------------------------------------------------------------------

GlslGpuProgramGLES::GlslGpuProgramGLES(int programType, const std::string& source, GpuProgramOutput& output)
{
    m_Implementation = kGpuProgramImplementationGLSL;
    (void)programType; // every GLSL program is of the one GLSL implementation
    if (source.empty())
    {
        m_NotSupported = true;
        return;
    }
    // Set before building so that every early exit from Build leaves the program unsupported; only
    // its last step clears the mark.
    m_NotSupported = true;
    output.GetChannelBindings();
    if (!Build(source, output))
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n",
                     GlslGpuProgramGLESDetail::ShaderName(output));
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // GL names can be deleted only through a live wrapper. Shaders compiled by a Build that
    // stopped halfway are still in m_Shaders and are released here.
    if (GLWrapperGLES* gl = GetCurrentGLWrapper())
    {
        for (GLuint& shader : m_Shaders)
            gl->DeleteShader(shader);
        gl->DeleteProgram(m_Program);
    }
}

bool GlslGpuProgramGLES::Build(const std::string& source, GpuProgramOutput& output)
{
    using namespace GlslGpuProgramGLESDetail;
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    if (wrapper == nullptr)
        return false;
    // The driver's compiler does not survive running out of memory: without the room it takes
    // (under a limit on the address space) the program is not built, and the shortage is reported
    // as running out of memory is.
    if (!AddressSpaceHasRoomFor(kCompilerRoom))
    {
        GetMemoryManager().ReportOutOfMemory(kCompilerRoom, 16, kMemGfxDevice, __LINE__, __FILE__);
        return false;
    }
    GLWrapperGLES& gl = *wrapper;
    const GraphicsCaps& caps = GetGraphicsCaps();

    // The stage blocks in a fixed order; what is left after all five is common to every stage.
    std::string blocks[5], remainders[5];
    const char* const kStageNames[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    const std::string* remaining = &source;
    // Each pass works on what the previous one left over, so a stage's block is taken out once and
    // cannot leak into another stage. The pointer moves along the remainders without copying them.
    for (int i = 0; i < 5; ++i)
    {
        ExtractIfdefBlocks(blocks[i], kStageNames[i], *remaining, &remainders[i]);
        remaining = &remainders[i];
    }
    const std::string& common = remainders[4];
    // The shared text goes first, because directives such as #version have to lead and shared
    // declarations must precede their use.
    const std::string vertexText = Trim(common + blocks[0]);
    const std::string fragmentText = Trim(common + blocks[1]);
    // An optional stage gets the shared text only if its own block has more than two characters.
    // Otherwise shared text alone would look like a real stage and be compiled.
    auto optionalStage = [&common](const std::string& block) {
        return Trim(block.size() > 2 ? common + block : block);
    };
    const std::string geometryText = optionalStage(blocks[2]);
    const std::string domainText = optionalStage(blocks[3]);
    const std::string hullText = optionalStage(blocks[4]);

    if (!vertexText.empty())
    {
        if (!caps.gles.hasVertexTextures && (Contains(vertexText, "texture2D") || Contains(vertexText, "tex2D")))
            ErrorString("GLES20: vprog textures are used, but not supported.");
        else
            m_Shaders[kShaderVertex] = gl.CompileShader(kGLShaderStageVertex, ApplyAdrenoPatch(vertexText).c_str());
    }
    if (!fragmentText.empty())
        m_Shaders[kShaderFragment] =
            gl.CompileShader(kGLShaderStageFragment, PrepareFragmentText(fragmentText).c_str());
    // The remaining stages are compiled only where the device supports them. Elsewhere their
    // handle keeps its initial value.
    if (!geometryText.empty() && caps.gles.hasGeometryShaders)
        m_Shaders[kShaderGeometry] = gl.CompileShader(kGLShaderStageGeometry, geometryText.c_str());
    if (!hullText.empty() && caps.gles.hasTessellation)
        m_Shaders[kShaderHull] = gl.CompileShader(kGLShaderStageTessControl, hullText.c_str());
    if (!domainText.empty() && caps.gles.hasTessellation)
        m_Shaders[kShaderDomain] = gl.CompileShader(kGLShaderStageTessEvaluation, domainText.c_str());

    // The loop does not stop at the first failure, so each compiled stage has its status checked.
    // Handles of 0 stand for stages that were not compiled.
    bool compiled = true;
    for (GLuint& shader : m_Shaders)
    {
        if (shader != 0 && !gl.CheckShader(shader))
            compiled = false;
    }
    if (!compiled)
        return false;

    GLuint program =
        gl.CreateProgramWithStages(m_Shaders[kShaderVertex], m_Shaders[kShaderHull], m_Shaders[kShaderDomain],
                                   m_Shaders[kShaderGeometry], m_Shaders[kShaderFragment]);
    // This must stay between creating and linking the program, as attribute locations take effect
    // at the link. The bindings filled here are the output's own, so the vertex channels travel
    // with it.
    BindVertexAttributeLocations(gl, vertexText, output.GetChannelBindings(), program);
    gl.LinkProgram(program);
    if (!gl.CheckProgram(program))
        return false;
    m_Program = program;

    m_HasStage[kShaderVertex - 1] = true;
    m_HasStage[kShaderFragment - 1] = true;
    m_HasStage[kShaderGeometry - 1] = !geometryText.empty();
    m_HasStage[kShaderHull - 1] = !hullText.empty();
    m_HasStage[kShaderDomain - 1] = !domainText.empty();
    // The patch size has to be known before Reflect, which passes it along when it binds the
    // program.
    if (m_HasStage[kShaderHull - 1])
        gl.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasStage[kShaderGeometry - 1])
    {
        // The input primitive is fixed in the geometry shader, so it is read from the linked
        // program and mapped to the engine's own primitive type.
        GLint input = 0;
        gl.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
            case GL_POINTS: m_GeometryInput = kPrimitivePoints; break;
            case GL_LINES: m_GeometryInput = kPrimitiveLines; break;
            case GL_LINE_STRIP: m_GeometryInput = kPrimitiveLineStrip; break;
            case GL_TRIANGLES: m_GeometryInput = kPrimitiveTriangles; break;
            case GL_TRIANGLE_STRIP: m_GeometryInput = kPrimitiveTriangleStrip; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                gl.DeleteProgram(m_Program);
                // Clearing the handle keeps the destructor from deleting the program twice and
                // makes ApplyParameters return 0.
                m_Program = 0;
                return false;
        }
    }

    GpuProgramParameters& parameters = output.GetParameters();
    Reflect(parameters);
    // Only parameters that go through the cache count towards its size. Matrices, whole arrays and
    // entries without columns are left out, and with nothing left the cache stays empty.
    int highestLocation = -1;
    for (const ValueParameter& parameter : parameters.GetValueParams())
    {
        if (!parameter.isMatrix && parameter.arraySize == 1 && parameter.columns > 0)
            highestLocation = std::max(highestLocation, parameter.index);
    }
    m_UniformCache.Create(highestLocation);

    // The build itself succeeded, so true is returned and no failure note is printed. The program
    // nevertheless stays marked unsupported.
    if (int(parameters.GetTextureParams().size()) > caps.maxTextureUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     ShaderName(output));
        return true;
    }
    m_NotSupported = false;
    return true;
}

void GlslGpuProgramGLES::Reflect(GpuProgramParameters& parameters)
{
    // Build has already found a wrapper before calling this, so the pointer is used without a
    // test.
    GLWrapperGLES& gl = *GetCurrentGLWrapper();
    // Sampler units are assigned with glUniform1i, which needs the program bound.
    if (DeviceStateGLES* state = GetCurrentDeviceStateGLES())
        state->BindProgram(m_Program, HasTessellation(), m_PatchVertices);
    else
        gl.UseProgram(m_Program, HasTessellation());
    ReflectGLSLUniforms(gl, m_Program, parameters, nullptr);
    // Each block's name and size are announced to the device state, where ApplyBlockList later
    // asks for a buffer with the same pair.
    if (DeviceStateGLES* state = GetCurrentDeviceStateGLES())
    {
        for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
            state->constantBuffers.Register(buffer.nameID, buffer.size);
    }
    // Comes after all parameters are added, since it puts the lists in the order that record
    // positions refer to.
    parameters.MakeReady();
}

int GlslGpuProgramGLES::ApplyParameters(GfxDevice& device, DeviceStateGLES& state, GpuProgramParameters& parameters,
                                        const UInt8* record)
{
    using namespace GlslGpuProgramGLESDetail;
    // A program that never linked applies nothing and reports 0; every other path returns 1.
    if (m_Program == 0)
        return 0;
    state.BindProgram(m_Program, HasTessellation(), m_PatchVertices);
    // Without a record the program is still bound, and its uniforms keep the values they had.
    if (record == nullptr)
        return 1;
    // The record's positions are those of the sorted lists.
    parameters.MakeReady();
    // The record is one stream: loose uniforms, then a list for each block, then textures. Each
    // step returns where the next begins, so these calls cannot be reordered or skipped.
    record = ApplyUniformList(state.GetGL(), m_UniformCache, parameters.GetValueParams(), record);
    const dynamic_array<ConstantBufferParameters>& blocks = parameters.GetConstantBuffers();
    for (size_t i = 0; i < blocks.size(); ++i)
        record = ApplyBlockList(state.constantBuffers, blocks[i], int(i), record);
    // Compute buffers of the record that follows are bound by the compute layer, not here.
    ApplyTextureParams(record, device, kShaderVertex);
    return 1;
}

void ReflectGLSLUniforms(GLWrapperGLES& gl, GLuint program, GpuProgramParameters& parameters, PropertyNameList* names)
{
    using namespace GlslGpuProgramGLESDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    ReflectionContext context = {gl, program, parameters, names};
    // Blocks are registered before the uniforms so that a member's block index already refers to
    // an existing constant buffer.
    if (caps.gles.hasUniformBuffers)
        ReflectUniformBlocks(context);
    std::vector<GLint> counterBindings;
    if (caps.hasComputeShaders)
    {
        // Bindings are gathered in buffer index order, and failed queries are kept as -1, so that
        // positions still match the indices the uniforms report.
        const GLint count = ActiveResourceCount(context, GL_ATOMIC_COUNTER_BUFFER);
        for (GLint i = 0; i < count; ++i)
            counterBindings.push_back(
                ProgramResourceValue(context, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), GL_BUFFER_BINDING));
    }
    std::vector<CounterRecord> counters = ReflectActiveUniforms(context, counterBindings);
    if (caps.hasComputeShaders)
        ReflectStorageBlocks(context, std::move(counters));
}

void RegisterGlslGpuProgramCreator()
{
    SetGlslGpuProgramCreator([](int programType, const char* source, size_t sourceLength, GpuProgramOutput& output) {
        // The length is given, so the source needs no terminating zero. A null source becomes an
        // empty text, for which the constructor makes an unsupported program without compiling
        // anything.
        const std::string text = source != nullptr ? std::string(source, sourceLength) : std::string();
        return static_cast<GpuProgram*>(ORVEX_NEW(GlslGpuProgramGLES, kMemGfxDevice)(programType, text, output));
    });
}
