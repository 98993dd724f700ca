/*
 * Fills and reads the table of GL functions by slot number. The .def list is expanded several
 * times, for the offsets, the names and the core count, so a slot means the same function in each.
 * Names resolve through an installed resolver or else through libEGL, opened on first need.
 */
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace GLEntryPointsDetail
{
typedef void* (*GetProcAddressFunc)(const char* name);
typedef void* (*GetCurrentContextFunc)();

std::once_flag s_OpenOnce;
GetProcAddressFunc s_GetProcAddress = nullptr;
GetCurrentContextFunc s_GetCurrentContext = nullptr;
std::atomic<GLEntryPointResolver> s_Resolver{nullptr};

// Opens libEGL once for the life of the process; concurrent first lookups wait for the one open.
void OpenEGL()
{
    // A failed open is not tried again; both pointers then stay null and lookups return null. The
    // library is never closed, since functions obtained through it stay in use.
    std::call_once(s_OpenOnce, [] {
        void* library = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        s_GetProcAddress = reinterpret_cast<GetProcAddressFunc>(dlsym(library, "eglGetProcAddress"));
        s_GetCurrentContext = reinterpret_cast<GetCurrentContextFunc>(dlsym(library, "eglGetCurrentContext"));
    });
}

const size_t kSlotOffsets[kGLEntryPointCount] = {
#define GLES_ENTRY_POINT(Return, name, parameters, kind) offsetof(GLEntryPointsGLES, name),
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
};

// Each entry adds its kind, 1 for CORE and 0 for SLOT: two CORE entries and one SLOT give 2.
constexpr int CountCore()
{
    int count = 0;
#define CORE 1
#define SLOT 0
#define GLES_ENTRY_POINT(Return, name, parameters, kind) count += kind;
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
#undef CORE
#undef SLOT
    return count;
}
} // namespace GLEntryPointsDetail

const char* const kGLEntryPointNames[kGLEntryPointCount] = {
#define GLES_ENTRY_POINT(Return, name, parameters, kind) #name,
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
};

const int kGLCoreEntryPointCount = GLEntryPointsDetail::CountCore();

// Copies bytes because the members have different function pointer types. The slot is not checked
// and must be from 0 to kGLEntryPointCount - 1.
void* GetGLEntryPoint(const GLEntryPointsGLES& table, int slot)
{
    void* function;
    std::memcpy(&function, reinterpret_cast<const char*>(&table) + GLEntryPointsDetail::kSlotOffsets[slot],
                sizeof(function));
    return function;
}

void SetGLEntryPoint(GLEntryPointsGLES& table, int slot, void* function)
{
    std::memcpy(reinterpret_cast<char*>(&table) + GLEntryPointsDetail::kSlotOffsets[slot], &function, sizeof(function));
}

void* ResolveGLEntryPoint(const char* name)
{
    // An installed resolver has the last word: its null is returned without trying EGL.
    if (GLEntryPointResolver resolver = GLEntryPointsDetail::s_Resolver.load())
        return resolver(name);
    GLEntryPointsDetail::OpenEGL();
    if (GLEntryPointsDetail::s_GetProcAddress == nullptr)
        return nullptr;
    // EGL may return a pointer even for a function the context lacks, so a non-null result does
    // not prove support.
    return GLEntryPointsDetail::s_GetProcAddress(name);
}

void SetGLEntryPointResolver(GLEntryPointResolver resolver)
{
    GLEntryPointsDetail::s_Resolver.store(resolver);
}

// Asks EGL even when a resolver is installed. Without libEGL it returns null, which
// InitGLESContextGlue reports as no context.
void* GetCurrentGLContext()
{
    GLEntryPointsDetail::OpenEGL();
    return GLEntryPointsDetail::s_GetCurrentContext != nullptr ? GLEntryPointsDetail::s_GetCurrentContext() : nullptr;
}
