/*
 * Records rendering work as a byte stream and replays it later against the graphics device. Each
 * recording method appends a kind word and a payload at a 4-byte boundary; Execute walks a copy of
 * the stream, measures each command with PayloadSize and hands it to one CommandReplay, whose
 * methods read the same offsets back. Writer, size table and reader must therefore change
 * together. Objects are stored as instance IDs, names or built-in types and looked up during the
 * replay. Temporary textures live in the buffer's own list, while loop targets and plugin
 * callbacks are shared by the whole process.
 */
#include "Runtime/Rendering/RenderingCommandBuffer.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <cstring>
#include <map>

namespace RenderingCommandBufferDetail
{
// The SetRenderTargets payload has room for exactly this many colour targets: three blocks of 8
// words after the count. Raising the number means moving the word offsets in the recorder and the
// byte offsets in the replay.
constexpr int kMaxColorTargets = 8;
// Both end slots belong to the range, hence the + 1.
constexpr int kLoopSlotCount = kBuiltinRenderTargetLastLoopSlot - kBuiltinRenderTargetFirstLoopSlot + 1;
RenderTexture* s_LoopTargets[kLoopSlotCount] = {};

// The map is built on first use, so a callback can be registered while other static objects are
// still being constructed.
std::map<int, GfxPluginRenderEventFunc*>& PluginCallbacks()
{
    static std::map<int, GfxPluginRenderEventFunc*> s_Callbacks;
    return s_Callbacks;
}
// Starts at 1 because RegisterRenderPluginCallback answers 0 for a null callback.
int s_NextPluginCallbackID = 1;

// Rounds up to the next multiple of 4: 5 becomes 8, and 8 stays 8. Recorder and replay share this
// function, so they agree on where the padding ends.
size_t AlignUp(size_t position)
{
    return (position + 3) & ~size_t(3);
}

// Reads the stream at a position; the caller has checked that the bytes are there.
template<typename T>
T ReadAt(const UInt8* data, size_t position)
{
    // Copied byte by byte rather than through a cast pointer, which would break the aliasing rules
    // and depend on the alignment of the address.
    T value;
    std::memcpy(&value, data + position, sizeof(T));
    return value;
}

Matrix4x4f ReadMatrix(const UInt8* data, size_t position)
{
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), data + position, 16 * sizeof(float));
    return matrix;
}

// Payload sizes of the fixed-size kinds (the draw kinds add their property sheet).
int PayloadSize(int kind)
{
    // Counts the bytes after the kind word. DrawMesh, for example, is a 64-byte matrix, two 4-byte
    // IDs, two 2-byte indices and the 4-byte sheet size: 64 + 8 + 4 + 4 = 80. Execute steps by
    // these numbers, so a wrong one makes it read the next kind from the middle of a payload. The
    // answer -1 marks an unknown kind and ends the replay.
    switch (kind)
    {
        case kRenderCommandDrawRenderer: return 12;
        case kRenderCommandDrawMesh: return 80;
        case kRenderCommandDrawProcedural: return 88;
        case kRenderCommandDrawProceduralIndirect: return 88;
        case kRenderCommandSetRenderTarget: return 20;
        case kRenderCommandSetRenderTargets: return 120;
        case kRenderCommandBlit: return 32;
        case kRenderCommandClearRenderTarget: return 28;
        case kRenderCommandGetTemporaryRT: return 32;
        case kRenderCommandReleaseTemporaryRT: return 4;
        case kRenderCommandSetGlobalFloat: return 8;
        case kRenderCommandSetGlobalVector: return 20;
        case kRenderCommandSetGlobalMatrix: return 68;
        case kRenderCommandSetGlobalTexture: return 16;
        case kRenderCommandSetShadowSamplingMode: return 16;
        case kRenderCommandPluginEvent: return 8;
        default: return -1;
    }
}

// The passes a draw runs: one, or every pass for -1; false after logging an invalid index.
bool PassRange(Orvex::Material& material, int pass, const char* what, int& first, int& end)
{
    // The range is half open. With 3 passes, -1 gives 0 to 3, 2 gives 2 to 3, and 3 is refused
    // with a log entry. A material without passes gives an empty range for -1, which still counts
    // as success and draws nothing.
    const int count = material.CountPasses();
    if (pass == -1)
    {
        first = 0;
        end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogOnce(FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, what).c_str(), kError);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// Looked up once before a draw's pass loop and handed to every ActivatePass of that draw. Answers
// -1 without a shader, though the draw methods have already returned in that case.
int ActiveSubShader(Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr ? shader->ActiveSubShaderIndex() : -1;
}

// The render targets bound before a replay, bound again after it when a command changed them.
struct SavedTargets
{
    explicit SavedTargets(GfxDevice& device)
    {
        // Capped at the size of the arrays below and raised to at least 1, so that slot 0, which
        // Restore hands over as the first texture, is always filled in.
        count = std::min(device.GetActiveRenderTargetCount(), kMaxColorTargets);
        if (count < 1)
            count = 1;
        for (int i = 0; i < count; ++i)
        {
            colors[i] = device.GetActiveRenderColorSurface(i).object;
            textures[i] = RenderTexture::GetCurrentTarget(i);
        }
        depth = device.GetActiveRenderDepthSurface().object;
    }
    void Restore() const { RenderTexture::BindSurfaces(count, colors, depth, textures[0], 0, -1, 0); }

    int count = 1;
    RenderSurfaceBase* colors[kMaxColorTargets] = {};
    RenderTexture* textures[kMaxColorTargets] = {};
    RenderSurfaceBase* depth = nullptr;
};

// Looks up a recorded ID. The result is null for ID 0 and also when the object found is of another
// type, so callers treat a missing object and a wrong one alike.
template<typename T>
T* Dereference(SInt32 instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(Object::IDToPointer(instanceID)) : nullptr;
}
} // namespace RenderingCommandBufferDetail

