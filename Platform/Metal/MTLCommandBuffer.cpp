/*
 * Records Metal-style command buffers into Vulkan ones, submits them and reports their completion.
 * A queue makes buffers, and a buffer opens one encoder at a time, which has to end before the
 * next can be opened. Encoders hand the resources they use to Retain, and Complete lets go of
 * them. Commit submits the work with a fence and appends the buffer to the queue's in-flight list,
 * which is worked off from the front by the completion thread or by a caller of
 * commitAndWaitUntilCompleted. Full barriers separate the encoders, and the image commands here
 * all name the general layout.
 */
#include "Platform/Metal/MTLCommandBuffer.h"

#include "Platform/Metal/MTLWindowPresenter.h"

#include <algorithm>

// Vulkan's records are filled by naming their type and then the members that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace MTLCommandBufferDetail
{
VkCompareOp ToVk(MTLCompareFunction function)
{
    // The two enumerations have the same order.
    return VkCompareOp(function);
}

VkStencilOp ToVk(MTLStencilOperation operation)
{
    switch (operation)
    {
        case MTLStencilOperationKeep: return VK_STENCIL_OP_KEEP;
        case MTLStencilOperationZero: return VK_STENCIL_OP_ZERO;
        case MTLStencilOperationReplace: return VK_STENCIL_OP_REPLACE;
        case MTLStencilOperationIncrementClamp: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
        case MTLStencilOperationDecrementClamp: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
        case MTLStencilOperationInvert: return VK_STENCIL_OP_INVERT;
        case MTLStencilOperationIncrementWrap: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
        case MTLStencilOperationDecrementWrap: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
    }
    // Reached only by a value outside the enumeration; keeping the stencil value is the choice
    // that changes nothing.
    return VK_STENCIL_OP_KEEP;
}

VkPrimitiveTopology ToVk(MTLPrimitiveType type)
{
    switch (type)
    {
        case MTLPrimitiveTypePoint: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case MTLPrimitiveTypeLine: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case MTLPrimitiveTypeLineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case MTLPrimitiveTypeTriangle: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case MTLPrimitiveTypeTriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    }
    // A value outside the enumeration draws as a triangle list.
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkAttachmentLoadOp ToVk(MTLLoadAction action)
{
    switch (action)
    {
        case MTLLoadActionLoad: return VK_ATTACHMENT_LOAD_OP_LOAD;
        case MTLLoadActionClear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
        // Shares the answer below with values outside the enumeration: the old contents may be
        // lost.
        case MTLLoadActionDontCare: break;
    }
    return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
}

VkAttachmentStoreOp ToVk(MTLStoreAction action)
{
    // Vulkan writes the resolve target whatever the store operation is, so a plain multisample
    // resolve can drop the multisampled contents. MTLStoreActionStoreAndMultisampleResolve falls
    // to the other side and keeps both.
    return action == MTLStoreActionDontCare || action == MTLStoreActionMultisampleResolve
               ? VK_ATTACHMENT_STORE_OP_DONT_CARE
               : VK_ATTACHMENT_STORE_OP_STORE;
}

bool Resolves(MTLStoreAction action)
{
    // Separate from ToVk because Vulkan has no store operation that resolves: the encoder sets up
    // the resolve target itself when this answers true.
    return action == MTLStoreActionMultisampleResolve || action == MTLStoreActionStoreAndMultisampleResolve;
}

VkImageSubresourceLayers Layers(const MTLTexture& texture, uint32_t level, uint32_t slice)
{
    // A texture with both depth and stencil is copied by its depth aspect alone, since a copy
    // between a buffer and an image may name only one aspect. Colour and stencil-only textures
    // keep the aspects they have. The trailing 1 selects a single array slice.
    VkImageAspectFlags aspect = texture.GetAspects();
    if ((aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0)
        aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    return VkImageSubresourceLayers{aspect, level, slice, 1};
}
} // namespace MTLCommandBufferDetail

// Makes all earlier writes visible to all later commands, in any stage. The scope follows
// submission order on the queue, so a barrier at the start of one buffer also covers buffers
// submitted before it. It changes no image layout, which works because the commands here leave
// images in the general one.
void MTLRecordFullBarrier(VkCommandBuffer commands)
{
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// --- Queue -------------------------------------------------------------------------------------

MTLCommandQueue::MTLCommandQueue(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device))
{
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets a single buffer of the pool be reset, which vkBeginCommandBuffer does by itself when
    // Allocate hands out a finished one.
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = m_Device->GetQueueFamily();
    vkCreateCommandPool(m_Device->GetVkDevice(), &info, nullptr, &m_Pool);
    // The thread captures a bare pointer and holds no reference, so it does not keep the queue
    // alive; the destructor has to end it.
    m_Thread = std::thread([this] { CompletionLoop(); });
}

MTLCommandQueue::~MTLCommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the lock the thread waits with, so the change cannot fall between its check of
        // the condition and its sleep and be missed.
        m_Stopping = true;
    }
    m_Wake.notify_all();
    // The last reference may go on the completion thread itself, with its last command buffer:
    // the thread is left to end on its own, and told not to look at the queue again.
    if (m_Thread.get_id() == std::this_thread::get_id())
    {
        *m_DestroyedOnCompletionThread = true;
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program.
        m_Thread.detach();
    }
    else if (m_Thread.joinable())
        m_Thread.join();
    // Destroying the pool frees the buffers it still has.
    vkDestroyCommandPool(m_Device->GetVkDevice(), m_Pool, nullptr);
    // All fences are back in m_Fences by now: each buffer holds a reference to the queue and
    // returns its fence in its destructor.
    for (VkFence fence : m_Fences)
        vkDestroyFence(m_Device->GetVkDevice(), fence, nullptr);
}

