#include "Scripts/Engine/Rendering/OrvexEngineCommandBufferBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"
#include "Scripts/Engine/Rendering/CommandBuffers.h"

#include <bit>
#include <vector>

namespace orvex_engine_command_buffer_bindings
{
using OrvexEngine::Rendering::CameraEvent;
using ScriptTarget = OrvexEngine::Rendering::RenderTargetIdentifier;

// Script values share the engine's layouts; they are copied, never read in place.
template<typename To, typename From>
To Reinterpreted(const From& value)
{
    static_assert(sizeof(To) == sizeof(From), "a script value type keeps the engine's layout");
    return std::bit_cast<To>(value);
}

RenderingCommandBuffer& Buffer(ScriptingObjectPtr self)
{
    return *ScriptingObjectGetNativeRecord<RenderingCommandBuffer>(self);
}

// The script object's reference to its buffer; a camera's lists keep their own.
void ReleaseRecord(void* record)
{
    static_cast<RenderingCommandBuffer*>(record)->Release();
}

// The instance ID of an engine object's wrapper; 0 for a destroyed one. A null reference raises
// System.ArgumentException naming the parameter.
SInt32 InstanceIDOf(ScriptingObjectPtr wrapper, const char* parameter)
{
    if (wrapper == nullptr)
        RaiseArgumentException("%s is null", parameter);
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

RenderTargetIdentifier EngineTarget(const ScriptTarget& target)
{
    return Reinterpreted<RenderTargetIdentifier>(target);
}

void CommandBuffer_InitBuffer(ScriptingObjectPtr self)
{
    NotePictureChange("command buffer");
    RaiseNullReferenceIfNull(self);
    if (void* previous = TakeNativeRecord(self))
        ReleaseRecord(previous);
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value = new RenderingCommandBuffer("");
}

void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    NotePictureChange("command buffer");
    RaiseNullReferenceIfNull(self);
    if (void* record = TakeNativeRecord(self))
        ReleaseRecord(record);
}

// On the collector's thread, while a camera may be running the buffer: the reference goes back on
// the main thread.
void CommandBuffer_FinalizeBuffer(ScriptingObjectPtr self)
{
    NotePictureChange("command buffer");
    if (void* record = TakeNativeRecord(self))
        ReleaseNativeRecordOnMainThread(&ReleaseRecord, record);
}

ScriptingStringPtr CommandBuffer_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(Buffer(self).GetName().c_str());
}

void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    NotePictureChange("command buffer");
    RenderingCommandBuffer& buffer = Buffer(self);
    buffer.SetName(name != nullptr ? ScriptingStringToUTF8(name).c_str() : "");
}

std::int32_t CommandBuffer_get_sizeInBytes(ScriptingObjectPtr self)
{
    return std::int32_t(Buffer(self).GetData().size());
}

void CommandBuffer_Clear(ScriptingObjectPtr self)
{
    NotePictureChange("command buffer");
    Buffer(self).ClearCommands();
}

void CommandBuffer_INTERNAL_CALL_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh,
                                          OrvexEngine::Matrix4x4& matrix, ScriptingObjectPtr material,
                                          std::int32_t subMeshIndex, std::int32_t shaderPass)
{
    NotePictureChange("command buffer");
    RenderingCommandBuffer& buffer = Buffer(self);
    const SInt32 meshID = InstanceIDOf(mesh, "mesh");
    const SInt32 materialID = InstanceIDOf(material, "material");
    buffer.DrawMesh(Reinterpreted<Matrix4x4f>(matrix), meshID, materialID, subMeshIndex, shaderPass, nullptr);
}

void CommandBuffer_DrawRenderer(ScriptingObjectPtr self, ScriptingObjectPtr renderer, ScriptingObjectPtr material,
                                std::int32_t subMeshIndex, std::int32_t shaderPass)
{
    NotePictureChange("command buffer");
    RenderingCommandBuffer& buffer = Buffer(self);
    const SInt32 rendererID = InstanceIDOf(renderer, "renderer");
    const SInt32 materialID = InstanceIDOf(material, "material");
    buffer.DrawRenderer(rendererID, materialID, subMeshIndex, shaderPass);
}

