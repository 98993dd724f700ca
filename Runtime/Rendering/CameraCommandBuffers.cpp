/*
 * Maps a camera's instance ID to one buffer list per event, with one reference held for each list
 * entry. Adding is the sole step that creates a camera's entry; the other functions look it up
 * with find and do nothing without one. For rendering, a caller fetches an event's list, replays
 * it, and later has the camera's temporaries released.
 */
#include "Runtime/Rendering/CameraCommandBuffers.h"

#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"

#include <map>

namespace CameraCommandBuffersDetail
{
struct EventLists
{
    EventLists()
    {
        for (CommandBufferList& list : lists)
            list.set_memory_label(kMemRenderer);
    }
    CommandBufferList lists[kCameraEventCount];
};

// By camera instance ID: a camera that never gets a buffer costs nothing.
std::map<SInt32, EventLists>& AllLists()
{
    // Map nodes do not move, so a list pointer handed out survives other cameras being added,
    // until its own camera's entry is erased.
    static std::map<SInt32, EventLists> s_Lists;
    return s_Lists;
}
} // namespace CameraCommandBuffersDetail

void AddCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || event < 0 || event >= kCameraEventCount)
        return;
    // One reference per entry: a buffer added twice is retained twice and runs twice.
    buffer->Retain();
    CameraCommandBuffersDetail::AllLists()[camera.GetInstanceID()].lists[event].push_back(buffer);
}

void RemoveCameraCommandBuffer(Camera& camera, int event, RenderingCommandBuffer* buffer)
{
    using namespace CameraCommandBuffersDetail;
    if (event < 0 || event >= kCameraEventCount)
        return;
    const auto found = AllLists().find(camera.GetInstanceID());
    if (found == AllLists().end())
        return;
    CommandBufferList& list = found->second.lists[event];
    // Backwards, so an erase shifts only entries already checked: removing A from [A, B, A] erases
    // index 2, passes B, then erases index 0.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i] != buffer)
            continue;
        list.erase(list.begin() + i);
        buffer->Release();
    }
}

void RemoveAllCameraCommandBuffers(Camera& camera)
{
    using namespace CameraCommandBuffersDetail;
    const auto found = AllLists().find(camera.GetInstanceID());
    if (found == AllLists().end())
        return;
    // Released after the entry is gone: a buffer's destruction must not see a half-emptied list.
    EventLists lists = std::move(found->second);
    AllLists().erase(found);
    for (CommandBufferList& list : lists.lists)
    {
        for (RenderingCommandBuffer* buffer : list)
            buffer->Release();
    }
}

const CommandBufferList* GetCameraCommandBuffers(const Camera& camera, int event)
{
    using namespace CameraCommandBuffersDetail;
    if (event < 0 || event >= kCameraEventCount)
        return nullptr;
    const auto found = AllLists().find(camera.GetInstanceID());
    // An entry outlives its last buffer, so an emptied list also has to give null.
    if (found == AllLists().end() || found->second.lists[event].empty())
        return nullptr;
    return &found->second.lists[event];
}

void RenderCameraEventCommandBuffers(const CommandBufferList& list, ShaderPassContext& context)
{
    // A buffer may remove itself or others while it runs: replay a referenced copy of the list.
    CommandBufferList buffers(list);
    // All are retained before the first runs: a buffer that an earlier one removes stays alive and
    // still executes in this replay.
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Retain();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Execute(context);
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

void ReleaseCameraCommandBufferTemporaries(const Camera& camera)
{
    using namespace CameraCommandBuffersDetail;
    const auto found = AllLists().find(camera.GetInstanceID());
    if (found == AllLists().end())
        return;
    for (CommandBufferList& list : found->second.lists)
    {
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaryRTs();
    }
}
