#pragma once
// Test support for the application shell: an application started as the process would start it.

#include "Classes/OrvexAppController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/Application.h"

// Two turns of the main loop, with the controller's display link kept paused.
inline void RunPendingMainLoopWork(OrvexAppController& controller)
{
    for (int turn = 0; turn < 2; ++turn)
    {
        RunLoop::Main().RunTurn(0.0);
        if (DisplayLink* link = controller.GetDisplayLink())
            link->SetPaused(true);
    }
}

// Launches the application and makes it active, then runs the main loop's posted work (the
// scheduled start): the first scene is loaded and the game view shown. The display link stays
// paused: the tests run the frames themselves.
inline void LaunchAndStartApplication(Application& application, OrvexAppController& controller)
{
    application.Launch();
    application.BecomeActive();
    RunPendingMainLoopWork(controller);
}