void CommandBuffer_INTERNAL_CALL_SetRenderTarget(ScriptingObjectPtr self, ScriptTarget& target)
{
    NotePictureChange("command buffer");
    Buffer(self).SetRenderTarget(EngineTarget(target));
}

void CommandBuffer_INTERNAL_CALL_Blit(ScriptingObjectPtr self, ScriptTarget& source, ScriptTarget& destination,
                                      ScriptingObjectPtr material, std::int32_t pass)
{
    NotePictureChange("command buffer");
    RenderingCommandBuffer& buffer = Buffer(self);
    const SInt32 materialID = material != nullptr ? InstanceIDOf(material, "material") : 0;
    buffer.Blit(EngineTarget(source), EngineTarget(destination), materialID, pass);
}

void CommandBuffer_INTERNAL_CALL_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor,
                                                   OrvexEngine::Color& backgroundColor, float depth)
{
    NotePictureChange("command buffer");
    const UInt32 flags = (clearColor ? kGfxClearColor : 0u) | (clearDepth ? kGfxClearDepth : 0u);
    Buffer(self).ClearRenderTarget(flags, Reinterpreted<ColorRGBA>(backgroundColor), depth, 0);
}

void CommandBuffer_GetTemporaryRT(ScriptingObjectPtr self, std::int32_t nameID, std::int32_t width, std::int32_t height,
                                  std::int32_t depthBuffer, std::int32_t filter, std::int32_t format,
                                  std::int32_t readWrite, std::int32_t antiAliasing)
{
    NotePictureChange("command buffer");
    Buffer(self).GetTemporaryRT(nameID, width, height, depthBuffer, filter, format, readWrite, antiAliasing);
}

void CommandBuffer_ReleaseTemporaryRT(ScriptingObjectPtr self, std::int32_t nameID)
{
    NotePictureChange("command buffer");
    Buffer(self).ReleaseTemporaryRT(nameID);
}

