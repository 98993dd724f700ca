#pragma once
// The command buffers a camera runs at its events: one list per camera event (0 to 22), each
// holding a reference to its buffers. The camera's render runs a list when it reaches its event
// (RunCameraEvent) and hands every buffer's temporary render textures back when it is done.
//
//   AddCameraCommandBuffer(camera, kCameraEventAfterForwardOpaque, buffer);
//   RemoveCameraCommandBuffer(camera, kCameraEventAfterForwardOpaque, buffer);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class Camera;
class RenderingCommandBuffer;
struct ShaderPassContext;

typedef dynamic_array<RenderingCommandBuffer*> CommandBufferList;

// Events outside 0 to 22 and null buffers are ignored.
void AddCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer);
// Every entry of the buffer in that event's list.
void RemoveCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer);
// Every buffer of every list of the camera (when the camera is destroyed).
void RemoveAllCameraCommandBuffers(Camera& camera);
// Null when the camera has no buffers at that event.
const CommandBufferList* GetCameraCommandBuffers(const Camera& camera, int event);

// Replays the event's buffers in list order; nothing for an empty list.
void RenderCameraEventCommandBuffers(const CommandBufferList& list, ShaderPassContext& context);
// The temporary render textures of every buffer of the camera back to the pool.
void ReleaseCameraCommandBufferTemporaries(const Camera& camera);
