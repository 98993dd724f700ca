/*
 * Hands out the installed thread bridge; setting one neither deletes the previous bridge nor
 * attaches a thread.
 */
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"

namespace
{
IScriptingThreadBridge* s_ScriptingThreadBridge = nullptr;
}

IScriptingThreadBridge* GetIScriptingThreadBridge()
{
    return s_ScriptingThreadBridge;
}

void SetIScriptingThreadBridge(IScriptingThreadBridge* bridge)
{
    s_ScriptingThreadBridge = bridge;
}
