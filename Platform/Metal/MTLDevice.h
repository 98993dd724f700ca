#pragma once
// The Metal-shaped layer over Vulkan: a device and the objects it makes (buffers, textures,
// sampler, depth-stencil and render pipeline states, libraries of functions), each a thin object
// over the Vulkan object behind it. Objects are held by strong references (shared pointers); an
// object lives while anything holds it, the command buffers that use it included.
//
//   std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();  // null: no Vulkan device
//   std::shared_ptr<MTLTexture> texture = device->newTexture(descriptor);
//   std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(glsl, {}, error);
//
// Programs are GLSL (the project's, as OpenGL ES writes them), compiled to SPIR-V with the relaxed
// Vulkan rules that pack loose uniforms into one block (newLibraryWithSource), or SPIR-V compiled
// before (newLibraryWithData). Resources reach a program through fixed bindings: descriptor set 0
// holds the vertex stage's, set 1 the fragment stage's; bindings 0 to 15 are buffer argument
// indices (uniform blocks), bindings 16 and up texture indices, each with the sampler of the same
// index. The device is used from one thread; command buffers complete on a thread of their queue.

#include "Platform/Metal/MTLTypes.h"

#include <vulkan/vulkan.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MTLCommandQueue;
class MTLDevice;

enum
{
    kMTLTextureBindingBase = 16,
};

// A buffer in memory the CPU and the GPU share.
class MTLBuffer
{
public:
    ~MTLBuffer();
    MTLBuffer(const MTLBuffer&) = delete;
    MTLBuffer& operator=(const MTLBuffer&) = delete;

    void* contents() const { return m_Contents; }
    size_t length() const { return m_Length; }
    const std::string& label() const { return m_Label; }
    void setLabel(const std::string& label) { m_Label = label; }

    VkBuffer GetVkBuffer() const { return m_Buffer; }

private:
    friend class MTLDevice;
    MTLBuffer(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device)) {}

    std::shared_ptr<MTLDevice> m_Device;
    VkBuffer m_Buffer = VK_NULL_HANDLE;
    VkDeviceMemory m_Memory = VK_NULL_HANDLE;
    void* m_Contents = nullptr;
    size_t m_Length = 0;
    std::string m_Label;
};

class MTLTexture
{
public:
    ~MTLTexture();
    MTLTexture(const MTLTexture&) = delete;
    MTLTexture& operator=(const MTLTexture&) = delete;

    MTLTextureType textureType() const { return m_Descriptor.textureType; }
    MTLPixelFormat pixelFormat() const { return m_Descriptor.pixelFormat; }
    uint32_t width() const { return m_Descriptor.width; }
    uint32_t height() const { return m_Descriptor.height; }
    uint32_t depth() const { return m_Descriptor.depth; }
    uint32_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    uint32_t sampleCount() const { return m_Descriptor.sampleCount; }
    uint32_t arrayLength() const { return m_Layers; }
    const std::string& label() const { return m_Label; }
    void setLabel(const std::string& label) { m_Label = label; }

    // Copies rows of pixels into a region of a mip level (and cube face or 3D slice): waits for the
    // GPU, as the copy is made at once. A region outside the level or face writes nothing.
    void replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow);
    // Reads a region of a mip level (and cube face) into rows of bytesPerRow bytes (waits for the
    // GPU). A region outside the level or face reads nothing.
    void getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level, uint32_t slice = 0);

    VkImage GetVkImage() const { return m_Image; }
    VkFormat GetVkFormat() const { return m_Format; }
    // A view of every level and layer for sampling.
    VkImageView GetSampledView() const { return m_SampledView; }
    // A view of one level and layer for rendering (made on first use, kept).
    VkImageView GetAttachmentView(uint32_t level, uint32_t slice, VkImageAspectFlags aspect);
    VkImageAspectFlags GetAspects() const { return m_Aspects; }

private:
    friend class MTLDevice;
    MTLTexture(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device)) {}

    // The region lies inside the level of that slice (nothing outside an image is written or read).
    bool RegionFits(const MTLRegion& region, uint32_t level, uint32_t slice) const;

    std::shared_ptr<MTLDevice> m_Device;
    MTLTextureDescriptor m_Descriptor;
    uint32_t m_Layers = 1;
    VkImage m_Image = VK_NULL_HANDLE;
    VkDeviceMemory m_Memory = VK_NULL_HANDLE;
    VkImageView m_SampledView = VK_NULL_HANDLE;
    VkFormat m_Format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags m_Aspects = 0;
    std::map<uint64_t, VkImageView> m_AttachmentViews;
    std::string m_Label;
};

