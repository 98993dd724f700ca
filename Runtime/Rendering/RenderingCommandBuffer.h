#pragma once
// A recorded list of rendering commands that a camera runs at one of its events: draws of
// renderers, meshes and procedural geometry, render targets, blits, clears, temporary render
// textures, global shader values, shadow-map sampling and native plugin events. Commands are
// packed into one byte stream (each at a 4-byte aligned position: an int32 kind, then its payload)
// and replayed by Execute, which gives the device's matrices and render targets back afterwards.
//
//   RenderingCommandBuffer* buffer = new RenderingCommandBuffer("Outline");
//   buffer->GetTemporaryRT(tempID, -1, -1, 0, kTexFilterBilinear, kRTFormatDefault, 0, 1);
//   buffer->Blit(RenderTargetIdentifier::Builtin(kBuiltinRenderTargetCurrentActive),
//   RenderTargetIdentifier::Temporary(tempID)); AddCameraCommandBuffer(camera, kCameraEventAfterForwardOpaque, buffer);
//   // the list holds a reference buffer->Release();
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <string>

class RenderTexture;
class ShaderPropertySheet;
struct ShaderPassContext;

enum RenderCommandKind
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargets = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearRenderTarget = 7,
    kRenderCommandGetTemporaryRT = 8,
    kRenderCommandReleaseTemporaryRT = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandSetShadowSamplingMode = 14,
    kRenderCommandPluginEvent = 15,
};

// Built-in render targets a command can name: 1 the texture bound now (none: the back buffer),
// 2 the current camera's target, 3 to 14 the textures the camera's render loop registered.
enum BuiltinRenderTargetType
{
    kBuiltinRenderTargetNone = 0,
    kBuiltinRenderTargetCurrentActive = 1,
    kBuiltinRenderTargetCameraTarget = 2,
    kBuiltinRenderTargetFirstLoopSlot = 3,
    kBuiltinRenderTargetLastLoopSlot = 14,
};

// A render target by texture instance ID, built-in type, or temporary name ID (-1: none). Stored
// as 12 bytes inside payloads.
struct RenderTargetIdentifier
{
    SInt32 instanceID = 0;
    SInt32 builtinType = kBuiltinRenderTargetNone;
    SInt32 nameID = -1;

    static RenderTargetIdentifier Texture(SInt32 instanceID) { return {instanceID, kBuiltinRenderTargetNone, -1}; }
    static RenderTargetIdentifier Builtin(int type) { return {0, type, -1}; }
    static RenderTargetIdentifier Temporary(int nameID) { return {0, kBuiltinRenderTargetNone, nameID}; }
};
static_assert(sizeof(RenderTargetIdentifier) == 12, "render-target identifiers are 12 bytes in the stream");

// The textures of the current camera's render loop under built-in types 3 to 14 (null: not
// registered). The loops set them while they render; anything else is refused.
void SetLoopBuiltinRenderTarget(int type, RenderTexture* texture);
RenderTexture* GetLoopBuiltinRenderTarget(int type);

// Native code registers the callbacks its plugin events run; a command buffer stores only the
// callback's ID, so a stream never carries a code address. IDs start at 1 and are not reused.
int RegisterRenderPluginCallback(GfxPluginRenderEventFunc* callback);
void UnregisterRenderPluginCallback(int callbackID);

namespace RenderingCommandBufferDetail
{
struct CommandReplay;
}

class RenderingCommandBuffer
{
public:
    struct Temporary
    {
        SInt32 nameID;
        RenderTexture* texture;
    };

    // Starts with one reference.
    explicit RenderingCommandBuffer(const char* name = "");
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the buffer.
    void Release();

    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }

    // --- Recording (each appends one command) ------------------------------------------------
    void DrawRenderer(SInt32 rendererID, SInt32 materialID, int materialIndex, int pass);
    void DrawMesh(const Matrix4x4f& matrix, SInt32 meshID, SInt32 materialID, int subMeshIndex, int pass,
                  const ShaderPropertySheet* properties);
    void DrawProcedural(const Matrix4x4f& matrix, SInt32 materialID, int pass, int topology, int vertexCount,
                        int instanceCount, const ShaderPropertySheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, SInt32 materialID, int pass, int topology,
                                ComputeBufferID argumentsBuffer, int argumentsOffset,
                                const ShaderPropertySheet* properties);
    void SetRenderTarget(const RenderTargetIdentifier& target, int mipLevel = 0, int cubeFace = -1);
    // At most 8 colour targets (more are dropped).
    void SetRenderTargets(const RenderTargetIdentifier* colors, int colorCount, const RenderTargetIdentifier& depth,
                          int mipLevel = 0, int cubeFace = -1);
    // Material 0: a plain copy.
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, SInt32 materialID = 0,
              int pass = -1);
    void ClearRenderTarget(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil);
    void GetTemporaryRT(int nameID, int width, int height, int depthBufferBits, int filterMode, int colorFormat,
                        int colorSpaceMode, int antiAliasing);
    void ReleaseTemporaryRT(int nameID);
    void SetGlobalFloat(int nameID, float value);
    void SetGlobalVector(int nameID, const Vector4f& value);
    void SetGlobalMatrix(int nameID, const Matrix4x4f& value);
    void SetGlobalTexture(int nameID, const RenderTargetIdentifier& texture);
    void SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int mode);
    void IssuePluginEvent(int callbackID, int eventID);
    // A command of any kind with the payload as given (for streams built elsewhere).
    void AppendCommand(int kind, const void* payload, size_t payloadSize);
    // Forgets every command (not the temporaries).
    void ClearCommands() { m_Data.clear_dealloc(); }

    const dynamic_array<UInt8>& GetData() const { return m_Data; }
    const dynamic_array<Temporary>& GetTemporaries() const { return m_Temporaries; }

    // --- Replay ----------------------------------------------------------------------------------
    void Execute(ShaderPassContext& context);
    // Hands every temporary render texture back to the pool and empties the list.
    void ReleaseTemporaryRTs();

protected:
    virtual ~RenderingCommandBuffer();

private:
    friend struct RenderingCommandBufferDetail::CommandReplay;

    void Align();
    void Write(const void* bytes, size_t size);
    template<typename T>
    void WriteValue(const T& value)
    {
        Write(&value, sizeof(T));
    }
    void WriteSheet(const ShaderPropertySheet* properties);
    // The texture a command names, or false after logging why not.
    bool ResolveRenderTarget(const RenderTargetIdentifier& identifier, RenderTexture*& texture, const char* use);

    std::atomic<int> m_RefCount{1};
    dynamic_array<UInt8> m_Data;
    dynamic_array<Temporary> m_Temporaries;
    std::string m_Name;
};
