#pragma once
// Command queues, command buffers and their encoders in the Metal-shaped layer. A command buffer
// records one Vulkan command buffer; at most one encoder is open on it at a time. A render
// encoder is one pass of dynamic rendering over the descriptor's attachments with their load and
// store actions; a blit encoder records copies. Committing submits the buffer; its completion
// handlers run on the queue's completion thread once the GPU has finished it, in commit order. A
// buffer committed with commitAndWaitUntilCompleted has them run by the thread that committed it,
// still in commit order, and the completion thread is not woken for it.
//
//   std::shared_ptr<MTLCommandBuffer> commands = queue->commandBuffer();
//   std::shared_ptr<MTLRenderCommandEncoder> pass = commands->renderCommandEncoder(descriptor);
//   pass->setRenderPipelineState(pipeline);
//   pass->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
//   pass->endEncoding();
//   commands->addCompletedHandler([](MTLCommandBuffer&) { ... });
//   commands->commit();
//   commands->waitUntilCompleted();

#include "Platform/Metal/MTLDevice.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

class MTLCommandBuffer;
class MTLWindowPresenter;

// Something a command buffer shows once it has completed (a layer's drawable): a texture.
class MTLDrawable
{
public:
    virtual ~MTLDrawable() = default;
    virtual const std::shared_ptr<MTLTexture>& texture() const = 0;
    virtual void OnPresented() = 0;
    // The window the texture is shown in as the buffer is committed (null: none, headless).
    virtual std::shared_ptr<MTLWindowPresenter> GetWindowPresenter() const { return nullptr; }
};

// What a display's layer offers the device that draws into it: configuration and a drawable per
// frame (null when none can be had).
class MTLDrawableSource
{
public:
    virtual ~MTLDrawableSource() = default;
    virtual void SetDevice(std::shared_ptr<MTLDevice> device) = 0;
    virtual void SetPixelFormat(MTLPixelFormat format) = 0;
    virtual void SetFramebufferOnly(bool only) = 0;
    virtual void SetPresentsWithTransaction(bool value) = 0;
    virtual void SetDrawsAsynchronously(bool value) = 0;
    virtual std::shared_ptr<MTLDrawable> NextDrawable() = 0;
    // What the display shows: the last presented drawable's texture (null before any).
    virtual std::shared_ptr<MTLTexture> GetPresentedTexture() const = 0;
};

class MTLCommandQueue : public std::enable_shared_from_this<MTLCommandQueue>
{
public:
    ~MTLCommandQueue();
    MTLCommandQueue(const MTLCommandQueue&) = delete;
    MTLCommandQueue& operator=(const MTLCommandQueue&) = delete;

    std::shared_ptr<MTLCommandBuffer> commandBuffer();
    const std::shared_ptr<MTLDevice>& device() const { return m_Device; }

private:
    friend class MTLDevice;
    friend class MTLCommandBuffer;
    explicit MTLCommandQueue(std::shared_ptr<MTLDevice> device);
    // Adds a committed buffer to those in flight; the completion thread is woken only for a buffer
    // it completes.
    void Submit(std::shared_ptr<MTLCommandBuffer> buffer);
    void CompletionLoop();
    // The committer's completion of a buffer in flight whose GPU work has finished: waits until every
    // buffer committed before it has completed, then completes it on this thread.
    void CompleteInTurn(const std::shared_ptr<MTLCommandBuffer>& buffer, bool failed);
    // Takes the completed first buffer in flight off the list and wakes whoever completes the next.
    void PopCompleted();
    // The recording thread's: a command buffer to begin, one the GPU finished with when there is
    // one; an unsignalled fence for a submission.
    VkCommandBuffer Allocate();
    VkFence TakeFence();
    // A buffer's command buffer and fence, once it has completed (executed) or was never
    // committed.
    void Free(VkCommandBuffer buffer, VkFence fence, bool executed);

