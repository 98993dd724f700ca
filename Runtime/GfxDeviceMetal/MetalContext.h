#pragma once
// The process-wide Metal context: the device and command queue the shell hands over, the frame's
// command buffer and open render encoder, and the frame counters that decide when the GPU is done
// with a frame's buffers. Main thread only, except the last completed frame, which a command
// buffer's completion handler stores from its own thread.
//
// The shell installs its services before the device is made (SetMetalShellServices); without them
// there is no Metal device.

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <memory>

struct RenderSurfaceBase;
struct GfxFrameStatistics;

// What the Metal device asks of the application shell.
struct MetalShellServices
{
    // The main display starts rendering (its surface record is made); the screen size is written.
    void (*initMainDisplayRendering)(unsigned& width, unsigned& height);
    // The shell's device and the main display's command queue (null when it has none).
    std::shared_ptr<MTLDevice> (*getDevice)();
    std::shared_ptr<MTLCommandQueue> (*getCommandQueue)();
    // The displays start their frame (each acquires its drawable).
    void (*startFrameRendering)();
    // The main display's colour and depth surfaces of this frame.
    RenderSurfaceBase* (*getMainColorSurface)();
    RenderSurfaceBase* (*getMainDepthSurface)();
    // The frame is handed over to be presented (the shell encodes the drawables' presentation).
    void (*present)(const GfxFrameStatistics& statistics);
    // The operating system is 8.1 or later (the depth-stencil faces follow it).
    bool (*systemAtLeast81)();
};
void SetMetalShellServices(const MetalShellServices* services);
const MetalShellServices* GetMetalShellServices();

class MetalContext
{
public:
    static MetalContext& Get();

    const std::shared_ptr<MTLDevice>& GetDevice() const { return m_Device; }
    void SetDevice(std::shared_ptr<MTLDevice> device) { m_Device = std::move(device); }

    // The frame's command buffer, made from the main display's queue when there is none.
    MTLCommandBuffer* EnsureCommandBuffer();
    MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.get(); }
    // Takes the command buffer out (the next frame makes a new one); its completion handler
    // stores the frame number of this call as the last completed frame.
    std::shared_ptr<MTLCommandBuffer> EndFrame();

    const std::shared_ptr<MTLRenderCommandEncoder>& GetEncoder() const { return m_Encoder; }
    void SetEncoder(std::shared_ptr<MTLRenderCommandEncoder> encoder) { m_Encoder = std::move(encoder); }

    // Incremented atomically at every frame start; the new value is the frame's number.
    UInt32 AdvanceFrame() { return m_FrameNumber.fetch_add(1, std::memory_order_seq_cst) + 1; }
    UInt32 GetFrameNumber() const { return m_FrameNumber.load(); }
    SInt32 GetLastCompletedFrame() const { return m_LastCompletedFrame.load(std::memory_order_relaxed); }
    // Whether a buffer tagged with the frame is free: the GPU finished that frame (signed order).
    bool IsFrameCompleted(UInt32 frame) const { return SInt32(frame - UInt32(GetLastCompletedFrame())) <= 0; }

    // Drops the command buffer and encoder (the device goes, tests start afresh).
    void Reset();

private:
    std::shared_ptr<MTLDevice> m_Device;
    std::shared_ptr<MTLCommandQueue> m_OwnQueue;
    std::shared_ptr<MTLCommandBuffer> m_CommandBuffer;
    std::shared_ptr<MTLRenderCommandEncoder> m_Encoder;
    std::atomic<UInt32> m_FrameNumber{0};
    std::shared_ptr<std::atomic<SInt32>> m_Completed = std::make_shared<std::atomic<SInt32>>(0);
    std::atomic<SInt32>& m_LastCompletedFrame = *m_Completed;
};
