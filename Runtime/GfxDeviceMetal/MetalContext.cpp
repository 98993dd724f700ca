#include "Runtime/GfxDeviceMetal/MetalContext.h"

namespace MetalContextDetail
{
const MetalShellServices* s_Services = nullptr;
}

void SetMetalShellServices(const MetalShellServices* services)
{
    MetalContextDetail::s_Services = services;
}

const MetalShellServices* GetMetalShellServices()
{
    return MetalContextDetail::s_Services;
}

MetalContext& MetalContext::Get()
{
    static MetalContext s_Context;
    return s_Context;
}

MTLCommandBuffer* MetalContext::EnsureCommandBuffer()
{
    if (m_CommandBuffer != nullptr)
        return m_CommandBuffer.get();
    std::shared_ptr<MTLCommandQueue> queue;
    if (const MetalShellServices* services = GetMetalShellServices(); services != nullptr && services->getCommandQueue)
        queue = services->getCommandQueue();
    if (queue == nullptr && m_Device != nullptr)
    {
        // Without a display (tests, headless runs) the device has a queue of its own.
        if (m_OwnQueue == nullptr)
            m_OwnQueue = m_Device->newCommandQueue();
        queue = m_OwnQueue;
    }
    if (queue != nullptr)
        m_CommandBuffer = queue->commandBuffer();
    return m_CommandBuffer.get();
}

std::shared_ptr<MTLCommandBuffer> MetalContext::EndFrame()
{
    std::shared_ptr<MTLCommandBuffer> buffer = std::move(m_CommandBuffer);
    m_CommandBuffer.reset();
    if (buffer != nullptr)
    {
        const UInt32 frame = GetFrameNumber();
        // The handler runs on the queue's completion thread, or on the thread that waits for the
        // buffer as it commits it; the counter outlives the context's users.
        std::shared_ptr<std::atomic<SInt32>> completed = m_Completed;
        buffer->addCompletedHandler([completed, frame](MTLCommandBuffer&) { completed->store(SInt32(frame)); });
    }
    return buffer;
}

void MetalContext::Reset()
{
    if (m_Encoder != nullptr)
        m_Encoder->endEncoding();
    m_Encoder.reset();
    m_CommandBuffer.reset();
}