VkCommandBuffer MTLCommandQueue::Allocate()
{
    // Buffers the GPU has finished with are recorded again (beginning one resets it): a frame
    // takes no new Vulkan command buffer once the first frames have made theirs.
    std::lock_guard<std::mutex> lock(m_PoolMutex);
    // Freeing touches the pool, and Vulkan wants a pool used by one thread at a time, so it is
    // done here on the allocating thread and not in Free.
    if (!m_Discarded.empty())
    {
        vkFreeCommandBuffers(m_Device->GetVkDevice(), m_Pool, uint32_t(m_Discarded.size()), m_Discarded.data());
        m_Discarded.clear();
    }
    if (!m_Finished.empty())
    {
        VkCommandBuffer commands = m_Finished.back();
        m_Finished.pop_back();
        return commands;
    }
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_Pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    // A null answer is carried along by the command buffer, and Commit then takes its failure path
    // instead of submitting.
    if (vkAllocateCommandBuffers(m_Device->GetVkDevice(), &allocate, &commands) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return commands;
}

void MTLCommandQueue::Free(VkCommandBuffer commands, VkFence fence, bool executed)
{
    // A buffer may go on the completion thread while the main thread records another one of the
    // pool: it waits here, unused, until the thread that records takes it again (one that was
    // never committed, perhaps still recording, is freed then). The pool stays the recording
    // thread's alone.
    std::lock_guard<std::mutex> lock(m_PoolMutex);
    // A buffer that was committed goes to m_Finished to be recorded again, any other to
    // m_Discarded to be freed by the next Allocate.
    if (commands != VK_NULL_HANDLE)
        (executed ? m_Finished : m_Discarded).push_back(commands);
    // The fence is null when the buffer was never committed or none could be made. Others are
    // stored as they are, perhaps still signalled, and TakeFence resets them.
    if (fence != VK_NULL_HANDLE)
        m_Fences.push_back(fence);
}

// Answers an unsignalled fence, taken from the returned ones if possible and otherwise newly made;
// null when Vulkan cannot make one. The lock covers only the list, as the popped fence belongs to
// this call alone.
VkFence MTLCommandQueue::TakeFence()
{
    VkFence fence = VK_NULL_HANDLE;
    {
        std::lock_guard<std::mutex> lock(m_PoolMutex);
        if (!m_Fences.empty())
        {
            fence = m_Fences.back();
            m_Fences.pop_back();
        }
    }
    VkDevice device = m_Device->GetVkDevice();
    if (fence != VK_NULL_HANDLE)
    {
        // Nothing waits for a fence any more once its buffer is gone.
        if (vkResetFences(device, 1, &fence) == VK_SUCCESS)
            return fence;
        // A fence that could not be reset may still be signalled and would report its next buffer
        // as finished too early, so it is replaced by a new one.
        vkDestroyFence(device, fence, nullptr);
        fence = VK_NULL_HANDLE;
    }
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(device, &info, nullptr, &fence) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return fence;
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    // The buffer takes a shared reference to the queue, so the queue outlives its buffers. The
    // queue itself must be owned by a shared_ptr for shared_from_this to work.
    return std::shared_ptr<MTLCommandBuffer>(new MTLCommandBuffer(shared_from_this()));
}

// Adds a submitted buffer to the end of the in-flight list. The order of this list is the order in
// which completion handlers run.
void MTLCommandQueue::Submit(std::shared_ptr<MTLCommandBuffer> buffer)
{
    // Read before the pointer is moved into the list. A buffer its committer completes needs no
    // wake-up here, because that thread checks the front of the list itself in CompleteInTurn.
    const bool forTheThread = !buffer->m_CompletedByCommitter;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_InFlight.push_back(std::move(buffer));
    }
    if (forTheThread)
        m_Wake.notify_all();
}

// Takes the finished buffer off the list and wakes whoever is responsible for the new front. The
// caller must still hold its own reference to the buffer: if the list had the last one, the buffer
// and perhaps the queue would be destroyed here with m_Mutex held.
void MTLCommandQueue::PopCompleted()
{
    bool next = false;
    bool committers = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_InFlight.pop_front();
        next = !m_InFlight.empty();
        committers = next && m_InFlight.front()->m_CompletedByCommitter;
    }
    // Several committers may be waiting, so all are woken; the one whose buffer is now at the
    // front goes on and the rest sleep again.
    if (committers)
        m_Turn.notify_all();
    else if (next)
        m_Wake.notify_all();
}

// Completes a buffer on the thread that committed it, but only once it has reached the front. If
// buffer A is still in flight for the completion thread and B was committed with a wait, B's
// handlers run after A's even if B's fence was seen first.
void MTLCommandQueue::CompleteInTurn(const std::shared_ptr<MTLCommandBuffer>& buffer, bool failed)
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The list cannot be empty here, because this buffer stays in it until PopCompleted below.
        m_Turn.wait(lock, [&] { return m_InFlight.front() == buffer; });
    }
    buffer->Complete(failed);
    PopCompleted();
}

void MTLCommandQueue::CompletionLoop()
{
    bool destroyed = false;
    // The flag lives on this thread's stack, so it can still be read after the queue and its
    // members are gone.
    m_DestroyedOnCompletionThread = &destroyed;
    for (;;)
    {
        std::shared_ptr<MTLCommandBuffer> next;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The buffers its committers complete are theirs: the thread waits behind them.
            m_Wake.wait(lock, [this] {
                return m_Stopping || (!m_InFlight.empty() && !m_InFlight.front()->m_CompletedByCommitter);
            });
            // Stopping: nothing is in flight any more (each buffer holds the queue).
            if (m_InFlight.empty() || m_InFlight.front()->m_CompletedByCommitter)
                return;
            // A second reference, which keeps the buffer alive when PopCompleted removes it from
            // the list.
            next = m_InFlight.front();
        }
        // Waits without m_Mutex, so other threads can go on committing. Any result but success,
        // such as a lost device, completes the buffer with the error status.
        const VkResult waited = vkWaitForFences(m_Device->GetVkDevice(), 1, &next->m_Fence, VK_TRUE, UINT64_MAX);
        next->Complete(waited != VK_SUCCESS);
        PopCompleted();
        // This may drop the last reference to the buffer and, through it, to the queue, whose
        // destructor then runs on this thread. Nothing after this line may touch a member until
        // the flag has been checked.
        next.reset();
        if (destroyed)
            return;
    }
}

// --- Command buffer ----------------------------------------------------------------------------