// Fills one process-wide slot that every command buffer sees. A type outside the loop range is
// ignored, and a null texture empties the slot, after which resolving that type fails with a
// warning. The pointer is stored as it is, so the slot must be emptied before the texture goes
// away.
void SetLoopBuiltinRenderTarget(int type, RenderTexture* texture)
{
    using namespace RenderingCommandBufferDetail;
    if (type >= kBuiltinRenderTargetFirstLoopSlot && type <= kBuiltinRenderTargetLastLoopSlot)
        s_LoopTargets[type - kBuiltinRenderTargetFirstLoopSlot] = texture;
}

// Null means either an empty slot or a type outside the loop range; ResolveRenderTarget treats
// both as not found.
RenderTexture* GetLoopBuiltinRenderTarget(int type)
{
    using namespace RenderingCommandBufferDetail;
    if (type >= kBuiltinRenderTargetFirstLoopSlot && type <= kBuiltinRenderTargetLastLoopSlot)
        return s_LoopTargets[type - kBuiltinRenderTargetFirstLoopSlot];
    return nullptr;
}

// Answers the ID that IssuePluginEvent records. The counter only goes up, so an ID freed by
// unregistering is not given to a later callback, and an old buffer cannot reach the wrong
// function through it.
int RegisterRenderPluginCallback(GfxPluginRenderEventFunc* callback)
{
    using namespace RenderingCommandBufferDetail;
    if (callback == nullptr)
        return 0;
    const int id = s_NextPluginCallbackID++;
    PluginCallbacks()[id] = callback;
    return id;
}

// Unknown IDs are ignored. Buffers that still hold the ID stay usable: the event is then skipped
// with a warning during the replay.
void UnregisterRenderPluginCallback(int callbackID)
{
    RenderingCommandBufferDetail::PluginCallbacks().erase(callbackID);
}

RenderingCommandBuffer::RenderingCommandBuffer(const char* name)
    : m_Data(kMemRenderer), m_Temporaries(kMemRenderer), m_Name(name != nullptr ? name : "")
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Temporaries that no release command gave back stay with the buffer after Execute, so they
    // must return to the pool here at the latest.
    ReleaseTemporaryRTs();
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the writes of other threads that dropped their reference
    // visible before the object is deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RenderingCommandBuffer::Align()
{
    // The padding is filled with zeros, so the stream holds no uninitialised bytes.
    m_Data.resize(RenderingCommandBufferDetail::AlignUp(m_Data.size()), 0);
}

void RenderingCommandBuffer::Write(const void* bytes, size_t size)
{
    // The old size is taken before the resize because it is where the new bytes go. The bytes may
    // be left uninitialised since the copy overwrites all of them.
    const size_t at = m_Data.size();
    m_Data.resize_uninitialized(at + size);
    std::memcpy(m_Data.data() + at, bytes, size);
}

void RenderingCommandBuffer::WriteSheet(const ShaderPropertySheet* properties)
{
    // The sheet's size closes the fixed payload; the flat block follows at an aligned position.
    const SInt32 size = properties != nullptr ? SInt32(properties->GetFlatSize()) : 0;
    // Written even without a sheet, as 0, because the replay reads this word for every draw kind
    // that can carry one.
    WriteValue(size);
    Align();
    if (size > 0)
    {
        // The position is kept as an index and turned into a pointer after the resize, which may
        // move the storage.
        const size_t at = m_Data.size();
        m_Data.resize(at + size_t(size), 0);
        properties->WriteToFlatBuffer(m_Data.data() + at);
        Align();
    }
}

// For payloads already gathered in one array. Methods with mixed field types write their values
// one by one instead and produce the same layout.
void RenderingCommandBuffer::AppendCommand(int kind, const void* payload, size_t payloadSize)
{
    Align();
    WriteValue(SInt32(kind));
    if (payloadSize > 0)
        Write(payload, payloadSize);
    Align();
}

