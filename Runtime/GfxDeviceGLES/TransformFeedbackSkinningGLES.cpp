/*
 * Skins vertices on the GPU by running a vertex shader over points and capturing its outputs into
 * a destination buffer with transform feedback. UpdatePose packs bone matrices into a pose through
 * one of three TFMethod back ends: plain uniforms, a uniform buffer or a float texture. Skin then
 * finds or builds a program whose GLSL matches the pose's back end, bone count, vertex channels
 * and influence count, and queues a job. RunJobs draws the queue when a call asks for a flush.
 * Jobs hold raw pointers and read the pose only when they run, so poses, buffers and programs must
 * outlive the flush.
 */
#include "Runtime/GfxDeviceGLES/TransformFeedbackSkinningGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/VertexInputGLES.h"

#include <algorithm>

namespace
{
// Three rows of four floats. The fourth row of an affine matrix is not stored; the shader puts
// back the constant 0, 0, 0, 1.
const int kFloatsPerBone = 12;

// Each bone takes three vec4 uniforms, and ten vec4 are held back from the limit. With 1024
// components: 1024 / 4 = 256, less 10 is 246, over 3 is 82, and the strict comparison admits at
// most 81 bones.
bool UniformsHold(const GraphicsCaps& caps, int boneCount)
{
    return boneCount < (caps.gles.maxVertexUniformComponents / 4 - 10) / 3;
}

// A bone fills 48 bytes of the block, three vec4 of 16 bytes. A 16384 byte limit therefore holds
// 341 bones.
bool UniformBlockHolds(const GraphicsCaps& caps, int boneCount)
{
    return caps.gles.useUniformBuffers && caps.gles.maxUniformBlockSize / 48 >= boneCount;
}

// Keeps the matrices in CPU memory and sends them with each draw. Upload has nothing to do because
// uniform values belong to a program, which is known only once Bind runs.
class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GLWrapperGLES& gl) : TFMethod(kTFMethodUniform), m_GL(gl) {}
    float* Prepare(int floatCount) override
    {
        // The size must be exact, not just large enough, since Bind derives its vec4 count from
        // it.
        m_Floats.resize(size_t(floatCount), 0.0F);
        return m_Floats.data();
    }
    void Upload() override {}
    void Bind(GLint location) override
    {
        // The count is in vec4, not floats or bones: 40 bones are 480 floats, hence 120 vec4. This
        // writes to the current program, so RunJobs binds the program first.
        m_GL.gl.glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
    }
    void AfterDraw() override {}
    bool Supports(int boneCount) const override { return UniformsHold(GetGraphicsCaps(), boneCount); }

private:
    GLWrapperGLES& m_GL;
    std::vector<float> m_Floats;
};

// Holds one reference to a pooled buffer, swapped in Prepare and given back in the destructor.
// Prepare leaves the buffer mapped and Upload unmaps it, so the two must be paired before a draw
// reads it.
class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GLWrapperGLES& gl) : TFMethod(kTFMethodUniformBuffer), m_GL(gl) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* Prepare(int floatCount) override
    {
        // A fresh pooled buffer each time: an earlier draw may still read the previous one.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        const size_t bytes = size_t(floatCount) * 4;
        m_Buffer = DataBufferPoolGLES::Get().Acquire(bytes, kDataBufferUniform, false);
        return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    }
    void Upload() override
    {
        m_Buffer->Unmap();
        m_Buffer->MarkModified();
    }
    // The location is unused here. Binding point 0 is the one FindOrBuildProgram assigns to
    // MtxBlock.
    void Bind(GLint location) override { m_GL.BindUniformBuffer(0, m_Buffer->GetBuffer()); }
    void AfterDraw() override { m_Buffer->RecordUse(); }
    bool Supports(int boneCount) const override { return UniformBlockHolds(GetGraphicsCaps(), boneCount); }

private:
    GLWrapperGLES& m_GL;
    DataBufferGLES* m_Buffer = nullptr;
};