    std::shared_ptr<MTLDevice> m_Device;
    VkCommandPool m_Pool = VK_NULL_HANDLE;
    std::mutex m_PoolMutex;
    std::vector<VkCommandBuffer> m_Finished;
    std::vector<VkCommandBuffer> m_Discarded;
    std::vector<VkFence> m_Fences;
    std::mutex m_Mutex;
    // The completion thread waits on m_Wake, committers that complete their own buffers on m_Turn.
    std::condition_variable m_Wake;
    std::condition_variable m_Turn;
    // In commit order; a buffer leaves only after its handlers have run.
    std::deque<std::shared_ptr<MTLCommandBuffer>> m_InFlight;
    bool m_Stopping = false;
    // Set by the completion thread as it starts, used only on it: a flag of its own that the
    // destructor sets when the queue's last reference goes on that thread.
    bool* m_DestroyedOnCompletionThread = nullptr;
    std::thread m_Thread;
};

class MTLRenderCommandEncoder;
class MTLBlitCommandEncoder;

enum MTLCommandBufferStatus
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer>
{
public:
    ~MTLCommandBuffer();
    MTLCommandBuffer(const MTLCommandBuffer&) = delete;
    MTLCommandBuffer& operator=(const MTLCommandBuffer&) = delete;

    // Null while another encoder is open or after commit.
    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoder(const MTLRenderPassDescriptor& descriptor);
    std::shared_ptr<MTLBlitCommandEncoder> blitCommandEncoder();
    // Before commit only.
    void addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler);
    void presentDrawable(std::shared_ptr<MTLDrawable> drawable);
    void commit();
    void waitUntilCompleted();
    // commit and waitUntilCompleted in one, with the handlers run by this thread once the GPU has
    // finished (after those of every buffer committed before): the way to wait for a buffer as
    // soon as it is committed, without a hand-off to the completion thread and back.
    void commitAndWaitUntilCompleted();
    MTLCommandBufferStatus status() const;

    VkCommandBuffer GetVkCommandBuffer() const { return m_Commands; }
    // Keeps an object alive until the buffer has completed.
    void Retain(std::shared_ptr<void> object) { m_Retained.push_back(std::move(object)); }
    void EncoderEnded();
    const std::shared_ptr<MTLDevice>& GetDevice() const { return m_Queue->device(); }

private:
    friend class MTLCommandQueue;
    explicit MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue);
    void Complete(bool failed);
    // The commit; false when the buffer did not reach the GPU (it has then completed with an error).
    bool Commit(bool completedByCommitter);

    std::shared_ptr<MTLCommandQueue> m_Queue;
    VkCommandBuffer m_Commands = VK_NULL_HANDLE;
    VkFence m_Fence = VK_NULL_HANDLE;
    bool m_EncoderOpen = false;
    std::vector<std::function<void(MTLCommandBuffer&)>> m_Handlers;
    std::vector<std::shared_ptr<MTLDrawable>> m_Drawables;
    std::vector<std::shared_ptr<void>> m_Retained;
    mutable std::mutex m_StatusMutex;
    std::condition_variable m_Completed;
    MTLCommandBufferStatus m_Status = MTLCommandBufferStatusNotEnqueued;
    // Set with the status at commit: the submission went to the GPU and its fence will signal.
    bool m_Submitted = false;
    // Set at commit, before the buffer is in flight: its committer completes it, not the queue's
    // completion thread (read under the queue's mutex).
    bool m_CompletedByCommitter = false;
};

class MTLRenderCommandEncoder
{
public:
    ~MTLRenderCommandEncoder();
    MTLRenderCommandEncoder(const MTLRenderCommandEncoder&) = delete;
    MTLRenderCommandEncoder& operator=(const MTLRenderCommandEncoder&) = delete;