void RenderingCommandBuffer::DrawRenderer(SInt32 rendererID, SInt32 materialID, int materialIndex, int pass)
{
    Align();
    WriteValue(SInt32(kRenderCommandDrawRenderer));
    WriteValue(rendererID);
    WriteValue(materialID);
    // Index and pass are narrowed to 16 bits, so they must fit that range. A pass of -1 survives,
    // since the replay reads it back as a signed value.
    WriteValue(SInt16(materialIndex));
    WriteValue(SInt16(pass));
}

// No reference to the mesh or material is kept, only their IDs. The property sheet is flattened
// into the stream at once, so the caller may change or destroy it after this call.
void RenderingCommandBuffer::DrawMesh(const Matrix4x4f& matrix, SInt32 meshID, SInt32 materialID, int subMeshIndex,
                                      int pass, const ShaderPropertySheet* properties)
{
    Align();
    WriteValue(SInt32(kRenderCommandDrawMesh));
    Write(matrix.GetPtr(), 64);
    WriteValue(meshID);
    WriteValue(materialID);
    WriteValue(SInt16(subMeshIndex));
    WriteValue(SInt16(pass));
    WriteSheet(properties);
}

void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, SInt32 materialID, int pass, int topology,
                                            int vertexCount, int instanceCount, const ShaderPropertySheet* properties)
{
    Align();
    WriteValue(SInt32(kRenderCommandDrawProcedural));
    Write(matrix.GetPtr(), 64);
    WriteValue(materialID);
    WriteValue(SInt32(pass));
    WriteValue(SInt32(topology));
    WriteValue(SInt32(vertexCount));
    WriteValue(SInt32(instanceCount));
    WriteSheet(properties);
}

// Has the same field layout as DrawProcedural, with the buffer ID and offset in place of the
// vertex and instance counts. One replay method can therefore read both kinds.
void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, SInt32 materialID, int pass, int topology,
                                                    ComputeBufferID argumentsBuffer, int argumentsOffset,
                                                    const ShaderPropertySheet* properties)
{
    Align();
    WriteValue(SInt32(kRenderCommandDrawProceduralIndirect));
    Write(matrix.GetPtr(), 64);
    WriteValue(materialID);
    WriteValue(SInt32(pass));
    WriteValue(SInt32(topology));
    WriteValue(SInt32(argumentsBuffer));
    WriteValue(SInt32(argumentsOffset));
    WriteSheet(properties);
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int mipLevel, int cubeFace)
{
    // The first three words are in the member order of RenderTargetIdentifier, because the replay
    // reads them back as one such struct.
    const SInt32 payload[5] = {target.instanceID, target.builtinType, target.nameID, mipLevel, cubeFace};
    AppendCommand(kRenderCommandSetRenderTarget, payload, sizeof(payload));
}

void RenderingCommandBuffer::SetRenderTargets(const RenderTargetIdentifier* colors, int colorCount,
                                              const RenderTargetIdentifier& depth, int mipLevel, int cubeFace)
{
    using namespace RenderingCommandBufferDetail;
    // Word 0 is the count, 1 to 8 the instance IDs, 9 to 16 the built-in types, 17 to 24 the name
    // IDs, 25 to 27 the depth target, 28 the mip and 29 the face. The blocks keep their full size
    // whatever the count is, so the payload stays 120 bytes; with 2 colours, words 3 to 8 are
    // simply zero.
    SInt32 payload[30] = {};
    const int count = std::max(0, std::min(colorCount, kMaxColorTargets));
    payload[0] = count;
    for (int i = 0; i < count; ++i)
    {
        payload[1 + i] = colors[i].instanceID;
        payload[9 + i] = colors[i].builtinType;
        payload[17 + i] = colors[i].nameID;
    }
    payload[25] = depth.instanceID;
    payload[26] = depth.builtinType;
    payload[27] = depth.nameID;
    payload[28] = mipLevel;
    payload[29] = cubeFace;
    AppendCommand(kRenderCommandSetRenderTargets, payload, sizeof(payload));
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  SInt32 materialID, int pass)
{
    Align();
    WriteValue(SInt32(kRenderCommandBlit));
    WriteValue(source);
    WriteValue(destination);
    WriteValue(materialID);
    WriteValue(SInt16(pass));
    // Fills the payload up to the 32 bytes PayloadSize states. Without it a blit at the end of the
    // stream would be 2 bytes short, and Execute would stop before running it.
    WriteValue(SInt16(0));
}

void RenderingCommandBuffer::ClearRenderTarget(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    Align();
    WriteValue(SInt32(kRenderCommandClearRenderTarget));
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    Write(rgba, sizeof(rgba));
    WriteValue(SInt32(clearFlags));
    WriteValue(depth);
    WriteValue(SInt32(stencil));
}