// Stores one bone per texture row, three RGBA texels wide, so each texel is one matrix row. Three
// textures are used in turn, which lets an upload go to a different texture than the one the
// latest draw may still be reading.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GLWrapperGLES& gl) : TFMethod(kTFMethodTexture), m_GL(gl)
    {
        m_GL.gl.glGenTextures(3, m_Textures);
    }
    ~TextureTFMethod() override
    {
        for (GLuint& texture : m_Textures)
            m_GL.DeleteTexture(texture);
    }
    float* Prepare(int floatCount) override
    {
        m_BoneCount = floatCount / kFloatsPerBone;
        // The staging array only grows, so it can be longer than the current pose. Upload goes by
        // m_BoneCount and not by the array's size.
        if (m_Floats.size() < size_t(floatCount))
            m_Floats.resize(size_t(floatCount), 0.0F);
        return m_Floats.data();
    }
    void Upload() override
    {
        GLuint& texture = m_Textures[m_Ring];
        // glTexStorage2D makes immutable storage that cannot be resized, so more bones need a new
        // texture name. Heights start at 0, which makes the first upload to each slot allocate.
        if (m_Heights[m_Ring] < m_BoneCount)
        {
            m_GL.DeleteTexture(texture);
            m_GL.gl.glGenTextures(1, &texture);
            m_GL.BindTextureOnUnit(0, texture, 2);
            m_GL.gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, 3, m_BoneCount);
            // Float textures are read texel by texel.
            m_GL.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            m_GL.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            m_Heights[m_Ring] = m_BoneCount;
        }
        m_GL.BindTextureOnUnit(0, texture, 2);
        m_GL.gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_GL.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, GL_RGBA, GL_FLOAT, m_Floats.data());
    }
    void Bind(GLint location) override { m_GL.BindTextureOnUnit(0, m_Textures[m_Ring], 2); }
    void AfterDraw() override
    {
        m_GL.BindTextureOnUnit(0, 0, 2);
        // Upload and Bind both use the slot at m_Ring, so it may move on only after the draw has
        // been issued.
        m_Ring = (m_Ring + 1) % 3;
    }
    // Bones are stacked along the height, so the texture size limit is directly the bone limit.
    bool Supports(int boneCount) const override { return GetGraphicsCaps().maxTextureSize >= boneCount; }

private:
    GLWrapperGLES& m_GL;
    std::vector<float> m_Floats;
    GLuint m_Textures[3] = {};
    int m_Ring = 0;
    int m_BoneCount = 0;
    int m_Heights[3] = {};
};

const char* LocationLine(const char* location, const char* rest, std::string& out)
{
    out += "layout(location=";
    out += location;
    out += rest;
    return out.c_str();
}
} // namespace

// Tries the back ends in fixed order, with the texture as the fallback when neither uniform form
// has room. UpdatePose asks only when a pose has no method, so a pose can keep a kind that would
// not be chosen afresh for its present bone count.
int ChooseTFMethodKind(const GraphicsCaps& caps, int boneCount)
{
    if (UniformsHold(caps, boneCount))
        return kTFMethodUniform;
    if (UniformBlockHolds(caps, boneCount))
        return kTFMethodUniformBuffer;
    return kTFMethodTexture;
}

// Bytes per vertex in the skin stream. Four influences are four float weights and four 32-bit
// indices, 16 + 16 = 32; two are 8 + 8 = 16; a single influence is a lone 4 byte index without a
// weight. The offsets in RunJobs must agree with this.
int SkinStreamStride(int bonesPerVertex)
{
    switch (bonesPerVertex)
    {
        case 2: return 16;
        case 4: return 32;
        default: return 4;
    }
}

