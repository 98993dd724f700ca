#pragma once
// The engine's event lists: one CallbackArray per event, in a fixed record order. Subsystems
// register into the arrays they listen to; the subsystem that owns an event runs its array.
//   GetGlobalCallbacks().playerPauseChanged.Register(&OnPauseChanged);
//   GetGlobalCallbacks().playerPauseChanged.Invoke(true);
//
// Some code addresses the arrays by their number in the record. The list below is the one place
// that gives each event its number, member name, parameters and meaning: the record and the
// compiler's checks of the numbers are made from it, and ARCHITECTURE.md's event table (who runs
// and who listens) is checked against it. An event that is added takes the next number or a
// reserved one.

#include "Runtime/Core/Kernel/Logging/LogType.h"
#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

#include <cstddef>

class BaseRenderer;
class Camera;
class GenericSlowGarbageCollector;
class PostLoadQueue;
struct IndexList;
struct RendererCullData;

// X(number, member, (parameter types), meaning) for one array; XA(number, member, count, ...) for
// count arrays numbered from number on.
#define ORVEX_GLOBAL_CALLBACKS(X, XA)                                                                             \
    X(0, didLoadScene, (), "end of a completed scene load")                                                       \
    X(1, didReloadScriptDomain, (), "registered by audio and animation; not run")                                 \
    X(2, didUnloadScene, (int), "a scene was unloaded (its handle)")                                              \
    X(3, didUnloadSceneObjects, (), "the previous world was destroyed during a scene load")                       \
    X(4, preloadThreadDidWait, (), "run by the loading thread after each wait")                                   \
    X(5, beforeScenePostLoad, (int, PostLoadQueue&, int), "scene activation, before objects awake")               \
    X(6, afterScenePostLoad, (int, PostLoadQueue&, int), "scene activation, after objects awake")                 \
    X(7, markUnusedAssetRoots, (GenericSlowGarbageCollector&), "roots for the collection of unused assets")       \
    X(8, sceneLoadHousekeeping, (), "player step at the end of a scene load")                                     \
    X(9, reserved9, (), "unused")                                                                                 \
    X(10, globalManagersLoaded, (const char*, const char*), "first start-up phase (data and application folder)") \
    X(11, beforeGfxDeviceCreated, (), "graphics start-up step")                                                   \
    X(12, initializedEngineGraphics, (), "end of engine graphics initialisation")                                 \
    X(13, beforeDestroyAllObjects, (), "engine clean-up, before objects go")                                      \
    X(14, afterDestroyNonManagerObjects, (), "the same engine clean-up step")                                     \
    X(15, reserved15, (), "unused")                                                                               \
    X(16, reserved16, (), "unused")                                                                               \
    X(17, reserved17, (), "unused")                                                                               \
    X(18, reserved18, (), "unused")                                                                               \
    X(19, playerPauseChanged, (bool), "pause state changed")                                                      \
    X(20, playerQuit, (), "start of player clean-up")                                                             \
    X(21, reserved21, (), "unused")                                                                               \
    X(22, reserved22, (), "unused")                                                                               \
    X(23, exitPlayMode, (), "registered; not run")                                                                \
    X(24, beforeCameraRender, (Camera&), "camera render")                                                         \
    X(25, beforeStandaloneRender, (Camera&), "camera render entry used by lighting")                              \
    X(26, afterSceneCulling, (const IndexList*, const RendererCullData*), "camera and shadow culling")            \
    XA(27, rendererTypeCulled, 11, (BaseRenderer* const*, int, Camera&), "culling, one per renderer type")        \
    X(38, logHandlers, (const char*, const char*, LogType, bool), "message, stack trace, type, main-thread flag") \
    X(39, activeSceneChanged, (int, int), "the active scene changed (previous and new handle)")                   \
    X(40, gfxDeviceEvent, (int), "graphics device event")

#define ORVEX_GLOBAL_CALLBACK_PARAMETERS(...) __VA_ARGS__

struct GlobalCallbacks
{
#define ORVEX_DECLARE_GLOBAL_CALLBACK(number, member, parameters, meaning) \
    CallbackArray<ORVEX_GLOBAL_CALLBACK_PARAMETERS parameters> member;
#define ORVEX_DECLARE_GLOBAL_CALLBACKS(number, member, count, parameters, meaning) \
    CallbackArray<ORVEX_GLOBAL_CALLBACK_PARAMETERS parameters> member[count];
    ORVEX_GLOBAL_CALLBACKS(ORVEX_DECLARE_GLOBAL_CALLBACK, ORVEX_DECLARE_GLOBAL_CALLBACKS)
#undef ORVEX_DECLARE_GLOBAL_CALLBACK
#undef ORVEX_DECLARE_GLOBAL_CALLBACKS
};

// The process's record: zero before any static constructor runs and never freed.
GlobalCallbacks& GetGlobalCallbacks();

// The number of an array in the record, from its member name.
#define ORVEX_GLOBAL_CALLBACK_NUMBER(member) (offsetof(GlobalCallbacks, member) / sizeof(CallbackArray<>))

// Every number is where the list says, and the numbers leave no gap.
#define ORVEX_CHECK_GLOBAL_CALLBACK_NUMBER(number, member, ...) \
    static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(member) == number, #member " is number " #number);
ORVEX_GLOBAL_CALLBACKS(ORVEX_CHECK_GLOBAL_CALLBACK_NUMBER, ORVEX_CHECK_GLOBAL_CALLBACK_NUMBER)
#undef ORVEX_CHECK_GLOBAL_CALLBACK_NUMBER
#define ORVEX_COUNT_GLOBAL_CALLBACK(...) +1
#define ORVEX_COUNT_GLOBAL_CALLBACKS(number, member, count, ...) +count
enum
{
    kGlobalCallbackCount = 0 ORVEX_GLOBAL_CALLBACKS(ORVEX_COUNT_GLOBAL_CALLBACK, ORVEX_COUNT_GLOBAL_CALLBACKS)
};
#undef ORVEX_COUNT_GLOBAL_CALLBACK
#undef ORVEX_COUNT_GLOBAL_CALLBACKS
static_assert(sizeof(GlobalCallbacks) == kGlobalCallbackCount * sizeof(CallbackArray<>), "every array is numbered");
