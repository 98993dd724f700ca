#pragma once
// GPU programs of the Metal device and its built-in blit program. A program's text is one stage
// of a shader variant: SPIR-V the data builder compiled (a module whose entry point is
// "xlatMtlMain"), or GLSL (as OpenGL ES writes it) compiled when the program is made. At draw time
// the program packs its parameter values into its stage's region of the constant block with the
// types the shader declared.
//
//   GpuProgramMetal* program = CreateGpuProgramMetal(kShaderGpuProgramMetalVS, spirv, size, output);
//   if (program->IsSupported()) ... program->GetFunction() goes into pipeline states ...

#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLSpirv.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class MTLRenderCommandEncoder;

class GfxDevice;
class GpuProgramParameters;
struct VertexInputBindings;
struct RenderSurfaceBase;

class GpuProgramMetal : public GpuProgram
{
public:
    // Compiles with the device; messages go to the console, and a program without a function
    // stays unsupported.
    GpuProgramMetal(int programType, MTLDevice* device, const char* source, size_t sourceLength);

    // The base's apply: the value record's lists are skipped (the device applies values with the
    // parameters, ApplyValues); returns the position past them.
    const UInt8* ApplyGpuProgram(const UInt8* valueRecord) override;
    // Writes the record's values into the stage's region at destination (regionSize bytes),
    // packed by type, then binds the record's textures for the stage; returns the position past
    // the record's values. A value that would not lie wholly inside the region is not written.
    const UInt8* ApplyValues(const GpuProgramParameters& parameters, const UInt8* valueRecord, UInt8* destination,
                             size_t regionSize, GfxDevice* device) const;

    ShaderType GetStage() const { return m_Stage; }
    const std::shared_ptr<MTLFunction>& GetFunction() const { return m_Function; }
    const std::string& GetName() const { return m_Name; }
    // Names the fragment stage it carries too (the pipeline label is the fragment stage's name).
    void SetName(const char* name)
    {
        m_Name = name != nullptr ? name : "";
        if (m_FragmentStage != nullptr)
            m_FragmentStage->SetName(name);
    }
    // What a stage compiled from GLSL reads (null for SPIR-V from the data builder, which comes
    // with its parameters).
    const SpirvReflection* GetReflection() const { return m_Reflection.get(); }
    // The fragment stage of a program made from a GLSL text of both stages (an OpenGL ES program
    // type given at run time): it draws with this vertex program, from the same parameters and
    // values. Null for the one-stage programs of the Metal program types.
    GpuProgramMetal* GetFragmentStage() const { return m_FragmentStage.get(); }
    // Leaves the program (and the fragment stage it carries) unsupported, without a function.
    void MarkRefused()
    {
        m_NotSupported = true;
        m_Function.reset();
        if (m_FragmentStage != nullptr)
            m_FragmentStage->MarkRefused();
    }

private:
    friend GpuProgram* CreateGlslGpuProgramMetal(MTLDevice* device, const char* source, size_t sourceLength,
                                                 GpuProgramOutput& output);
    explicit GpuProgramMetal(ShaderType stage);

    ShaderType m_Stage;
    std::string m_Name;
    std::shared_ptr<MTLFunction> m_Function;
    std::unique_ptr<SpirvReflection> m_Reflection;
    std::unique_ptr<GpuProgramMetal> m_FragmentStage;
};

// Program creation of the Metal program types (23 vertex, any other a fragment program); null
// without a Metal device. A stage given as GLSL lists what it reads in the output's parameters and
// channel bindings when the output comes without parameters.
GpuProgram* CreateGpuProgramMetal(int programType, const char* source, size_t sourceLength, GpuProgramOutput& output);

// A GLSL text of both stages given at run time (the OpenGL ES program types): both compiled to
// SPIR-V together, so that their varyings and their one uniform block meet. The vertex program
// returned carries the fragment stage (GetFragmentStage); what the stages read goes into the
// output's parameters (their uniforms in one constant buffer at their block offsets, their samplers
// at their texture indices) and channel bindings (the inputs by name, from input 12 by location),
// when the output comes without parameters. A text that does not compile gives an unsupported
// program (the compiler's message and the text printed); null without a Metal device.
GpuProgram* CreateGlslGpuProgramMetal(MTLDevice* device, const char* source, size_t sourceLength,
                                      GpuProgramOutput& output);