    void setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state);
    void setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setTriangleFillMode(MTLTriangleFillMode mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);
    void setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index);
    void setVertexTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index);
    void setFragmentTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index);
    void setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index);
    void drawPrimitives(MTLPrimitiveType type, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1);
    void drawIndexedPrimitives(MTLPrimitiveType type, uint32_t indexCount, MTLIndexType indexType,
                               const std::shared_ptr<MTLBuffer>& indexBuffer, size_t indexBufferOffset,
                               uint32_t instanceCount = 1, int32_t baseVertex = 0);
    void endEncoding();

    // The pass's size (that of its first attachment).
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // Draws made so far.
    uint32_t GetDrawCount() const { return m_DrawCount; }

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> commands, const MTLRenderPassDescriptor& descriptor);
    bool PrepareDraw(MTLPrimitiveType type);
    // Records the start of the pass the first time it is called.
    void BeginPass();

    struct StageBindings
    {
        std::shared_ptr<MTLBuffer> buffers[kMTLMaxBufferArgumentIndex];
        size_t offsets[kMTLMaxBufferArgumentIndex] = {};
        std::shared_ptr<MTLTexture> textures[kMTLMaxTextureArgumentIndex];
        std::shared_ptr<MTLSamplerState> samplers[kMTLMaxTextureArgumentIndex];
    };

    std::shared_ptr<MTLCommandBuffer> m_Commands;
    VkCommandBuffer m_Vk = VK_NULL_HANDLE;
    MTLRenderPassDescriptor m_Descriptor;
    std::shared_ptr<MTLRenderPipelineState> m_Pipeline;
    std::shared_ptr<MTLDepthStencilState> m_DepthStencil;
    StageBindings m_Stages[2];
    uint32_t m_StencilReference = 0;
    MTLCullMode m_CullMode = MTLCullModeNone;
    MTLWinding m_Winding = MTLWindingClockwise;
    MTLTriangleFillMode m_FillMode = MTLTriangleFillModeFill;
    // The pass's start as BeginPass records it; the attachments' records it points at.
    VkRenderingInfo m_Rendering{};
    VkRenderingAttachmentInfo m_Colors[kMTLMaxColorAttachments] = {};
    VkRenderingAttachmentInfo m_DepthInfo{};
    VkRenderingAttachmentInfo m_StencilInfo{};
    bool m_HasDepth = false;
    bool m_HasStencil = false;
    bool m_Begun = false;
    bool m_Ended = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_DrawCount = 0;
};

class MTLBlitCommandEncoder
{
public:
    ~MTLBlitCommandEncoder();
    MTLBlitCommandEncoder(const MTLBlitCommandEncoder&) = delete;
    MTLBlitCommandEncoder& operator=(const MTLBlitCommandEncoder&) = delete;

    void copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         MTLOrigin sourceOrigin, MTLSize sourceSize, const std::shared_ptr<MTLBuffer>& destination,
                         size_t destinationOffset, size_t destinationBytesPerRow);
    void copyFromBuffer(const std::shared_ptr<MTLBuffer>& source, size_t sourceOffset, size_t sourceBytesPerRow,
                        MTLSize sourceSize, const std::shared_ptr<MTLTexture>& destination, uint32_t destinationSlice,
                        uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void copyFromTextureToTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                                  MTLOrigin sourceOrigin, MTLSize sourceSize,
                                  const std::shared_ptr<MTLTexture>& destination, uint32_t destinationSlice,
                                  uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture);
    void endEncoding();

private:
    friend class MTLCommandBuffer;
    explicit MTLBlitCommandEncoder(std::shared_ptr<MTLCommandBuffer> commands);

    std::shared_ptr<MTLCommandBuffer> m_Commands;
    VkCommandBuffer m_Vk = VK_NULL_HANDLE;
    bool m_Ended = false;
};

// A full barrier between everything recorded so far and what follows (the layer keeps every image
// in the general layout and orders its passes with these).
void MTLRecordFullBarrier(VkCommandBuffer commands);
