#pragma once
// The one object through which the OpenGL ES device reaches GL: the entry-point table, the
// translation tables, the debug output and a shadow of the GL state it has set, so that repeated
// state changes make no GL call. Every cached setter follows one rule: while the cache is valid
// and the requested value equals the cached one, nothing is sent; otherwise the cache takes the
// value and the GL call is made. The cache describes the context current at the last
// ResetState, and belongs to that context's thread.
//
//   GLWrapperGLES gl;
//   int level = 4;            // OpenGL ES 3.1 with extensions
//   gl.Init(level);           // entry points, capabilities, format tables, render-texture probes
//   gl.ResetState(nullptr);   // GL and cache in the known default state
//   gl.Enable(kGLCapBlend);   // one glEnable; a second Enable sends nothing
//
// GL names 0 and -1 both mean no object; the delete operations set the caller's name to -1.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"

#include <cstddef>
#include <string>
#include <thread>

class GLDebugGLES;
class GLContextTableGLES;

enum
{
    kGLMaxTextureUnits = 32,
    kGLMaxVertexAttribs = 11,
    kGLMaxUniformBufferPoints = 64,
    kGLMaxTransformFeedbackPoints = 4,
    kGLMaxStorageBufferPoints = 24,
    kGLMaxAtomicCounterPoints = 8,
};

// An object name the cache holds when it does not know the binding.
const GLuint kGLUnsetName = GLuint(-1);

// Kinds of vertex attributes.
enum
{
    kGLAttribFloat = 0,
    kGLAttribNormalized = 1,
    kGLAttribInteger = 2
};

struct VertexAttribRecordGLES
{
    UInt32 offset;
    UInt32 stride;
    UInt32 buffer;
    UInt32 formatKey; // kind (bits 0-1), component count - 1 (bits 2-3), component type (bits 4-6)

    bool operator==(const VertexAttribRecordGLES& o) const
    {
        return offset == o.offset && stride == o.stride && buffer == o.buffer && formatKey == o.formatKey;
    }
};

class GLWrapperGLES
{
public:
    GLWrapperGLES();
    ~GLWrapperGLES();
    GLWrapperGLES(const GLWrapperGLES&) = delete;
    GLWrapperGLES& operator=(const GLWrapperGLES&) = delete;

    // In this order: records the current context; becomes the current wrapper; stores the level
    // in the capabilities record; loads the entry points; detects the capabilities (which may
    // lower the level); builds the translation tables; detects the render-texture formats; sets
    // up debug output when the capabilities enable it.
    void Init(int& apiLevel);
    void LoadEntryPoints(int apiLevel);

    // False for every name with "-no-extensions". A name counts only as a whole extension name.
    bool HasExtension(const char* name) const;
    // At ES 2.0 the driver's string; otherwise every name preceded by one blank.
    std::string GetExtensionsString() const;
    // 0 vendor, 1 renderer, 2 version, 3 extensions; empty when the driver gives nothing.
    std::string GetString(int index) const;
    // 0 flush, 1 finish; any other mode does nothing.
    void Submit(int mode);
    // Only with object-label support (else nothing, and ObjectLabel answers 0). A length of 0
    // means a NUL-terminated label.
    int ObjectLabel(int kind, GLuint object, GLsizei length, const char* label);
    void GetObjectLabel(int kind, GLuint object, GLsizei bufferSize, GLsizei* length, char* label);

    // --- State cache --------------------------------------------------------------------------
    void ResetState(GLContextTableGLES* contexts);
    bool IsCacheValid() const { return m_CacheValid; }

    void Enable(int capability);
    void Disable(int capability);
    bool IsEnabled(int capability) const { return (m_EnabledCaps >> capability) & 1; }
    GLint GetInteger(GLenum name) const;

    void UseProgram(GLuint program, bool hasTessellation);
    GLuint GetProgram() const { return m_Program; }

    void DrawArrays(int topology, int first, int count, int instances);
    // Indices are 16-bit; the offset is in bytes into the element-array buffer.
    void DrawElements(int topology, intptr_t indexOffset, int count, int baseVertex, int instances);
    void DrawCapture(int topology, int count);
    void DrawArraysIndirect(int topology, intptr_t offset);
    // GL clear bits; nothing at all when the bits are 0.
    void Clear(GLbitfield bits, const ColorRGBA& color, float depth, int stencil);

    void BindElementArrayBuffer(GLuint buffer);
    void BindDrawIndirectBuffer(GLuint buffer);
    void BindUniformBuffer(int point, GLuint buffer);
    void BindTransformFeedbackBuffer(int point, GLuint buffer);
    void BindStorageBuffer(int point, GLuint buffer);
    void BindAtomicCounterBuffer(int point, GLuint buffer);
    GLuint GetBufferBinding(int genericTarget) const { return m_Buffers[genericTarget]; }

