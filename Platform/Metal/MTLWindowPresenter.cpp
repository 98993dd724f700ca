// Xlib's header comes first, for the X11 surface's types; its macros (None, Bool, Status) stay in
// this file, which is built on its own.
#include <X11/Xlib.h>

#include "Platform/Metal/MTLWindowPresenter.h"

#include "Platform/Metal/MTLCommandBuffer.h"

#include <vulkan/vulkan_xlib.h>

#include <algorithm>

// Vulkan's records are filled by naming their type and then the members that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace MTLWindowPresenterDetail
{
// How long a frame waits for an image of the window before it leaves the window as it is.
const uint64_t kAcquireTimeout = 2000000000ULL;

std::string VkFailure(const char* call, VkResult result)
{
    return std::string(call) + " failed (" + std::to_string(int(result)) + ")";
}

// The image's whole colour level, for barriers and copies.
const VkImageSubresourceRange kColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

void Transition(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to, VkAccessFlags srcAccess,
                VkAccessFlags dstAccess, VkPipelineStageFlags srcStage, VkPipelineStageFlags dstStage)
{
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = kColorRange;
    vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}
} // namespace MTLWindowPresenterDetail

std::shared_ptr<MTLWindowPresenter> MTLWindowPresenter::Create(const std::shared_ptr<MTLDevice>& device, void* xDisplay,
                                                               unsigned long window, std::string& why)
{
    using namespace MTLWindowPresenterDetail;
    if (device == nullptr || xDisplay == nullptr || window == 0)
    {
        why = "there is no device or no window";
        return nullptr;
    }
    if (!device->CanPresentToXlibWindows())
    {
        why = "the Vulkan driver shows no images in X11 windows (VK_KHR_xlib_surface and VK_KHR_swapchain)";
        return nullptr;
    }
    auto createSurface = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(
        vkGetInstanceProcAddr(device->GetVkInstance(), "vkCreateXlibSurfaceKHR"));
    if (createSurface == nullptr)
    {
        why = "the Vulkan loader has no vkCreateXlibSurfaceKHR";
        return nullptr;
    }
    std::shared_ptr<MTLWindowPresenter> presenter(new MTLWindowPresenter(device, device->GetVkInstance()));
    VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
    info.dpy = static_cast<Display*>(xDisplay);
    info.window = Window(window);
    const VkResult created = createSurface(device->GetVkInstance(), &info, nullptr, &presenter->m_Surface);
    if (created != VK_SUCCESS)
    {
        presenter->m_Surface = VK_NULL_HANDLE;
        why = VkFailure("vkCreateXlibSurfaceKHR", created);
        return nullptr;
    }
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(device->GetVkPhysicalDevice(), device->GetQueueFamily(), presenter->m_Surface,
                                         &supported);
    if (supported != VK_TRUE)
    {
        why = "the device's queue cannot present to the window's surface";
        return nullptr;
    }
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(device->GetVkDevice(), &fence, nullptr, &presenter->m_Acquired) != VK_SUCCESS)
    {
        why = "no fence could be made";
        return nullptr;
    }
    if (!presenter->CreateSwapchain(why))
        return nullptr;
    return presenter;
}

MTLWindowPresenter::MTLWindowPresenter(std::shared_ptr<MTLDevice> device, VkInstance instance)
    : m_Device(std::move(device)), m_Instance(instance)
{
}

MTLWindowPresenter::~MTLWindowPresenter()
{
    // The images' last copies and presents finish before the swapchain and its window's surface go.
    {
        std::lock_guard<std::mutex> lock(m_Device->GetQueueMutex());
        vkQueueWaitIdle(m_Device->GetVkQueue());
    }
    DestroySwapchain();
    if (m_Acquired != VK_NULL_HANDLE)
        vkDestroyFence(m_Device->GetVkDevice(), m_Acquired, nullptr);
    if (m_Surface != VK_NULL_HANDLE)
        vkDestroySurfaceKHR(m_Instance, m_Surface, nullptr);
}

