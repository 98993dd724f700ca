#pragma once
// OrvexEngine.Rendering.CommandBuffer: a list of rendering commands a script records once and a
// camera runs at one of its events (Camera.AddCommandBuffer) every time it renders: draws of meshes
// and renderers, render targets, blits, clears, temporary render textures, global shader values
// and native plugin events. The buffer owns an engine record that Dispose (or Release) gives
// back; a collected buffer gives it back on the main thread. A camera's list keeps its own
// reference, so a buffer disposed while added still runs there until it is removed.
//
//   CommandBuffer* buffer = CommandBuffer::New();
//   buffer->set_name(Text("Outline"));
//   buffer->DrawMesh(mesh, Matrix4x4::get_identity(), outlineMaterial, 0, -1);
//   buffer->GetTemporaryRT(grabID, -1, -1, 0, 0, 0, 0, 1);   // the camera's size
//   buffer->Blit(RenderTargetIdentifier::op_Implicit(BuiltinRenderTextureType::CurrentActive),
//                RenderTargetIdentifier::op_Implicit(grabID));
//   camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, buffer);
//
// Meshes, materials, renderers and textures are passed as engine-object wrappers (a destroyed
// one records 0 and the command then does nothing). Every call on a disposed buffer raises
// System.NullReferenceException "GetRef". Main thread only, except the finaliser.

#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
namespace Rendering
{
// Render targets the engine provides: the target bound now (the screen when none), the camera's
// own target, and the textures the camera's render loop keeps while it renders.
enum class BuiltinRenderTextureType : std::int32_t
{
    None = 0,
    CurrentActive = 1,
    CameraTarget = 2,
    Depth = 3,
    DepthNormals = 4,
    ResolvedDepth = 5,
    PrepassNormalsSpec = 7,
    PrepassLight = 8,
    GBuffer0 = 10,
    GBuffer1 = 11,
    GBuffer2 = 12,
    GBuffer3 = 13,
    Reflections = 14,
};

// A render target by built-in type, by the name ID of a temporary render texture
// (Shader.PropertyToID), or by a texture; laid out as the engine's 12-byte identifier.
struct RenderTargetIdentifier
{
    std::int32_t m_InstanceID;
    BuiltinRenderTextureType m_Type;
    std::int32_t m_NameID;

    static RenderTargetIdentifier op_Implicit(BuiltinRenderTextureType type) { return {0, type, -1}; }
    static RenderTargetIdentifier op_Implicit(std::int32_t nameID)
    {
        return {0, BuiltinRenderTextureType::None, nameID};
    }
    // A null texture names no target (0).
    static RenderTargetIdentifier op_Implicit(Object* texture)
    {
        return {texture != nullptr ? texture->GetInstanceID() : 0, BuiltinRenderTextureType::None, -1};
    }
};

struct CommandBuffer : ScriptingRecordWrapper
{
    // An empty buffer named "".
    void Ctor();
    static CommandBuffer* New();
    void Finalize();
    // Gives the engine record back; a second call does nothing.
    void Dispose();
    void Release() { Dispose(); }

    // The name messages about the buffer use.
    Kestro::String* get_name();
    void set_name(Kestro::String* name);
    std::int32_t get_sizeInBytes();
    // Forgets every command.
    void Clear();

    // Pass -1 draws every pass of the material.
    void DrawMesh(OrvexEngine::Object* mesh, Matrix4x4 matrix, OrvexEngine::Object* material, std::int32_t subMeshIndex,
                  std::int32_t shaderPass);
    void DrawRenderer(OrvexEngine::Object* renderer, OrvexEngine::Object* material, std::int32_t subMeshIndex,
                      std::int32_t shaderPass);
    void SetRenderTarget(RenderTargetIdentifier target);
    // A plain copy.
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination);
    // Through the material's pass (-1: every pass), the source as its "_MainTex".
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination, OrvexEngine::Object* material,
              std::int32_t pass);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth);
    // A temporary render texture from the pool, also a global texture under the name ID until it
    // is released (or the camera has finished rendering); a width or height of 0 or below is the
    // camera's. Filter mode, format and colour space as the engine's numbers.
    void GetTemporaryRT(std::int32_t nameID, std::int32_t width, std::int32_t height, std::int32_t depthBuffer,
                        std::int32_t filter, std::int32_t format, std::int32_t readWrite, std::int32_t antiAliasing);
    void ReleaseTemporaryRT(std::int32_t nameID);
    void SetGlobalFloat(std::int32_t nameID, float value);
    void SetGlobalVector(std::int32_t nameID, Vector4 value);
    void SetGlobalMatrix(std::int32_t nameID, Matrix4x4 value);
    void SetGlobalTexture(std::int32_t nameID, RenderTargetIdentifier texture);
    // Runs the native callback that native code registered under the ID with the event ID; an
    // unknown callback is skipped with a warning when the buffer runs.
    void IssuePluginEvent(std::int32_t callbackID, std::int32_t eventID);

    // The internal calls behind the members above.
    void InitBuffer();
    static void ReleaseBuffer(CommandBuffer* self);
    // From the finaliser: the record is given back on the main thread.
    void FinalizeBuffer();
    static void INTERNAL_CALL_DrawMesh(CommandBuffer* self, OrvexEngine::Object* mesh, Matrix4x4& matrix,
                                       OrvexEngine::Object* material, std::int32_t subMeshIndex,
                                       std::int32_t shaderPass);
    static void INTERNAL_CALL_SetRenderTarget(CommandBuffer* self, RenderTargetIdentifier& target);
    static void INTERNAL_CALL_Blit(CommandBuffer* self, RenderTargetIdentifier& source,
                                   RenderTargetIdentifier& destination, OrvexEngine::Object* material,
                                   std::int32_t pass);
    static void INTERNAL_CALL_ClearRenderTarget(CommandBuffer* self, bool clearDepth, bool clearColor,
                                                Color& backgroundColor, float depth);
    static void INTERNAL_CALL_SetGlobalVector(CommandBuffer* self, std::int32_t nameID, Vector4& value);
    static void INTERNAL_CALL_SetGlobalMatrix(CommandBuffer* self, std::int32_t nameID, Matrix4x4& value);
    static void INTERNAL_CALL_SetGlobalTexture(CommandBuffer* self, std::int32_t nameID,
                                               RenderTargetIdentifier& texture);
};
} // namespace Rendering
} // namespace OrvexEngine