MTLCommandBuffer::MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue) : m_Queue(std::move(queue))
{
    m_Commands = m_Queue->Allocate();
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each recording is submitted at most once: Commit refuses a second time, and a reused buffer
    // is begun anew.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(m_Commands, &begin);
    // What was submitted before (transfers included) is complete for this buffer's commands.
    MTLRecordFullBarrier(m_Commands);
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    // The status tells the queue whether the recording was closed by Commit and can be reused, or
    // was left open and has to be freed.
    m_Queue->Free(m_Commands, m_Fence, m_Status != MTLCommandBufferStatusNotEnqueued);
}

std::shared_ptr<MTLRenderCommandEncoder>
MTLCommandBuffer::renderCommandEncoder(const MTLRenderPassDescriptor& descriptor)
{
    // Two encoders would mix their commands in one Vulkan buffer, so a second one is refused until
    // the first has called EncoderEnded. After a commit no encoder is given out at all.
    if (m_EncoderOpen || m_Status != MTLCommandBufferStatusNotEnqueued)
        return nullptr;
    m_EncoderOpen = true;
    return std::shared_ptr<MTLRenderCommandEncoder>(new MTLRenderCommandEncoder(shared_from_this(), descriptor));
}

std::shared_ptr<MTLBlitCommandEncoder> MTLCommandBuffer::blitCommandEncoder()
{
    if (m_EncoderOpen || m_Status != MTLCommandBufferStatusNotEnqueued)
        return nullptr;
    m_EncoderOpen = true;
    return std::shared_ptr<MTLBlitCommandEncoder>(new MTLBlitCommandEncoder(shared_from_this()));
}

// Called by both encoder kinds from endEncoding, after their last command has been recorded.
void MTLCommandBuffer::EncoderEnded()
{
    m_EncoderOpen = false;
}

void MTLCommandBuffer::addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler)
{
    // Empty handlers, and handlers that come after the commit, are dropped without notice. From
    // the commit on, Complete may be going through the list on another thread.
    if (m_Status == MTLCommandBufferStatusNotEnqueued && handler)
        m_Handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(std::shared_ptr<MTLDrawable> drawable)
{
    // Drawables count only before the commit, because Commit is what records their copy into the
    // window's image.
    if (m_Status == MTLCommandBufferStatusNotEnqueued && drawable != nullptr)
        m_Drawables.push_back(std::move(drawable));
}

void MTLCommandBuffer::commit()
{
    Commit(false);
}

// Commits and completes on the calling thread, which saves the hand-over to the completion thread.
// Handlers therefore run on the caller, before this returns.
void MTLCommandBuffer::commitAndWaitUntilCompleted()
{
    if (m_Status != MTLCommandBufferStatusNotEnqueued)
    {
        // Someone has committed the buffer already and its completion is arranged, so this only
        // waits for it.
        waitUntilCompleted();
        return;
    }
    // When the submission fails, Commit has completed the buffer with an error, so no fence is
    // left to wait for.
    if (!Commit(true))
        return;
    const VkResult waited = vkWaitForFences(m_Queue->device()->GetVkDevice(), 1, &m_Fence, VK_TRUE, UINT64_MAX);
    m_Queue->CompleteInTurn(shared_from_this(), waited != VK_SUCCESS);
}

// Closes the recording, submits it and hands the buffer on for completion. completedByCommitter
// says that the calling thread will call CompleteInTurn; otherwise the completion thread does the
// work. The answer is true only if this call submitted the buffer.
bool MTLCommandBuffer::Commit(bool completedByCommitter)
{
    if (m_Status != MTLCommandBufferStatusNotEnqueued)
        return false;
    // Drawables shown in a window close the buffer with the copy into the window's next image,
    // and are presented once it is submitted.
    std::vector<std::shared_ptr<MTLWindowPresenter>> presenting;
    std::vector<VkSemaphore> signal;
    for (const auto& drawable : m_Drawables)
    {
        std::shared_ptr<MTLWindowPresenter> presenter = drawable->GetWindowPresenter();
        // The copy is recorded into this buffer, so this has to come before vkEndCommandBuffer.
        // EncodeCopy is also given the list of semaphores the submission will signal. A presenter
        // whose copy was not recorded is left out of presenting.
        if (presenter != nullptr && drawable->texture() != nullptr &&
            presenter->EncodeCopy(m_Commands, *drawable->texture(), signal))
            presenting.push_back(std::move(presenter));
    }
    vkEndCommandBuffer(m_Commands);
    const std::shared_ptr<MTLDevice>& device = m_Queue->device();
    m_Fence = m_Queue->TakeFence();
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &m_Commands;
    submit.signalSemaphoreCount = uint32_t(signal.size());
    submit.pSignalSemaphores = signal.data();
    // Stays in place when the command buffer or the fence is missing, which leads to the same
    // failure path as a refused submission.
    VkResult result = VK_ERROR_INITIALIZATION_FAILED;
    if (m_Commands != VK_NULL_HANDLE && m_Fence != VK_NULL_HANDLE)
    {
        // Vulkan requires that a queue is used by one thread at a time, and the device's queue may
        // be shared by several command queues.
        std::lock_guard<std::mutex> lock(device->GetQueueMutex());
        result = vkQueueSubmit(device->GetVkQueue(), 1, &submit, m_Fence);
        device->CountSubmission();
    }
    for (const std::shared_ptr<MTLWindowPresenter>& presenter : presenting)
    {
        // Presenting comes after the submission that writes the image. If that failed, the copy
        // will not run, and the presenter is told to give the image up.
        if (result == VK_SUCCESS)
            presenter->QueuePresent();
        else
            presenter->Abandon();
    }
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        // Set together with the status, so a waiter that sees the committed status also knows
        // whether the fence will ever signal.
        m_Submitted = result == VK_SUCCESS;
        m_Status = MTLCommandBufferStatusCommitted;
    }
    if (result != VK_SUCCESS)
    {
        // The buffer never enters the in-flight list. Its handlers run right here on the
        // committing thread, possibly ahead of those of earlier buffers.
        Complete(true);
        return false;
    }
    // Has to be set before Submit, because the completion thread reads it as soon as the buffer is
    // in the list.
    m_CompletedByCommitter = completedByCommitter;
    m_Queue->Submit(shared_from_this());
    return true;
}

