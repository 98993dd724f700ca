// The OpenGL ES device's transform state and its program: world, view and projection; the six
// per-draw built-in matrices sent to the bound program (or its uniform buffers) just before each
// draw, recomputing only what changed; the one bound GLSL program with its parameters and the
// property sheets applied to it; the uniform buffers programs register.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include <cstring>

namespace GfxDeviceGLESProgramsDetail
{
// Bits of matrixChangeBits. The setters raise them and BeforeDrawCall reads them; all three
// together give the mask 7 tested in ApplyBuiltinMatrices.
const UInt32 kWorldChanged = 1;
const UInt32 kViewChanged = 2;
const UInt32 kProjectionChanged = 4;

Matrix4x4f Transposed(const Matrix4x4f& matrix)
{
    Matrix4x4f result = matrix;
    result.Transpose();
    return result;
}

// A matrix that cannot be inverted, such as one with a zero scale, yields the identity, so shaders
// receive defined values.
Matrix4x4f Inverse3D(const Matrix4x4f& matrix)
{
    Matrix4x4f result;
    if (!Matrix4x4f::InvertGeneral3D(matrix, result))
        result.SetIdentity();
    return result;
}

// Value records hold const parameter lists' positions; preparing one sorts the lists first,
// which the shader data that owns them allows.
GpuProgramParameters* Writable(const GpuProgramParameters* parameters)
{
    return const_cast<GpuProgramParameters*>(parameters);
}
} // namespace GfxDeviceGLESProgramsDetail

// --- Matrices --------------------------------------------------------------------------------------

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    // Only copies and marks; the world-view product is worked out when it is next needed, so
    // several calls between two draws cost one multiplication.
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
    m_State.matrixChangeBits |= GfxDeviceGLESProgramsDetail::kWorldChanged;
    m_WorldViewStale = true;
}

// Call order matters here. The view-projection product uses the projection stored at this moment,
// so the projection should be set first, and the world matrix is reset, so it has to be set
// afterwards.
void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    using namespace GfxDeviceGLESProgramsDetail;
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatView), matrix, 64);
    Matrix4x4f view, projection, viewProjection;
    std::memcpy(view.m_Data, matrix, 64);
    std::memcpy(projection.m_Data, m_BuiltinParamValues.GetMatrix(kShaderMatProj), 64);
    MultiplyMatrices4x4(projection, view, viewProjection);
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatViewProj), viewProjection.m_Data, 64);
    // A new view starts a new object: the world matrix goes back to the identity.
    m_World.SetIdentity();
    m_State.matrixChangeBits |= kWorldChanged | kViewChanged;
    m_WorldViewStale = true;
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    // The view-projection product is refreshed by the next SetViewMatrix.
    std::memcpy(m_Projection.m_Data, matrix, sizeof(m_Projection.m_Data));
    // The projection is held twice: m_Projection feeds the model-view-projection product, and this
    // copy feeds SetViewMatrix and the shader property lookups. World-view does not depend on it
    // and is not marked stale.
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatProj), matrix, 64);
    m_State.matrixChangeBits |= GfxDeviceGLESProgramsDetail::kProjectionChanged;
}

// Multiplies only when the world or view has changed since the last call. The pointer leads to a
// member, so its contents change with the next recomputation.
const float* GfxDeviceGLES::GetWorldViewMatrix()
{
    if (m_WorldViewStale)
    {
        Matrix4x4f view;
        std::memcpy(view.m_Data, m_BuiltinParamValues.GetMatrix(kShaderMatView), 64);
        MultiplyMatrices4x4(view, m_World, m_WorldView);
        m_WorldViewStale = false;
    }
    return m_WorldView.GetPtr();
}

const float* GfxDeviceGLES::GetViewMatrix()
{
    return m_BuiltinParamValues.GetMatrix(kShaderMatView);
}

