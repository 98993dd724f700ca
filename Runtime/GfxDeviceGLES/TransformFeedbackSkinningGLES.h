#pragma once
// Skinning on the GPU through transform feedback: a generated vertex program reads each source
// vertex with its bone indices and weights, blends the bone matrices and writes the skinned
// position, normal and tangent into a destination vertex buffer, with rasterisation off. The bone
// matrices reach the program through uniforms, a uniform buffer or a float texture, whichever the
// bone count and the driver allow.
//
//   skinning.UpdatePose(pose, matrices, 60);                       // the pose buffer's matrices
//   skinning.Skin(source, 40, stream, pose, destination, 2000, 4, 0x83, false);
//   skinning.Skin(..., true);                                      // runs every queued job

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <map>
#include <string>
#include <vector>

class DataBufferGLES;
class DeviceStateGLES;
class GLWrapperGLES;
struct GraphicsCaps;

enum TFMethodKindGLES : int
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2
};

// Channel bits of the skinned streams.
enum
{
    kSkinChannelPosition = 1,
    kSkinChannelNormal = 2,
    kSkinChannelTangent = 0x80
};

// How the bone matrices reach the skinning program.
class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    // Room for the floats, to be filled before Upload.
    virtual float* Prepare(int floatCount) = 0;
    virtual void Upload() = 0;
    virtual void Bind(GLint location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool Supports(int boneCount) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

// The method of a bone count: uniforms while the vertex uniforms hold them, else a uniform
// buffer where blocks are usable and large enough, else a texture.
int ChooseTFMethodKind(const GraphicsCaps& caps, int boneCount);
// The matrix count rounded up to a multiple of 8.
inline int SkinBoneCount(int matrixCount)
{
    return (matrixCount + 7) & ~7;
}
// Bytes of one vertex of the skin stream for the bones per vertex.
int SkinStreamStride(int bonesPerVertex);
// The generated program texts.
std::string SkinningVertexShaderSource(bool esLevel, int boneCount, int bonesPerVertex, UInt32 channelMask,
                                       int methodKind);
std::string SkinningFragmentShaderSource(bool esLevel);
// The captured outputs in order.
std::vector<const char*> SkinningCapturedVaryings(UInt32 channelMask);

class TransformFeedbackSkinPoseBuffer : public GpuSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    int GetBoneCount() const override { return boneCount; }

    int boneCount = 0;
    TFMethod* method = nullptr;
};

class TransformFeedbackSkinningGLES
{
public:
    TransformFeedbackSkinningGLES(GfxDevice& device, GLWrapperGLES& gl, DeviceStateGLES& state, int apiLevel);
    ~TransformFeedbackSkinningGLES();

    void UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* matrices, int matrixCount);
    void Skin(GfxBuffer* source, UInt32 sourceStride, GfxBuffer* skinStream, TransformFeedbackSkinPoseBuffer* pose,
              GfxBuffer* destination, int vertexCount, int bonesPerVertex, UInt32 channelMask, bool flush);
    // Deletes the shared fragment shader and every cached program.
    void DestroyPrograms();
    // The GL objects went with their context: forgets them without GL calls.
    void ForgetPrograms();

    size_t GetProgramCount() const { return m_Programs.size(); }
    size_t GetPendingJobCount() const { return m_Jobs.size(); }

private:
    struct ProgramEntry
    {
        GLuint program;
        GLuint vertexShader;
        GLint bonesLocation;
    };
    struct Job
    {
        GfxBuffer* source;
        UInt32 sourceStride;
        const ProgramEntry* entry;
        GfxBuffer* destination;
        TransformFeedbackSkinPoseBuffer* pose;
        GfxBuffer* skinStream;
        int vertexCount;
        int bonesPerVertex;
        UInt32 channelMask;
    };

    const ProgramEntry* FindOrBuildProgram(UInt64 key, int boneCount, int bonesPerVertex, UInt32 channelMask,
                                           int methodKind);
    void RunJobs();

    GfxDevice& m_Device;
    GLWrapperGLES& m_GL;
    DeviceStateGLES& m_State;
    bool m_ESLevel;
    GLuint m_FragmentShader = 0;
    bool m_FragmentTried = false;
    std::map<UInt64, ProgramEntry> m_Programs;
    std::multimap<GLuint, Job> m_Jobs;
};