bool MTLWindowPresenter::CreateSwapchain(std::string& why)
{
    using namespace MTLWindowPresenterDetail;
    VkPhysicalDevice physical = m_Device->GetVkPhysicalDevice();
    VkDevice device = m_Device->GetVkDevice();
    VkSurfaceCapabilitiesKHR caps{};
    VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, m_Surface, &caps);
    if (result != VK_SUCCESS)
    {
        why = VkFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", result);
        return false;
    }
    // An X11 surface is the window's size (0 by 0 while it cannot be seen: no images then).
    const VkExtent2D extent = caps.currentExtent;
    if (extent.width == 0 || extent.height == 0 || extent.width == UINT32_MAX)
    {
        why = "the window has no size";
        return false;
    }
    if ((caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) == 0)
    {
        why = "the window's images cannot be copied into";
        return false;
    }
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, m_Surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, m_Surface, &count, formats.data());
    if (formats.empty())
    {
        why = "the window's surface offers no format";
        return false;
    }
    // Eight-bit BGRA, the drawables' own order: the bytes are copied as they are, and the window
    // shows them as the display surfaces read back do.
    VkSurfaceFormatKHR format = formats.front();
    for (const VkSurfaceFormatKHR& candidate : formats)
    {
        if (candidate.format == VK_FORMAT_B8G8R8A8_UNORM)
            format = candidate;
    }
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, m_Surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, m_Surface, &count, modes.data());
    // The display link paces the frames: a present never waits for the screen's refresh.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR preferred : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR})
    {
        if (std::find(modes.begin(), modes.end(), preferred) != modes.end())
            mode = preferred;
    }
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if ((caps.supportedCompositeAlpha & alpha) == 0)
    {
        for (uint32_t bit = 1; bit != 0 && bit <= caps.supportedCompositeAlpha; bit <<= 1)
        {
            if ((caps.supportedCompositeAlpha & bit) != 0)
            {
                alpha = VkCompositeAlphaFlagBitsKHR(bit);
                break;
            }
        }
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = m_Surface;
    info.minImageCount = std::max(caps.minImageCount, 2U);
    if (caps.maxImageCount != 0)
        info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = m_Swapchain;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    result = vkCreateSwapchainKHR(device, &info, nullptr, &swapchain);
    DestroySwapchain();
    if (result != VK_SUCCESS)
    {
        why = VkFailure("vkCreateSwapchainKHR", result);
        return false;
    }
    m_Swapchain = swapchain;
    m_Format = format.format;
    m_Extent = extent;
    vkGetSwapchainImagesKHR(device, m_Swapchain, &count, nullptr);
    m_Images.resize(count);
    vkGetSwapchainImagesKHR(device, m_Swapchain, &count, m_Images.data());
    m_Rendered.assign(count, VK_NULL_HANDLE);
    VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (VkSemaphore& rendered : m_Rendered)
    {
        if (vkCreateSemaphore(device, &semaphore, nullptr, &rendered) != VK_SUCCESS)
        {
            why = "no semaphore could be made";
            DestroySwapchain();
            return false;
        }
    }
    m_Outdated = false;
    return true;
}

void MTLWindowPresenter::DestroySwapchain()
{
    VkDevice device = m_Device->GetVkDevice();
    if (m_Swapchain != VK_NULL_HANDLE)
    {
        // Everything that used the old images is done before they go.
        std::lock_guard<std::mutex> lock(m_Device->GetQueueMutex());
        vkQueueWaitIdle(m_Device->GetVkQueue());
    }
    for (VkSemaphore rendered : m_Rendered)
    {
        if (rendered != VK_NULL_HANDLE)
            vkDestroySemaphore(device, rendered, nullptr);
    }
    m_Rendered.clear();
    m_Images.clear();
    if (m_Swapchain != VK_NULL_HANDLE)
        vkDestroySwapchainKHR(device, m_Swapchain, nullptr);
    m_Swapchain = VK_NULL_HANDLE;
    m_Pending = UINT32_MAX;
}

