/*
 * Creates the Vulkan device and the objects drawn with, turning the layer's Metal-style
 * descriptors into Vulkan ones. Init picks a GPU and fills the handles that the new... methods
 * use; buffers, textures, samplers and pipeline states hold a shared reference to the device, so
 * it outlives them, and free their own Vulkan objects when destroyed. Texture creation, upload and
 * readback go through RunNow, which submits a small command buffer and blocks until the GPU has
 * finished it. Shader text is compiled to SPIR-V, split into functions, and built into pipelines
 * whose set 0 belongs to the vertex stage and set 1 to the fragment stage. Creation failures
 * mostly come back as null with an MTLError, and half-made objects clean up after themselves
 * because their destructors test each handle.
 */
#include "Platform/Metal/MTLDevice.h"

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/Metal/MTLSpirv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Vulkan's records are filled by naming their type and then the members that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace MTLDeviceDetail
{
// Builds the failure reason put in an MTLError; the result is printed as its number, so
// VK_ERROR_DEVICE_LOST gives "vkCreateImage failed (Vulkan error -4)".
std::string VkFailure(const char* what, VkResult result)
{
    return std::string(what) + " failed (Vulkan error " + std::to_string(int(result)) + ")";
}

// Depth32Float reports both aspects because MTLPixelFormatToVk maps it to a combined depth and
// stencil image. Barriers on such an image have to name both aspects, while views for sampling and
// buffer copies have to pick one, which is why callers narrow this mask.
VkImageAspectFlags AspectsOf(MTLPixelFormat format)
{
    if (format == MTLPixelFormatDepth32Float)
        return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    if (format == MTLPixelFormatStencil8)
        return VK_IMAGE_ASPECT_STENCIL_BIT;
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a mapping;
// a value outside the enum falls through to ONE.
VkBlendFactor ToVk(MTLBlendFactor factor)
{
    switch (factor)
    {
        case MTLBlendFactorZero: return VK_BLEND_FACTOR_ZERO;
        case MTLBlendFactorOne: return VK_BLEND_FACTOR_ONE;
        case MTLBlendFactorSourceColor: return VK_BLEND_FACTOR_SRC_COLOR;
        case MTLBlendFactorOneMinusSourceColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case MTLBlendFactorSourceAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
        case MTLBlendFactorOneMinusSourceAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case MTLBlendFactorDestinationColor: return VK_BLEND_FACTOR_DST_COLOR;
        case MTLBlendFactorOneMinusDestinationColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case MTLBlendFactorDestinationAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
        case MTLBlendFactorOneMinusDestinationAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case MTLBlendFactorSourceAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp ToVk(MTLBlendOperation operation)
{
    switch (operation)
    {
        case MTLBlendOperationAdd: return VK_BLEND_OP_ADD;
        case MTLBlendOperationSubtract: return VK_BLEND_OP_SUBTRACT;
        case MTLBlendOperationReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case MTLBlendOperationMin: return VK_BLEND_OP_MIN;
        case MTLBlendOperationMax: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

// The UChar formats without Normalized map to UINT, so the shader must declare those inputs as
// unsigned integers; UChar4Normalized arrives as floats from 0 to 1. Invalid gives UNDEFINED, and
// Build leaves such attributes out before calling this.
VkFormat ToVk(MTLVertexFormat format)
{
    switch (format)
    {
        case MTLVertexFormatUChar2: return VK_FORMAT_R8G8_UINT;
        case MTLVertexFormatUChar3: return VK_FORMAT_R8G8B8_UINT;
        case MTLVertexFormatUChar4: return VK_FORMAT_R8G8B8A8_UINT;
        case MTLVertexFormatUChar4Normalized: return VK_FORMAT_R8G8B8A8_UNORM;
        case MTLVertexFormatHalf2: return VK_FORMAT_R16G16_SFLOAT;
        case MTLVertexFormatHalf3: return VK_FORMAT_R16G16B16_SFLOAT;
        case MTLVertexFormatHalf4: return VK_FORMAT_R16G16B16A16_SFLOAT;
        case MTLVertexFormatFloat: return VK_FORMAT_R32_SFLOAT;
        case MTLVertexFormatFloat2: return VK_FORMAT_R32G32_SFLOAT;
        case MTLVertexFormatFloat3: return VK_FORMAT_R32G32B32_SFLOAT;
        case MTLVertexFormatFloat4: return VK_FORMAT_R32G32B32A32_SFLOAT;
        case MTLVertexFormatInvalid: break;
    }
    return VK_FORMAT_UNDEFINED;
}

// A pixel format's Vulkan format for a pipeline's depth and stencil attachments: a pass with both
// attaches the depth texture's combined image for both (separate images cannot be attached).
VkFormat DepthStencilFormat(MTLPixelFormat depth, MTLPixelFormat stencil, bool forStencil)
{
    // With Depth32Float and Stencil8 both answers are D32_SFLOAT_S8_UINT. With Stencil8 alone the
    // stencil answer is S8_UINT and the depth answer UNDEFINED; with depth alone the stencil
    // answer is UNDEFINED even though the image does have a stencil part.
    if (forStencil)
        return stencil == MTLPixelFormatInvalid ? VK_FORMAT_UNDEFINED
                                                : MTLPixelFormatToVk(depth != MTLPixelFormatInvalid ? depth : stencil);
    return depth == MTLPixelFormatInvalid ? VK_FORMAT_UNDEFINED : MTLPixelFormatToVk(depth);
}

// Counts other than 2, 4 and 8 become one sample, so a caller that must reject a count such as 3
// has to do it before calling, as supportsTextureSampleCount does.
VkSampleCountFlagBits SampleBits(uint32_t count)
{
    switch (count)
    {
        case 2: return VK_SAMPLE_COUNT_2_BIT;
        case 4: return VK_SAMPLE_COUNT_4_BIT;
        case 8: return VK_SAMPLE_COUNT_8_BIT;
        default: return VK_SAMPLE_COUNT_1_BIT;
    }
}
} // namespace MTLDeviceDetail

// The size of a pixel in CPU memory for uploads and readbacks, not of the Vulkan image.
// Depth32Float is 4 because those copies move the depth aspect alone, though the image also
// carries stencil. Invalid gives 0, which replaceRegion and getBytes treat as a reason to do
// nothing.
uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatA8Unorm:
        case MTLPixelFormatR8Unorm:
        case MTLPixelFormatR8Unorm_sRGB:
        case MTLPixelFormatStencil8: return 1;
        case MTLPixelFormatR16Float:
        case MTLPixelFormatB5G6R5Unorm:
        case MTLPixelFormatA1BGR5Unorm:
        case MTLPixelFormatABGR4Unorm: return 2;
        case MTLPixelFormatR32Sint:
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGB10A2Unorm:
        case MTLPixelFormatRG11B10Float:
        case MTLPixelFormatDepth32Float: return 4;
        case MTLPixelFormatRG32Sint:
        case MTLPixelFormatRG32Float:
        case MTLPixelFormatRGBA16Float: return 8;
        case MTLPixelFormatRGBA32Sint:
        case MTLPixelFormatRGBA32Float: return 16;
        case MTLPixelFormatInvalid: break;
    }
    return 0;
}

bool MTLPixelFormatIsDepthOrStencil(MTLPixelFormat format)
{
    return format == MTLPixelFormatDepth32Float || format == MTLPixelFormatStencil8;
}

// Vulkan's PACK names list components from the highest bits down, Metal's packed names from the
// lowest up, so the two orders look reversed. Invalid yields VK_FORMAT_UNDEFINED, which newTexture
// rejects.
VkFormat MTLPixelFormatToVk(MTLPixelFormat format)
{
    switch (format)
    {
        // The move of red into alpha is made by the component swizzle of the sampled view in
        // newTexture; attachment views have no swizzle and see the channel as red.
        case MTLPixelFormatA8Unorm: return VK_FORMAT_R8_UNORM; // its one channel read as alpha
        case MTLPixelFormatR8Unorm: return VK_FORMAT_R8_UNORM;
        case MTLPixelFormatR8Unorm_sRGB: return VK_FORMAT_R8_SRGB;
        case MTLPixelFormatR16Float: return VK_FORMAT_R16_SFLOAT;
        case MTLPixelFormatB5G6R5Unorm: return VK_FORMAT_R5G6B5_UNORM_PACK16;
        case MTLPixelFormatA1BGR5Unorm: return VK_FORMAT_A1R5G5B5_UNORM_PACK16;
        case MTLPixelFormatABGR4Unorm: return VK_FORMAT_R4G4B4A4_UNORM_PACK16;
        case MTLPixelFormatR32Sint: return VK_FORMAT_R32_SINT;
        case MTLPixelFormatR32Float: return VK_FORMAT_R32_SFLOAT;
        case MTLPixelFormatRG16Float: return VK_FORMAT_R16G16_SFLOAT;
        case MTLPixelFormatRGBA8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
        case MTLPixelFormatRGBA8Unorm_sRGB: return VK_FORMAT_R8G8B8A8_SRGB;
        case MTLPixelFormatBGRA8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
        case MTLPixelFormatBGRA8Unorm_sRGB: return VK_FORMAT_B8G8R8A8_SRGB;
        // Red occupies the lowest ten bits in both names: Metal starts with it, Vulkan ends with
        // it.
        case MTLPixelFormatRGB10A2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
        case MTLPixelFormatRG11B10Float: return VK_FORMAT_B10G11R11_UFLOAT_PACK32;
        case MTLPixelFormatRG32Sint: return VK_FORMAT_R32G32_SINT;
        case MTLPixelFormatRG32Float: return VK_FORMAT_R32G32_SFLOAT;
        case MTLPixelFormatRGBA16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
        case MTLPixelFormatRGBA32Sint: return VK_FORMAT_R32G32B32A32_SINT;
        case MTLPixelFormatRGBA32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
        // Combined so that one image can serve as both the depth and the stencil attachment of a
        // pass; DepthStencilFormat has to give pipelines this same format.
        case MTLPixelFormatDepth32Float: return VK_FORMAT_D32_SFLOAT_S8_UINT;
        case MTLPixelFormatStencil8: return VK_FORMAT_S8_UINT;
        case MTLPixelFormatInvalid: break;
    }
    return VK_FORMAT_UNDEFINED;
}

// --- Device ------------------------------------------------------------------------------------

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice()
{
    // Made once and kept until the process ends: objects anywhere may hold it.
    static std::shared_ptr<MTLDevice>* s_Device = [] {
        std::shared_ptr<MTLDevice> device(new MTLDevice());
        // A failed Init drops the device, whose destructor releases whatever was made up to then.
        // The null is what gets cached, so later calls return null without trying again.
        if (!device->Init())
            device.reset();
        // The shared_ptr itself lives on the heap and is not deleted, so no static destructor
        // releases this reference at exit while other static objects may still use the device.
        return new std::shared_ptr<MTLDevice>(device);
    }();
    return *s_Device;
}

// Returns false as soon as a required step fails and leaves the handles made so far for the
// destructor. The order is fixed by Vulkan: instance, physical device, logical device, then the
// queue, function pointer and pool that come from it.
bool MTLDevice::Init()
{
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "Orvex";
    application.apiVersion = VK_API_VERSION_1_3;
    // Windows are shown through X11 surfaces when the loader has them; headless runs need none.
    uint32_t instanceExtensionCount = 0;
    // Vulkan's two-call pattern: the first call with a null array yields the count, the second
    // fills an array of that size. The same pattern is used below for devices, extensions and
    // queue families.
    vkEnumerateInstanceExtensionProperties(nullptr, &instanceExtensionCount, nullptr);
    std::vector<VkExtensionProperties> instanceExtensions(instanceExtensionCount);
    vkEnumerateInstanceExtensionProperties(nullptr, &instanceExtensionCount, instanceExtensions.data());
    auto offered = [](const std::vector<VkExtensionProperties>& list, const char* name) {
        return std::any_of(list.begin(), list.end(),
                           [name](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
    };
    std::vector<const char*> enabledInstanceExtensions;
    // Both extensions or neither: VK_KHR_xlib_surface depends on VK_KHR_surface. With neither, the
    // instance is still created, so a headless machine gets a device.
    if (offered(instanceExtensions, "VK_KHR_surface") && offered(instanceExtensions, "VK_KHR_xlib_surface"))
        enabledInstanceExtensions = {"VK_KHR_surface", "VK_KHR_xlib_surface"};
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledExtensionCount = uint32_t(enabledInstanceExtensions.size());
    instanceInfo.ppEnabledExtensionNames = enabledInstanceExtensions.data();
    if (vkCreateInstance(&instanceInfo, nullptr, &m_Instance) != VK_SUCCESS)
        return false;
    // Recorded only after the instance exists, so the flag means that the extensions are enabled
    // and not merely offered.
    m_XlibSurfaces = !enabledInstanceExtensions.empty();
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(m_Instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(m_Instance, &count, physicals.data());
    // Takes the first device, in the order the loader reports them, that has Vulkan 1.3, push
    // descriptors and a graphics queue family. There is no ranking between discrete and integrated
    // GPUs.
    for (VkPhysicalDevice physical : physicals)
    {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        // Version 1.3 makes dynamic rendering and the extended dynamic states listed in Build part
        // of the core, so neither needs an extension check here.
        if (properties.apiVersion < VK_API_VERSION_1_3)
            continue;
        uint32_t extensionCount = 0;
        vkEnumerateDeviceExtensionProperties(physical, nullptr, &extensionCount, nullptr);
        std::vector<VkExtensionProperties> extensions(extensionCount);
        vkEnumerateDeviceExtensionProperties(physical, nullptr, &extensionCount, extensions.data());
        const bool push = std::any_of(extensions.begin(), extensions.end(), [](const VkExtensionProperties& e) {
            return std::strcmp(e.extensionName, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME) == 0;
        });
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, families.data());
        // Testing m_Physical in the condition ends the loop at the first graphics family. Without
        // it a later family would overwrite m_QueueFamily. Graphics families also support
        // transfers, so this one queue can serve the copies of RunNow.
        for (uint32_t i = 0; i < familyCount && push && m_Physical == VK_NULL_HANDLE; ++i)
        {
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0)
            {
                m_Physical = physical;
                m_QueueFamily = i;
                m_Name = properties.deviceName;
                // A count is kept only if colour and depth attachments both support it, as a pass
                // may use them together. Colour bits 0b1111 (1, 2, 4, 8) and depth bits 0b0101 (1,
                // 4) leave 0b0101, so 4 samples are offered and 2 are not.
                m_SampleCounts =
                    properties.limits.framebufferColorSampleCounts & properties.limits.framebufferDepthSampleCounts;
                // Swapchains are optional, unlike push descriptors: a device without them is still
                // chosen.
                m_Swapchains = offered(extensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
            }
        }
        if (m_Physical != VK_NULL_HANDLE)
            break;
    }
    if (m_Physical == VK_NULL_HANDLE)
        return false;

    // Only features the GPU reports may be enabled, or vkCreateDevice fails. The two optional ones
    // are copied over as supported, and flags are kept so that later code can tell;
    // newSamplerState reads m_Anisotropy for this.
    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(m_Physical, &supported);
    m_Anisotropy = supported.samplerAnisotropy == VK_TRUE;
    m_FillModeNonSolid = supported.fillModeNonSolid == VK_TRUE;
    VkPhysicalDeviceFeatures features{};
    features.samplerAnisotropy = supported.samplerAnisotropy;
    features.fillModeNonSolid = supported.fillModeNonSolid;
    // Vulkan 1.3 features are passed through pNext beside the older feature record. Dynamic
    // rendering is needed because Build makes pipelines without a render pass object.
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    const float priority = 1.0F;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = m_QueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // The order matters: the required extension comes first, so that a count of 1 below leaves the
    // swapchain out when the GPU lacks it.
    const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = &features13;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = m_Swapchains ? 2 : 1;
    deviceInfo.ppEnabledExtensionNames = extensions;
    deviceInfo.pEnabledFeatures = &features;
    if (vkCreateDevice(m_Physical, &deviceInfo, nullptr, &m_Device) != VK_SUCCESS)
        return false;
    vkGetDeviceQueue(m_Device, m_QueueFamily, 0, &m_Queue);
    vkGetPhysicalDeviceMemoryProperties(m_Physical, &m_MemoryProperties);
    // An extension command has to be fetched by name from the device it was enabled on. A null
    // pointer makes Init fail at the end.
    m_PushDescriptor =
        reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(m_Device, "vkCmdPushDescriptorSetKHR"));
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = m_QueueFamily;
    return m_PushDescriptor != nullptr &&
           vkCreateCommandPool(m_Device, &poolInfo, nullptr, &m_TransferPool) == VK_SUCCESS;
}

// Buffers, textures, samplers, queues and pipeline states hold shared references to the device, so
// those objects are gone by now. What remains is owned by the device itself, and it must go before
// vkDestroyDevice, with the instance last. The null tests let this run after an Init that stopped
// early.
MTLDevice::~MTLDevice()
{
    if (m_Device != VK_NULL_HANDLE)
    {
        // Vulkan forbids destroying objects that pending work still uses.
        vkDeviceWaitIdle(m_Device);
        for (auto& layouts : m_SetLayouts)
            for (auto& entry : layouts)
                vkDestroyDescriptorSetLayout(m_Device, entry.second, nullptr);
        if (m_TransferPool != VK_NULL_HANDLE)
            vkDestroyCommandPool(m_Device, m_TransferPool, nullptr);
        vkDestroyDevice(m_Device, nullptr);
    }
    if (m_Instance != VK_NULL_HANDLE)
        vkDestroyInstance(m_Instance, nullptr);
}

// The count is filtered before SampleBits is asked, because that function answers one sample for
// anything unknown: a count of 3 would otherwise test the bit for 1 and appear supported.
bool MTLDevice::supportsTextureSampleCount(uint32_t count) const
{
    if (count == 1)
        return true;
    if (count != 2 && count != 4 && count != 8)
        return false;
    return (m_SampleCounts & MTLDeviceDetail::SampleBits(count)) != 0;
}

// Returns the lowest index that the resource allows and that has at least the wanted properties,
// or UINT32_MAX. With typeBits 0b1010, type 1 device-local and type 3 host-visible and coherent, a
// request for host-visible and coherent memory skips 0 and 2 as not allowed and 1 as lacking the
// flags, and returns 3. Properties of 0 accept the first allowed type.
uint32_t MTLDevice::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags properties) const
{
    for (uint32_t i = 0; i < m_MemoryProperties.memoryTypeCount; ++i)
    {
        if ((typeBits & (1U << i)) != 0 && (m_MemoryProperties.memoryTypes[i].propertyFlags & properties) == properties)
            return i;
    }
    return UINT32_MAX;
}

// Records, submits and waits on the calling thread. Because it returns only after the wait, the
// callback may capture locals by reference, and resources such as staging buffers can be released
// straight afterwards. It is costly per call, so it suits loading and readback more than work
// inside a frame.
void MTLDevice::RunNow(const std::function<void(VkCommandBuffer)>& record)
{
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_TransferPool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    // On this path the callback is not run at all, so the copy or layout change it would have
    // recorded does not happen and the caller is not told.
    if (vkAllocateCommandBuffers(m_Device, &allocate, &commands) != VK_SUCCESS)
        return;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    // What earlier submissions wrote is seen, and what this writes is seen by later ones.
    MTLRecordFullBarrier(commands);
    record(commands);
    MTLRecordFullBarrier(commands);
    vkEndCommandBuffer(commands);
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence = VK_NULL_HANDLE;
    vkCreateFence(m_Device, &fenceInfo, nullptr, &fence);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        // Vulkan requires that a queue is not submitted to from two threads at once. The lock
        // covers the submission and not the wait, so other threads can submit while this one
        // sleeps.
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        vkQueueSubmit(m_Queue, 1, &submit, fence);
    }
    CountSubmission();
    // The fence and command buffer may be released only once the GPU is done with them, so the
    // wait has to come before both calls below.
    vkWaitForFences(m_Device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkDestroyFence(m_Device, fence, nullptr);
    vkFreeCommandBuffers(m_Device, m_TransferPool, 1, &commands);
}

// Layouts are cached per set with the whole binding list as the key, so pipelines with equal lists
// share one handle. The order counts: {0, 1} and {1, 0} are two entries. The device owns the
// handles and destroys them in its destructor, so callers must not.
VkDescriptorSetLayout MTLDevice::GetSetLayout(int set, const std::vector<uint32_t>& bindings)
{
    auto found = m_SetLayouts[set].find(bindings);
    if (found != m_SetLayouts[set].end())
        return found->second;
    std::vector<VkDescriptorSetLayoutBinding> records;
    for (uint32_t binding : bindings)
    {
        VkDescriptorSetLayoutBinding record{};
        record.binding = binding;
        // The binding number alone tells the kind of resource: numbers below the base are uniform
        // buffers, those from it upwards are textures paired with a sampler. Shaders have to
        // number their resources by the same split.
        record.descriptorType = binding < kMTLTextureBindingBase ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                                 : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        record.descriptorCount = 1;
        record.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
        records.push_back(record);
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // With this flag descriptors are written into the command buffer through m_PushDescriptor, and
    // no descriptor pools or sets are allocated for the layout.
    info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    info.bindingCount = uint32_t(records.size());
    info.pBindings = records.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &layout);
    m_SetLayouts[set].emplace(bindings, layout);
    return layout;
}

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue()
{
    // Plain new is used because the constructor is private and MTLDevice is a friend, which
    // std::make_shared is not. shared_from_this needs the device to be held by a shared_ptr
    // already, as MTLCreateSystemDefaultDevice ensures.
    return std::shared_ptr<MTLCommandQueue>(new MTLCommandQueue(shared_from_this()));
}

// Makes a zero-filled buffer that stays mapped for its whole life, so contents() can be written
// directly. Returns null on failure; the early returns drop the partly made object, whose
// destructor frees the handles that were set.
std::shared_ptr<MTLBuffer> MTLDevice::newBuffer(size_t length)
{
    std::shared_ptr<MTLBuffer> buffer(new MTLBuffer(shared_from_this()));
    // Vulkan does not allow a buffer of size 0, so an empty request becomes one byte, and m_Length
    // reports that 1.
    buffer->m_Length = std::max<size_t>(length, 1);
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = buffer->m_Length;
    // The layer's buffers have no declared purpose, so each one is made usable as vertex, index
    // and uniform data and as either end of a copy.
    info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                 VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(m_Device, &info, nullptr, &buffer->m_Buffer) != VK_SUCCESS)
        return nullptr;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_Device, buffer->m_Buffer, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    // Coherent memory makes CPU writes visible to the GPU without explicit flushes, and GPU
    // results visible without invalidation. Nothing in this code flushes, so dropping the flag
    // would allow stale data.
    allocate.memoryTypeIndex = FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                               VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (allocate.memoryTypeIndex == UINT32_MAX ||
        vkAllocateMemory(m_Device, &allocate, nullptr, &buffer->m_Memory) != VK_SUCCESS)
        return nullptr;
    vkBindBufferMemory(m_Device, buffer->m_Buffer, buffer->m_Memory, 0);
    // The mapping is not undone anywhere here; freeing the memory ends it.
    vkMapMemory(m_Device, buffer->m_Memory, 0, VK_WHOLE_SIZE, 0, &buffer->m_Contents);
    std::memset(buffer->m_Contents, 0, buffer->m_Length);
    return buffer;
}

std::shared_ptr<MTLBuffer> MTLDevice::newBufferWithBytes(const void* bytes, size_t length)
{
    std::shared_ptr<MTLBuffer> buffer = newBuffer(length);
    // The length is tested as well as the pointer: a null source leaves the buffer zeroed, and a
    // length of 0 copies nothing into its single byte.
    if (buffer != nullptr && bytes != nullptr && length != 0)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

// The buffer goes before the memory bound to it. There is no wait for the GPU here;
// MTLCommandBuffer::Retain is the means of keeping an object alive until recorded work has
// completed.
MTLBuffer::~MTLBuffer()
{
    VkDevice device = m_Device->GetVkDevice();
    if (m_Buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(device, m_Buffer, nullptr);
    if (m_Memory != VK_NULL_HANDLE)
        vkFreeMemory(device, m_Memory, nullptr);
}

// --- Textures ----------------------------------------------------------------------------------

std::shared_ptr<MTLTexture> MTLDevice::newTexture(const MTLTextureDescriptor& descriptor, MTLError* error)
{
    // Checks the descriptor, makes image, memory and sampled view, then moves the image to the
    // general layout before returning, so the texture can be used at once. The error argument may
    // be null. The stored descriptor holds the values really used, which can differ from those
    // asked for.
    const VkFormat format = MTLPixelFormatToVk(descriptor.pixelFormat);
    auto fail = [error](const std::string& why) -> std::shared_ptr<MTLTexture> {
        if (error != nullptr)
            *error = MTLError{"The texture could not be made", why};
        return nullptr;
    };
    if (format == VK_FORMAT_UNDEFINED)
        return fail("the pixel format is invalid");
    // A depth of 0 is refused for flat textures too, although their depth is set to 1 further
    // down.
    if (descriptor.width == 0 || descriptor.height == 0 || descriptor.depth == 0 || descriptor.width > 16384 ||
        descriptor.height > 16384 || descriptor.depth > 2048)
        return fail("the size is out of range");
    const bool multisample = descriptor.textureType == MTLTextureType2DMultisample;
    if (multisample && !supportsTextureSampleCount(descriptor.sampleCount))
        return fail("the sample count is not supported");
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(m_Physical, format, &properties);
    const VkFormatFeatureFlags features = properties.optimalTilingFeatures;
    // Images here use optimal tiling, so no optimal-tiling features means that the GPU cannot use
    // the format for them at all.
    if (features == 0)
        return fail("the pixel format is not supported");

    std::shared_ptr<MTLTexture> texture(new MTLTexture(shared_from_this()));
    texture->m_Descriptor = descriptor;
    texture->m_Format = format;
    texture->m_Aspects = MTLDeviceDetail::AspectsOf(descriptor.pixelFormat);
    const bool cube = descriptor.textureType == MTLTextureTypeCube;
    const bool volume = descriptor.textureType == MTLTextureType3D;
    texture->m_Layers = cube ? 6 : 1;
    // A full chain has floor(log2(largest side)) + 1 levels: 1024 by 256 gives 10 + 1 = 11, and
    // 300 by 200 gives 8 + 1 = 9. Depth counts only for 3D textures, since other types ignore it.
    const uint32_t maxLevels =
        1 +
        uint32_t(std::log2(double(std::max({descriptor.width, descriptor.height, volume ? descriptor.depth : 1U}))));
    // A request for 0 levels becomes 1, and 20 levels on a 1024 by 256 texture become 11. Vulkan
    // permits a single level for multisampled images. Later bounds checks use this clamped value,
    // so they match the real image.
    texture->m_Descriptor.mipmapLevelCount =
        multisample ? 1 : std::clamp<uint32_t>(descriptor.mipmapLevelCount, 1, maxLevels);
    texture->m_Descriptor.sampleCount = multisample ? descriptor.sampleCount : 1;
    if (!volume)
        texture->m_Descriptor.depth = 1;

    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    // The six faces of a cube are array layers, and the flag allows a cube view over them; the
    // slice arguments of the texture methods pick a face.
    info.flags = cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    info.imageType = volume ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {texture->width(), texture->height(), texture->depth()};
    info.mipLevels = texture->mipmapLevelCount();
    info.arrayLayers = texture->m_Layers;
    info.samples = MTLDeviceDetail::SampleBits(texture->sampleCount());
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Transfers are enabled on every texture because the clear below, uploads and readbacks need
    // them. The other uses are added only where the format supports them, as asking for an
    // unsupported one would make the image invalid.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if ((features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0)
        info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    // 3D textures are left out of attachment use, so they can be sampled and copied but not
    // rendered to.
    if ((features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT) != 0 && !volume)
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if ((features & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0 && !volume)
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    const VkResult created = vkCreateImage(m_Device, &info, nullptr, &texture->m_Image);
    if (created != VK_SUCCESS)
        return fail(MTLDeviceDetail::VkFailure("vkCreateImage", created));
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(m_Device, texture->m_Image, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = FindMemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Device-local memory is a preference. With properties of 0 this takes whichever type the
    // image allows.
    if (allocate.memoryTypeIndex == UINT32_MAX)
        allocate.memoryTypeIndex = FindMemoryType(requirements.memoryTypeBits, 0);
    if (vkAllocateMemory(m_Device, &allocate, nullptr, &texture->m_Memory) != VK_SUCCESS)
        return fail("out of memory");
    vkBindImageMemory(m_Device, texture->m_Image, texture->m_Memory, 0);

    // This view covers all levels and layers and is the one shaders read through; passes use the
    // one-level views of GetAttachmentView.
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = texture->m_Image;
    view.viewType = cube ? VK_IMAGE_VIEW_TYPE_CUBE : volume ? VK_IMAGE_VIEW_TYPE_3D : VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    // A combined depth and stencil image is sampled through its depth.
    const VkImageAspectFlags sampledAspect = (texture->m_Aspects & VK_IMAGE_ASPECT_DEPTH_BIT) != 0
                                                 ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                                 : texture->m_Aspects;
    view.subresourceRange = {sampledAspect, 0, texture->mipmapLevelCount(), 0, texture->m_Layers};
    // Sampling yields (0, 0, 0, a), as an alpha-only format should, with the value taken from the
    // red channel that stores it.
    if (descriptor.pixelFormat == MTLPixelFormatA8Unorm)
        view.components = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                           VK_COMPONENT_SWIZZLE_R};
    // When the format cannot be sampled the view stays null, because a view needs a usage on its
    // image that permits it.
    if ((info.usage & VK_IMAGE_USAGE_SAMPLED_BIT) != 0)
        vkCreateImageView(m_Device, &view, nullptr, &texture->m_SampledView);

    // Every image stays in the general layout for its life.
    VkImage image = texture->m_Image;
    // The transition has to cover the full aspect mask, both depth and stencil for a combined
    // image, unlike the sampled view above.
    const VkImageSubresourceRange all = {texture->m_Aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    RunNow([image, all](VkCommandBuffer commands) {
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = 0;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // An old layout of UNDEFINED lets the driver discard the contents, which is fine as
        // nothing has been written yet. The same barrier on a texture in use could lose its
        // pixels.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = all;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &barrier);
        // New textures read as zero, as freshly allocated memory does not promise.
        if ((all.aspectMask & VK_IMAGE_ASPECT_COLOR_BIT) != 0)
        {
            // The clear comes after the barrier because it names the general layout, which the
            // image has only from that point on.
            VkClearColorValue zero{};
            vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &all);
        }
    });
    return texture;
}

// Views refer to the image and the image to its memory, so they are released in that order.
MTLTexture::~MTLTexture()
{
    VkDevice device = m_Device->GetVkDevice();
    for (auto& entry : m_AttachmentViews)
        vkDestroyImageView(device, entry.second, nullptr);
    if (m_SampledView != VK_NULL_HANDLE)
        vkDestroyImageView(device, m_SampledView, nullptr);
    if (m_Image != VK_NULL_HANDLE)
        vkDestroyImage(device, m_Image, nullptr);
    if (m_Memory != VK_NULL_HANDLE)
        vkFreeMemory(device, m_Memory, nullptr);
}

// Returns a 2D view of a single level and slice for use as an attachment, making it on first
// request and keeping it until the texture is destroyed. Callers must not destroy it.
VkImageView MTLTexture::GetAttachmentView(uint32_t level, uint32_t slice, VkImageAspectFlags aspect)
{
    // The aspect takes the low 8 bits, the slice starts at bit 8 and the level at bit 40, so the
    // parts do not overlap. Level 1, slice 2, colour aspect (1) gives 2^40 + 512 + 1. The aspect
    // belongs in the key because a combined image can have separate depth and stencil views.
    const uint64_t key = (uint64_t(level) << 40) | (uint64_t(slice) << 8) | aspect;
    auto found = m_AttachmentViews.find(key);
    if (found != m_AttachmentViews.end())
        return found->second;
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = m_Image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = m_Format;
    // An index past the end is clamped to the last one: level 9 of a texture with 4 levels gives a
    // view of level 3. The key above keeps the requested numbers, so such a request has its own
    // entry.
    view.subresourceRange = {aspect, std::min(level, mipmapLevelCount() - 1), 1, std::min(slice, m_Layers - 1), 1};
    VkImageView result = VK_NULL_HANDLE;
    vkCreateImageView(m_Device->GetVkDevice(), &view, nullptr, &result);
    m_AttachmentViews.emplace(key, result);
    return result;
}

// Tells whether the region lies wholly inside the given level and slice. Copies rely on this test,
// since Vulkan does not check their bounds.
bool MTLTexture::RegionFits(const MTLRegion& region, uint32_t level, uint32_t slice) const
{
    // A level's extent halves down to 1; a 3D texture's depth with it, other types have depth 1.
    const auto extent = [level](uint32_t size) { return level >= 32 ? 1U : std::max(size >> level, 1U); };
    const uint64_t depth = textureType() == MTLTextureType3D ? extent(this->depth()) : 1;
    // The sums are made in 64 bits so that a huge origin cannot wrap: 0xFFFFFFFF + 1 stays above
    // the limit instead of becoming 0. For a texture 300 wide, level 3 has an extent of 300 >> 3 =
    // 37, so x 30 with width 7 fits and width 8 does not. A region depth of 0 counts as 1.
    return level < mipmapLevelCount() && slice < m_Layers &&
           uint64_t(region.origin.x) + region.size.width <= extent(width()) &&
           uint64_t(region.origin.y) + region.size.height <= extent(height()) &&
           uint64_t(region.origin.z) + std::max<uint32_t>(region.size.depth, 1) <= depth;
}

// Uploads by way of a staging buffer and returns once the GPU has copied it, so the caller may
// free its bytes straight away. A bad argument makes the call do nothing, without a report.
void MTLTexture::replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                               size_t bytesPerRow)
{
    const uint32_t pixel = MTLPixelFormatBytesPerPixel(pixelFormat());
    if (pixel == 0 || bytes == nullptr || region.size.width == 0 || region.size.height == 0 ||
        level >= mipmapLevelCount() || bytesPerRow < size_t(region.size.width) * pixel ||
        !RegionFits(region, level, slice))
        return;
    // The source must be readable for bytesPerRow times this many bytes, the padding after the
    // last row included. The depth slices of a 3D region follow one another without a gap.
    const size_t rows = size_t(region.size.height) * std::max<uint32_t>(region.size.depth, 1);
    std::shared_ptr<MTLBuffer> staging = m_Device->newBufferWithBytes(bytes, bytesPerRow * rows);
    if (staging == nullptr)
        return;
    VkBufferImageCopy copy{};
    // Vulkan counts the row length in pixels: 1024 bytes per row at 4 bytes per pixel is 256. The
    // buffer image height stays 0, which means that slices are packed at the height of the region.
    copy.bufferRowLength = uint32_t(bytesPerRow / pixel);
    // A combined depth and stencil image takes uploads into its depth.
    const VkImageAspectFlags aspect = (m_Aspects & ~VkImageAspectFlags(VK_IMAGE_ASPECT_STENCIL_BIT)) != 0
                                          ? m_Aspects & ~VkImageAspectFlags(VK_IMAGE_ASPECT_STENCIL_BIT)
                                          : m_Aspects;
    // A buffer copy may name only one of depth and stencil, so stencil is masked off when
    // something else is left. A Stencil8 texture has nothing else and keeps its stencil aspect.
    copy.imageSubresource = {aspect, level, slice, 1};
    copy.imageOffset = {int32_t(region.origin.x), int32_t(region.origin.y), int32_t(region.origin.z)};
    copy.imageExtent = {region.size.width, region.size.height, std::max<uint32_t>(region.size.depth, 1)};
    VkBuffer source = staging->GetVkBuffer();
    VkImage image = m_Image;
    // Capturing by reference works because RunNow does not return before the GPU has finished, and
    // the staging buffer lives until this method ends.
    m_Device->RunNow([&](VkCommandBuffer commands) {
        vkCmdCopyBufferToImage(commands, source, image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    });
}

// Reads pixels back by way of a staging buffer and blocks until the copy is done. It sees work
// that has already been submitted; a command buffer not yet committed has no effect on the result.
// Bad arguments leave the caller's memory untouched.
void MTLTexture::getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level, uint32_t slice)
{
    const uint32_t pixel = MTLPixelFormatBytesPerPixel(pixelFormat());
    // Multisampled textures are refused because Vulkan copies only single-sampled images to
    // buffers; they have to be resolved into another texture first.
    if (pixel == 0 || bytes == nullptr || region.size.width == 0 || region.size.height == 0 ||
        level >= mipmapLevelCount() || bytesPerRow < size_t(region.size.width) * pixel || sampleCount() != 1 ||
        !RegionFits(region, level, slice))
        return;
    const size_t rows = size_t(region.size.height) * std::max<uint32_t>(region.size.depth, 1);
    std::shared_ptr<MTLBuffer> staging = m_Device->newBuffer(bytesPerRow * rows);
    if (staging == nullptr)
        return;
    VkBufferImageCopy copy{};
    copy.bufferRowLength = uint32_t(bytesPerRow / pixel);
    // For a combined image the depth is read and the stencil part is left out, matching the 4
    // bytes per pixel reported for the format.
    copy.imageSubresource = {
        (m_Aspects & VK_IMAGE_ASPECT_DEPTH_BIT) != 0 ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : m_Aspects, level,
        slice, 1};
    copy.imageOffset = {int32_t(region.origin.x), int32_t(region.origin.y), int32_t(region.origin.z)};
    copy.imageExtent = {region.size.width, region.size.height, std::max<uint32_t>(region.size.depth, 1)};
    VkBuffer destination = staging->GetVkBuffer();
    VkImage image = m_Image;
    m_Device->RunNow([&](VkCommandBuffer commands) {
        vkCmdCopyImageToBuffer(commands, image, VK_IMAGE_LAYOUT_GENERAL, destination, 1, &copy);
    });
    // Whole rows are copied, padding included. The staging buffer starts zeroed and the GPU writes
    // only pixels, so any padding bytes in the caller's memory become 0.
    std::memcpy(bytes, staging->contents(), bytesPerRow * rows);
}

// --- Samplers and depth-stencil states ---------------------------------------------------------

std::shared_ptr<MTLSamplerState> MTLDevice::newSamplerState(const MTLSamplerDescriptor& descriptor)
{
    std::shared_ptr<MTLSamplerState> sampler(new MTLSamplerState(shared_from_this()));
    sampler->m_Descriptor = descriptor;
    // Modes other than repeat are treated as clamp to edge.
    auto address = [](MTLSamplerAddressMode mode) {
        return mode == MTLSamplerAddressModeRepeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                                   : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = descriptor.magFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = descriptor.minFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    // The not-mipmapped setting falls into the nearest case here and is completed by the LOD limit
    // further down.
    info.mipmapMode = descriptor.mipFilter == MTLSamplerMipFilterLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                        : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(descriptor.sAddressMode);
    info.addressModeV = address(descriptor.tAddressMode);
    info.addressModeW = address(descriptor.rAddressMode);
    // Anisotropy is turned on only if the GPU feature was enabled in Init and more than one sample
    // is asked for; enabling it without the feature is invalid. The clamp below turns 0 into 1 and
    // 64 into 16.
    info.anisotropyEnable = m_Anisotropy && descriptor.maxAnisotropy > 1 ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = float(std::clamp<uint32_t>(descriptor.maxAnisotropy, 1, 16));
    info.minLod = 0.0F;
    // Without mip filtering only the first level is read.
    info.maxLod = descriptor.mipFilter == MTLSamplerMipFilterNotMipmapped ? 0.25F : VK_LOD_CLAMP_NONE;
    // Never doubles as the sign for an ordinary sampler without depth comparison, so a comparison
    // that never passes cannot be asked for.
    if (descriptor.compareFunction != MTLCompareFunctionNever)
    {
        // The layer's compare functions are in the order of the Vulkan ones.
        info.compareEnable = VK_TRUE;
        info.compareOp = VkCompareOp(descriptor.compareFunction);
    }
    vkCreateSampler(m_Device, &info, nullptr, &sampler->m_Sampler);
    return sampler;
}

MTLSamplerState::~MTLSamplerState()
{
    if (m_Sampler != VK_NULL_HANDLE)
        vkDestroySampler(m_Device->GetVkDevice(), m_Sampler, nullptr);
}

std::shared_ptr<MTLDepthStencilState> MTLDevice::newDepthStencilState(const MTLDepthStencilDescriptor& descriptor)
{
    // No Vulkan object is needed: Build declares the depth and stencil settings dynamic, so this
    // state just carries its descriptor and creation does not touch the GPU.
    return std::make_shared<MTLDepthStencilState>(descriptor);
}

// Made on first use and shared by later callers. newBuffer zero-fills it, so a shader reading from
// it gets zeros within its 4096 bytes.
const std::shared_ptr<MTLBuffer>& MTLDevice::GetPlaceholderBuffer()
{
    if (m_PlaceholderBuffer == nullptr)
        m_PlaceholderBuffer = newBuffer(4096);
    return m_PlaceholderBuffer;
}

// Made on first use from the default descriptor, then filled with one white pixel.
const std::shared_ptr<MTLTexture>& MTLDevice::GetPlaceholderTexture()
{
    if (m_PlaceholderTexture == nullptr)
    {
        MTLTextureDescriptor descriptor;
        m_PlaceholderTexture = newTexture(descriptor);
        // All bits set is white and opaque in an 8-bit four-channel format, whichever order the
        // channels are in.
        const uint32_t white = 0xFFFFFFFFU;
        // The row of 4 bytes has to hold one pixel of the default format: replaceRegion ignores an
        // upload whose row is shorter than its pixels.
        m_PlaceholderTexture->replaceRegion(MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0, 0, &white, 4);
    }
    return m_PlaceholderTexture;
}

const std::shared_ptr<MTLSamplerState>& MTLDevice::GetPlaceholderSampler()
{
    if (m_PlaceholderSampler == nullptr)
        m_PlaceholderSampler = newSamplerState(MTLSamplerDescriptor());
    return m_PlaceholderSampler;
}

// --- Libraries ---------------------------------------------------------------------------------

std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) const
{
    // A linear search that returns the first match, so of two functions with the same name the
    // later one cannot be reached this way. An unknown name gives null.
    for (const auto& function : m_Functions)
    {
        if (function->name() == name)
            return function;
    }
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const auto& function : m_Functions)
        names.push_back(function->name());
    return names;
}

std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithData(const void* data, size_t size, MTLError& error)
{
    // Cleared first so that an error left over from an earlier call does not survive a success.
    error = MTLError();
    std::vector<SpirvEntryPoint> entries;
    std::vector<uint32_t> bindings;
    std::vector<uint32_t> words;
    std::string why;
    if (!ReadSpirvModule(data, size, words, entries, bindings, why))
    {
        error = MTLError{"The library could not be made", why};
        return nullptr;
    }
    std::vector<std::shared_ptr<MTLFunction>> functions;
    // One SPIR-V module may hold several entry points. Each function receives the words of the
    // whole module and the same binding list, so it can be turned into a shader module by itself.
    for (const SpirvEntryPoint& entry : entries)
        functions.push_back(std::make_shared<MTLFunction>(entry.stage, entry.name, words, bindings));
    return std::make_shared<MTLLibrary>(std::move(functions));
}

// Compiles the GLSL text into stages, passes each through newLibraryWithData and gathers the
// resulting functions in one library.
std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                                            MTLError& error)
{
    std::vector<CompiledStage> stages;
    std::string warnings;
    error = MTLError();
    // The compiler's message is written straight into the error's failure reason, so only the
    // description is left to set on failure.
    if (!CompileGLSLToSpirv(source, options, stages, error.localizedFailureReason, warnings))
    {
        error.localizedDescription = "Compilation failed";
        return nullptr;
    }
    // Warnings fill the error although a library is returned. Callers have to judge success by the
    // returned pointer and not by whether the error is empty.
    if (!warnings.empty())
        error = MTLError{"Compilation succeeded with warnings", warnings};
    std::vector<std::shared_ptr<MTLFunction>> functions;
    for (CompiledStage& stage : stages)
    {
        MTLError ignored;
        // The stage goes through the same reader as ready-made SPIR-V, which finds its entry
        // points and bindings. The size is in bytes, so the word count is multiplied by 4.
        std::shared_ptr<MTLLibrary> module =
            newLibraryWithData(stage.spirv.data(), stage.spirv.size() * sizeof(uint32_t), ignored);
        // One unreadable stage fails the whole library, and its error replaces any warnings stored
        // above.
        if (module == nullptr)
        {
            error = ignored;
            return nullptr;
        }
        // Only the entry point with the stage's own name is taken over. The function is shared, so
        // it outlives the temporary library it came from.
        if (std::shared_ptr<MTLFunction> function = module->newFunctionWithName(stage.name))
            functions.push_back(function);
    }
    return std::make_shared<MTLLibrary>(std::move(functions));
}

// --- Render pipeline states --------------------------------------------------------------------

std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor,
                                                                          MTLError& error)
{
    // Checks the functions, makes the shader modules and the pipeline layout, then builds the
    // filled variant. Build needs the modules, the layout and m_VertexBuffers, so all of them must
    // be ready before it is called.
    error = MTLError();
    if (descriptor.vertexFunction == nullptr || descriptor.vertexFunction->functionType() != MTLFunctionTypeVertex)
    {
        error = MTLError{"The pipeline state could not be made", "the vertex function is missing"};
        return nullptr;
    }
    // The fragment function may be absent, as for a pass that writes only depth, but one of
    // another kind is an error.
    if (descriptor.fragmentFunction != nullptr &&
        descriptor.fragmentFunction->functionType() != MTLFunctionTypeFragment)
    {
        error = MTLError{"The pipeline state could not be made", "the fragment function is not a fragment function"};
        return nullptr;
    }
    std::shared_ptr<MTLRenderPipelineState> state(new MTLRenderPipelineState(shared_from_this()));
    // The copy is kept because GetVkPipeline may build another variant long after the caller's
    // descriptor has gone.
    state->m_Descriptor = descriptor;
    const MTLFunction* functions[2] = {descriptor.vertexFunction.get(), descriptor.fragmentFunction.get()};
    VkDescriptorSetLayout layouts[2];
    for (int set = 0; set < 2; ++set)
    {
        if (functions[set] != nullptr)
        {
            state->m_Bindings[set] = functions[set]->GetBindings();
            // The words are copied because the set numbers are rewritten to suit the stage, vertex
            // 0 and fragment 1. The function keeps its own words and can be used by other
            // pipelines.
            std::vector<uint32_t> words = functions[set]->GetSpirv();
            SetSpirvDescriptorSets(words, uint32_t(set));
            VkShaderModuleCreateInfo module{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
            module.codeSize = words.size() * sizeof(uint32_t);
            module.pCode = words.data();
            vkCreateShaderModule(m_Device, &module, nullptr, &state->m_Modules[set]);
        }
        // Done for a missing function as well: its binding list is empty and yields an empty
        // layout, so the pipeline layout has two sets and the fragment set stays at index 1.
        layouts[set] = GetSetLayout(set, state->m_Bindings[set]);
    }
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 2;
    layoutInfo.pSetLayouts = layouts;
    vkCreatePipelineLayout(m_Device, &layoutInfo, nullptr, &state->m_Layout);
    if (descriptor.vertexDescriptor != nullptr)
    {
        // Gathers the distinct buffer indices in order of first use: attributes reading buffers 0,
        // 0 and 1 give {0, 1}. Vulkan allows each vertex binding to be described only once, so
        // repeats must be dropped.
        for (const MTLVertexAttributeDescriptor& attribute : descriptor.vertexDescriptor->attributes)
        {
            if (attribute.format != MTLVertexFormatInvalid &&
                std::find(state->m_VertexBuffers.begin(), state->m_VertexBuffers.end(), attribute.bufferIndex) ==
                    state->m_VertexBuffers.end())
                state->m_VertexBuffers.push_back(attribute.bufferIndex);
        }
    }
    // The common variant is built now so that a faulty descriptor is reported here, with its
    // reason, and not at the first draw.
    if (state->Build(MTLTriangleFillModeFill, &error) == VK_NULL_HANDLE)
        return nullptr;
    return state;
}

// Polygon mode is not among the dynamic states, so each fill mode needs a pipeline of its own,
// built when first asked for. If that fails, entry 0 is returned instead; the slot stays null, so
// the next request tries again.
VkPipeline MTLRenderPipelineState::GetVkPipeline(MTLTriangleFillMode fill)
{
    if (m_Pipelines[fill] == VK_NULL_HANDLE)
        Build(fill, nullptr);
    return m_Pipelines[fill] != VK_NULL_HANDLE ? m_Pipelines[fill] : m_Pipelines[0];
}

// Makes the pipeline for one fill mode and stores it in m_Pipelines. The records below point at
// one another and at local vectors, so they all have to stay alive and unmoved until
// vkCreateGraphicsPipelines returns. The error argument may be null.
VkPipeline MTLRenderPipelineState::Build(MTLTriangleFillMode fill, MTLError* error)
{
    using namespace MTLDeviceDetail;
    const MTLRenderPipelineDescriptor& d = m_Descriptor;
    VkPipelineShaderStageCreateInfo stages[2];
    uint32_t stageCount = 0;
    const MTLFunction* functions[2] = {d.vertexFunction.get(), d.fragmentFunction.get()};
    for (int set = 0; set < 2; ++set)
    {
        if (functions[set] == nullptr)
            continue;
        // The count advances only for functions that exist, so a pipeline without a fragment
        // function passes one stage and the unset second record is not read.
        VkPipelineShaderStageCreateInfo& stage = stages[stageCount++];
        stage = VkPipelineShaderStageCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        stage.stage = set == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        stage.module = m_Modules[set];
        stage.pName = functions[set]->name().c_str();
    }

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    if (d.vertexDescriptor != nullptr)
    {
        // One binding per distinct buffer, numbered by its Metal buffer index, so attributes can
        // refer to it by the same number. The lookup is clamped to the last layout so that a large
        // index cannot read past the array.
        for (uint32_t index : m_VertexBuffers)
        {
            const MTLVertexBufferLayoutDescriptor& layout =
                d.vertexDescriptor->layouts[std::min<uint32_t>(index, kMTLMaxBufferArgumentIndex - 1)];
            // A constant step reads the same element for every vertex: a stride of 0.
            bindings.push_back(VkVertexInputBindingDescription{
                index, layout.stepFunction == MTLVertexStepFunctionConstant ? 0 : layout.stride,
                VK_VERTEX_INPUT_RATE_VERTEX});
        }
        // The position in the attribute array becomes the shader's input location, so unused
        // entries are skipped and not closed up: attributes 0 and 2 stay at locations 0 and 2.
        for (uint32_t i = 0; i < kMTLMaxVertexAttributes; ++i)
        {
            const MTLVertexAttributeDescriptor& attribute = d.vertexDescriptor->attributes[i];
            if (attribute.format != MTLVertexFormatInvalid)
                attributes.push_back(VkVertexInputAttributeDescription{i, attribute.bufferIndex, ToVk(attribute.format),
                                                                       attribute.offset});
        }
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = uint32_t(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    // The topology is dynamic and chosen per draw, but in Vulkan the value given here still sets
    // the class, triangles, that the dynamic one is chosen from.
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts are fixed in the pipeline, while the rectangles are dynamic and so need no
    // pointers here.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = fill == MTLTriangleFillModeLines ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.lineWidth = 1.0F;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = SampleBits(d.sampleCount);
    // Left at zero because the depth and stencil tests, their operations, masks and reference are
    // all in the dynamic list below.
    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};

    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> colorFormats;
    uint32_t colorCount = 0;
    // Finds the highest used slot, not the number of used ones: with slots 0 and 2 set the count
    // is 3. Counting only the used ones would shift slot 2 to location 1.
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        if (d.colorAttachments[i].pixelFormat != MTLPixelFormatInvalid)
            colorCount = i + 1;
    }
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& c = d.colorAttachments[i];
        // An unused slot below the highest one gives VK_FORMAT_UNDEFINED, which dynamic rendering
        // accepts as a slot that nothing is written to.
        colorFormats.push_back(MTLPixelFormatToVk(c.pixelFormat));
        VkPipelineColorBlendAttachmentState blend{};
        blend.blendEnable = c.blendingEnabled ? VK_TRUE : VK_FALSE;
        blend.srcColorBlendFactor = ToVk(c.sourceRGBBlendFactor);
        blend.dstColorBlendFactor = ToVk(c.destinationRGBBlendFactor);
        blend.colorBlendOp = ToVk(c.rgbBlendOperation);
        blend.srcAlphaBlendFactor = ToVk(c.sourceAlphaBlendFactor);
        blend.dstAlphaBlendFactor = ToVk(c.destinationAlphaBlendFactor);
        blend.alphaBlendOp = ToVk(c.alphaBlendOperation);
        // Metal's mask has red in bit 3 and alpha in bit 0; Vulkan's red in bit 0.
        const uint32_t m = c.writeMask;
        // The bits are moved one by one because the orders are reversed: mask 9 (0b1001) becomes
        // red and alpha, 8 red alone, and 15 all four.
        blend.colorWriteMask =
            ((m & 8) != 0 ? VK_COLOR_COMPONENT_R_BIT : 0) | ((m & 4) != 0 ? VK_COLOR_COMPONENT_G_BIT : 0) |
            ((m & 2) != 0 ? VK_COLOR_COMPONENT_B_BIT : 0) | ((m & 1) != 0 ? VK_COLOR_COMPONENT_A_BIT : 0);
        blends.push_back(blend);
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = uint32_t(blends.size());
    blend.pAttachments = blends.data();

    // Vulkan ignores the pipeline's own values for these states, so each must be set in the
    // command buffer before a draw that depends on it. Adding a state here means adding a command
    // that sets it, while removing one means filling in its value above.
    const VkDynamicState dynamics[] = {
        VK_DYNAMIC_STATE_VIEWPORT,
        VK_DYNAMIC_STATE_SCISSOR,
        VK_DYNAMIC_STATE_CULL_MODE,
        VK_DYNAMIC_STATE_FRONT_FACE,
        VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
        VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE,
        VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE,
        VK_DYNAMIC_STATE_DEPTH_COMPARE_OP,
        VK_DYNAMIC_STATE_STENCIL_TEST_ENABLE,
        VK_DYNAMIC_STATE_STENCIL_OP,
        VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK,
        VK_DYNAMIC_STATE_STENCIL_WRITE_MASK,
        VK_DYNAMIC_STATE_STENCIL_REFERENCE,
        VK_DYNAMIC_STATE_DEPTH_BIAS,
        VK_DYNAMIC_STATE_DEPTH_BIAS_ENABLE,
    };
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = uint32_t(sizeof(dynamics) / sizeof(dynamics[0]));
    dynamic.pDynamicStates = dynamics;

    // Takes the place of a render pass object: the attachment formats are stated here and have to
    // agree with those of the pass the pipeline is used in. It reaches the pipeline through
    // info.pNext.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = colorCount;
    rendering.pColorAttachmentFormats = colorFormats.data();
    rendering.depthAttachmentFormat =
        DepthStencilFormat(d.depthAttachmentPixelFormat, d.stencilAttachmentPixelFormat, false);
    rendering.stencilAttachmentFormat =
        DepthStencilFormat(d.depthAttachmentPixelFormat, d.stencilAttachmentPixelFormat, true);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = m_Layout;
    const VkResult result =
        vkCreateGraphicsPipelines(m_Device->GetVkDevice(), VK_NULL_HANDLE, 1, &info, nullptr, &m_Pipelines[fill]);
    if (result != VK_SUCCESS)
    {
        // Null marks the slot as not built, which GetVkPipeline tests before it builds or falls
        // back.
        m_Pipelines[fill] = VK_NULL_HANDLE;
        if (error != nullptr)
            *error = MTLError{"The pipeline state could not be made", VkFailure("vkCreateGraphicsPipelines", result)};
    }
    return m_Pipelines[fill];
}

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    VkDevice device = m_Device->GetVkDevice();
    // Slots are null for fill modes that were never asked for or that failed to build, hence the
    // tests.
    for (VkPipeline pipeline : m_Pipelines)
        if (pipeline != VK_NULL_HANDLE)
            vkDestroyPipeline(device, pipeline, nullptr);
    for (VkShaderModule module : m_Modules)
        if (module != VK_NULL_HANDLE)
            vkDestroyShaderModule(device, module, nullptr);
    // Only the pipeline layout is released. The set layouts it was made from belong to the
    // device's cache and may be in use by other pipelines.
    if (m_Layout != VK_NULL_HANDLE)
        vkDestroyPipelineLayout(device, m_Layout, nullptr);
}