// Brings the GL state up to date before a draw, and the order counts. The world-view matrix is
// refreshed first because ApplyBuiltinMatrices reads the member directly. Matrices may be written
// into uniform buffers, so those are updated after them.
void GfxDeviceGLES::BeforeDrawCall()
{
    using namespace GfxDeviceGLESProgramsDetail;
    GetFramebufferCache().PrepareTarget();
    // A copy taken before the bits are cleared, so that ApplyBuiltinMatrices still sees what
    // changed.
    const UInt32 changed = m_State.matrixChangeBits;
    if ((changed & (kWorldChanged | kViewChanged)) != 0)
    {
        GetWorldViewMatrix();
        // Projection changes stay pending: the projection is sent again with every draw.
        m_State.matrixChangeBits &= ~(kWorldChanged | kViewChanged);
    }
    if (m_CurrentProgram != nullptr)
        ApplyBuiltinMatrices(changed);
    m_State.constantBuffers.Update(m_GL);
    if (GetGraphicsCaps().hasComputeShaders)
        BindRandomWriteTargets();
}

// Sends each matrix only if something it is built from changed and the program uses it. With just
// the projection bit set, only the model-view-projection matrix goes out. SetViewMatrix raises the
// world bit too, so a new view refreshes all six.
void GfxDeviceGLES::ApplyBuiltinMatrices(UInt32 changed)
{
    using namespace GfxDeviceGLESProgramsDetail;
    const BuiltinMatrixParamBinding* bindings = GetBuiltinMatrixBindings(kShaderVertex);
    // A negative location marks a matrix the program does not use, which also saves computing its
    // inverse or transpose.
    auto used = [bindings](int index) { return bindings[index].location >= 0; };
    const bool worldOrView = (changed & (kWorldChanged | kViewChanged)) != 0;
    const bool world = (changed & kWorldChanged) != 0;
    if ((changed & 7) != 0 && used(kShaderMatMVP))
    {
        Matrix4x4f mvp;
        MultiplyMatrices4x4(m_Projection, m_WorldView, mvp);
        ApplyBuiltinMatrix(bindings[kShaderMatMVP], mvp);
    }
    if (worldOrView && used(kShaderMatMV))
        ApplyBuiltinMatrix(bindings[kShaderMatMV], m_WorldView);
    if (worldOrView && used(kShaderMatTransMV))
        ApplyBuiltinMatrix(bindings[kShaderMatTransMV], Transposed(m_WorldView));
    // The inverse transpose keeps normals perpendicular to their surface under non-uniform scale.
    if (worldOrView && used(kShaderMatInvTransMV))
        ApplyBuiltinMatrix(bindings[kShaderMatInvTransMV], Transposed(Inverse3D(m_WorldView)));
    if (world && used(kShaderMatObject2World))
        ApplyBuiltinMatrix(bindings[kShaderMatObject2World], m_World);
    if (world && used(kShaderMatWorld2Object))
        ApplyBuiltinMatrix(bindings[kShaderMatWorld2Object], Inverse3D(m_World));
}

void GfxDeviceGLES::ApplyBuiltinMatrix(const BuiltinMatrixParamBinding& binding, const Matrix4x4f& matrix)
{
    // Buffer key 0 means a plain uniform, set directly on the bound program.
    if (binding.constantBuffer == 0)
    {
        if (binding.rows == 3 && binding.columns == 3)
        {
            // Picks the upper-left 3 x 3 part from the column-major 4 x 4 matrix, skipping
            // elements 3, 7 and 11, the last of each column.
            const float matrix3[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                                      matrix[6], matrix[8], matrix[9], matrix[10]};
            m_GL.gl.glUniformMatrix3fv(binding.location, 1, GL_FALSE, matrix3);
        }
        else
        {
            m_GL.gl.glUniformMatrix4fv(binding.location, 1, GL_FALSE, matrix.GetPtr());
        }
        return;
    }
    if (m_CurrentParameters == nullptr)
        return;
    const dynamic_array<ConstantBufferParameters>& blocks = m_CurrentParameters->GetConstantBuffers();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const ConstantBufferParameters& block = blocks[i];
        // Blocks are identified by name and size together: the low 16 bits hold the name ID and
        // the high 16 bits the size. Name 5 with 256 bytes gives 0x01000005. If no block has the
        // key, nothing is written.
        const SInt32 key = SInt32((UInt32(block.nameID) & 0xFFFF) | (UInt32(block.size) << 16));
        if (key != binding.constantBuffer)
            continue;
        const int index = m_State.constantBuffers.SetBinding(block.nameID, int(i), block.size);
        // For a block member the location serves as the position inside the buffer, and 64 bytes
        // are one 4 x 4 float matrix. The data reaches GL with the constantBuffers.Update call in
        // BeforeDrawCall.
        if (index >= 0)
            m_State.constantBuffers.SetData(index, binding.location, matrix.GetPtr(), 64);
        return;
    }
}

