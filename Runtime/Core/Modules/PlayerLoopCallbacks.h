#pragma once
// The optional modules' stages of the player loop (PlayerLoop.h runs them): one table of entries,
// all empty at first, that each module fills once when it registers. It sits below the modules so
// that a module fills its entries without seeing the player:
//   GetPlayerLoopCallbacks().physicsFixedSimulate = &PhysicsFixedSimulate;
// An empty entry is skipped. Written on the main thread at start-up and shut-down only.

struct PlayerLoopCallbacks
{
    typedef void (*Callback)();
    typedef void (*DisplayCallback)(int display);

    Callback beforeUpdate;
    Callback afterUpdate;
    Callback physicsFixedSimulate;
    Callback physicsAfterFixedSteps;
    Callback physicsWhileTimePaused;
    Callback physicsBeforeRendering;
    Callback physicsFirstFixedStep;
    Callback physics2DAfterFixedSteps;
    Callback physics2DFixedSimulate;
    Callback animationUpdateSecondary;
    Callback animationUpdate;
    Callback canvasBeforeJobSync;
    Callback canvasAfterJobSync;
    DisplayCallback canvasRenderOverlays;
    Callback canvasUpdateAll;
    void (*canvasRenderForCamera)(int camera);
    Callback canvasWillRender;
    Callback frameStartSecond;
    Callback frameStart;
    Callback textRenderingUpdate;
    Callback beforeLateUpdate;
    Callback beforeRendererUpdate;
    Callback afterAudioUpdate;
    // Director stages 2, 5, 0, 3, 4, 1, 6 in this order (the table's entries 23 to 29).
    Callback directorStage[7];
    Callback directorPrepareFrame;
    Callback directorFixedStep;
    Callback windUpdate;
    Callback giUpdate;
    Callback earlyFrame;
    Callback earlyFrameSecond;
    Callback afterNetworkUpdate;
    Callback fixedBeforePhysics;
    Callback afterLateUpdate;
    Callback loopEntered;
    Callback afterLateUpdateSecond;
    Callback endOfFrame;
    DisplayCallback imguiRepaint;
    Callback imguiProcessEvents;
};
static_assert(sizeof(PlayerLoopCallbacks) == 44 * sizeof(void*), "the table has 44 entries");

// The process-wide table; all entries start empty.
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
