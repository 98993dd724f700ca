#pragma once
// The OpenGL ES device's own record of what it has bound, one level above the GL wrapper's cache:
// per texture unit the texture, its dimension and the built-in sampler kind, the four built-in
// sampler objects, the matrix change bits that program bindings raise, and the uniform-buffer
// set. A bind that repeats the record makes no wrapper call at all.
//
//   DeviceStateGLES state(gl);
//   state.BindTexture(texture, 2, 3, kSamplerNone);   // unit 3; GL's own texture parameters sample

#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

// The built-in sampler kinds, and the kind that binds no sampler object.
enum SamplerKindGLES : int
{
    kSamplerPointClamp = 0,
    kSamplerBilinearClamp = 1,
    kSamplerPointRepeat = 2,
    kSamplerBilinearRepeat = 3,
    kSamplerNone = 4,
    kBuiltinSamplerCount = 4
};

struct DeviceTextureUnitGLES
{
    GLuint texture = kGLUnsetName; // unknown until first bound
    int samplerKind = kSamplerNone;
    int dimension = 0;
};

class DeviceStateGLES
{
public:
    // Connects the wrapper's matrix change bits to this record.
    explicit DeviceStateGLES(GLWrapperGLES& gl);
    ~DeviceStateGLES();
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;

    GLWrapperGLES& GetGL() const { return *m_GL; }

    // Binds on the unit, with the built-in sampler of the kind (made on first use) where sampler
    // objects exist; kSamplerNone binds sampler 0, so the texture's own parameters apply.
    void BindTexture(GLuint texture, int dimension, int unit, int samplerKind);
    // Also raises every matrix change bit, even for the program already bound.
    void BindProgram(GLuint program, bool hasTessellation, int patchVertices);
    // Every unit record unknown, no active unit, no unit used.
    void ResetTextureUnits();
    // Units whose record holds the texture (about to be deleted) forget it.
    void ForgetTexture(GLuint texture);
    // Deletes the built-in sampler objects made so far.
    void DeleteSamplers();

    const DeviceTextureUnitGLES& GetTextureUnit(int unit) const { return m_Units[unit]; }
    int GetActiveUnit() const { return m_ActiveUnit; }
    int GetUsedUnitCount() const { return m_UsedUnits; }
    GLuint GetSampler(int kind) const { return m_Samplers[kind]; }

    // Bit 0 world, bit 1 view, bit 2 projection changed since the last upload.
    UInt32 matrixChangeBits;
    ConstantBufferSetGLES constantBuffers;

private:
    GLWrapperGLES* m_GL;
    DeviceTextureUnitGLES m_Units[kGLMaxTextureUnits];
    int m_ActiveUnit;
    int m_UsedUnits;
    GLuint m_Samplers[kBuiltinSamplerCount];
};

// The record of the OpenGL ES device that is running (null before one starts and after it ends):
// programs built outside the device bind through it.
DeviceStateGLES* GetCurrentDeviceStateGLES();
void SetCurrentDeviceStateGLES(DeviceStateGLES* state);
