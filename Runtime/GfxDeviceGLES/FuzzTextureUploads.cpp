// libFuzzer target: volume, 2D, cube and region uploads through the OpenGL ES device on Mesa
// (headless), every size, format, level count, face stride and region from the input
// (TestSupport/TextureUploadFuzzing.h). Seeds: the folder fuzz_texture_uploads_seeds beside this
// file; the OpenGL ES tests replay them. Run with
//   ./dev fuzz fuzz_texture_uploads 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/TextureUploadFuzzing.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace FuzzTextureUploadsDetail
{
std::unique_ptr<GLESTestContext> s_Context;
GfxDeviceGLES* s_Device = nullptr;

// Refusals of damaged input come by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzTextureUploadsDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace FuzzTextureUploadsDetail;
    RuntimeInitialize();
    std::string whyNot;
    s_Context = GLESTestContext::Create(whyNot);
    if (s_Context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        std::exit(1);
    }
    SetSelectedRenderingAPI(3);
    s_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (s_Device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        std::exit(1);
    }
    SetGfxDevice(s_Device);
    SetPrintConsoleOverride(&DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunTextureUploadFuzzInput(*FuzzTextureUploadsDetail::s_Device, data, size);
    return 0;
}
