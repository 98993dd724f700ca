#pragma once
// The map application's scripts, assembly "OrvexApp.dll".
//
// FrameLogger: a script component that logs its life through OrvexEngine.Debug, one line when it
// starts and one per Update with its own count of Updates so far:
//   "App: Start"
//   "App: Update 1", "App: Update 2", ...
// where "App" is its serialized m_Label, when the player was given -logFrames (else it is quiet).
// The project's first scene carries one, so a look at the player's log shows that scripts ran and
// how many frames they saw.

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexApp
{
struct FrameLogger : OrvexEngine::MonoBehaviour
{
    Kestro::String* m_Label;
    std::int32_t m_Updates; // not serialized: counted from 0 each run

    void Start();
    void Update();
};
} // namespace OrvexApp
