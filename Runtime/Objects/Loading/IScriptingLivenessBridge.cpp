/*
 * Shares the liveness bridge through a plain pointer; its installer must keep it alive until
 * replacing or clearing it.
 */
#include "Runtime/Objects/Loading/IScriptingLivenessBridge.h"

namespace
{
IScriptingLivenessBridge* s_ScriptingLivenessBridge = nullptr;
}

IScriptingLivenessBridge* GetIScriptingLivenessBridge()
{
    return s_ScriptingLivenessBridge;
}

void SetIScriptingLivenessBridge(IScriptingLivenessBridge* bridge)
{
    s_ScriptingLivenessBridge = bridge;
}
