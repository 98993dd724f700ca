/*
 * Registers a start-up and shutdown callback pair with the runtime at load time; start-up fills
 * the keyword registry, then the tag registry, and shutdown destroys them in that same order.
 */
#include "Runtime/Shaders/ShaderNameRegistries.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace ShaderNameRegistriesDetail
{
RuntimeInitializeAndCleanup s_Registration([](void*) { InitializeShaderNameRegistries(); },
                                           [](void*) { CleanupShaderNameRegistries(); }, 0);
}

void InitializeShaderNameRegistries()
{
    RegisterBuiltinShaderKeywords();
    RegisterBuiltinShaderTags();
}

void CleanupShaderNameRegistries()
{
    DestroyShaderKeywordRegistry();
    DestroyShaderTagRegistry();
}