// The colour is irrelevant because RunJobs discards rasterization, but an ES program does not link
// without a fragment stage.
std::string SkinningFragmentShaderSource(bool esLevel)
{
    std::string source = "#version ";
    source += esLevel ? "300 es" : "150";
    source += "\n\n";
    // ES fragment shaders have no default float precision, so the vec4 output would not compile
    // without this line.
    if (esLevel)
        source += "precision lowp float;\n";
    source += "out vec4 outcol;\n";
    source += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return source;
}

// Builds the GLSL for one combination of options. The bone count is baked in as a constant that
// sizes the arrays and scales the texture coordinates, so poses with different counts need
// different programs.
std::string SkinningVertexShaderSource(bool esLevel, int boneCount, int bonesPerVertex, UInt32 channelMask,
                                       int methodKind)
{
    const bool normal = (channelMask & kSkinChannelNormal) != 0;
    const bool tangent = (channelMask & kSkinChannelTangent) != 0;
    const char* qualifier = esLevel ? " highp " : " ";
    std::string s = "#version ";
    s += esLevel ? "300 es\n" : "150\n";
    s += "\n";
    // GLSL 1.50 has no layout locations for vertex inputs in its core; ES 3.00 has them built in.
    if (!esLevel)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = " + std::to_string(boneCount) + ";\nconst";
    s += qualifier;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += qualifier;
    // Moves a lookup to the centre of its row. With 4 bones, bone 1 is read at 0.25 + 0.125 =
    // 0.375, the middle of the second row.
    s += "float half_texel = 0.5 * max_bone_count_inv; \n";
    LocationLine("0", ") in vec3 in_vertex;\n", s);
    if (normal)
        LocationLine("2", ") in vec3 in_normal;\n", s);
    if (tangent)
        LocationLine("3", ") in vec4 in_tangent;\n", s);
    if (bonesPerVertex == 2)
    {
        LocationLine("4", ") in ivec2 in_boneIndices;\n", s);
        LocationLine("5", ") in vec2  in_boneWeights;\n", s);
    }
    else if (bonesPerVertex == 4)
    {
        LocationLine("4", ") in ivec4 in_boneIndices;\n", s);
        LocationLine("5", ") in vec4  in_boneWeights;\n", s);
    }
    else
    {
        LocationLine("4", ") in int in_boneIndices;\n", s);
    }
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (methodKind == kTFMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (methodKind == kTFMethodTexture)
        // Samplers of ES vertex programs default to low precision, too coarse for bone matrices.
        s += esLevel ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    // Builds a mat4 whose columns are the stored matrix rows, that is, the transpose. The
    // horizontal coordinates 0.166, 0.5 and 0.833 are the centres of three texels. Each branch
    // leaves the mat4 call open, and the text appended after them closes it with the constant last
    // row.
    s += "#define GET_MATRIX(idx) ";
    if (methodKind == kTFMethodUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (methodKind == kTFMethodTexture)
        s += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first weight is applied without a test so that the matrix is always initialised. The
        // later influences are skipped at weight zero, which saves their matrix fetches.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    // The vector stands on the left because GET_MATRIX yields a transposed matrix: each result
    // component is then the dot product of the vector with one stored row. Normals and tangents
    // use w = 0, which drops the translation and keeps w at 0, so normalizing the vec4 equals
    // normalizing its xyz.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normal)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    s += "}\n";
    return s;
}

// The order here fixes the interleaved layout of the destination: position, normal, tangent. With
// all three, a vertex takes 12 + 12 + 16 = 40 bytes. The names must match the outputs declared in
// the vertex shader.
std::vector<const char*> SkinningCapturedVaryings(UInt32 channelMask)
{
    std::vector<const char*> names;
    if ((channelMask & kSkinChannelPosition) != 0)
        names.push_back("out_pos");
    if ((channelMask & kSkinChannelNormal) != 0)
        names.push_back("out_normal");
    if ((channelMask & kSkinChannelTangent) != 0)
        names.push_back("out_tangent");
    return names;
}

// The pose owns its method, and deleting that gives up the textures or pooled buffer behind it.
TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    delete method;
}

// API levels 1 to 4 select the ES shader dialect, and other values select desktop GLSL 1.50.
TransformFeedbackSkinningGLES::TransformFeedbackSkinningGLES(GfxDevice& device, GLWrapperGLES& gl,
                                                             DeviceStateGLES& state, int apiLevel)
    : m_Device(device), m_GL(gl), m_State(state), m_ESLevel(apiLevel >= 1 && apiLevel <= 4)
{
}

// Makes no GL calls for the programs; DestroyPrograms is what deletes them.
TransformFeedbackSkinningGLES::~TransformFeedbackSkinningGLES() = default;

void TransformFeedbackSkinningGLES::UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* matrices,
                                               int matrixCount)
{
    const int boneCount = SkinBoneCount(std::max(matrixCount, 0));
    if (boneCount == 0)
        return; // no matrices: the pose keeps what it had
    // The method is replaced only if the new bone count no longer fits it. Otherwise it stays,
    // along with its GL objects.
    if (boneCount != pose.boneCount && pose.method != nullptr && !pose.method->Supports(boneCount))
    {
        delete pose.method;
        pose.method = nullptr;
    }
    if (pose.method == nullptr)
    {
        switch (ChooseTFMethodKind(GetGraphicsCaps(), boneCount))
        {
            case kTFMethodUniform: pose.method = new UniformTFMethod(m_GL); break;
            case kTFMethodUniformBuffer: pose.method = new UniformBufferTFMethod(m_GL); break;
            default: pose.method = new TextureTFMethod(m_GL); break;
        }
    }
    pose.boneCount = boneCount;
    float* out = pose.method->Prepare(boneCount * kFloatsPerBone);
    // Without memory to write to, for instance after a failed buffer mapping, the upload is
    // skipped.
    if (out == nullptr)
        return;
    // boneCount comes from SkinBoneCount and need not equal matrixCount, so the smaller one keeps
    // both the reads and the writes in bounds.
    const int written = std::min(boneCount, matrixCount);
    for (int bone = 0; bone < written; ++bone)
    {
        const float* m = matrices[bone].GetPtr();
        float* row = out + bone * kFloatsPerBone;
        for (int r = 0; r < 3; ++r)
        {
            // The source is column-major, so stepping by 4 walks along row r and the translation
            // lands in the fourth float. For bone 2, row 1, the row starts at float 2 * 12 + 4 =
            // 28, and m[13] goes to float 31.
            row[r * 4 + 0] = m[r + 0];
            row[r * 4 + 1] = m[r + 4];
            row[r * 4 + 2] = m[r + 8];
            row[r * 4 + 3] = m[r + 12];
        }
    }
    pose.method->Upload();
}

