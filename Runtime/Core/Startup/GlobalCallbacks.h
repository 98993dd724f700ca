#pragma once
// The engine's event lists: one CallbackArray per event, in a fixed record order. Subsystems
// register into the arrays they listen to; the subsystem that owns an event runs its array.
//   GetGlobalCallbacks().playerPauseChanged.Register(&OnPauseChanged);
//   GetGlobalCallbacks().playerPauseChanged.Invoke(true);
//
// Some code addresses the arrays by their number in the record: the table below (checked by the
// compiler after the record) is the one place that maps numbers to names.
//
//  #   member                          parameters
//  0   didLoadScene                    -                       end of a completed scene load
//  1   didReloadScriptDomain           -                       (registered by audio and animation; not run)
//  2   didUnloadScene                  scene handle            a scene was unloaded
//  3   didUnloadSceneObjects           -                       previous world destroyed during a scene load
//  4   preloadThreadDidWait            -                       run by the loading thread after each wait
//  5   beforeScenePostLoad             handle, queue, mode     scene activation, before objects awake
//  6   afterScenePostLoad              handle, queue, mode     scene activation, after objects awake
//  7   markUnusedAssetRoots            collector               extra roots for unused-asset collection
//  8   sceneLoadHousekeeping           -                       player step at the end of a scene load
//  9   reserved9                       -                       unused
//  10  globalManagersLoaded            data folder, app folder first start-up phase
//  11  beforeGfxDeviceCreated          -                       graphics start-up step
//  12  initializedEngineGraphics       -                       end of engine graphics initialisation
//  13  beforeDestroyAllObjects         -                       engine clean-up, before objects go
//  14  afterDestroyNonManagerObjects   -                       the same engine clean-up step
//  15-18 reserved15 .. reserved18      -                       unused
//  19  playerPauseChanged              paused                  pause state changed
//  20  playerQuit                      -                       start of player clean-up
//  21-22 reserved21, reserved22        -                       unused
//  23  exitPlayMode                    -                       (registered; not run)
//  24  beforeCameraRender              camera                  camera render
//  25  beforeStandaloneRender          camera                  camera render entry used by lighting
//  26  afterSceneCulling               visible lists, renderer lists   camera and shadow culling
//  27-37 rendererTypeCulled[0..10]     renderers, count, camera        per renderer type culling
//  38  logHandlers                     message, stack trace, LogType, main-thread flag
//  39  activeSceneChanged              previous handle, new handle
//  40  gfxDeviceEvent                  device event

#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Startup/CallbackArray.h"

#include <cstddef>

class BaseRenderer;
class Camera;
class GenericSlowGarbageCollector;
class PostLoadQueue;
struct IndexList;
struct RendererCullData;

struct GlobalCallbacks
{
    CallbackArray<> didLoadScene;
    CallbackArray<> didReloadScriptDomain;
    CallbackArray<int> didUnloadScene;
    CallbackArray<> didUnloadSceneObjects;
    CallbackArray<> preloadThreadDidWait;
    CallbackArray<int, PostLoadQueue&, int> beforeScenePostLoad;
    CallbackArray<int, PostLoadQueue&, int> afterScenePostLoad;
    CallbackArray<GenericSlowGarbageCollector&> markUnusedAssetRoots;
    CallbackArray<> sceneLoadHousekeeping;
    CallbackArray<> reserved9;
    CallbackArray<const char*, const char*> globalManagersLoaded;
    CallbackArray<> beforeGfxDeviceCreated;
    CallbackArray<> initializedEngineGraphics;
    CallbackArray<> beforeDestroyAllObjects;
    CallbackArray<> afterDestroyNonManagerObjects;
    CallbackArray<> reserved15;
    CallbackArray<> reserved16;
    CallbackArray<> reserved17;
    CallbackArray<> reserved18;
    CallbackArray<bool> playerPauseChanged;
    CallbackArray<> playerQuit;
    CallbackArray<> reserved21;
    CallbackArray<> reserved22;
    CallbackArray<> exitPlayMode;
    CallbackArray<Camera&> beforeCameraRender;
    CallbackArray<Camera&> beforeStandaloneRender;
    CallbackArray<const IndexList*, const RendererCullData*> afterSceneCulling;
    CallbackArray<BaseRenderer* const*, int, Camera&> rendererTypeCulled[11];
    CallbackArray<const char*, const char*, LogType, bool> logHandlers;
    CallbackArray<int, int> activeSceneChanged;
    CallbackArray<int> gfxDeviceEvent;
};

// The process's record: zero before any static constructor runs and never freed.
GlobalCallbacks& GetGlobalCallbacks();

// The number of an array in the record, from its member name.
#define ORVEX_GLOBAL_CALLBACK_NUMBER(member) (offsetof(GlobalCallbacks, member) / sizeof(CallbackArray<>))

static_assert(sizeof(GlobalCallbacks) == 41 * sizeof(CallbackArray<>), "GlobalCallbacks holds 41 arrays");
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(didLoadScene) == 0);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(didReloadScriptDomain) == 1);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(didUnloadScene) == 2);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(didUnloadSceneObjects) == 3);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(preloadThreadDidWait) == 4);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(beforeScenePostLoad) == 5);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(afterScenePostLoad) == 6);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(markUnusedAssetRoots) == 7);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(sceneLoadHousekeeping) == 8);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(globalManagersLoaded) == 10);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(beforeGfxDeviceCreated) == 11);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(initializedEngineGraphics) == 12);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(beforeDestroyAllObjects) == 13);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(afterDestroyNonManagerObjects) == 14);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(playerPauseChanged) == 19);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(playerQuit) == 20);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(exitPlayMode) == 23);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(beforeCameraRender) == 24);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(beforeStandaloneRender) == 25);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(afterSceneCulling) == 26);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(rendererTypeCulled) == 27);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(logHandlers) == 38);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(activeSceneChanged) == 39);
static_assert(ORVEX_GLOBAL_CALLBACK_NUMBER(gfxDeviceEvent) == 40);
