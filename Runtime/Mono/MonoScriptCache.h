#pragma once
// MonoScriptCache: the record one script class's behaviours and script assets share. It holds the
// class and the class's cached script-field command lists (ScriptFieldCommandSet), built on first
// use on whichever thread serializes an instance and published once with a compare-and-swap.
//   MonoScriptCache* cache = AcquireMonoScriptCache(klass);   // one reference taken
//   ...
//   cache->Release();

#include "Runtime/Mono/ScriptingHandles.h"

#include <atomic>

struct ScriptFieldCommandSet;

struct MonoScriptCache
{
    // Another holder; the count is changed atomically (the loading thread binds scripts too).
    void AddRef();
    // The last release frees the record and its command lists.
    void Release();

    std::atomic<int> refCount{1};
    ScriptingClassPtr klass = nullptr;
    // Empty until the first transfer of an instance of the class; never changed once set.
    std::atomic<ScriptFieldCommandSet*> fieldCommands{nullptr};
};

// The cache of the class, shared by every holder of the class, with one reference taken for the
// caller; null for a null class.
MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass);