    GLuint CreateVertexArray();
    void DeleteVertexArray(GLuint& vertexArray);
    void BindVertexArray(GLuint vertexArray);
    bool IsVertexArray(GLuint vertexArray);

    // Kind kGLAttribFloat, kGLAttribNormalized or kGLAttribInteger; type a vertex component type
    // (VertexChannelFormat).
    void SetVertexAttrib(int index, GLuint buffer, int kind, int components, int type, int stride, intptr_t offset);
    void DisableVertexAttrib(int index);
    void SetPatchVertices(int count);
    void SetStencilState(const DeviceStencilStateGLES* state, int reference);
    void SetPolygonMode(bool wireframe);
    // 0 off, 1 front, 2 back.
    void SetCullMode(int mode);
    int GetCullMode() const { return m_CullMode; }

    // The device's three matrix change bits, set when the element-array binding changes (the
    // next draw sends the built-in matrices again). Null until a device connects it.
    void SetMatrixChangeBits(UInt32* bits) { m_MatrixChangeBits = bits; }

    // --- Shaders and programs -----------------------------------------------------------------
    // Stage: GLShaderStageGLES. No status check.
    GLuint CompileShader(int stage, const char* source);
    // On failure reports, deletes the shader and returns false.
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram();
    // Attaches each non-zero stage in this order; linking is the caller's.
    GLuint CreateProgramWithStages(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                   GLuint fragment);
    GLuint CreateComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    // On failure logs, deletes the program and returns false.
    bool CheckProgram(GLuint& program);
    // Unbinds the program first when it is the current one.
    void DeleteProgram(GLuint& program);