class MTLSamplerState
{
public:
    ~MTLSamplerState();
    MTLSamplerState(const MTLSamplerState&) = delete;
    MTLSamplerState& operator=(const MTLSamplerState&) = delete;

    const MTLSamplerDescriptor& descriptor() const { return m_Descriptor; }
    const std::string& label() const { return m_Descriptor.label; }
    VkSampler GetVkSampler() const { return m_Sampler; }

private:
    friend class MTLDevice;
    MTLSamplerState(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device)) {}

    std::shared_ptr<MTLDevice> m_Device;
    MTLSamplerDescriptor m_Descriptor;
    VkSampler m_Sampler = VK_NULL_HANDLE;
};

// Depth and stencil tests: dynamic state of the render encoder, set as a whole.
class MTLDepthStencilState
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor) : m_Descriptor(descriptor) {}

    const MTLDepthStencilDescriptor& descriptor() const { return m_Descriptor; }
    const std::string& label() const { return m_Descriptor.label; }

private:
    MTLDepthStencilDescriptor m_Descriptor;
};

// A compiled stage: its SPIR-V, its entry point, and the bindings it reads (set aside from the
// descriptor set, which the pipeline decides by stage).
class MTLFunction
{
public:
    MTLFunction(MTLFunctionType type, std::string name, std::vector<uint32_t> spirv, std::vector<uint32_t> bindings)
        : m_Type(type), m_Name(std::move(name)), m_Spirv(std::move(spirv)), m_Bindings(std::move(bindings))
    {
    }

    MTLFunctionType functionType() const { return m_Type; }
    const std::string& name() const { return m_Name; }
    const std::vector<uint32_t>& GetSpirv() const { return m_Spirv; }
    const std::vector<uint32_t>& GetBindings() const { return m_Bindings; }

private:
    MTLFunctionType m_Type;
    std::string m_Name;
    std::vector<uint32_t> m_Spirv;
    std::vector<uint32_t> m_Bindings;
};

// The functions of one compiled source or SPIR-V module, by entry-point name.
class MTLLibrary
{
public:
    explicit MTLLibrary(std::vector<std::shared_ptr<MTLFunction>> functions) : m_Functions(std::move(functions)) {}

    // Null when the library has no function of that name.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    std::vector<std::shared_ptr<MTLFunction>> m_Functions;
};

// What a library compiled from GLSL source exposes: the stages its text has ("#ifdef VERTEX" and
// "#ifdef FRAGMENT" sections, or a whole text of one stage) and their entry-point names.
struct MTLCompileOptions
{
    std::string vertexFunctionName = "xlatMtlMain";
    std::string fragmentFunctionName = "xlatMtlMain";
    // 0: both stages when the text has both sections; else only the one named.
    MTLFunctionType onlyStage = MTLFunctionType(0);
};

class MTLRenderPipelineState
{
public:
    ~MTLRenderPipelineState();
    MTLRenderPipelineState(const MTLRenderPipelineState&) = delete;
    MTLRenderPipelineState& operator=(const MTLRenderPipelineState&) = delete;

    const std::string& label() const { return m_Descriptor.label; }
    const MTLRenderPipelineDescriptor& descriptor() const { return m_Descriptor; }
    // The pipeline for a fill mode (the lines variant made on first use).
    VkPipeline GetVkPipeline(MTLTriangleFillMode fill);
    VkPipelineLayout GetVkLayout() const { return m_Layout; }
    // The bindings each stage reads (set 0 vertex, set 1 fragment).
    const std::vector<uint32_t>& GetBindings(int set) const { return m_Bindings[set]; }
    // The buffer indices the vertex descriptor reads.
    const std::vector<uint32_t>& GetVertexBufferIndices() const { return m_VertexBuffers; }

private:
    friend class MTLDevice;
    MTLRenderPipelineState(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device)) {}
    VkPipeline Build(MTLTriangleFillMode fill, MTLError* error);

    std::shared_ptr<MTLDevice> m_Device;
    MTLRenderPipelineDescriptor m_Descriptor;
    VkPipelineLayout m_Layout = VK_NULL_HANDLE;
    VkShaderModule m_Modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkPipeline m_Pipelines[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    std::vector<uint32_t> m_Bindings[2];
    std::vector<uint32_t> m_VertexBuffers;
};

class MTLDevice : public std::enable_shared_from_this<MTLDevice>
{
public:
    ~MTLDevice();
    MTLDevice(const MTLDevice&) = delete;
    MTLDevice& operator=(const MTLDevice&) = delete;