bool MTLWindowPresenter::EncodeCopy(VkCommandBuffer commands, const MTLTexture& texture,
                                    std::vector<VkSemaphore>& signal)
{
    using namespace MTLWindowPresenterDetail;
    VkDevice device = m_Device->GetVkDevice();
    if (m_Pending != UINT32_MAX)
        return false; // one image per submission
    // A window that changed its size gets a swapchain of its new size.
    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_Device->GetVkPhysicalDevice(), m_Surface, &caps) != VK_SUCCESS)
        return false;
    std::string why;
    if ((m_Outdated || m_Swapchain == VK_NULL_HANDLE || caps.currentExtent.width != m_Extent.width ||
         caps.currentExtent.height != m_Extent.height) &&
        !CreateSwapchain(why))
        return false;
    uint32_t index = UINT32_MAX;
    for (int attempt = 0; attempt < 2 && index == UINT32_MAX; ++attempt)
    {
        vkResetFences(device, 1, &m_Acquired);
        const VkResult acquired =
            vkAcquireNextImageKHR(device, m_Swapchain, kAcquireTimeout, VK_NULL_HANDLE, m_Acquired, &index);
        if (acquired == VK_SUCCESS || acquired == VK_SUBOPTIMAL_KHR)
        {
            if (vkWaitForFences(device, 1, &m_Acquired, VK_TRUE, kAcquireTimeout) != VK_SUCCESS)
            {
                // The image may still come: the swapchain is made again before the next frame.
                m_Outdated = true;
                return false;
            }
            m_Outdated = acquired == VK_SUBOPTIMAL_KHR;
            break;
        }
        index = UINT32_MAX;
        if (acquired != VK_ERROR_OUT_OF_DATE_KHR || !CreateSwapchain(why))
            return false;
    }
    if (index >= m_Images.size())
        return false;
    const VkImage image = m_Images[index];
    // What the frame's passes wrote is complete before the copy reads it.
    MTLRecordFullBarrier(commands);
    Transition(commands, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
               VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    // The picture keeps its size in a window of another: in the window's lower left corner, the
    // rest black, as an OpenGL ES window shows its renderbuffer (the layer's drawables follow the
    // layer, not the window).
    const uint32_t width = std::min(texture.width(), m_Extent.width);
    const uint32_t height = std::min(texture.height(), m_Extent.height);
    if (width != m_Extent.width || height != m_Extent.height)
    {
        const VkClearColorValue black{{0.0F, 0.0F, 0.0F, 1.0F}};
        vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &kColorRange);
        Transition(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
    }
    const VkImageSubresourceLayers layers{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    VkImageCopy copy{};
    copy.srcSubresource = layers;
    copy.srcOffset = {0, int32_t(texture.height() - height), 0};
    copy.dstSubresource = layers;
    copy.dstOffset = {0, int32_t(m_Extent.height - height), 0};
    copy.extent = {width, height, 1};
    // The layer's BGRA bytes, plain or sRGB-encoded, are what the window shows: copied as they
    // are. Another format of the window's is converted by a blit of the same region.
    auto isBGRA8 = [](VkFormat format) {
        return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
    };
    if (texture.GetVkFormat() == m_Format || (isBGRA8(texture.GetVkFormat()) && isBGRA8(m_Format)))
        vkCmdCopyImage(commands, texture.GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    else
    {
        VkImageBlit blit{};
        blit.srcSubresource = layers;
        blit.srcOffsets[0] = copy.srcOffset;
        blit.srcOffsets[1] = {int32_t(width), int32_t(texture.height()), 1};
        blit.dstSubresource = layers;
        blit.dstOffsets[0] = copy.dstOffset;
        blit.dstOffsets[1] = {int32_t(width), int32_t(m_Extent.height), 1};
        vkCmdBlitImage(commands, texture.GetVkImage(), VK_IMAGE_LAYOUT_GENERAL, image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    }
    Transition(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
               VK_ACCESS_TRANSFER_WRITE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    signal.push_back(m_Rendered[index]);
    m_Pending = index;
    return true;
}

void MTLWindowPresenter::QueuePresent()
{
    if (m_Pending == UINT32_MAX)
        return;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &m_Rendered[m_Pending];
    info.swapchainCount = 1;
    info.pSwapchains = &m_Swapchain;
    info.pImageIndices = &m_Pending;
    VkResult result;
    {
        std::lock_guard<std::mutex> lock(m_Device->GetQueueMutex());
        result = vkQueuePresentKHR(m_Device->GetVkQueue(), &info);
    }
    m_Pending = UINT32_MAX;
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR)
        ++m_Presents;
    // A window that changed meanwhile gets a new swapchain at the next frame.
    if (result != VK_SUCCESS)
        m_Outdated = true;
}

void MTLWindowPresenter::Abandon()
{
    // The submission that was to signal the image's semaphore never ran: the image is left
    // acquired, and the swapchain is made again before the next frame.
    m_Pending = UINT32_MAX;
    m_Outdated = true;
}