void RenderingCommandBuffer::GetTemporaryRT(int nameID, int width, int height, int depthBufferBits, int filterMode,
                                            int colorFormat, int colorSpaceMode, int antiAliasing)
{
    // The order here is that of the stream, not of the parameters: the colour format comes before
    // the depth bits and the filter mode. The replay picks each value by its byte offset.
    const SInt32 payload[8] = {nameID,          width,      height,         colorFormat,
                               depthBufferBits, filterMode, colorSpaceMode, antiAliasing};
    AppendCommand(kRenderCommandGetTemporaryRT, payload, sizeof(payload));
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int nameID)
{
    const SInt32 payload = nameID;
    AppendCommand(kRenderCommandReleaseTemporaryRT, &payload, sizeof(payload));
}

void RenderingCommandBuffer::SetGlobalFloat(int nameID, float value)
{
    Align();
    WriteValue(SInt32(kRenderCommandSetGlobalFloat));
    WriteValue(SInt32(nameID));
    WriteValue(value);
}

void RenderingCommandBuffer::SetGlobalVector(int nameID, const Vector4f& value)
{
    Align();
    WriteValue(SInt32(kRenderCommandSetGlobalVector));
    WriteValue(SInt32(nameID));
    const float v[4] = {value.x, value.y, value.z, value.w};
    Write(v, sizeof(v));
}

void RenderingCommandBuffer::SetGlobalMatrix(int nameID, const Matrix4x4f& value)
{
    Align();
    WriteValue(SInt32(kRenderCommandSetGlobalMatrix));
    WriteValue(SInt32(nameID));
    Write(value.GetPtr(), 64);
}

void RenderingCommandBuffer::SetGlobalTexture(int nameID, const RenderTargetIdentifier& texture)
{
    Align();
    WriteValue(SInt32(kRenderCommandSetGlobalTexture));
    WriteValue(SInt32(nameID));
    WriteValue(texture);
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int mode)
{
    Align();
    WriteValue(SInt32(kRenderCommandSetShadowSamplingMode));
    WriteValue(shadowMap);
    WriteValue(SInt32(mode));
}

void RenderingCommandBuffer::IssuePluginEvent(int callbackID, int eventID)
{
    const SInt32 payload[2] = {callbackID, eventID};
    AppendCommand(kRenderCommandPluginEvent, payload, sizeof(payload));
}

// Tries the built-in type first, then the temporary name. An identifier with neither leaves the
// texture as the caller set it, normally from the instance ID, and succeeds. True can therefore
// come with a null texture; false means the target was not found, a warning was logged and the
// command should be dropped.
bool RenderingCommandBuffer::ResolveRenderTarget(const RenderTargetIdentifier& identifier, RenderTexture*& texture,
                                                 const char* use)
{
    const int type = identifier.builtinType;
    if (type >= kBuiltinRenderTargetCurrentActive && type <= kBuiltinRenderTargetLastLoopSlot)
    {
        if (type == kBuiltinRenderTargetCurrentActive)
        {
            texture = RenderTexture::GetCurrentTarget();
            return true;
        }
        if (type == kBuiltinRenderTargetCameraTarget)
        {
            // Without a manager, a current camera or a target texture the answer is null, and that
            // still counts as resolved.
            RenderManager* manager = GetRenderManagerPtr();
            Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
            texture = camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
            return true;
        }
        // Types in the outer range that are not loop slots also get here; the lookup gives null
        // for them, and they end in the warning below.
        texture = GetLoopBuiltinRenderTarget(type);
        if (texture != nullptr)
            return true;
        LogOnce(FormatString("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                             m_Name.c_str(), use)
                    .c_str(),
                kScriptingWarning);
        return false;
    }
    // -1 stands for no name, so the caller's texture remains. Any other value must match a
    // temporary this buffer holds at this point of the replay.
    if (identifier.nameID == -1)
        return true;
    for (const Temporary& temporary : m_Temporaries)
    {
        if (temporary.nameID == identifier.nameID && temporary.texture != nullptr)
        {
            texture = temporary.texture;
            return true;
        }
    }
    LogOnce(FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                         FastPropertyName::NameOf(identifier.nameID), m_Name.c_str(), use)
                .c_str(),
            kScriptingWarning);
    return false;
}

// Gives every temporary still held back to the pool and empties the list, so a second call does
// nothing. When the pool no longer exists, the entries are just forgotten.
void RenderingCommandBuffer::ReleaseTemporaryRTs()
{
    TempBufferPool* pool = GetTempBufferPool();
    for (const Temporary& temporary : m_Temporaries)
    {
        if (pool != nullptr && temporary.texture != nullptr)
            pool->ReleaseTempBuffer(temporary.texture);
    }
    m_Temporaries.clear_dealloc();
}

