/*
 * Holds one bridge pointer for the process, null until set; setting another neither deletes nor
 * copies.
 */
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

namespace
{
IScriptingObjectBridge* s_ScriptingObjectBridge = nullptr;
}

IScriptingObjectBridge* GetIScriptingObjectBridge()
{
    return s_ScriptingObjectBridge;
}

void SetIScriptingObjectBridge(IScriptingObjectBridge* bridge)
{
    s_ScriptingObjectBridge = bridge;
}
