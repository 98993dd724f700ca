#pragma once
// The core library's classes and methods the bridge uses everywhere, found once after the script
// assemblies are loaded, and the registry through which each engine module fills and clears its
// own script class cache at the same moments.

#include "Runtime/Mono/ScriptingHandles.h"

struct CommonScriptingClasses
{
    // The engine's script assembly (the image of OrvexEngine.Object).
    ScriptingImagePtr engineImage = nullptr;
    ScriptingClassPtr systemEnum = nullptr;
    ScriptingClassPtr systemIEnumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr systemIntPtr = nullptr;
    ScriptingClassPtr systemUInt16 = nullptr;
    ScriptingClassPtr systemUInt32 = nullptr;
    ScriptingClassPtr systemInt16 = nullptr;
    ScriptingClassPtr systemInt64 = nullptr;
    ScriptingClassPtr systemBoolean = nullptr;
    ScriptingClassPtr systemMulticastDelegate = nullptr;
    ScriptingClassPtr systemByte = nullptr;
    ScriptingClassPtr systemChar = nullptr;
    ScriptingClassPtr systemInt32 = nullptr;
    ScriptingClassPtr systemString = nullptr;
    ScriptingClassPtr systemSingle = nullptr;
    // The one-dimensional array class of System.Single.
    ScriptingClassPtr floatArray = nullptr;
    ScriptingClassPtr systemDouble = nullptr;
    ScriptingMethodPtr iEnumeratorMoveNext = nullptr;
    ScriptingMethodPtr iEnumeratorGetCurrent = nullptr;
    ScriptingMethodPtr iDisposableDispose = nullptr;
};

// Runs every module's fill callback in registration order, then fills the record; a missing class
// or method is logged and left null.
void SetupCommonScriptingClasses(CommonScriptingClasses& classes);

typedef void (*ScriptingClassCacheCallback)();
// Adds a module's fill and clear callbacks (at most 64 pairs; a full registry refuses with an
// error and answers false).
bool RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback fill, ScriptingClassCacheCallback clear);
// Runs every module's clear callback, in registration order (script runtime shutdown).
void ClearScriptingClassCaches();