// Returns the cached program for the key or builds one. A failed build returns null and caches
// nothing, so a later request for the same key compiles again.
const TransformFeedbackSkinningGLES::ProgramEntry*
TransformFeedbackSkinningGLES::FindOrBuildProgram(UInt64 key, int boneCount, int bonesPerVertex, UInt32 channelMask,
                                                  int methodKind)
{
    const auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    // One fragment shader is shared by the programs. The flag limits compiling it to one attempt
    // until ForgetPrograms clears it.
    if (!m_FragmentTried)
    {
        m_FragmentTried = true;
        const std::string fragment = SkinningFragmentShaderSource(m_ESLevel);
        m_FragmentShader = m_GL.CompileShader(4, fragment.c_str());
        if (m_FragmentShader == 0 || !m_GL.CheckShader(m_FragmentShader))
        {
            m_FragmentShader = 0;
            PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const std::string vertex =
        SkinningVertexShaderSource(m_ESLevel, boneCount, bonesPerVertex, channelMask, methodKind);
    GLuint vertexShader = m_GL.CompileShader(0, vertex.c_str());
    if (vertexShader == 0 || !m_GL.CheckShader(vertexShader))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = m_GL.CreateProgramWithStages(vertexShader, 0, 0, 0, m_FragmentShader);
    const std::vector<const char*> varyings = SkinningCapturedVaryings(channelMask);
    // Captured varyings take effect only at link time, so they must be set before LinkProgram.
    m_GL.gl.glTransformFeedbackVaryings(program, GLsizei(varyings.size()), varyings.data(), GL_INTERLEAVED_ATTRIBS);
    m_GL.LinkProgram(program);
    if (!m_GL.CheckProgram(program))
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
        m_GL.DeleteShader(vertexShader);
        return nullptr;
    }
    // Stays -1 for the uniform buffer back end, whose block is reached through a binding point and
    // not a location.
    GLint location = -1;
    if (methodKind == kTFMethodUniformBuffer)
    {
        const GLuint block = m_GL.gl.glGetUniformBlockIndex(program, "MtxBlock");
        if (block != GL_INVALID_INDEX)
            m_GL.gl.glUniformBlockBinding(program, block, 0);
    }
    else
    {
        location = m_GL.gl.glGetUniformLocation(program, "bones");
        if (methodKind == kTFMethodTexture)
        {
            // glUniform1i acts on the current program, so it has to be bound first. The sampler
            // value persists in the program, so unit 0 is set just once, here.
            m_State.BindProgram(program, false, 0);
            m_GL.gl.glUniform1i(location, 0);
        }
    }
    ProgramEntry& entry = m_Programs[key];
    entry = {program, vertexShader, location};
    return &entry;
}

// Queues a job if its inputs are complete and a program is available. The flush happens either
// way, so a call with null buffers and flush set still runs what was queued before.
void TransformFeedbackSkinningGLES::Skin(GfxBuffer* source, UInt32 sourceStride, GfxBuffer* skinStream,
                                         TransformFeedbackSkinPoseBuffer* pose, GfxBuffer* destination, int vertexCount,
                                         int bonesPerVertex, UInt32 channelMask, bool flush)
{
    if (source != nullptr && skinStream != nullptr && pose != nullptr && pose->method != nullptr &&
        destination != nullptr && vertexCount > 0)
    {
        // Packs the values the shader text depends on into separate bit ranges: channels from bit
        // 0, influences from bit 16, method kind from bit 19 and bone count from bit 25. The
        // ranges stay apart while the mask is below 65536, the influences below 8 and the kind
        // below 64.
        const UInt64 key = UInt64(channelMask) + (UInt64(bonesPerVertex) << 16) +
                           (UInt64(pose->method->GetKind()) << 19) + (UInt64(pose->boneCount) << 25);
        const ProgramEntry* entry =
            FindOrBuildProgram(key, pose->boneCount, bonesPerVertex, channelMask, pose->method->GetKind());
        if (entry != nullptr)
            m_Jobs.insert({entry->program, Job{source, sourceStride, entry, destination, pose, skinStream, vertexCount,
                                               bonesPerVertex, channelMask}});
    }
    if (flush)
        RunJobs();
}

void TransformFeedbackSkinningGLES::RunJobs()
{
    if (m_Jobs.empty())
        return;
    // Only the captured vertices matter, so nothing is rasterized. The state is global and is
    // switched off again after the loop.
    m_GL.Enable(kGLCapRasterizerDiscard);
    for (auto& pending : m_Jobs)
    {
        const Job& job = pending.second;
        DrawBufferStateGLES* target = GetDrawBufferState(job.destination);
        if (target == nullptr || GetDrawBufferState(job.source) == nullptr ||
            GetDrawBufferState(job.skinStream) == nullptr)
            continue;
        // A destination may not have storage yet, and it needs a buffer before it can be bound for
        // capture.
        if (target->buffer == nullptr)
            target->EnsureStorage(target->size);
        if (target->buffer == nullptr)
            continue;
        m_GL.BindTransformFeedbackBuffer(0, target->buffer->GetBuffer());
        m_State.BindProgram(job.entry->program, false, 0);
        // Must follow BindProgram, because the uniform back end writes into whichever program is
        // current.
        job.pose->method->Bind(job.entry->bonesLocation);

        const bool normal = (job.channelMask & kSkinChannelNormal) != 0;
        const bool tangent = (job.channelMask & kSkinChannelTangent) != 0;
        VertexInputBindings inputs;
        inputs.Reset();
        inputs.Bind(kShaderChannelVertex, 0);
        if (normal)
            inputs.Bind(kShaderChannelNormal, 2);
        if (tangent)
            inputs.Bind(kShaderChannelTangent, 4);
        inputs.Bind(kShaderChannelTexCoord1, 5);
        if (job.bonesPerVertex > 1)
            inputs.Bind(kShaderChannelTexCoord2, 6);

        // Stream 0 is the source mesh and stream 1 the skin data. Source channels are tightly
        // packed in the order position, normal, tangent, so the tangent sits at byte 24 with a
        // normal and at byte 12 without one.
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        if (normal)
            layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
        if (tangent)
            layout.channels[kShaderChannelTangent] = ChannelInfo{0, UInt8(normal ? 24 : 12), kChannelFormatFloat, 4};
        // Weights come first in the skin stream and indices follow, at byte 16 for four influences
        // and byte 8 for two. With one influence the index is at byte 0 and no weights are bound.
        if (job.bonesPerVertex == 4)
        {
            layout.channels[kShaderChannelTexCoord1] = ChannelInfo{1, 16, kChannelFormatUInt32, 4};
            layout.channels[kShaderChannelTexCoord2] = ChannelInfo{1, 0, kChannelFormatFloat, 4};
        }
        else if (job.bonesPerVertex == 2)
        {
            layout.channels[kShaderChannelTexCoord1] = ChannelInfo{1, 8, kChannelFormatUInt32, 2};
            layout.channels[kShaderChannelTexCoord2] = ChannelInfo{1, 0, kChannelFormatFloat, 2};
        }
        else
        {
            layout.channels[kShaderChannelTexCoord1] = ChannelInfo{1, 0, kChannelFormatUInt32, 1};
        }
        const VertexDeclarationGLES declaration(layout);
        const VertexStreamSource streams[2] = {{job.source, job.sourceStride},
                                               {job.skinStream, UInt32(SkinStreamStride(job.bonesPerVertex))}};
        SetVertexInputGLES(m_Device, m_GL, inputs, declaration, streams, 2, 0, -1);
        // Drawing points makes each input vertex produce exactly one captured record, in order.
        m_GL.DrawCapture(kPrimitivePoints, job.vertexCount);
        job.pose->method->AfterDraw();
        target->buffer->MarkModified();
    }
    // Jobs that were passed over for lack of buffer state are dropped here too, not kept for the
    // next flush.
    m_Jobs.clear();
    m_GL.Disable(kGLCapRasterizerDiscard);
    if (GetGraphicsCaps().gles.maxUniformBufferBindings > 0)
        m_GL.BindUniformBuffer(0, 0);
    m_GL.BindTransformFeedbackBuffer(0, 0);
}

// Needs a live GL context, since it deletes the GL objects before the bookkeeping is reset.
void TransformFeedbackSkinningGLES::DestroyPrograms()
{
    if (m_FragmentShader != 0)
        m_GL.DeleteShader(m_FragmentShader);
    for (auto& program : m_Programs)
    {
        m_GL.DeleteProgram(program.second.program);
        m_GL.DeleteShader(program.second.vertexShader);
    }
    ForgetPrograms();
}

// Clears the records without deleting anything in GL, for which DestroyPrograms has to run
// instead. Pending jobs go too, because they point at the program entries being cleared.
void TransformFeedbackSkinningGLES::ForgetPrograms()
{
    m_FragmentShader = 0;
    m_FragmentTried = false;
    m_Programs.clear();
    m_Jobs.clear();
}