    const std::string& name() const { return m_Name; }
    bool supportsTextureSampleCount(uint32_t count) const;

    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    // A buffer of the length (at least 1 byte), zero-filled, or with the bytes copied.
    std::shared_ptr<MTLBuffer> newBuffer(size_t length);
    std::shared_ptr<MTLBuffer> newBufferWithBytes(const void* bytes, size_t length);
    // Null (and the reason in error when given) for a descriptor the device cannot make.
    std::shared_ptr<MTLTexture> newTexture(const MTLTextureDescriptor& descriptor, MTLError* error = nullptr);
    std::shared_ptr<MTLSamplerState> newSamplerState(const MTLSamplerDescriptor& descriptor);
    std::shared_ptr<MTLDepthStencilState> newDepthStencilState(const MTLDepthStencilDescriptor& descriptor);
    // Null with error set when the functions or their attachments do not fit together.
    std::shared_ptr<MTLRenderPipelineState> newRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor,
                                                                   MTLError& error);
    // GLSL source compiled to SPIR-V. A library with warnings comes with error set to them; on
    // failure null, with the compiler's message ("<stage>:<line>: <message>") in error.
    std::shared_ptr<MTLLibrary> newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                                     MTLError& error);
    // A SPIR-V module (words in the host's order); its entry points are the library's functions.
    std::shared_ptr<MTLLibrary> newLibraryWithData(const void* data, size_t size, MTLError& error);

    // --- The Vulkan side, for the layer's own objects -----------------------------------------
    VkInstance GetVkInstance() const { return m_Instance; }
    VkDevice GetVkDevice() const { return m_Device; }
    // Whether images can be shown in X11 windows: the instance has X11 surfaces and the device
    // swapchains (MTLWindowPresenter).
    bool CanPresentToXlibWindows() const { return m_XlibSurfaces && m_Swapchains; }
    VkPhysicalDevice GetVkPhysicalDevice() const { return m_Physical; }
    VkQueue GetVkQueue() const { return m_Queue; }
    uint32_t GetQueueFamily() const { return m_QueueFamily; }
    std::mutex& GetQueueMutex() { return m_QueueMutex; }
    VkDescriptorSetLayout GetSetLayout(int set, const std::vector<uint32_t>& bindings);
    uint32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags properties) const;
    // Runs recorded commands at once and waits for them (texture creation and transfers).
    void RunNow(const std::function<void(VkCommandBuffer)>& record);
    // Submissions to the Vulkan queue so far, command buffers and the above alike (each wakes the
    // driver and is waited for on its own).
    uint64_t GetSubmissionCount() const { return m_Submissions.load(std::memory_order_relaxed); }
    void CountSubmission() { m_Submissions.fetch_add(1, std::memory_order_relaxed); }
    PFN_vkCmdPushDescriptorSetKHR GetPushDescriptor() const { return m_PushDescriptor; }
    // What stands in for a binding nothing was bound to.
    const std::shared_ptr<MTLBuffer>& GetPlaceholderBuffer();
    const std::shared_ptr<MTLTexture>& GetPlaceholderTexture();
    const std::shared_ptr<MTLSamplerState>& GetPlaceholderSampler();

private:
    friend std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
    MTLDevice() = default;
    bool Init();

    VkInstance m_Instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_Physical = VK_NULL_HANDLE;
    VkDevice m_Device = VK_NULL_HANDLE;
    VkQueue m_Queue = VK_NULL_HANDLE;
    uint32_t m_QueueFamily = 0;
    std::mutex m_QueueMutex;
    std::atomic<uint64_t> m_Submissions{0};
    VkCommandPool m_TransferPool = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties{};
    VkSampleCountFlags m_SampleCounts = 0;
    bool m_Anisotropy = false;
    bool m_FillModeNonSolid = false;
    bool m_XlibSurfaces = false;
    bool m_Swapchains = false;
    PFN_vkCmdPushDescriptorSetKHR m_PushDescriptor = nullptr;
    std::map<std::vector<uint32_t>, VkDescriptorSetLayout> m_SetLayouts[2];
    std::shared_ptr<MTLBuffer> m_PlaceholderBuffer;
    std::shared_ptr<MTLTexture> m_PlaceholderTexture;
    std::shared_ptr<MTLSamplerState> m_PlaceholderSampler;
    std::string m_Name;
};

// The system's device: the first Vulkan device of version 1.3 or later with push descriptors;
// null when there is none (no loader, no driver). Made once per process and kept.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();

// The layer's Vulkan formats of pixel formats (VK_FORMAT_UNDEFINED for the invalid ones).
VkFormat MTLPixelFormatToVk(MTLPixelFormat format);
