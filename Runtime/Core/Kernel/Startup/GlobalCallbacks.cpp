#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"

namespace
{
// Constant-initialised, so registrations from static constructors never meet an unconstructed record.
constinit GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
