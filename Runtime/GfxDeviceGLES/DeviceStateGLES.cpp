/*
 * Keeps texture, sampler and program binds from repeating GL wrapper calls by comparing each
 * request with what was last recorded. BindTexture fills the unit records, while ResetTextureUnits
 * and ForgetTexture put them back to unknown so that the next bind goes through. The matrix change
 * bits are shared: the wrapper gets their address at construction, and BindProgram raises them.
 * The current state is a global pointer that owns nothing.
 */
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

namespace DeviceStateGLESDetail
{
DeviceStateGLES* s_Current = nullptr;
}

DeviceStateGLES* GetCurrentDeviceStateGLES()
{
    return DeviceStateGLESDetail::s_Current;
}

void SetCurrentDeviceStateGLES(DeviceStateGLES* state)
{
    DeviceStateGLESDetail::s_Current = state;
}

DeviceStateGLES::DeviceStateGLES(GLWrapperGLES& gl)
    : matrixChangeBits(7), m_GL(&gl), m_ActiveUnit(-1), m_UsedUnits(0), m_Samplers()
{
    gl.SetMatrixChangeBits(&matrixChangeBits);
}

DeviceStateGLES::~DeviceStateGLES()
{
    if (DeviceStateGLESDetail::s_Current == this)
        DeviceStateGLESDetail::s_Current = nullptr;
    // The wrapper would otherwise keep a pointer into this destroyed object.
    m_GL->SetMatrixChangeBits(nullptr);
}

void DeviceStateGLES::BindTexture(GLuint texture, int dimension, int unit, int samplerKind)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    GLWrapperGLES& gl = *m_GL;
    if (unit != m_ActiveUnit)
    {
        gl.SetActiveUnit(unit);
        m_ActiveUnit = unit;
    }
    DeviceTextureUnitGLES& record = m_Units[unit];
    // Done before the early return below, so the same texture asked for with another sampler kind
    // still gets its sampler.
    if (samplerKind != record.samplerKind && GetGraphicsCaps().gles.hasSamplerObjects)
    {
        GLuint sampler = 0;
        if (samplerKind >= 0 && samplerKind < kBuiltinSamplerCount)
        {
            if (m_Samplers[samplerKind] == 0)
            {
                const bool bilinear = samplerKind == kSamplerBilinearClamp || samplerKind == kSamplerBilinearRepeat;
                const bool clamp = samplerKind == kSamplerPointClamp || samplerKind == kSamplerBilinearClamp;
                m_Samplers[samplerKind] =
                    gl.CreateSampler(bilinear ? kGLFilterBilinear : kGLFilterPoint, clamp ? 1 : 0, 0);
            }
            sampler = m_Samplers[samplerKind];
        }
        gl.BindSampler(unit, sampler);
        record.samplerKind = samplerKind;
    }
    if (unit < m_UsedUnits && record.texture == texture)
        return;
    m_UsedUnits = std::max(m_UsedUnits, unit + 1);
    gl.BindTexture(texture, dimension);
    record.texture = texture;
    record.dimension = dimension;
}

void DeviceStateGLES::BindProgram(GLuint program, bool hasTessellation, int patchVertices)
{
    GLWrapperGLES& gl = *m_GL;
    if (program != gl.GetProgram() || !gl.IsCacheValid())
        gl.UseProgram(program, hasTessellation);
    if (hasTessellation && GetGraphicsCaps().gles.hasTessellation)
        gl.SetPatchVertices(patchVertices);
    // 7 sets the world, view and projection bits: uniform values belong to a program, so matrices
    // uploaded for the last one do not carry over.
    matrixChangeBits = 7;
}

void DeviceStateGLES::ResetTextureUnits()
{
    for (DeviceTextureUnitGLES& record : m_Units)
        record = DeviceTextureUnitGLES();
    m_ActiveUnit = -1;
    m_UsedUnits = 0;
}

void DeviceStateGLES::ForgetTexture(GLuint texture)
{
    const int unitCount = std::min<int>(GetGraphicsCaps().maxTextureUnits, kGLMaxTextureUnits);
    for (int unit = 0; unit < unitCount; ++unit)
    {
        // GL may hand a deleted name out again, and a stale record would then make BindTexture
        // skip the bind of the new texture.
        if (m_Units[unit].texture == texture)
            m_Units[unit] = DeviceTextureUnitGLES();
    }
}

void DeviceStateGLES::DeleteSamplers()
{
    for (GLuint& sampler : m_Samplers)
    {
        if (sampler != 0)
            m_GL->DeleteSampler(sampler);
        sampler = 0;
    }
}
