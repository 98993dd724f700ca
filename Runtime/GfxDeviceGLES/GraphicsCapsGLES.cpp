#include "Runtime/GfxDeviceGLES/GraphicsCapsGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace GraphicsCapsGLESDetail
{
const GraphicsCapsGLES* s_Section = nullptr;

bool IsES(int level)
{
    return level >= 1 && level <= 4;
}
bool IsES3(int level)
{
    return level >= 2 && level <= 4;
}
bool IsDesktop(int level)
{
    return level >= 6 && level <= 13;
}
bool InRange(int level, int low, int high)
{
    return level >= low && level <= high;
}

// The extension tests of one detection run.
struct Extensions
{
    const GLWrapperGLES& gl;
    bool clamped;

    bool Has(const char* name) const { return gl.HasExtension(name); }
    bool HasAny(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
        {
            if (Has(name))
                return true;
        }
        return false;
    }
    // Present and not ignored by clamping.
    bool Unclamped(const char* name) const { return !clamped && Has(name); }
    bool UnclampedAny(std::initializer_list<const char*> names) const { return !clamped && HasAny(names); }
};

int ShaderLevel(int level)
{
    if (InRange(level, 11, 13))
        return 50;
    if (InRange(level, 9, 10))
        return 41;
    if (InRange(level, 6, 8))
        return 40;
    if (InRange(level, 3, 4))
        return 50;
    if (level == 2)
        return 40;
    return 30;
}

// A default framebuffer of 5-6-5 bits renders into format 4.
void DetectBackBufferFormat(const GLWrapperGLES& gl, GraphicsCapsGLES& gles, int level)
{
    if (IsDesktop(level))
        return;
    if (gl.GetInteger(GL_RED_BITS) == 5 && gl.GetInteger(GL_GREEN_BITS) == 6 && gl.GetInteger(GL_BLUE_BITS) == 5)
        gles.defaultRenderTextureFormat = 4;
}

// Prints the list in lines of whole names, each within a console line.
void PrintExtensionList(const std::string& list)
{
    const size_t kLineLimit = 1000;
    std::string wrapped;
    size_t lineLength = 0;
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
        {
            const size_t length = end - start;
            if (lineLength > 0 && lineLength + 1 + length > kLineLimit)
            {
                wrapped += '\n';
                lineLength = 0;
            }
            if (lineLength > 0)
            {
                wrapped += ' ';
                ++lineLength;
            }
            wrapped.append(list, start, length);
            lineLength += length;
        }
        start = end + 1;
    }
    PrintLongText(wrapped.c_str());
}
} // namespace GraphicsCapsGLESDetail

const GraphicsCapsGLES* GetGraphicsCapsGLES()
{
    return GraphicsCapsGLESDetail::s_Section;
}

GLVersionStringParts ParseGLVersionString(const std::string& version)
{
    GLVersionStringParts result{0, "n/a", std::string()};
    std::vector<std::string> parts;
    size_t position = 0;
    while (position < version.size() && parts.size() < 4)
    {
        while (position < version.size() && version[position] == ' ')
            ++position;
        if (position >= version.size())
            break;
        if (parts.size() == 3)
        {
            parts.push_back(version.substr(position));
            break;
        }
        size_t end = version.find(' ', position);
        if (end == std::string::npos)
            end = version.size();
        parts.push_back(version.substr(position, end - position));
        position = end;
    }
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        result.glesVersionNumber = std::atoi(parts[2].c_str());
        if (parts.size() == 4)
            result.driverVersion = parts[3];
    }
    result.apiVersion = !parts.empty() && parts[0] == "OpenGL" ? version : "OpenGL " + version;
    return result;
}

int DesktopLevelForVersion(int major, int minor)
{
    if (major == 4)
        return 8 + minor;
    if (major == 3)
        return minor >= 3 ? 7 : 6;
    return 13;
}

int VideoMemoryForPhysicalMemory(int physicalMB)
{
    if (physicalMB <= 0)
        return 0;
    int rounded = 1;
    while (rounded < physicalMB)
        rounded <<= 1;
    return rounded / 4;
}