// Runs once per committed buffer: after its fence wait, or at once when the submission failed. The
// status changes last, so whoever waits for completion finds the handlers done and the resources
// released. For the same reason a handler must not wait for its own buffer, as it would wait for
// itself.
void MTLCommandBuffer::Complete(bool failed)
{
    for (auto& drawable : m_Drawables)
        drawable->OnPresented();
    // No lock is held here, so a handler may ask for the status; it still reads as committed.
    for (auto& handler : m_Handlers)
        handler(*this);
    // Handlers may have captured references, even to this buffer, and clearing the list breaks
    // such cycles.
    m_Handlers.clear();
    m_Drawables.clear();
    // Until now these references kept the textures, buffers and pipelines alive for the GPU.
    m_Retained.clear();
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_Status = failed ? MTLCommandBufferStatusError : MTLCommandBufferStatusCompleted;
    }
    m_Completed.notify_all();
}

void MTLCommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_StatusMutex);
    // Before a commit there is nothing to wait for, and waiting would block without end if nobody
    // committed.
    if (m_Status == MTLCommandBufferStatusNotEnqueued)
        return;
    const auto done = [this] {
        return m_Status == MTLCommandBufferStatusCompleted || m_Status == MTLCommandBufferStatusError;
    };
    if (done())
        return;
    // The GPU's end is waited for here too, not only on the completion thread: both threads wake
    // as the fence signals, so the completion's handlers have mostly run by the time this thread
    // looks, instead of this thread waking only after the completion thread has woken and run them.
    if (m_Submitted)
    {
        // Complete needs this mutex to set the status, so it must not be held during a long GPU
        // wait. The fence stays valid meanwhile, since it is returned only by this buffer's
        // destructor.
        lock.unlock();
        vkWaitForFences(m_Queue->device()->GetVkDevice(), 1, &m_Fence, VK_TRUE, UINT64_MAX);
        lock.lock();
    }
    // The signalled fence alone is not enough, as the handlers may still be running. The condition
    // is checked before sleeping, so a completion that came while the lock was released is not
    // missed.
    m_Completed.wait(lock, done);
}

MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_Status;
}

// --- Render encoder ----------------------------------------------------------------------------

MTLRenderCommandEncoder::MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commands,
                                                 const MTLRenderPassDescriptor& descriptor)
    : m_Commands(std::move(commands)), m_Vk(m_Commands->GetVkCommandBuffer()), m_Descriptor(descriptor)
{
    using namespace MTLCommandBufferDetail;
    // The largest value stands for "no attachment seen yet", so that the first real size replaces
    // it.
    uint32_t width = UINT32_MAX;
    uint32_t height = UINT32_MAX;
    auto fit = [&](const MTLRenderPassAttachmentDescriptor& a) {
        if (a.texture == nullptr)
            return;
        // The pass takes the smallest size among its attachments, measured at the mip level used.
        // A texture 1024 wide at level 3 gives 1024 >> 3 = 128; one 4 wide gives 0, which is
        // raised to 1.
        width = std::min(width, std::max(1U, a.texture->width() >> a.level));
        height = std::min(height, std::max(1U, a.texture->height() >> a.level));
        m_Commands->Retain(a.texture);
        if (a.resolveTexture != nullptr)
            m_Commands->Retain(a.resolveTexture);
    };
    // One past the highest slot in use, not the number of textures: with slots 0 and 2 filled it
    // is 3, so that slot 2 keeps its index in the shader's outputs.
    uint32_t colorCount = 0;
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        fit(descriptor.colorAttachments[i]);
        if (descriptor.colorAttachments[i].texture != nullptr)
            colorCount = i + 1;
    }
    fit(descriptor.depthAttachment);
    fit(descriptor.stencilAttachment);
    // A pass without any attachment gets an area of 1 by 1.
    m_Width = width == UINT32_MAX ? 1 : width;
    m_Height = height == UINT32_MAX ? 1 : height;

    for (uint32_t i = 0; i < colorCount; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor& a = descriptor.colorAttachments[i];
        VkRenderingAttachmentInfo& info = m_Colors[i];
        info = VkRenderingAttachmentInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        // An empty slot between used ones keeps its null view, which Vulkan takes as an attachment
        // that is not written.
        if (a.texture == nullptr)
            continue;
        info.imageView = a.texture->GetAttachmentView(a.level, a.slice, VK_IMAGE_ASPECT_COLOR_BIT);
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = ToVk(a.loadAction);
        info.storeOp = ToVk(a.storeAction);
        info.clearValue.color.float32[0] = float(a.clearColor.red);
        info.clearValue.color.float32[1] = float(a.clearColor.green);
        info.clearValue.color.float32[2] = float(a.clearColor.blue);
        info.clearValue.color.float32[3] = float(a.clearColor.alpha);
        // Vulkan resolves only from a multisampled image, so both a target and more than one
        // sample are needed.
        if (Resolves(a.storeAction) && a.resolveTexture != nullptr && a.texture->sampleCount() > 1)
        {
            info.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
            info.resolveImageView =
                a.resolveTexture->GetAttachmentView(a.resolveLevel, a.resolveSlice, VK_IMAGE_ASPECT_COLOR_BIT);
            info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
        }
    }
    // The depth texture carries the stencil aspect too: a pass with both attaches it for both.
    const auto& depthTexture = descriptor.depthAttachment.texture;
    const auto& stencilTexture = descriptor.stencilAttachment.texture;
    m_HasDepth = depthTexture != nullptr;
    m_HasStencil = stencilTexture != nullptr;
    VkRenderingAttachmentInfo& depth = m_DepthInfo;
    VkRenderingAttachmentInfo& stencil = m_StencilInfo;
    depth = VkRenderingAttachmentInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    stencil = VkRenderingAttachmentInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (m_HasDepth)
    {
        // The view covers all aspects of the texture, because the stencil part below may use the
        // same view.
        depth.imageView = depthTexture->GetAttachmentView(descriptor.depthAttachment.level,
                                                          descriptor.depthAttachment.slice, depthTexture->GetAspects());
        depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        depth.loadOp = ToVk(descriptor.depthAttachment.loadAction);
        depth.storeOp = ToVk(descriptor.depthAttachment.storeAction);
        depth.clearValue.depthStencil.depth = float(descriptor.depthAttachment.clearDepth);
        depth.clearValue.depthStencil.stencil = descriptor.stencilAttachment.clearStencil;
    }
    if (m_HasStencil)
    {
        const std::shared_ptr<MTLTexture>& image = m_HasDepth ? depthTexture : stencilTexture;
        // Vulkan requires the same view for depth and stencil when a pass has both, so the depth
        // view is taken again. A view of the stencil aspect alone is made only when there is no
        // depth attachment.
        stencil.imageView =
            m_HasDepth ? depth.imageView
                       : image->GetAttachmentView(descriptor.stencilAttachment.level,
                                                  descriptor.stencilAttachment.slice, VK_IMAGE_ASPECT_STENCIL_BIT);
        stencil.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        stencil.loadOp = ToVk(descriptor.stencilAttachment.loadAction);
        stencil.storeOp = ToVk(descriptor.stencilAttachment.storeAction);
        stencil.clearValue.depthStencil.depth = float(descriptor.depthAttachment.clearDepth);
        stencil.clearValue.depthStencil.stencil = descriptor.stencilAttachment.clearStencil;
    }
    // The structure points into members of this encoder and is read later by BeginPass, so those
    // members must stay in place until the pass has begun.
    m_Rendering = VkRenderingInfo{VK_STRUCTURE_TYPE_RENDERING_INFO};
    m_Rendering.renderArea = {{0, 0}, {m_Width, m_Height}};
    m_Rendering.layerCount = 1;
    m_Rendering.colorAttachmentCount = colorCount;
    m_Rendering.pColorAttachments = m_Colors;
    m_Rendering.pDepthAttachment = m_HasDepth ? &m_DepthInfo : nullptr;
    m_Rendering.pStencilAttachment = m_HasStencil ? &m_StencilInfo : nullptr;
    // The pass itself begins with its first draw, once that draw's pipeline is bound (BeginPass);
    // the dynamic state below holds across the pass's start.
    setViewport(MTLViewport{0.0, 0.0, double(m_Width), double(m_Height), 0.0, 1.0});
    setScissorRect(MTLScissorRect{0, 0, m_Width, m_Height});
    // Depth bias is dynamic state that the draws do not set themselves, so it gets a defined start
    // value here in case setDepthBias is never called.
    vkCmdSetDepthBias(m_Vk, 0.0F, 0.0F, 0.0F);
    vkCmdSetDepthBiasEnable(m_Vk, VK_FALSE);
}

