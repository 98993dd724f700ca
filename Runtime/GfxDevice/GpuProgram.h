#pragma once
// Compiled GPU programs: creation by program type for the current renderer, the support test the
// shader system filters sub-programs with, and two text helpers of the GLSL back end.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <string>

class GpuProgramParameters;
struct VertexInputBindings;

enum GpuProgramImplementation : SInt32
{
    kGpuProgramImplementationNone = -1,
    kGpuProgramImplementationMetal = 2,
    kGpuProgramImplementationGLSL = 6,
};

class GpuProgram
{
public:
    GpuProgram() : m_Implementation(kGpuProgramImplementationNone), m_NotSupported(false), m_Reserved(0) {}
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Uploads a value record (GpuProgramParameters::PrepareValues) to the program; returns the
    // position past the record.
    virtual const UInt8* ApplyGpuProgram(const UInt8* valueRecord) = 0;
    // False while the program failed to compile, link or reflect.
    bool IsSupported() const { return !m_NotSupported; }

    int GetImplementation() const { return m_Implementation; }

protected:
    SInt32 m_Implementation;
    bool m_NotSupported;
    SInt32 m_Reserved;
};

// Filled by a program's constructor, owned by the caller: the parameter lists and vertex channel
// bindings (both made on first use), a value handed through to the program and the shader's name.
struct GpuProgramOutput
{
    GpuProgramOutput() = default;
    ~GpuProgramOutput();
    GpuProgramOutput(const GpuProgramOutput&) = delete;
    GpuProgramOutput& operator=(const GpuProgramOutput&) = delete;

    GpuProgramParameters& GetParameters();
    VertexInputBindings& GetChannelBindings();
    bool HasParameters() const { return m_Parameters != nullptr; }

    GpuProgramParameters* m_Parameters = nullptr;
    VertexInputBindings* m_ChannelBindings = nullptr;
    SInt32 m_PassThroughValue = 0;
    std::string m_ShaderName;
};

// The programs of one pass by shader stage (ShaderType), each with the value record its
// parameters made for the draw (GpuProgramParameters::PrepareValues); null where a stage has none.
// A device that finds a program without a record prepares one from the pass's property sheet.
// Where each stage's value record took values that may differ when a recorded list of device
// calls plays again (the global sheet, the built-in values, defaults of names no sheet had), as
// GpuProgramParameters::PrepareValues lists them; and whether a stage bound a texture no sheet had.
struct ShaderPassValuePatches
{
    dynamic_array<ValuePatch> lists[kShaderTypeCount][5];
    bool usesDefaultTexture[kShaderTypeCount] = {};
};

struct ShaderPassPrograms
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const UInt8* values[kShaderTypeCount] = {};
    // The bytes of each stage's value record (0 when it has none), for a device that copies them.
    UInt32 valueSizes[kShaderTypeCount] = {};
    // Filled only for a device that records (GfxDevice::IsRecording); null otherwise.
    const ShaderPassValuePatches* patches = nullptr;
};

// Program types of sub-programs.
enum ShaderGpuProgramType : SInt32
{
    kShaderGpuProgramUnknown = 0,
    kShaderGpuProgramGLLegacy = 1,
    kShaderGpuProgramGLES31AEP = 2,
    kShaderGpuProgramGLES31 = 3,
    kShaderGpuProgramGLES3 = 4,
    kShaderGpuProgramGLES = 5,
    kShaderGpuProgramGLCore32 = 6,
    kShaderGpuProgramGLCore41 = 7,
    kShaderGpuProgramGLCore43 = 8,
    kShaderGpuProgramMetalVS = 23,
    kShaderGpuProgramMetalFS = 24,
    kShaderGpuProgramTypeCount = 25,
};

// The back ends install how their programs are built: the OpenGL ES device for types 2 to 8, the
// Metal device for 23 and 24.
typedef GpuProgram* (*GpuProgramCreateFunc)(int programType, const char* source, size_t sourceLength,
                                            GpuProgramOutput& output);
void SetGlslGpuProgramCreator(GpuProgramCreateFunc create);
void SetMetalGpuProgramCreator(GpuProgramCreateFunc create);

// Whether the current OpenGL device (by its API level and compatibility flags) takes programs of
// type 1 to 22.
bool IsGlslProgramTypeUsable(int programType);

// The program for the renderer of GetRealGfxDevice, or null: types 1-22 only on the OpenGL
// renderers and when usable there; 23 and 24 only on Metal; any other type logs "GpuProgram
// creation error: shader program type is unrecognised. ..." and gives null.
GpuProgram* CreateGpuProgramForType(int programType, const char* source, size_t sourceLength, GpuProgramOutput& output);
// True when the shader system should skip a sub-program of the type on this renderer.
bool IsGpuProgramTypeUnsupported(int programType);

// Appends the bodies of the top-level "#ifdef <name>" blocks of the source to result and, when
// remainder is given, everything outside them. Nested blocks stay in their enclosing body.
void ExtractIfdefBlocks(std::string& result, const char* name, const std::string& source, std::string* remainder);

// is-array = the name is at least 4 characters and ends with "[0]"; true when the array size is
// above 1 or is-array holds.
bool IsArrayElementName(const char* name, size_t nameLength, int arraySize, bool* outIsArray);