// The parameters and channel bindings of a stage (or both) from what the compiler reflected.
void FillMetalProgramParameters(const SpirvReflection* const* stages, int stageCount, GpuProgramParameters& parameters,
                                VertexInputBindings& bindings);

// Packs one value (4 floats of a vector, 16 of a matrix) as the shader declared it: type 0 float,
// 2 bool (a byte, 1 where not 0), 3 half, 4 16-bit integer (a matrix's negative values give 0),
// any other 32-bit integer. Returns the bytes written, MetalValueSize of the same arguments.
size_t PackMetalValue(UInt8* destination, const float* values, int dataType, bool isMatrix, int components);
size_t MetalValueSize(int dataType, bool isMatrix, int components);

// The most constant bytes one stage may have: half a constant ring buffer, so that the constants
// of both stages of a draw always fit one block.
const size_t kMetalMaxStageConstantBytes = 0x40000;

// Whether the constants of parameters stay where the device writes them: every value inside its
// constant buffer (a value of no buffer, and each per-draw matrix, inside the largest buffer,
// which is the size of the stage's region) and no buffer larger than a stage may have. False with
// the first fault described in why. Values at a negative offset are not used and pass.
bool CheckMetalConstantLayout(const GpuProgramParameters& parameters, std::string& why);

// The built-in program that draws an off-screen image onto a display's surface ("Final Blit").
class MetalBlitProgram
{
public:
    // Builds the program on first use and a pipeline for the target's pixel format (only when it
    // differs from the last target's); false when the program could not be made.
    bool Prepare(MTLDevice& device, const std::shared_ptr<MTLTexture>& target);
    // Draws the source over the whole prepared target in a pass of its own on the command buffer.
    void Blit(class MTLCommandBuffer& commands, const std::shared_ptr<MTLTexture>& source);

    int GetPipelineBuildCount() const { return m_PipelineBuilds; }

private:
    std::shared_ptr<MTLFunction> m_Vertex;
    std::shared_ptr<MTLFunction> m_Fragment;
    std::shared_ptr<MTLBuffer> m_Vertices;
    std::shared_ptr<MTLBuffer> m_Indices;
    std::shared_ptr<MTLVertexDescriptor> m_VertexDescriptor;
    std::shared_ptr<MTLRenderPipelineState> m_Pipeline;
    std::shared_ptr<MTLSamplerState> m_Sampler;
    std::shared_ptr<MTLTexture> m_Target;
    int m_PipelineBuilds = 0;
};

// The built-in clear program: a quad over the current viewport that writes the clear colour into
// every colour target (when colour is cleared), the clear depth (when depth is) and the stencil
// reference (when stencil is), for clears of a pass already open. A pipeline is made per target
// formats, sample count and clear flags, and kept.
class MetalClearProgram
{
public:
    struct Targets
    {
        MTLPixelFormat color[kMTLMaxColorAttachments] = {};
        MTLPixelFormat depth = MTLPixelFormatInvalid;
        MTLPixelFormat stencil = MTLPixelFormatInvalid;
        uint32_t sampleCount = 1;
    };
    // Encodes the quad on the encoder (its pipeline, depth-stencil state and buffers are replaced:
    // the caller invalidates its state after). False when the program could not be made.
    bool Clear(MTLDevice& device, MTLRenderCommandEncoder& encoder, const Targets& targets, uint32_t clearFlags,
               const float color[4], float depth, int stencil);

    int GetPipelineCount() const { return int(m_Pipelines.size()); }

private:
    std::shared_ptr<MTLFunction> m_Vertex;
    std::shared_ptr<MTLFunction> m_Fragment;
    std::shared_ptr<MTLBuffer> m_Indices;
    std::shared_ptr<MTLVertexDescriptor> m_VertexDescriptor;
    std::map<std::vector<uint32_t>, std::shared_ptr<MTLRenderPipelineState>> m_Pipelines;
    std::shared_ptr<MTLDepthStencilState> m_DepthStencil[4];
};
