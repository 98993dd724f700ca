/*
 * Owns the single global pass context through a static pointer that the runtime's start-up
 * callback fills and its shutdown callback empties.
 */
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

namespace ShaderPassContextDetail
{
ShaderPassContext* s_Context = nullptr;

void Create(void*)
{
    if (s_Context == nullptr)
        s_Context = ORVEX_NEW_ALIGNED(ShaderPassContext, kMemShader, 16)();
}

void Destroy(void*)
{
    ORVEX_DELETE(s_Context, kMemShader);
    // Back to null, so HasShaderPassContext answers false and a later Create builds a new context.
    s_Context = nullptr;
}

// Before the name registries (order 0), after them at shutdown.
RuntimeInitializeAndCleanup s_Registration(&Create, &Destroy, -1);
}

ShaderPassContext& GetShaderPassContext()
{
    return *ShaderPassContextDetail::s_Context;
}

bool HasShaderPassContext()
{
    return ShaderPassContextDetail::s_Context != nullptr;
}