// --- Programs and parameters ---------------------------------------------------------------------

void GfxDeviceGLES::SetShadersThreadable(const ShaderPassPrograms& programs,
                                         const GpuProgramParameters* const* parameters,
                                         const ShaderPropertySheet& properties)
{
    using namespace GfxDeviceGLESProgramsDetail;
    // OpenGL ES links every stage of a pass into one program, which the vertex stage carries.
    GpuProgram* program = programs.programs[kShaderVertex];
    // Without a GLSL program the program, its parameters and the matrix bindings are cleared
    // together, so BeforeDrawCall sends no matrices and IsShaderActive answers false.
    if (program == nullptr || program->GetImplementation() != kGpuProgramImplementationGLSL)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
        SetBuiltinMatrixBindings(kShaderVertex, nullptr);
        return;
    }
    // The implementation check above is what makes this cast valid.
    m_CurrentProgram = static_cast<GlslGpuProgramGLES*>(program);
    m_CurrentParameters = parameters != nullptr ? Writable(parameters[kShaderVertex]) : nullptr;
    // A program without parameters is still bound, but it has no matrix bindings to fill.
    if (m_CurrentParameters == nullptr)
    {
        m_State.BindProgram(m_CurrentProgram->GetGLProgram(), m_CurrentProgram->HasTessellation(),
                            m_CurrentProgram->GetPatchVertices());
        SetBuiltinMatrixBindings(kShaderVertex, nullptr);
        return;
    }
    const UInt8* values = programs.values[kShaderVertex];
    // Values prepared in advance are used as they are. Otherwise they are built from the property
    // sheet and the built-in values into m_ScratchValues, which the next preparation overwrites,
    // so they must be applied right away.
    if (values == nullptr)
    {
        const ShaderPropertySheetLookup lookup(&properties, nullptr, &m_BuiltinParamValues);
        m_CurrentParameters->PrepareValues(lookup, m_ScratchValues, nullptr, nullptr);
        values = m_ScratchValues.data();
    }
    m_CurrentProgram->ApplyParameters(*this, m_State, *m_CurrentParameters, values);
    SetBuiltinMatrixBindings(kShaderVertex, m_CurrentParameters->GetBuiltinMatrixBindings());
}

// Applies a property sheet on top of the program already set, preparing override values only. It
// has no effect until SetShadersThreadable has set a program with parameters.
void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_CurrentProgram == nullptr || m_CurrentParameters == nullptr)
        return;
    const ShaderPropertySheetLookup lookup(&properties, nullptr, &m_BuiltinParamValues);
    m_CurrentParameters->PrepareOverrideValues(lookup, m_ScratchValues);
    m_CurrentProgram->ApplyParameters(*this, m_State, *m_CurrentParameters, m_ScratchValues.data());
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage)
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // Forgets the current program before the base class destroys it, so that later draws and
    // IsShaderActive do not follow a dangling pointer.
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
        SetBuiltinMatrixBindings(kShaderVertex, nullptr);
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::RegisterConstantBuffer(int nameID, int size)
{
    // Goes into the same set of uniform buffers that ApplyBuiltinMatrix binds and fills and
    // BeforeDrawCall updates.
    m_State.constantBuffers.Register(nameID, size);
}