bool HasRGTextures(const GLWrapperGLES& gl, int apiLevel, bool clamped)
{
    using namespace GraphicsCapsGLESDetail;
    if (IsDesktop(apiLevel) || IsES3(apiLevel))
        return true;
    return Extensions{gl, clamped}.UnclampedAny({"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
}

bool HasMultisampledRenderToTexture(const GLWrapperGLES& gl, bool clamped)
{
    return GraphicsCapsGLESDetail::Extensions{gl, clamped}.UnclampedAny(
        {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
}

bool HasS3TC(const GLWrapperGLES& gl, bool clamped)
{
    return GraphicsCapsGLESDetail::Extensions{gl, clamped}.UnclampedAny(
        {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc", "WEBKIT_WEBGL_compressed_texture_s3tc"});
}

bool HasTextureStorage(const GLWrapperGLES& gl, int apiLevel, bool clamped, int glesVersionNumber)
{
    using namespace GraphicsCapsGLESDetail;
    if (InRange(apiLevel, 10, 13) || IsES3(apiLevel))
        return true;
    if (clamped)
        return false;
    if (gl.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!gl.HasExtension("GL_EXT_texture_storage"))
        return false;
    if (apiLevel == 1 && !gl.HasExtension("GL_APPLE_texture_max_level"))
        return glesVersionNumber > 2;
    return true;
}

bool HasDrawBuffers(const GLWrapperGLES& gl, int apiLevel)
{
    using namespace GraphicsCapsGLESDetail;
    if (IsES3(apiLevel) || IsDesktop(apiLevel))
        return true;
    if (apiLevel == 1)
        return gl.HasExtension("WEBGL_draw_buffers") ||
               (gl.HasExtension("GL_NV_draw_buffers") && gl.HasExtension("GL_NV_fbo_color_attachments"));
    return false;
}

namespace GraphicsCapsGLESPrinting
{
bool s_PrintGLExtensionList = false;
}

void SetPrintGLExtensionList(bool print)
{
    GraphicsCapsGLESPrinting::s_PrintGLExtensionList = print;
}

namespace GraphicsCapsGLESDetail
{
// What every section of the detection reads: the wrapper, the records it fills, the API level
// and what follows from it, and the extension queries (clamped by "-force-clamped").
struct CapsDetection
{
    GLWrapperGLES& gl;
    GraphicsCaps& caps;
    GraphicsCapsGLES& gles;
    int level;
    bool desktop;
    bool es;
    bool es3;
    bool clamped;
    Extensions ext;

    // Clamping keeps geometry and tessellation shaders, ASTC and advanced blending at the
    // extended ES 3.1 level (4).
    bool LookUpExtended() const { return !clamped || level == 4; }

    void DetectShaderLevel();
    void DetectStrings();
    void DetectConventions();
    void DetectGPUFamily();
    void DetectMemoryAndLimits();
    void DetectComputeAndDrawFeatures();
    void PrintDriver();
    void DetectFramebufferFeatures();
    void DetectTextureFeatures();
    void DetectDepthAndRenderTargets();
    void DetectShadersAndBuffers();
    void DetectBlendingTimersAndFormats();
};

// 1. Version and level. An ES 2.0 context is never asked for its version numbers.
int DetectVersionAndLevel(GLWrapperGLES& gl, GraphicsCapsGLES& gles, int level)
{
    if (level == 1)
    {
        gles.glMajorVersion = 2;
        gles.glMinorVersion = 0;
    }
    else
    {
        gles.glMajorVersion = gl.GetInteger(GL_MAJOR_VERSION);
        gles.glMinorVersion = gl.GetInteger(GL_MINOR_VERSION);
    }
    if (level > 5)
        level = std::min(level, DesktopLevelForVersion(gles.glMajorVersion, gles.glMinorVersion));
    gles.apiLevel = level;
    return level;
}

// 2. Shader level, numeric identification, vertex channels a shader may read although the
// mesh lacks them (normal, colour and tangent).
void CapsDetection::DetectShaderLevel()
{
    caps.shaderLevel = ShaderLevel(level);
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.substituteChannelMask = 134;
}

// 3. Strings.
void CapsDetection::DetectStrings()
{
    caps.vendorString = gl.GetString(0);
    caps.rendererString = gl.GetString(1);
    caps.versionString = gl.GetString(2);
    gles.forceClamped = clamped ? 1 : 0;
    const GLVersionStringParts version = ParseGLVersionString(caps.versionString);
    gles.glesVersionNumber = version.glesVersionNumber;
    caps.driverVersionString = version.driverVersion;
    caps.apiVersionString = version.apiVersion;
}

// 4. OpenGL conventions: render textures never need the projection flip.
void CapsDetection::DetectConventions()
{
    caps.usesOpenGLTextureCoords = true;
    caps.usesLoadStoreActions = true; // the flag that follows, set with it
    gles.defaultRenderTextureFormat = 0;
    DetectBackBufferFormat(gl, gles, level);
}

// 5. GPU family. Every device of this system counts as PowerVR.
void CapsDetection::DetectGPUFamily()
{
    const std::string& renderer = caps.rendererString;
    const std::string& vendor = caps.vendorString;
    auto contains = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
    gles.isPowerVR = contains(renderer, "PowerVR");
    gles.isMali = contains(renderer, "Mali");
    gles.isAdreno = contains(renderer, "Adreno");
    gles.isTegra = contains(renderer, "Tegra");
    gles.isIntel = contains(renderer, "Intel");
    gles.isAMD = contains(renderer, "AMD") || contains(renderer, "ATI");
    gles.isVivante = contains(vendor, "Vivante");
    gles.isNvidia = contains(vendor, "NVIDIA");
    gles.isPowerVR = true;
    gles.adrenoQuirk = gles.isAdreno;
    gles.tiledGpuQuirk = gles.isPowerVR || gles.isMali;
    gles.alwaysTrueGLES = true;
}

// 6. Memory and simple limits; debug output stays off.
void CapsDetection::DetectMemoryAndLimits()
{
    caps.videoMemoryMB = float(VideoMemoryForPhysicalMemory(GetPhysicalMemoryMB()));
    caps.hasStereo = desktop && gl.GetInteger(GL_STEREO) == 1;
    gles.hasDebugOutput = false;
    gles.debugOutputEnabled = false;
    gles.debugOutputKHR = false;
    gles.hasDebugLabels = ext.Has("GL_EXT_debug_label");
    gles.hasDepthNonlinear = ext.Unclamped("GL_NV_depth_nonlinear");
    gles.hasCoverageSample = ext.Unclamped("GL_NV_coverage_sample");
}

// 7. Compute and draw features.
void CapsDetection::DetectComputeAndDrawFeatures()
{
    if (InRange(level, 11, 13) || InRange(level, 3, 4))
        caps.hasComputeShaders = true;
    else
        caps.hasComputeShaders = ext.Unclamped("GL_ARB_compute_shader") && ext.Has("GL_ARB_shader_image_load_store") &&
                                 ext.Has("GL_ARB_shader_storage_buffer_object");
    if (caps.hasComputeShaders)
    {
        gles.maxShaderStorageBufferBindings = std::min(gl.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(gl.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    gles.hasDrawIndirect = InRange(level, 8, 13) || InRange(level, 3, 4) || ext.Unclamped("GL_ARB_draw_indirect");
    gles.hasDrawBaseVertex =
        desktop || ext.UnclampedAny({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                     "GL_ARB_draw_elements_base_vertex"});
    gles.hasMultiDrawIndirect =
        InRange(level, 11, 13) || ext.UnclampedAny({"GL_EXT_multi_draw_indirect", "GL_ARB_multi_draw_indirect"});
    caps.hasInstancing =
        desktop || es3 || ext.UnclampedAny({"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced"});
}

// 8. What the driver is.
void CapsDetection::PrintDriver()
{
    PrintConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsole("Version:  %s\n", caps.versionString.c_str());
    PrintConsole("GLES:     %d\n", gles.glesVersionNumber);
    const std::string extensions = gl.GetExtensionsString();
    if (extensions.find_first_not_of(' ') == std::string::npos)
        PrintConsole("glGetString(GL_EXTENSIONS) - failure");
    else if (GraphicsCapsGLESPrinting::s_PrintGLExtensionList || HasCommandLineArgument("verbose"))
        PrintExtensionList(extensions);
    else
    {
        size_t count = 0;
        for (size_t i = 0; i < extensions.size(); ++i)
            count += extensions[i] != ' ' && (i == 0 || extensions[i - 1] == ' ') ? 1 : 0;
        PrintConsole("Extensions: %zu (-verbose lists them)\n", count);
    }
}

// 9. Framebuffer features.
void CapsDetection::DetectFramebufferFeatures()
{
    gles.hasDirectStateAccess = level == 13 || ext.Unclamped("GL_ARB_direct_state_access");
    gles.amdDesktop45Quirk = gles.glMajorVersion * 10 + gles.glMinorVersion >= 45 && gles.isAMD;
    gles.bufferUpdateTarget = desktop || es3 || ext.Unclamped("GL_ARB_copy_buffer") ? 2 : 1;
    caps.hasMultisampledRenderToTexture = HasMultisampledRenderToTexture(gl, clamped);
    if (es3 || desktop)
        caps.hasMSAARenderBuffers = true;
    else if (clamped || caps.hasMultisampledRenderToTexture)
        caps.hasMSAARenderBuffers = caps.hasMultisampledRenderToTexture;
    else if (ext.HasAny({"GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}))
        caps.hasMSAARenderBuffers = true;
    else if (ext.Has("GL_NV_framebuffer_multisample"))
        caps.hasMSAARenderBuffers = ext.Has("GL_NV_framebuffer_blit");
    else
        caps.hasMSAARenderBuffers = false;
    gles.maxSamples = 1;
    if (caps.hasMSAARenderBuffers || caps.hasMultisampledRenderToTexture)
    {
        const GLenum name =
            ext.Has("GL_IMG_multisampled_render_to_texture") ? GLenum(GL_MAX_SAMPLES_IMG) : GLenum(GL_MAX_SAMPLES);
        const int samples = gl.GetInteger(name);
        if (samples == 0)
            caps.hasMSAARenderBuffers = caps.hasMultisampledRenderToTexture = false;
        else
            gles.maxSamples = samples;
    }
}

// 10. Texture features.
void CapsDetection::DetectTextureFeatures()
{
    const bool s3tc = HasS3TC(gl, clamped);
    gles.hasSRGB = desktop || es3 || ext.UnclampedAny({"GL_EXT_sRGB", "GL_EXT_texture_sRGB"});
    gles.hasSRGBDecode = ext.Unclamped("GL_EXT_texture_sRGB_decode");
    gles.hasSRGBCompressedFormats = desktop ? s3tc : ext.Has("GL_NV_sRGB_formats");
    gles.hasPVRTCSRGB = es && ext.Has("GL_EXT_pvrtc_sRGB");
    caps.hasMipLodBias = desktop;
    caps.hasMipMaxLevel = level == 1 ? ext.Has("GL_APPLE_texture_max_level") : true;
    gles.hasTextureBaseLevel = level != 1;
    caps.npotSupport =
        desktop || es3 || ext.UnclampedAny({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}) ? 2 : 1;
    // Render textures (what grab passes copy the screen into) follow the same rules.
    caps.npotSupportCopy = caps.npotSupport;
    gles.hasTextureStorage = HasTextureStorage(gl, level, clamped, gles.glesVersionNumber);
    gles.hasES2TextureStorage = level == 1 && gles.hasTextureStorage;
    gles.hasTextureMultisample = desktop || InRange(level, 3, 4) || ext.Unclamped("GL_ARB_texture_multisample");
    caps.hasSparseTextures = ext.UnclampedAny({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"});
    if (es3 || InRange(level, 7, 13))
        gles.bgraSupport = 2;
    else if (level == 6)
        gles.bgraSupport = 1;
    else if (clamped)
        gles.bgraSupport = 0;
    else if (ext.HasAny({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
        gles.bgraSupport = 2;
    else if (ext.HasAny({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888"}))
        gles.bgraSupport = 1;
    else
        gles.bgraSupport = ext.Has("GL_IMG_texture_format_BGRA8888") ? 1 : 0;
    gles.isNotDesktop = !desktop;
    caps.has3DTextures = level == 1 ? ext.Has("GL_OES_texture_3D") : true;
    gles.hasHalfFloatLinearFilter =
        level == 1 ? ext.HasAny({"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"}) : true;
    gles.hasFloatLinearFilter = desktop || ext.HasAny({"GL_OES_texture_float_linear", "GL_ARB_texture_float"});
    gles.isNotES = !es;
    gles.forceDesktopState = desktop || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasStencilTexturing =
        InRange(level, 11, 13) || InRange(level, 3, 4) || ext.Unclamped("GL_ARB_stencil_texturing");
    gles.hasSamplerObjects = InRange(level, 7, 13) || es3 || ext.Unclamped("GL_ARB_sampler_objects");
    gles.hasInternalFormatQuery = InRange(level, 11, 13) || ext.Unclamped("GL_ARB_internalformat_query2");
    caps.maxTextureUnits = std::min(gl.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureImageUnits = caps.maxTextureUnits;
    caps.maxTextureCoords = caps.maxTextureUnits;
    gles.hasVertexTextures = gl.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = gl.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = gl.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.max3DTextureSize = caps.has3DTextures ? gl.GetInteger(GL_MAX_3D_TEXTURE_SIZE) : 0;
    if (clamped)
        caps.maxAnisotropy = 1;
    else if (ext.HasAny({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
        caps.maxAnisotropy = gl.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    else
        caps.maxAnisotropy = 1;
    caps.hasAnisotropicFilter = caps.maxAnisotropy > 1;
    DetectBackBufferFormat(gl, gles, level);
}

// 11. Depth, render targets and the rest.
void CapsDetection::DetectDepthAndRenderTargets()
{
    caps.hasRenderToTexture = true;
    caps.hasFlagC = true;
    caps.hasFlagD = true;
    caps.maxRenderBufferSize = gl.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasRandomWrite3D = caps.has3DTextures && caps.hasComputeShaders;
    if (level == 1)
        caps.hasStencil = !gles.isAdreno || ext.Has("GL_OES_depth_texture_cube_map");
    else
        caps.hasStencil = es3 || desktop;
    caps.hasDepthTextures = level == 1
                                ? ext.HasAny({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                              "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"})
                                : true;
    if (es3 || desktop)
        gles.hasPackedDepthStencil = true;
    else if (level == 1)
        gles.hasPackedDepthStencil = ext.HasAny({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"});
    else
        gles.hasPackedDepthStencil = false;
    caps.hasDepthStencilTextures = caps.hasDepthTextures && caps.hasStencil && gles.hasPackedDepthStencil;
    caps.shadowFlags[0] = true;
    caps.shadowFlags[1] = true;
    gles.hasInvalidateFramebuffer =
        InRange(level, 11, 13) || es3 || ext.UnclampedAny({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
    if (desktop)
    {
        gles.hasFramebufferBlit = gles.hasMSAAResolve = true;
    }
    else if (es3 || clamped)
    {
        gles.hasFramebufferBlit = es3;
        gles.hasMSAAResolve = gles.hasFramebufferBlit ? true : ext.Has("GL_APPLE_framebuffer_multisample");
    }
    else if (ext.Has("GL_NV_framebuffer_blit") && ext.Has("GL_NV_read_buffer"))
    {
        gles.hasFramebufferBlit = gles.hasMSAAResolve = true;
    }
    else
    {
        gles.hasFramebufferBlit = ext.Has("GL_ARB_framebuffer_blit");
        gles.hasMSAAResolve = gles.hasFramebufferBlit || ext.Has("GL_APPLE_framebuffer_multisample");
    }
    gles.hasMSAABlitScaled = ext.Unclamped("GL_EXT_framebuffer_multisample_blit_scaled");
    if (!desktop)
        gles.desktopES2CompatQuirk = false;
    else if (ext.Has("GL_ARB_ES2_compatibility"))
        gles.desktopES2CompatQuirk = gles.isIntel || gles.isAMD;
    else
        gles.desktopES2CompatQuirk = true;
    gles.hasDrawBuffers = HasDrawBuffers(gl, level);
    caps.maxRenderTargets = gles.hasDrawBuffers ? std::clamp(gl.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    gles.hasDepth24 = level == 1 ? ext.Has("GL_OES_depth24") : true;
    caps.isES3OrLater = level != 1;
    caps.isES2 = level == 1;
    caps.isDesktopGLLevel = desktop;
    if (es)
        gles.hasImplementationColorRead = true;
    else if (InRange(level, 9, 13))
        gles.hasImplementationColorRead = !gles.isIntel;
    else
        gles.hasImplementationColorRead = ext.Unclamped("GL_ARB_ES2_compatibility") && !gles.isIntel;
    gles.hasSRGBWriteControl = desktop || ext.UnclampedAny({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
    gles.drawFramebufferTarget = gles.hasMSAAResolve && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasClearDepthf = InRange(level, 9, 13) || es || ext.Unclamped("GL_ARB_ES2_compatibility");
}

// 12. Shaders and buffers.
void CapsDetection::DetectShadersAndBuffers()
{
    caps.hasShadowSamplers = level == 1 ? ext.Has("GL_EXT_shadow_samplers") : true;
    caps.hasShadowSamplersCopy = caps.hasShadowSamplers;
    gles.hasMapBuffer = desktop || ext.UnclampedAny({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
    gles.hasMapBufferRange = desktop || es3 || ext.UnclampedAny({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
    gles.hasCopyBuffer = desktop || es3 || ext.Unclamped("GL_ARB_copy_buffer");
    caps.hasHalfVertexFormat = desktop || es3 || ext.Unclamped("GL_OES_vertex_half_float");
    gles.useVertexArrayObjects = desktop || InRange(level, 3, 4);
    gles.hasIndirectParameters = ext.Unclamped("GL_ARB_indirect_parameters");
    gles.hasQueryBufferObject =
        InRange(level, 12, 13) || ext.UnclampedAny({"GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object"});
    gles.hasClearBufferObject = InRange(level, 12, 13) || ext.Unclamped("GL_ARB_clear_buffer_object");
    gles.useDynamicVBOChunks = false;
    caps.immediateUsesDynamicVBO = true;
    gles.acceptsES20ProgramsOnDesktop = false;
    gles.hasES3Compatibility = desktop && ext.Has("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = desktop && ext.Has("GL_ARB_ES3_1_compatibility");
    if (level == 1)
    {
        gles.highpFragmentDefault = gles.isTegra || gles.isAdreno;
        gles.hasShaderTextureLod = ext.Has("GL_EXT_shader_texture_lod");
    }
    else
    {
        gles.highpFragmentDefault = true;
        gles.hasShaderTextureLod = true;
    }
    caps.isES = es;
    gles.hasFenceSync = desktop || es3;
    gles.vivanteQuirk = gles.isVivante;
    gles.rendererTagCount = 0;
    if (desktop)
        gles.rendererTags[gles.rendererTagCount++] = "glcore ";
    if (level == 1)
        gles.rendererTags[gles.rendererTagCount++] = "gles ";
    if (es3)
        gles.rendererTags[gles.rendererTagCount++] = "gles3 ";
    const bool lookUpExtended = LookUpExtended();
    gles.hasGeometryShaders =
        desktop ||
        (lookUpExtended && ext.HasAny({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}));
    gles.isES3OrDesktop = desktop || es3;
    gles.hasTessellation = InRange(level, 8, 13) ||
                           (lookUpExtended && ext.HasAny({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader",
                                                          "GL_EXT_tessellation_shader"}));
    if (level == 1)
        gles.maxTransformFeedbackBuffers = 0;
    else if (InRange(level, 8, 13))
        gles.maxTransformFeedbackBuffers = std::min(gl.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBuffers = desktop || es3 ? 1 : 0;
    caps.hasTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
    gles.maxVertexUniformComponents =
        level == 1 ? 4 * gl.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) : gl.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.hasBufferStorage =
        InRange(level, 12, 13) || ext.UnclampedAny({"GL_ARB_buffer_storage", "GL_EXT_buffer_storage"});
    gles.hasUniformBuffers = desktop || es3 || ext.Unclamped("GL_ARB_uniform_buffer_object");
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = gl.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(gl.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    gles.useUniformBuffers = gles.hasUniformBuffers && !gles.isAdreno;
    gles.maxVertexAttribs = std::min(gl.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);
    gles.maliQuirk = gles.isMali;
}

// 13. Blending, timers and the texture formats.
void CapsDetection::DetectBlendingTimersAndFormats()
{
    const bool lookUpExtended = LookUpExtended();
    const bool s3tc = HasS3TC(gl, clamped);
    caps.hasBlendFlag1 = true;
    caps.hasBlendFlag2 = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = level == 1 ? ext.Has("GL_EXT_blend_minmax") : true;
    caps.hasAdvancedBlend =
        lookUpExtended && ext.HasAny({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
    caps.hasAdvancedBlendCoherent =
        ext.UnclampedAny({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
    gles.isDesktopGL = desktop;
    caps.hasTimerQuery =
        InRange(level, 7, 13) || ext.UnclampedAny({"GL_ARB_timer_query", "GL_NV_timer_query",
                                                   "GL_EXT_disjoint_timer_query", "GL_INTEL_timer_query"});
    gles.hasDisjointTimerQuery = ext.Unclamped("GL_EXT_disjoint_timer_query");

    const bool pvrtc = ext.UnclampedAny({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    const bool atc = ext.UnclampedAny(
        {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"});
    const bool astc =
        lookUpExtended && ext.HasAny({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    bool etc2;
    if (gles.isAMD)
        etc2 = false;
    else
        etc2 = InRange(level, 11, 13) || es3 ||
               ext.UnclampedAny({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"});
    const bool etc1 = ext.UnclampedAny({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"});
    const bool dxt1 =
        !clamped && (s3tc || ext.HasAny({"GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1"}));
    const bool dxt3 =
        !clamped && (s3tc || ext.HasAny({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"}));
    const bool dxt5 =
        !clamped && (s3tc || ext.HasAny({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"}));
    const bool rg = HasRGTextures(gl, level, clamped);
    const bool floatTextures = desktop || es3 || ext.UnclampedAny({"GL_OES_texture_float", "GL_ARB_texture_float"});
    const bool halfTextures = desktop || es3 || ext.UnclampedAny({"GL_OES_texture_half_float", "GL_ARB_texture_float"});
    const bool norm16 = es ? ext.Has("GL_EXT_texture_norm16") : true;

    bool* formats = caps.supportsTextureFormat;
    formats[2] = formats[5] = formats[6] = false;
    formats[7] = true;
    formats[8] = desktop;
    formats[9] = norm16 && gles.bgraSupport == 2;
    formats[10] = dxt1;
    formats[11] = dxt3;
    formats[12] = dxt5;
    formats[14] = gles.bgraSupport != 0;
    formats[15] = formats[16] = rg && halfTextures;
    formats[17] = halfTextures;
    formats[18] = formats[19] = rg && floatTextures;
    formats[20] = floatTextures;
    for (int format = 30; format <= 33; ++format)
        formats[format] = pvrtc;
    formats[34] = etc1 || etc2;
    formats[35] = formats[36] = atc;
    for (int format = 41; format <= 47; ++format)
        formats[format] = etc2;
    for (int format = 48; format <= 59; ++format)
        formats[format] = astc;
    caps.hasS3TC = s3tc;

    std::fill(std::begin(caps.supportsRandomWrite), std::end(caps.supportsRandomWrite), false);
    if (caps.hasComputeShaders)
    {
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWrite[format] = true;
        if (desktop)
        {
            for (int format : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWrite[format] = true;
        }
    }
}

} // namespace GraphicsCapsGLESDetail

void DetectGLESCaps(GLWrapperGLES& gl, GraphicsCaps& caps, int& apiLevel)
{
    using namespace GraphicsCapsGLESDetail;
    GraphicsCapsGLES& gles = caps.gles;
    s_Section = &gles;
    const int level = DetectVersionAndLevel(gl, gles, apiLevel);
    apiLevel = level;
    const bool clamped = HasCommandLineArgument("force-clamped");
    CapsDetection detection{
        gl, caps, gles, level, IsDesktop(level), IsES(level), IsES3(level), clamped, Extensions{gl, clamped}};
    detection.DetectShaderLevel();
    detection.DetectStrings();
    detection.DetectConventions();
    detection.DetectGPUFamily();
    detection.DetectMemoryAndLimits();
    detection.DetectComputeAndDrawFeatures();
    detection.PrintDriver();
    detection.DetectFramebufferFeatures();
    detection.DetectTextureFeatures();
    detection.DetectDepthAndRenderTargets();
    detection.DetectShadersAndBuffers();
    detection.DetectBlendingTimersAndFormats();
}

bool ProbeRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat)
{
    const int row = gl.GetTranslate().RenderTextureFormatRow(renderTextureFormat, false);
    GLuint texture = gl.CreateTexture(2, row, 1, 16, 16, 1);
    GLuint framebuffer = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebuffer(framebuffer, false);
    gl.BindFramebuffer(0, 0);
    gl.DeleteTexture(texture);
    gl.DeleteFramebuffer(framebuffer, 0);
    return complete;
}

void DetectRenderTextureFormats(GLWrapperGLES& gl, GraphicsCaps& caps)
{
    using namespace GraphicsCapsGLESDetail;
    const int level = caps.gles.apiLevel;
    const bool clamped = caps.gles.forceClamped != 0;
    const bool desktopOrES3 = IsDesktop(level) || IsES3(level);
    const Extensions ext{gl, clamped};

    bool floatTargets, halfTargets;
    if (desktopOrES3)
        floatTargets = halfTargets = true;
    else if (clamped)
        floatTargets = halfTargets = false;
    else
    {
        floatTargets = ext.HasAny({"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
        halfTargets = ext.HasAny({"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    }
    const bool packed1010102 = level == 1 ? ext.Has("GL_EXT_texture_type_2_10_10_10_REV") : true;
    const bool rg = HasRGTextures(gl, level, clamped);

    bool* formats = caps.supportsRenderTextureFormat;
    formats[0] = true;
    formats[1] = caps.hasDepthTextures;
    formats[3] = caps.hasShadowSamplers;
    formats[10] = false;
    formats[16] = rg;

    // The formats left to the driver, in the order they are probed, each only when its rule
    // allows it.
    const struct
    {
        int format;
        bool allowed;
    } probes[] = {
        {4, true},
        {5, true},
        {6, true},
        {14, rg && floatTargets},
        {12, rg && floatTargets},
        {11, floatTargets},
        {15, rg && halfTargets},
        {13, rg && halfTargets},
        {2, halfTargets},
        {8, packed1010102},
        {17, level != 1},
        {18, level != 1},
        {19, level != 1},
    };
    for (const auto& probe : probes)
        formats[probe.format] = probe.allowed && ProbeRenderTextureFormat(gl, probe.format);

    // Cube faces and mip levels are attached like any 2D level; volume slices are never bound.
    caps.hasRenderToCubemap = true;
    caps.hasRenderTo3D = false;
    caps.hasRenderTextureMips = true;
    caps.canSampleDepthBuffers = caps.hasDepthTextures;
    // The deferred paths draw into four colour targets at once sharing one depth-stencil surface
    // (the lighting path into one); both read depth back through a depth texture.
    caps.hasDeferredShading = level != 1 && caps.maxRenderTargets >= 4 && caps.hasStencil && caps.hasDepthTextures &&
                              caps.gles.hasFramebufferBlit;
    caps.hasDeferredLighting = level != 1 && caps.hasStencil && caps.hasDepthTextures && caps.gles.hasFramebufferBlit;
    UInt32 samples = 1U << 1;
    for (int count = 2; count <= caps.gles.maxSamples && count <= 8; count *= 2)
        samples |= 1U << count;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        caps.renderTextureSampleMask[format] = caps.renderTextureSampleMaskSRGB[format] = samples;
    for (UInt32& mask : caps.depthBufferSampleMask)
        mask = samples;
}