void CommandBuffer_SetGlobalFloat(ScriptingObjectPtr self, std::int32_t nameID, float value)
{
    NotePictureChange("command buffer");
    Buffer(self).SetGlobalFloat(nameID, value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalVector(ScriptingObjectPtr self, std::int32_t nameID,
                                                 OrvexEngine::Vector4& value)
{
    NotePictureChange("command buffer");
    Buffer(self).SetGlobalVector(nameID, Reinterpreted<Vector4f>(value));
}

void CommandBuffer_INTERNAL_CALL_SetGlobalMatrix(ScriptingObjectPtr self, std::int32_t nameID,
                                                 OrvexEngine::Matrix4x4& value)
{
    NotePictureChange("command buffer");
    Buffer(self).SetGlobalMatrix(nameID, Reinterpreted<Matrix4x4f>(value));
}

void CommandBuffer_INTERNAL_CALL_SetGlobalTexture(ScriptingObjectPtr self, std::int32_t nameID, ScriptTarget& texture)
{
    NotePictureChange("command buffer");
    Buffer(self).SetGlobalTexture(nameID, EngineTarget(texture));
}

void CommandBuffer_IssuePluginEvent(ScriptingObjectPtr self, std::int32_t callbackID, std::int32_t eventID)
{
    NotePictureChange("command buffer");
    Buffer(self).IssuePluginEvent(callbackID, eventID);
}

// --- The camera's lists ---------------------------------------------------------------------------

Camera& CameraOf(ScriptingObjectPtr self)
{
    return *ScriptingReference<Camera>::GetNative(self);
}

int CheckedEvent(CameraEvent event)
{
    const int index = int(event);
    if (index < 0 || index >= kCameraEventCount)
        RaiseArgumentException("Invalid camera event %d", index);
    return index;
}

void Camera_AddCommandBuffer(ScriptingObjectPtr self, CameraEvent event, ScriptingObjectPtr buffer)
{
    Camera& camera = CameraOf(self);
    const int index = CheckedEvent(event);
    AddCameraCommandBuffer(camera, index, &Buffer(RaiseNullReferenceIfNull(buffer)));
}

void Camera_RemoveCommandBuffer(ScriptingObjectPtr self, CameraEvent event, ScriptingObjectPtr buffer)
{
    Camera& camera = CameraOf(self);
    const int index = CheckedEvent(event);
    RemoveCameraCommandBuffer(camera, index, &Buffer(RaiseNullReferenceIfNull(buffer)));
}

void Camera_RemoveCommandBuffers(ScriptingObjectPtr self, CameraEvent event)
{
    Camera& camera = CameraOf(self);
    const int index = CheckedEvent(event);
    const CommandBufferList* list = GetCameraCommandBuffers(camera, index);
    if (list == nullptr)
        return;
    // Removing changes the list: work from a copy.
    const std::vector<RenderingCommandBuffer*> buffers(list->begin(), list->end());
    for (RenderingCommandBuffer* buffer : buffers)
        RemoveCameraCommandBuffer(camera, index, buffer);
}

void Camera_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    RemoveAllCameraCommandBuffers(CameraOf(self));
}

std::int32_t Camera_get_commandBufferCount(ScriptingObjectPtr self)
{
    const Camera& camera = CameraOf(self);
    std::int32_t count = 0;
    for (int event = 0; event < kCameraEventCount; ++event)
    {
        if (const CommandBufferList* list = GetCameraCommandBuffers(camera, event))
            count += std::int32_t(list->size());
    }
    return count;
}
} // namespace orvex_engine_command_buffer_bindings

void RegisterOrvexEngineCommandBufferBindings()
{
    using namespace orvex_engine_command_buffer_bindings;
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::InitBuffer", &CommandBuffer_InitBuffer);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::ReleaseBuffer", &CommandBuffer_ReleaseBuffer);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::FinalizeBuffer", &CommandBuffer_FinalizeBuffer);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::get_name", &CommandBuffer_get_name);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::set_name", &CommandBuffer_set_name);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::get_sizeInBytes", &CommandBuffer_get_sizeInBytes);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::Clear", &CommandBuffer_Clear);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh",
                         &CommandBuffer_INTERNAL_CALL_DrawMesh);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::DrawRenderer", &CommandBuffer_DrawRenderer);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTarget",
                         &CommandBuffer_INTERNAL_CALL_SetRenderTarget);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_Blit", &CommandBuffer_INTERNAL_CALL_Blit);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget",
                         &CommandBuffer_INTERNAL_CALL_ClearRenderTarget);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::GetTemporaryRT", &CommandBuffer_GetTemporaryRT);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::ReleaseTemporaryRT", &CommandBuffer_ReleaseTemporaryRT);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::SetGlobalFloat", &CommandBuffer_SetGlobalFloat);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalVector);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalMatrix);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalTexture",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalTexture);
    RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::IssuePluginEvent", &CommandBuffer_IssuePluginEvent);
    RegisterInternalCall("OrvexEngine.Camera::AddCommandBuffer", &Camera_AddCommandBuffer);
    RegisterInternalCall("OrvexEngine.Camera::RemoveCommandBuffer", &Camera_RemoveCommandBuffer);
    RegisterInternalCall("OrvexEngine.Camera::RemoveCommandBuffers", &Camera_RemoveCommandBuffers);
    RegisterInternalCall("OrvexEngine.Camera::RemoveAllCommandBuffers", &Camera_RemoveAllCommandBuffers);
    RegisterInternalCall("OrvexEngine.Camera::get_commandBufferCount", &Camera_get_commandBufferCount);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineCommandBufferBindings);