    // --- Textures -----------------------------------------------------------------------------
    // Dimension: 2 2D, 3 3D, 4 cube.
    void SetActiveUnit(int unit);
    int GetActiveUnit() const { return m_ActiveUnit; }
    void BindTexture(GLuint texture, int dimension);
    void BindTextureOnUnit(int unit, GLuint texture, int dimension);
    GLuint GetBoundTexture(int unit) const { return m_Textures[unit]; }
    GLuint CreateTextureName();
    GLuint CreateTexture(int dimension, int formatRow, int mipCount, int width, int height, int depth);
    // Returns the mip count actually allocated: no level is smaller than the format allows.
    int CreateTextureStorage(GLuint texture, int dimension, int formatRow, int mipCount, int width, int height,
                             int depth);
    // Sparse storage on the texture bound to the active unit. False, with the error logged and no
    // storage made, when the size is not a whole number of tiles.
    bool CreateSparseTexture(int dimension, int formatRow, int mipCount, int width, int height, int& tileWidth,
                             int& tileHeight, int& sparseLevels);
    void CommitTexturePages(int dimension, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    // Whole levels and regions. Face 0-5 of a cube map, -1 otherwise. The unit's binding is kept.
    void UploadTextureLevel(GLuint texture, int dimension, int face, int formatRow, int level, int width, int height,
                            int depth, int imageSize, const void* data);
    void UploadTextureRegion(GLuint texture, int dimension, int formatRow, int level, int x, int y, int z, int width,
                             int height, int depth, int imageSize, const void* data);
    void GenerateMipmaps(GLuint texture, int dimension);
    // On the texture bound to the active unit. Compare mode 0 compares with less-or-equal, 1 turns
    // comparison off, others leave it; sRGB decode 0 decodes, 1 skips, others leave it.
    void SetTextureParams(int dimension, int filter, int wrap, int anisotropy, float lodBias, bool hasMipmaps,
                          int compareMode, int sRGBDecode);
    void SetTextureSwizzle(int dimension, int channelLayout);
    // Unbinds the texture from every unit first.
    void DeleteTexture(GLuint& texture);
    GLuint CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(GLuint& sampler);
    void BindSampler(int unit, GLuint sampler);
    int GetBoundTextureDimension(int unit) const { return m_TextureDimensions[unit]; }

    // --- Buffers ------------------------------------------------------------------------------
    // Target: GLBufferTargetGLES. Creation and updates bind through the device's buffer-update
    // target unless the capabilities keep each buffer on its natural target. Returns the GL target.
    GLenum BindBuffer(GLuint buffer, int target);
    void UnbindBuffer(int target);
    GLuint CreateBuffer(int target, size_t size, const void* data, GLenum hint);
    void BufferData(GLuint buffer, int target, size_t size, const void* data, GLenum hint);
    void BufferSubData(GLuint buffer, int target, size_t offset, size_t size, const void* data);
    void* MapBufferRange(GLuint buffer, int target, size_t offset, size_t length, GLbitfield access);
    void UnmapBuffer(GLuint buffer, int target);
    void FlushMappedBufferRange(GLuint buffer, int target, size_t offset, size_t length);
    void CopyBufferSubData(GLuint source, GLuint destination, size_t readOffset, size_t writeOffset, size_t size);
    // Zeroes the buffer; without buffer clearing the sub-range is mapped and written, without
    // mapping nothing happens.
    void ClearBufferData(GLuint buffer, int target);
    void ClearBufferSubData(GLuint buffer, int target, size_t offset, size_t size);
    // Every cached binding of the buffer (targets and indexed points) goes back to 0 first.
    void DeleteBuffer(GLuint& buffer);
    // Set when the element-array binding is dropped because its buffer was deleted. Null until a
    // device connects it.
    void SetVertexInputDirtyFlag(bool* flag) { m_VertexInputDirty = flag; }

    // --- Framebuffers -------------------------------------------------------------------------
    GLuint CreateFramebuffer();
    // 0 draw, 1 read.
    GLuint GetFramebufferBinding(int which) const { return m_Framebuffers[which]; }
    void BindFramebuffer(int which, GLuint framebuffer);
    // Complete or not; with report, an incomplete one is logged with its attachments.
    bool CheckFramebuffer(GLuint framebuffer, bool report);
    // A bound framebuffer is first replaced by the replacement (0 when that is itself).
    void DeleteFramebuffer(GLuint& framebuffer, GLuint replacement);
    // glDrawBuffers, except on desktop levels for a single buffer (glDrawBuffer).
    void SetDrawBuffers(int count, const GLenum* buffers);
    // Read colour index: 1 keeps the read buffer, 2 the back buffer, 3-10 colour attachments 0-7.
    // Copy mask: 0 colour, 1 depth, 2 stencil, 3 colour and depth. A scaled blit from a
    // multisampled source the driver cannot scale resolves through the intermediate framebuffer.
    // The draw and read bindings are what they were afterwards.
    void BlitFramebuffer(GLuint source, int readColorIndex, GLuint destination, GLuint intermediate, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                         int destinationWidth, int destinationHeight, int copyMask);
    void CopyFramebuffer(GLuint source, int readColorIndex, GLuint destination, int width, int height, int copyMask);
    // Red, green, blue, alpha, depth and stencil bits, samples, sample buffers, coverage buffers
    // and coverage samples of the bound framebuffer (0 where not asked).
    void GetFramebufferInfo(GLint info[10]);
    GLuint CreateRenderbuffer(int samples, int formatRow, int width, int height);
    void DeleteRenderbuffer(GLuint& renderbuffer);

    GLEntryPointsGLES gl;

    const GLTranslateGLES& GetTranslate() const { return *m_Translate; }
    GLDebugGLES& GetDebug() { return *m_Debug; }

private:
    struct TextureBindingGLES
    {
        GLuint texture;
        int dimension;
    };
    // Binds the texture on the active unit (unit 0 when none is) and answers what was bound there,
    // so that texture operations can bind it back.
    TextureBindingGLES BindTextureKeepingPrevious(GLuint texture, int dimension);
    void BindBufferTarget(int genericTarget, GLuint buffer);
    void BindFramebufferForBlit(GLenum target, GLuint framebuffer);
    void BindIndexedBuffer(int target, GLuint* cache, int point, GLuint buffer);
    void EnableVertexAttribArray(int index);
    void RecordCurrentContext();

    GLTranslateGLES* m_Translate;
    GLDebugGLES* m_Debug;

    // The state cache.
    GLuint m_Program;
    bool m_ProgramHasTessellation;
    GLuint m_Framebuffers[2];
    GLuint m_Buffers[kGLGenericBufferTargetCount];
    GLuint m_UniformBuffers[kGLMaxUniformBufferPoints];
    GLuint m_TransformFeedbackBuffers[kGLMaxTransformFeedbackPoints];
    GLuint m_StorageBuffers[kGLMaxStorageBufferPoints];
    GLuint m_AtomicCounterBuffers[kGLMaxAtomicCounterPoints];
    GLuint m_VertexArray;
    VertexAttribRecordGLES m_Attribs[kGLMaxVertexAttribs];
    UInt32 m_EnabledAttribs;
    int m_CullMode;
    int m_PatchVertices;
    const DeviceStencilStateGLES* m_StencilState;
    int m_StencilRef;
    UInt64 m_EnabledCaps;
    bool m_Wireframe;
    int m_ActiveUnit;
    GLuint m_Textures[kGLMaxTextureUnits];
    int m_TextureDimensions[kGLMaxTextureUnits];
    GLuint m_Samplers[kGLMaxTextureUnits];

    void* m_Context;
    std::thread::id m_Thread;
    bool m_CacheValid;
    UInt32* m_MatrixChangeBits;
    bool* m_VertexInputDirty;
};

// The most recently initialised wrapper: the buffer, blit and framebuffer code reach GL through it.
GLWrapperGLES* GetCurrentGLWrapper();
