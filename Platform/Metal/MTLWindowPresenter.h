#pragma once
// Shows a layer's drawables in an X11 window: a Vulkan surface of the window (VK_KHR_xlib_surface)
// and a swapchain of the window's size. A command buffer that presents a drawable of a layer with
// a presenter records, before its commands end, the copy of the drawable's texture into the next
// image of the swapchain, and queues that image's presentation once it is submitted. Main thread
// only (where command buffers are committed); the X display is the caller's, and outlives it.
//
//   std::string why;
//   std::shared_ptr<MTLWindowPresenter> presenter = MTLWindowPresenter::Create(device, display, window, why);
//   // at commit: presenter->EncodeCopy(commands, texture, wait, signal) ... presenter->QueuePresent()

#include "Platform/Metal/MTLDevice.h"

#include <memory>
#include <string>
#include <vector>

class MTLWindowPresenter
{
public:
    // Null, with the reason, when the device cannot show images in X11 windows (its driver or
    // loader offers no X11 surface or swapchain) or the window's surface cannot be made.
    static std::shared_ptr<MTLWindowPresenter> Create(const std::shared_ptr<MTLDevice>& device, void* xDisplay,
                                                      unsigned long window, std::string& why);
    ~MTLWindowPresenter();
    MTLWindowPresenter(const MTLWindowPresenter&) = delete;
    MTLWindowPresenter& operator=(const MTLWindowPresenter&) = delete;

    // Takes the swapchain's next image (the swapchain is made again when the window's size
    // changed) and records the copy of the texture into it on the command buffer's commands (a
    // window of another size shows it in its lower left corner, the rest black); adds the
    // semaphore the submission must signal for the presentation.
    // False when no image could be had this frame (nothing is recorded: the window keeps its
    // picture).
    bool EncodeCopy(VkCommandBuffer commands, const MTLTexture& texture, std::vector<VkSemaphore>& signal);
    // After the submission: presents the image EncodeCopy recorded into.
    void QueuePresent();
    // The submission failed: nothing is presented.
    void Abandon();

    // Images presented so far; the swapchain's size.
    int GetPresentCount() const { return m_Presents; }
    uint32_t GetWidth() const { return m_Extent.width; }
    uint32_t GetHeight() const { return m_Extent.height; }

private:
    MTLWindowPresenter(std::shared_ptr<MTLDevice> device, VkInstance instance);
    bool CreateSwapchain(std::string& why);
    void DestroySwapchain();

    std::shared_ptr<MTLDevice> m_Device;
    VkInstance m_Instance = VK_NULL_HANDLE;
    VkSurfaceKHR m_Surface = VK_NULL_HANDLE;
    VkSwapchainKHR m_Swapchain = VK_NULL_HANDLE;
    VkFormat m_Format = VK_FORMAT_UNDEFINED;
    VkExtent2D m_Extent{0, 0};
    std::vector<VkImage> m_Images;
    // One per image: signalled by the submission that copied into it, waited for by its present.
    std::vector<VkSemaphore> m_Rendered;
    VkFence m_Acquired = VK_NULL_HANDLE;
    // The image recorded into and not yet presented (UINT32_MAX: none).
    uint32_t m_Pending = UINT32_MAX;
    bool m_Outdated = false;
    int m_Presents = 0;
};