namespace RenderingCommandBufferDetail
{
// One command of a buffer replayed: what its kind reads from the payload at the position, and what
// the replay changes that it puts back at its end (the targets, a shadow map's sampling).
struct CommandReplay
{
    GfxDevice& device;
    ShaderPassContext& context;
    // The buffer replayed: its buffer.m_Temporaries, its name and its render-target lookup.
    RenderingCommandBuffer& buffer;
    const UInt8* data = nullptr;
    // Byte position just after the kind word; the offsets in the methods below count from here.
    size_t payload = 0;
    int kind = 0;
    // A draw's own property sheet, when its command carries one.
    const ShaderPropertySheet* sheet = nullptr;
    // Set by commands that bind or may bind other targets. It stays set for the rest of the replay
    // and makes Execute bind the saved targets again.
    bool targetsChanged = false;
    RenderTexture* shadowChanged = nullptr;
    int shadowFilterMode = 0;

    // The command of the kind at the payload.
    void Run();
    void DrawRenderer();
    void DrawMesh();
    void DrawProcedural();
    void SetRenderTarget();
    void SetRenderTargets();
    void Blit();
    void ClearRenderTarget();
    void GetTemporaryRT();
    void ReleaseTemporaryRT();
    void SetGlobalFloat();
    void SetGlobalVector();
    void SetGlobalMatrix();
    void SetGlobalTexture();
    void SetShadowSamplingMode();
    void PluginEvent();
};

// Transform and subset are asked of the renderer now, so the draw shows the renderer as it is at
// replay time, not as it was when recorded. If renderer, material or shader is missing, the
// command is skipped silently.
void CommandReplay::DrawRenderer()
{
    BaseRenderer* renderer = Dereference<BaseRenderer>(ReadAt<SInt32>(data, payload));
    Orvex::Material* material = Dereference<Orvex::Material>(ReadAt<SInt32>(data, payload + 4));
    const int materialIndex = ReadAt<SInt16>(data, payload + 8);
    const int pass = ReadAt<SInt16>(data, payload + 10);
    if (renderer == nullptr || material == nullptr || material->GetShader() == nullptr)
        return;
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    device.SetWorldMatrixAndType(info.worldMatrix.GetPtr(), info.transformType);
    int first = 0;
    int end = 0;
    if (!PassRange(*material, pass, "DrawRenderer", first, end))
        return;
    const int subShader = ActiveSubShader(*material);
    for (int index = first; index < end; ++index)
    {
        // A pass that gives no vertex bindings is left out; the remaining passes still draw.
        if (const VertexInputBindings* channels = material->ActivatePass(index, context, subShader))
            renderer->RenderSubset(renderer->GetSubsetIndex(materialIndex), channels);
    }
}

void CommandReplay::DrawMesh()
{
    const Matrix4x4f matrix = ReadMatrix(data, payload);
    Mesh* mesh = Dereference<Mesh>(ReadAt<SInt32>(data, payload + 64));
    Orvex::Material* material = Dereference<Orvex::Material>(ReadAt<SInt32>(data, payload + 68));
    const int subMesh = ReadAt<SInt16>(data, payload + 72);
    const int pass = ReadAt<SInt16>(data, payload + 74);
    if (mesh == nullptr || material == nullptr || material->GetShader() == nullptr)
        return;
    device.SetWorldMatrixAndType(matrix.GetPtr(), 1);
    int first = 0;
    int end = 0;
    if (!PassRange(*material, pass, "DrawMesh", first, end))
        return;
    const int subShader = ActiveSubShader(*material);
    for (int index = first; index < end; ++index)
    {
        const VertexInputBindings* channels = material->ActivatePass(index, context, subShader);
        // Sent after each activation, so that the draw's own values come after whatever the pass
        // has set. Doing it once before the loop would let a later activation replace them.
        if (sheet != nullptr)
            device.SetShaderPropertiesCopied(*sheet);
        if (channels != nullptr)
            DrawMeshWithChannels(channels, *mesh, subMesh, nullptr);
    }
}

void CommandReplay::DrawProcedural()
{
    const bool indirect = kind == kRenderCommandDrawProceduralIndirect;
    const Matrix4x4f matrix = ReadMatrix(data, payload);
    Orvex::Material* material = Dereference<Orvex::Material>(ReadAt<SInt32>(data, payload + 64));
    const int pass = ReadAt<SInt32>(data, payload + 68);
    const GfxPrimitiveType topology = GfxPrimitiveType(ReadAt<SInt32>(data, payload + 72));
    // These two words depend on the kind: vertex count and instance count for a direct draw,
    // arguments buffer and byte position in it for an indirect one.
    const SInt32 a = ReadAt<SInt32>(data, payload + 76);
    const SInt32 b = ReadAt<SInt32>(data, payload + 80);
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    device.SetWorldMatrixAndType(matrix.GetPtr(), 1);
    int first = 0;
    int end = 0;
    if (!PassRange(*material, pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural", first, end))
        return;
    const int subShader = ActiveSubShader(*material);
    for (int index = first; index < end; ++index)
    {
        // The returned bindings are not used, because a procedural draw has no mesh whose vertex
        // data they could describe.
        material->ActivatePass(index, context, subShader);
        if (sheet != nullptr)
            device.SetShaderPropertiesCopied(*sheet);
        // The leading :: picks the free functions; without it the call would find this struct's
        // own DrawProcedural.
        if (indirect)
            ::DrawProceduralIndirect(topology, ComputeBufferID(a), UInt32(b));
        else
            ::DrawProcedural(topology, a, b);
    }
}

void CommandReplay::SetRenderTarget()
{
    const RenderTargetIdentifier target = ReadAt<RenderTargetIdentifier>(data, payload);
    RenderTexture* texture = Dereference<RenderTexture>(target.instanceID);
    if (!buffer.ResolveRenderTarget(target, texture, "SetRenderTarget"))
        return;
    RenderTexture::BindTarget(texture, ReadAt<SInt32>(data, payload + 12), ReadAt<SInt32>(data, payload + 16));
    targetsChanged = true;
}

void CommandReplay::SetRenderTargets()
{
    // Clamped again while reading, since the count indexes the fixed arrays below.
    const int count = std::max(0, std::min(ReadAt<SInt32>(data, payload), SInt32(kMaxColorTargets)));
    RenderSurfaceBase* colors[kMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    bool resolved = true;
    for (int i = 0; i < count && resolved; ++i)
    {
        // Gathers one identifier from the three blocks. For i = 2 the words lie at payload bytes
        // 12, 44 and 76.
        const RenderTargetIdentifier id{ReadAt<SInt32>(data, payload + 4 + 4 * i),
                                        ReadAt<SInt32>(data, payload + 36 + 4 * i),
                                        ReadAt<SInt32>(data, payload + 68 + 4 * i)};
        RenderTexture* texture = Dereference<RenderTexture>(id.instanceID);
        // A failed lookup ends the loop after this round, and the method returns before anything
        // is bound. The targets are thus replaced as a whole or not at all.
        resolved = buffer.ResolveRenderTarget(id, texture, "SetRenderTarget color buffer");
        texture = RenderTexture::CreatedOrNull(texture);
        // A null texture stands for the back buffer, so colour slots and depth can mix textures
        // with back buffer surfaces.
        colors[i] =
            texture != nullptr ? texture->GetColorSurfaceHandle().object : device.GetBackBufferColorSurface().object;
        if (i == 0)
            first = texture;
    }
    const RenderTargetIdentifier depthID = ReadAt<RenderTargetIdentifier>(data, payload + 100);
    RenderTexture* depthTexture = Dereference<RenderTexture>(depthID.instanceID);
    // The depth target is not looked up once a colour has failed, so one broken command logs one
    // warning.
    if (!resolved || !buffer.ResolveRenderTarget(depthID, depthTexture, "SetRenderTarget depth buffer"))
        return;
    depthTexture = RenderTexture::CreatedOrNull(depthTexture);
    RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle().object
                                                       : device.GetBackBufferDepthSurface().object;
    RenderTexture::BindSurfaces(count, colors, depth, first, ReadAt<SInt32>(data, payload + 112),
                                ReadAt<SInt32>(data, payload + 116), 0);
    targetsChanged = true;
}

void CommandReplay::Blit()
{
    const RenderTargetIdentifier sourceID = ReadAt<RenderTargetIdentifier>(data, payload);
    const RenderTargetIdentifier destinationID = ReadAt<RenderTargetIdentifier>(data, payload + 12);
    // Looked up as a plain Texture because a source need not be a render texture.
    // ResolveRenderTarget works on a separate pointer, which replaces this one only when a
    // built-in or temporary target was found.
    Texture* source = Dereference<Texture>(sourceID.instanceID);
    RenderTexture* resolvedSource = nullptr;
    if (!buffer.ResolveRenderTarget(sourceID, resolvedSource, "Blit source"))
        return;
    if (resolvedSource != nullptr)
        source = resolvedSource;
    RenderTexture* destination = Dereference<RenderTexture>(destinationID.instanceID);
    if (!buffer.ResolveRenderTarget(destinationID, destination, "Blit destination"))
        return;
    Orvex::Material* material = Dereference<Orvex::Material>(ReadAt<SInt32>(data, payload + 24));
    // No material, or one that can no longer be found, means a plain copy; the recorded pass is
    // then ignored.
    if (material == nullptr)
        BlitCopyOrGrab(source, destination);
    else
        Graphics::Blit(source, destination, *material, ReadAt<SInt16>(data, payload + 28), true);
    targetsChanged = true;
}

void CommandReplay::ClearRenderTarget()
{
    const ColorRGBA color(ReadAt<float>(data, payload), ReadAt<float>(data, payload + 4),
                          ReadAt<float>(data, payload + 8), ReadAt<float>(data, payload + 12));
    device.Clear(UInt32(ReadAt<SInt32>(data, payload + 16)), color, ReadAt<float>(data, payload + 20),
                 ReadAt<SInt32>(data, payload + 24));
}

void CommandReplay::GetTemporaryRT()
{
    TempBufferPool* pool = GetTempBufferPool();
    const SInt32 nameID = ReadAt<SInt32>(data, payload);
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(ReadAt<SInt32>(data, payload + 4), ReadAt<SInt32>(data, payload + 8),
                                              ReadAt<SInt32>(data, payload + 16), ReadAt<SInt32>(data, payload + 12), 0,
                                              ReadAt<SInt32>(data, payload + 24), ReadAt<SInt32>(data, payload + 28))
                        : nullptr;
    if (texture == nullptr)
        return;
    texture->SetFilterMode(ReadAt<SInt32>(data, payload + 20));
    // The temporary also becomes the global texture of the same name, so shaders can sample it
    // without a separate SetGlobalTexture command. If the pool gave no texture, neither this nor
    // the list entry happens, and later uses of the name log a warning.
    SetGlobalTextureProperty(nameID, texture, context);
    buffer.m_Temporaries.push_back({nameID, texture});
}

void CommandReplay::ReleaseTemporaryRT()
{
    const SInt32 nameID = ReadAt<SInt32>(data, payload);
    for (size_t i = 0; i < buffer.m_Temporaries.size(); ++i)
    {
        if (buffer.m_Temporaries[i].nameID != nameID)
            continue;
        if (TempBufferPool* pool = GetTempBufferPool())
            pool->ReleaseTempBuffer(buffer.m_Temporaries[i].texture);
        // The last entry fills the gap, so the list order is not kept. One command releases one
        // entry, and a name not in the list is ignored silently.
        buffer.m_Temporaries[i] = buffer.m_Temporaries.back();
        buffer.m_Temporaries.pop_back();
        return;
    }
}

void CommandReplay::SetGlobalFloat()
{
    // Global values go into the context's property sheet, and Execute does not put the old ones
    // back, so they remain set after the replay.
    context.properties.SetFloat(ReadAt<SInt32>(data, payload), ReadAt<float>(data, payload + 4));
}

void CommandReplay::SetGlobalVector()
{
    context.properties.SetVector(ReadAt<SInt32>(data, payload),
                                 Vector4f(ReadAt<float>(data, payload + 4), ReadAt<float>(data, payload + 8),
                                          ReadAt<float>(data, payload + 12), ReadAt<float>(data, payload + 16)));
}

void CommandReplay::SetGlobalMatrix()
{
    const Matrix4x4f matrix = ReadMatrix(data, payload + 4);
    context.properties.SetMatrix(ReadAt<SInt32>(data, payload), matrix.GetPtr());
}

// An identifier that resolves to a null texture still sets the property, to null; only a failed
// lookup leaves the old value in place.
void CommandReplay::SetGlobalTexture()
{
    const RenderTargetIdentifier id = ReadAt<RenderTargetIdentifier>(data, payload + 4);
    Texture* texture = Dereference<Texture>(id.instanceID);
    RenderTexture* resolved = nullptr;
    if (!buffer.ResolveRenderTarget(id, resolved, "SetGlobalTexture"))
        return;
    if (resolved != nullptr)
        texture = resolved;
    SetGlobalTextureProperty(ReadAt<SInt32>(data, payload), texture, context);
}

void CommandReplay::SetShadowSamplingMode()
{
    const RenderTargetIdentifier id = ReadAt<RenderTargetIdentifier>(data, payload);
    RenderTexture* texture = Dereference<RenderTexture>(id.instanceID);
    // Only render textures in the shadow map format are accepted; for others the command has no
    // effect.
    if (!buffer.ResolveRenderTarget(id, texture, "Shadowmap") || texture == nullptr ||
        texture->GetColorFormat() != kRTFormatShadowMap)
        return;
    const int mode = ReadAt<SInt32>(data, payload + 12);
    texture->SetShadowSamplingMode(mode);
    shadowChanged = texture;
    shadowFilterMode = texture->GetFilterMode();
    if (mode == 1)
        texture->SetFilterMode(kTexFilterNearest);
}

void CommandReplay::PluginEvent()
{
    const SInt32 callbackID = ReadAt<SInt32>(data, payload);
    const SInt32 eventID = ReadAt<SInt32>(data, payload + 4);
    const auto found = PluginCallbacks().find(callbackID);
    if (found == PluginCallbacks().end())
    {
        LogOnce(FormatString("CommandBuffer: plugin event callback %d is not registered while executing %s", callbackID,
                             buffer.m_Name.c_str())
                    .c_str(),
                kScriptingWarning);
        return;
    }
    device.InsertPluginEventAndCallback(found->second, eventID);
}
// Execute has already refused kinds without a payload size, so the default branch catches a kind
// that was added to PayloadSize but not here: it would be stepped over without a message.
void CommandReplay::Run()
{
    switch (kind)
    {
        case kRenderCommandDrawRenderer: DrawRenderer(); break;
        case kRenderCommandDrawMesh: DrawMesh(); break;
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect: DrawProcedural(); break;
        case kRenderCommandSetRenderTarget: SetRenderTarget(); break;
        case kRenderCommandSetRenderTargets: SetRenderTargets(); break;
        case kRenderCommandBlit: Blit(); break;
        case kRenderCommandClearRenderTarget: ClearRenderTarget(); break;
        case kRenderCommandGetTemporaryRT: GetTemporaryRT(); break;
        case kRenderCommandReleaseTemporaryRT: ReleaseTemporaryRT(); break;
        case kRenderCommandSetGlobalFloat: SetGlobalFloat(); break;
        case kRenderCommandSetGlobalVector: SetGlobalVector(); break;
        case kRenderCommandSetGlobalMatrix: SetGlobalMatrix(); break;
        case kRenderCommandSetGlobalTexture: SetGlobalTexture(); break;
        case kRenderCommandSetShadowSamplingMode: SetShadowSamplingMode(); break;
        case kRenderCommandPluginEvent: PluginEvent(); break;
        default: break;
    }
}
} // namespace RenderingCommandBufferDetail

// Runs the recorded commands in order and leaves the stream in place, so the same buffer can be
// executed again. An empty buffer or a missing device returns before any state is touched. Every
// stop inside the loop is a break, not a return, so the restoring code at the end still runs.
void RenderingCommandBuffer::Execute(ShaderPassContext& context)
{
    using namespace RenderingCommandBufferDetail;
    GfxDevice* devicePtr = GetGfxDevice();
    if (m_Data.empty() || devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;

    const SavedDeviceMatrices savedMatrices(device);
    // Taken before the first command, since afterwards the caller's targets could no longer be
    // read from the device.
    const SavedTargets savedTargets(device);
    const bool savedStencil = context.setStencilState;
    // The context belongs to the caller, so its former setting is written back at the end.
    context.setStencilState = true;
    CommandReplay replay{device, context, *this};

    // Read through a copy: a command may append to the buffer while it replays.
    dynamic_array<UInt8> stream(m_Data);
    const UInt8* data = stream.data();
    const size_t size = stream.size();
    size_t position = 0;
    int previous = -1;
    while (position < size)
    {
        position = AlignUp(position);
        // Fewer than 4 bytes left cannot hold a kind word, so the replay ends quietly.
        if (position + 4 > size)
            break;
        const int kind = ReadAt<SInt32>(data, position);
        const size_t payload = position + 4;
        const int fixedSize = PayloadSize(kind);
        // Without a size the start of the next command is unknown, so the rest of the stream is
        // given up. The previous kind goes into the message because a wrong size there is a likely
        // cause.
        if (fixedSize < 0)
        {
            LogOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind,
                                 previous, m_Name.c_str())
                        .c_str(),
                    kError);
            break;
        }
        // Checked before the command runs, so that its methods can read their payload without
        // checks of their own.
        if (payload + size_t(fixedSize) > size)
            break;
        size_t next = payload + size_t(fixedSize);
        // The draw kinds end with their property sheet.
        ShaderPropertySheet sheet(kMemTempAlloc);
        bool hasSheet = false;
        if (kind == kRenderCommandDrawMesh || kind == kRenderCommandDrawProcedural ||
            kind == kRenderCommandDrawProceduralIndirect)
        {
            // The sheet size is the last word of the fixed payload. For a DrawMesh at position 0
            // the payload runs from 4 to 84, so the size is at 80 and the sheet starts at 84. A
            // sheet of 10 bytes ends at 94, and the next round aligns that to 96.
            const SInt32 sheetSize = ReadAt<SInt32>(data, next - 4);
            next = AlignUp(next);
            if (sheetSize < 0 || next + size_t(sheetSize) > size)
                break;
            // If the block cannot be read, the draw still runs, only without its own properties.
            if (sheetSize > 0)
                hasSheet = sheet.ReadFromFlatBuffer(stream.data() + next, size_t(sheetSize));
            next += size_t(sheetSize);
        }

        replay.data = data;
        replay.payload = payload;
        replay.kind = kind;
        // Set anew for every command, because the sheet lives for just one round of the loop and
        // an old pointer would dangle.
        replay.sheet = hasSheet ? &sheet : nullptr;
        replay.Run();
        previous = kind;
        position = next;
    }

    if (replay.shadowChanged != nullptr)
    {
        replay.shadowChanged->SetShadowSamplingMode(0);
        replay.shadowChanged->SetFilterMode(replay.shadowFilterMode);
    }
    // Binding is skipped when no command touched the targets.
    if (replay.targetsChanged)
        savedTargets.Restore();
    context.setStencilState = savedStencil;
}
