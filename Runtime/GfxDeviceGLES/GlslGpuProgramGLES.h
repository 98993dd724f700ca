#pragma once
// GLSL programs of the OpenGL ES device. A program's source holds every stage of one shader
// variant in blocks opened by "#ifdef VERTEX", "#ifdef FRAGMENT", "#ifdef GEOMETRY", "#ifdef HULL"
// or "#ifdef DOMAIN" and closed by the matching "#endif"; text outside the blocks is common to
// all stages. Building splits the stages, binds the engine's vertex attribute locations
// ("in_POSITION0" or "_glesVertex" at 0, "in_COLOR0" at 1, ...), compiles, links and reflects every
// active uniform, sampler, uniform block and storage block into the program's parameter lists
// under engine property names. Before a draw the device applies a value record to it, sending
// only vector values that changed since the last time.
//
//   GpuProgramOutput output;
//   GlslGpuProgramGLES program(kShaderGpuProgramGLES3, source, output);
//   if (program.IsSupported())
//       ... output.GetParameters(), output.GetChannelBindings() describe what it reads ...
//
// Built and used on the thread that owns the GL context.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <string>

class GfxDevice;
class GLWrapperGLES;
class GpuProgramParameters;
class DeviceStateGLES;

// The last value sent to each vector uniform location of a program: 16 bytes per location, filled
// with 0xFF at first so that the first value sent always differs.
class UniformCacheGLES
{
public:
    UniformCacheGLES() = default;
    ~UniformCacheGLES();
    UniformCacheGLES(const UniformCacheGLES&) = delete;
    UniformCacheGLES& operator=(const UniformCacheGLES&) = delete;

    // Entries for locations 0 to highestLocation (none for -1).
    void Create(int highestLocation);
    // Sends the first count (1 to 4) of the four values to the location unless they are what it
    // holds; as integers with asInteger. A location outside the cache is always sent.
    void Set(GLWrapperGLES& gl, int count, bool asInteger, int location, const float values[4]);

    int GetEntryCount() const { return m_Count; }

private:
    UInt32* m_Entries = nullptr;
    int m_Count = 0;
};

// The name-collection list program builds may fill: the ids of every reflected name that is not a
// built-in property.
typedef dynamic_array<int> PropertyNameList;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // Builds from the source; with an empty source the program stays empty and unsupported.
    // Failures are reported on the console and leave the program unsupported.
    GlslGpuProgramGLES(int programType, const std::string& source, GpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // The device applies value records through ApplyParameters.
    const UInt8* ApplyGpuProgram(const UInt8* valueRecord) override { return valueRecord; }

    // Binds the program and sends the values of the record (PrepareValues or
    // PrepareOverrideValues of the parameters), then binds its textures. Uniform-block values go
    // into the device's uniform buffers. 0 without a program, 1 otherwise.
    int ApplyParameters(GfxDevice& device, DeviceStateGLES& state, GpuProgramParameters& parameters,
                        const UInt8* valueRecord);

    GLuint GetGLProgram() const { return m_Program; }
    // Stage: ShaderType (1 vertex ... 5 domain).
    bool HasStage(int stage) const { return stage >= 1 && stage <= 5 && m_HasStage[stage - 1]; }
    bool HasTessellation() const { return m_HasStage[3] || m_HasStage[4]; }
    // The topology (GfxPrimitiveType) the geometry stage takes.
    int GetGeometryInputTopology() const { return m_GeometryInput; }
    int GetPatchVertices() const { return m_PatchVertices; }
    const UniformCacheGLES& GetUniformCache() const { return m_UniformCache; }

private:
    bool Build(const std::string& source, GpuProgramOutput& output);
    void Reflect(GpuProgramParameters& parameters);

    UniformCacheGLES m_UniformCache;
    GLuint m_Shaders[6] = {};
    bool m_HasStage[5] = {};
    GLuint m_Program = 0;
    int m_GeometryInput = 0;
    int m_PatchVertices = 0;
};

// Fills the parameter lists from a linked program (also for compute programs).
void ReflectGLSLUniforms(GLWrapperGLES& gl, GLuint program, GpuProgramParameters& parameters, PropertyNameList* names);

// The text split after its leading block of preprocessor lines (leading white space and every
// line starting with "#"): the block, then the rest.
void SplitLeadingDirectives(const std::string& text, std::string& directives, std::string& rest);

// Installs the program builder for the OpenGL program types (the device does at start-up).
void RegisterGlslGpuProgramCreator();