MTLRenderCommandEncoder::~MTLRenderCommandEncoder()
{
    // Closes an encoder dropped without an explicit end; after endEncoding this does nothing.
    endEncoding();
}

void MTLRenderCommandEncoder::BeginPass()
{
    // Begun with the first draw's pipeline already bound, the pass starts with everything the
    // driver needs to know of its drawing (its sample count among them), so the load actions'
    // clears join the pass's first draws as one piece of work. A driver that learns the sample
    // count only at the draw starts the drawing over: it finishes the clears on their own first.
    if (m_Begun)
        return;
    m_Begun = true;
    vkCmdBeginRendering(m_Vk, &m_Rendering);
}

void MTLRenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state)
{
    // Only remembered, like the depth-stencil state, stencil reference, cull mode, winding and
    // fill mode below. PrepareDraw records them with each draw, so they may be set in any order
    // and a change affects only later draws.
    m_Pipeline = state;
}

void MTLRenderCommandEncoder::setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& state)
{
    m_DepthStencil = state;
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    m_StencilReference = value;
}

void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode)
{
    m_CullMode = mode;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding winding)
{
    m_Winding = winding;
}

void MTLRenderCommandEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    m_FillMode = mode;
}

void MTLRenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    if (m_Ended)
        return;
    // The clamp alone does not turn the bias on: it only limits a bias that the other two values
    // produce.
    vkCmdSetDepthBiasEnable(m_Vk, bias != 0.0F || slopeScale != 0.0F ? VK_TRUE : VK_FALSE);
    // Vulkan takes the clamp before the slope factor, the reverse of this method's parameters.
    vkCmdSetDepthBias(m_Vk, bias, clamp, slopeScale);
}

void MTLRenderCommandEncoder::setViewport(const MTLViewport& viewport)
{
    if (m_Ended)
        return;
    // Metal's normalised Y points up: the viewport is flipped (a negative height), which keeps
    // the window's origin at the top left.
    VkViewport vk;
    vk.x = float(viewport.originX);
    // With origin 0 and height 600 this gives y = 600 and height -600: normalised Y of +1 lands on
    // row 0 and -1 on row 600.
    vk.y = float(viewport.originY + viewport.height);
    vk.width = float(viewport.width);
    vk.height = -float(viewport.height);
    vk.minDepth = float(viewport.znear);
    vk.maxDepth = float(viewport.zfar);
    vkCmdSetViewport(m_Vk, 0, 1, &vk);
}

void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    if (m_Ended)
        return;
    // The origin is clamped first so that the subtractions below cannot wrap. On a target 800
    // wide, x = 700 with width 200 becomes width 100, and x = 900 becomes x = 800 with width 0.
    const uint32_t x = std::min(rect.x, m_Width);
    const uint32_t y = std::min(rect.y, m_Height);
    VkRect2D vk{{int32_t(x), int32_t(y)}, {std::min(rect.width, m_Width - x), std::min(rect.height, m_Height - y)}};
    vkCmdSetScissor(m_Vk, 0, 1, &vk);
}

void MTLRenderCommandEncoder::setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    // Indices beyond the table are ignored. Stage 0 holds the vertex arguments and stage 1 the
    // fragment arguments, matching the descriptor set numbers in PrepareDraw.
    if (index < kMTLMaxBufferArgumentIndex)
    {
        m_Stages[0].buffers[index] = buffer;
        m_Stages[0].offsets[index] = offset;
    }
}

void MTLRenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    // Keeps the bound buffer and moves only its offset. Earlier draws are not affected, since
    // their offsets were already recorded.
    if (index < kMTLMaxBufferArgumentIndex)
        m_Stages[0].offsets[index] = offset;
}

void MTLRenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    if (index < kMTLMaxBufferArgumentIndex)
    {
        m_Stages[1].buffers[index] = buffer;
        m_Stages[1].offsets[index] = offset;
    }
}

void MTLRenderCommandEncoder::setVertexTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index)
{
    // Textures and samplers have separate tables but share an index: PrepareDraw joins the two
    // with the same index into one descriptor.
    if (index < kMTLMaxTextureArgumentIndex)
        m_Stages[0].textures[index] = texture;
}

void MTLRenderCommandEncoder::setFragmentTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index)
{
    if (index < kMTLMaxTextureArgumentIndex)
        m_Stages[1].textures[index] = texture;
}

void MTLRenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index)
{
    if (index < kMTLMaxTextureArgumentIndex)
        m_Stages[0].samplers[index] = sampler;
}

void MTLRenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index)
{
    if (index < kMTLMaxTextureArgumentIndex)
        m_Stages[1].samplers[index] = sampler;
}

// Records everything a draw depends on: pipeline, start of the pass, descriptors, vertex buffers
// and dynamic state. Answers false, with nothing recorded, when the encoder has ended or there is
// no usable pipeline; the caller must then not draw.
bool MTLRenderCommandEncoder::PrepareDraw(MTLPrimitiveType type)
{
    using namespace MTLCommandBufferDetail;
    if (m_Ended || m_Pipeline == nullptr)
        return false;
    MTLDevice& device = *m_Commands->GetDevice();
    // The fill mode is part of the Vulkan pipeline here, so each mode may have its own.
    VkPipeline pipeline = m_Pipeline->GetVkPipeline(m_FillMode);
    if (pipeline == VK_NULL_HANDLE)
        return false;
    vkCmdBindPipeline(m_Vk, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    m_Commands->Retain(m_Pipeline);
    BeginPass();

    for (uint32_t set = 0; set < 2; ++set)
    {
        // Only the bindings the pipeline lists are written; arguments set for other indices are
        // ignored.
        const std::vector<uint32_t>& bindings = m_Pipeline->GetBindings(int(set));
        if (bindings.empty())
            continue;
        // Sized in full beforehand, because the writes keep pointers to elements of the other two
        // vectors, and growing those would move them.
        std::vector<VkWriteDescriptorSet> writes(bindings.size());
        std::vector<VkDescriptorBufferInfo> buffers(bindings.size());
        std::vector<VkDescriptorImageInfo> images(bindings.size());
        StageBindings& stage = m_Stages[set];
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            const uint32_t binding = bindings[i];
            VkWriteDescriptorSet& write = writes[i];
            write = VkWriteDescriptorSet{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            write.dstBinding = binding;
            write.descriptorCount = 1;
            // The binding number tells the kind: below the base it is a buffer index, from the
            // base on it is a texture index plus the base.
            if (binding < kMTLTextureBindingBase)
            {
                std::shared_ptr<MTLBuffer> buffer =
                    binding < kMTLMaxBufferArgumentIndex ? stage.buffers[binding] : nullptr;
                size_t offset = binding < kMTLMaxBufferArgumentIndex ? stage.offsets[binding] : 0;
                // A missing buffer, or an offset at or past its end, is replaced by the
                // placeholder, so the shader's binding still refers to something. The check also
                // keeps the subtraction below from going under zero.
                if (buffer == nullptr || offset >= buffer->length())
                {
                    buffer = device.GetPlaceholderBuffer();
                    offset = 0;
                }
                m_Commands->Retain(buffer);
                // The range runs to the buffer's end but is at most 65536 bytes: a buffer of
                // 100000 bytes at offset 256 has 99744 left and is bound with 65536.
                buffers[i] = VkDescriptorBufferInfo{buffer->GetVkBuffer(), offset,
                                                    std::min<VkDeviceSize>(buffer->length() - offset, 65536)};
                write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                write.pBufferInfo = &buffers[i];
            }
            else
            {
                const uint32_t index = binding - kMTLTextureBindingBase;
                std::shared_ptr<MTLTexture> texture =
                    index < kMTLMaxTextureArgumentIndex ? stage.textures[index] : nullptr;
                std::shared_ptr<MTLSamplerState> sampler =
                    index < kMTLMaxTextureArgumentIndex ? stage.samplers[index] : nullptr;
                // A texture without a view for sampling cannot be put in a descriptor, so it is
                // treated like a missing one.
                if (texture == nullptr || texture->GetSampledView() == VK_NULL_HANDLE)
                    texture = device.GetPlaceholderTexture();
                if (sampler == nullptr)
                    sampler = device.GetPlaceholderSampler();
                m_Commands->Retain(texture);
                m_Commands->Retain(sampler);
                images[i] =
                    VkDescriptorImageInfo{sampler->GetVkSampler(), texture->GetSampledView(), VK_IMAGE_LAYOUT_GENERAL};
                write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                write.pImageInfo = &images[i];
            }
        }
        // The descriptors are pushed into the command buffer itself, so the vectors need to live
        // only for this call and no descriptor set has to be kept until the GPU is done.
        device.GetPushDescriptor()(m_Vk, VK_PIPELINE_BIND_POINT_GRAPHICS, m_Pipeline->GetVkLayout(), set,
                                   uint32_t(writes.size()), writes.data());
    }

    // Buffers read as vertex input are bound separately from descriptors, but they come from the
    // same vertex-stage table and use the same index.
    for (uint32_t index : m_Pipeline->GetVertexBufferIndices())
    {
        std::shared_ptr<MTLBuffer> buffer = index < kMTLMaxBufferArgumentIndex ? m_Stages[0].buffers[index] : nullptr;
        VkDeviceSize offset = index < kMTLMaxBufferArgumentIndex ? m_Stages[0].offsets[index] : 0;
        if (buffer == nullptr)
        {
            buffer = device.GetPlaceholderBuffer();
            offset = 0;
        }
        m_Commands->Retain(buffer);
        VkBuffer vk = buffer->GetVkBuffer();
        vkCmdBindVertexBuffers(m_Vk, index, 1, &vk, &offset);
    }

    vkCmdSetPrimitiveTopology(m_Vk, ToVk(type));
    vkCmdSetCullMode(m_Vk, m_CullMode == MTLCullModeFront  ? VK_CULL_MODE_FRONT_BIT
                           : m_CullMode == MTLCullModeBack ? VK_CULL_MODE_BACK_BIT
                                                           : VK_CULL_MODE_NONE);
    // With the flipped viewport, triangles appear on the screen as they do in Metal, so the
    // winding carries over by name.
    vkCmdSetFrontFace(m_Vk,
                      m_Winding == MTLWindingClockwise ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE);
    // Stands in when no depth-stencil state was set. It is declared outside the expression because
    // the reference below may refer to it for the rest of the method.
    const MTLDepthStencilDescriptor none;
    const MTLDepthStencilDescriptor& ds = m_DepthStencil != nullptr ? m_DepthStencil->descriptor() : none;
    // The test is on whenever there is a depth attachment, because Vulkan writes depth only with
    // the test enabled. The state's compare function and write flag then decide what happens.
    vkCmdSetDepthTestEnable(m_Vk, m_HasDepth ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthWriteEnable(m_Vk, m_HasDepth && ds.depthWriteEnabled ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthCompareOp(m_Vk, ToVk(ds.depthCompareFunction));
    // One described face is enough to enable the test, since Vulkan switches it for both faces
    // together.
    const bool stencil = m_HasStencil && (ds.frontFaceStencil != nullptr || ds.backFaceStencil != nullptr);
    vkCmdSetStencilTestEnable(m_Vk, stencil ? VK_TRUE : VK_FALSE);
    const MTLStencilDescriptor passThrough;
    const struct
    {
        VkStencilFaceFlags face;
        const MTLStencilDescriptor* descriptor;
    } faces[] = {{VK_STENCIL_FACE_FRONT_BIT, ds.frontFaceStencil.get()},
                 {VK_STENCIL_FACE_BACK_BIT, ds.backFaceStencil.get()}};
    for (const auto& face : faces)
    {
        const MTLStencilDescriptor& s = face.descriptor != nullptr ? *face.descriptor : passThrough;
        vkCmdSetStencilOp(m_Vk, face.face, ToVk(s.stencilFailureOperation), ToVk(s.depthStencilPassOperation),
                          ToVk(s.depthFailureOperation), ToVk(s.stencilCompareFunction));
        vkCmdSetStencilCompareMask(m_Vk, face.face, s.readMask);
        // A face without a descriptor gets write mask 0, so it leaves the stencil contents alone
        // while the other face may change them.
        vkCmdSetStencilWriteMask(m_Vk, face.face, face.descriptor != nullptr ? s.writeMask : 0);
        vkCmdSetStencilReference(m_Vk, face.face, m_StencilReference);
    }
    ++m_DrawCount;
    return true;
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                                             uint32_t instanceCount)
{
    // PrepareDraw comes last in the condition, so an empty draw neither begins the pass nor counts
    // as a draw.
    if (vertexCount == 0 || instanceCount == 0 || !PrepareDraw(type))
        return;
    vkCmdDraw(m_Vk, vertexCount, instanceCount, vertexStart, 0);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                                                    const std::shared_ptr<MTLBuffer>& indexBuffer,
                                                    size_t indexBufferOffset, uint32_t instanceCount,
                                                    int32_t baseVertex)
{
    if (indexCount == 0 || instanceCount == 0 || indexBuffer == nullptr || !PrepareDraw(type))
        return;
    // Retained here because PrepareDraw knows only the buffers in the argument tables, not the
    // index buffer.
    m_Commands->Retain(indexBuffer);
    vkCmdBindIndexBuffer(m_Vk, indexBuffer->GetVkBuffer(), indexBufferOffset,
                         indexType == MTLIndexTypeUInt16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    // The first index is 0 because the start is already given by the byte offset of the bound
    // index buffer.
    vkCmdDrawIndexed(m_Vk, indexCount, instanceCount, 0, baseVertex, 0);
}

void MTLRenderCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // Set first, so that a later call, the destructor's included, returns early and the pass is
    // ended only once.
    m_Ended = true;
    // A pass without draws still performs its load and store actions.
    BeginPass();
    vkCmdEndRendering(m_Vk);
    // Lets later encoders read what this pass wrote. It stands after the end of rendering so that
    // it covers the store and resolve writes too.
    MTLRecordFullBarrier(m_Vk);
    m_Commands->EncoderEnded();
}

// --- Blit encoder ------------------------------------------------------------------------------

MTLBlitCommandEncoder::MTLBlitCommandEncoder(std::shared_ptr<MTLCommandBuffer> commands)
    : m_Commands(std::move(commands)), m_Vk(m_Commands->GetVkCommandBuffer())
{
}

MTLBlitCommandEncoder::~MTLBlitCommandEncoder()
{
    endEncoding();
}

void MTLBlitCommandEncoder::copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice,
                                            uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            const std::shared_ptr<MTLBuffer>& destination, size_t destinationOffset,
                                            size_t destinationBytesPerRow)
{
    // A null source gives 0 here, and the check below turns it away together with formats that
    // have no pixel size.
    const uint32_t pixel = source != nullptr ? MTLPixelFormatBytesPerPixel(source->pixelFormat()) : 0;
    if (m_Ended || pixel == 0 || destination == nullptr || sourceSize.width == 0 || sourceSize.height == 0)
        return;
    // The last row needs only its pixels, not the whole stride. For 200 by 100 pixels of 4 bytes
    // with 1024 bytes per row, that is 1024 * 99 + 800 = 102176 bytes after the offset. The height
    // was checked above, so height - 1 does not wrap.
    const size_t needed =
        destinationOffset + destinationBytesPerRow * (sourceSize.height - 1) + size_t(sourceSize.width) * pixel;
    // A copy that would run past the buffer, or whose rows would overlap, is dropped without
    // notice.
    if (needed > destination->length() || destinationBytesPerRow < size_t(sourceSize.width) * pixel)
        return;
    VkBufferImageCopy copy{};
    copy.bufferOffset = destinationOffset;
    // Vulkan counts the row length in pixels: 1024 bytes at 4 bytes each become 256.
    copy.bufferRowLength = uint32_t(destinationBytesPerRow / pixel);
    copy.imageSubresource = MTLCommandBufferDetail::Layers(*source, sourceLevel, sourceSlice);
    copy.imageOffset = {int32_t(sourceOrigin.x), int32_t(sourceOrigin.y), int32_t(sourceOrigin.z)};
    copy.imageExtent = {sourceSize.width, sourceSize.height, std::max(1U, sourceSize.depth)};
    vkCmdCopyImageToBuffer(m_Vk, source->GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, destination->GetVkBuffer(), 1, &copy);
    // The copy runs only after the commit, so both ends are kept alive until the buffer completes,
    // even if the caller drops them now.
    m_Commands->Retain(source);
    m_Commands->Retain(destination);
}

void MTLBlitCommandEncoder::copyFromBuffer(const std::shared_ptr<MTLBuffer>& source, size_t sourceOffset,
                                           size_t sourceBytesPerRow, MTLSize sourceSize,
                                           const std::shared_ptr<MTLTexture>& destination, uint32_t destinationSlice,
                                           uint32_t destinationLevel, MTLOrigin destinationOrigin)
{
    const uint32_t pixel = destination != nullptr ? MTLPixelFormatBytesPerPixel(destination->pixelFormat()) : 0;
    if (m_Ended || pixel == 0 || source == nullptr || sourceSize.width == 0 || sourceSize.height == 0)
        return;
    // The same calculation as in copyFromTexture, here for the bytes read from the source.
    const size_t needed = sourceOffset + sourceBytesPerRow * (sourceSize.height - 1) + size_t(sourceSize.width) * pixel;
    if (needed > source->length() || sourceBytesPerRow < size_t(sourceSize.width) * pixel)
        return;
    VkBufferImageCopy copy{};
    copy.bufferOffset = sourceOffset;
    copy.bufferRowLength = uint32_t(sourceBytesPerRow / pixel);
    copy.imageSubresource = MTLCommandBufferDetail::Layers(*destination, destinationLevel, destinationSlice);
    copy.imageOffset = {int32_t(destinationOrigin.x), int32_t(destinationOrigin.y), int32_t(destinationOrigin.z)};
    copy.imageExtent = {sourceSize.width, sourceSize.height, std::max(1U, sourceSize.depth)};
    vkCmdCopyBufferToImage(m_Vk, source->GetVkBuffer(), destination->GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    m_Commands->Retain(source);
    m_Commands->Retain(destination);
}

void MTLBlitCommandEncoder::copyFromTextureToTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice,
                                                     uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                                     const std::shared_ptr<MTLTexture>& destination,
                                                     uint32_t destinationSlice, uint32_t destinationLevel,
                                                     MTLOrigin destinationOrigin)
{
    if (m_Ended || source == nullptr || destination == nullptr || sourceSize.width == 0 || sourceSize.height == 0)
        return;
    VkImageCopy copy{};
    copy.srcSubresource = MTLCommandBufferDetail::Layers(*source, sourceLevel, sourceSlice);
    copy.srcOffset = {int32_t(sourceOrigin.x), int32_t(sourceOrigin.y), int32_t(sourceOrigin.z)};
    copy.dstSubresource = MTLCommandBufferDetail::Layers(*destination, destinationLevel, destinationSlice);
    copy.dstOffset = {int32_t(destinationOrigin.x), int32_t(destinationOrigin.y), int32_t(destinationOrigin.z)};
    // A depth of 0 is taken as 1, since Vulkan does not accept an empty extent.
    copy.extent = {sourceSize.width, sourceSize.height, std::max(1U, sourceSize.depth)};
    vkCmdCopyImage(m_Vk, source->GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, destination->GetVkImage(),
                   VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    m_Commands->Retain(source);
    m_Commands->Retain(destination);
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture)
{
    // With a single level there is nothing to generate.
    if (m_Ended || texture == nullptr || texture->mipmapLevelCount() < 2)
        return;
    for (uint32_t slice = 0; slice < texture->arrayLength(); ++slice)
    {
        // Each level is scaled down from the one before it, so the levels of a slice have to be
        // made in rising order, starting from a filled level 0.
        for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
        {
            VkImageBlit blit{};
            blit.srcSubresource = MTLCommandBufferDetail::Layers(*texture, level - 1, slice);
            // Sizes halve and are rounded down, but not below 1: a texture of 5 by 1 goes to 2 by
            // 1 and then 1 by 1. The first corner stays at 0, 0, 0 from the initialisation.
            blit.srcOffsets[1] = {int32_t(std::max(1U, texture->width() >> (level - 1))),
                                  int32_t(std::max(1U, texture->height() >> (level - 1))), 1};
            blit.dstSubresource = MTLCommandBufferDetail::Layers(*texture, level, slice);
            blit.dstOffsets[1] = {int32_t(std::max(1U, texture->width() >> level)),
                                  int32_t(std::max(1U, texture->height() >> level)), 1};
            vkCmdBlitImage(m_Vk, texture->GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, texture->GetVkImage(),
                           VK_IMAGE_LAYOUT_GENERAL, 1, &blit, VK_FILTER_LINEAR);
            // The next blit reads the level just written, so the write has to be finished and
            // visible before it starts.
            MTLRecordFullBarrier(m_Vk);
        }
    }
    m_Commands->Retain(texture);
}

void MTLBlitCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    // Makes the copies visible to whatever is recorded next. The check above keeps the destructor
    // from doing this a second time after an explicit end.
    MTLRecordFullBarrier(m_Vk);
    m_Commands->EncoderEnded();
}
