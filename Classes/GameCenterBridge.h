#pragma once
// The shell's game services bridge: the native side of the script class
// OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform and of GcLeaderboard, over the
// process's game services kit (Platform/GameKit; absent when switched off). Its internal calls
// register themselves.
//
// Results reach scripts on the main thread only. The kit answers on its own thread; each answer
// is handed to the main thread as a task, and the tasks run at the end of the frame, before the
// frame's one queued callback. A task calls the script entry points it needs at once (the clear
// and set calls of a load) and queues the final trigger, so a load's entries are in place before
// its trigger arrives. The achievement cache is read and written by those tasks alone.
//
//   QueueGameCenterCallback("ScoreCallbackWrapper", 1);   // any thread
//   DeliverGameCenterCallback();                          // once per frame, main thread

#include <cstddef>
#include <cstdint>
#include <functional>

namespace GameCenterBridge
{
// The queued value meaning "no argument".
constexpr std::int32_t kNoArgument = -1000;

// Appends a callback (a static method of GameCenterPlatform by name, a static text) to the queue.
void QueueGameCenterCallback(const char* name, std::int32_t argument = kNoArgument);
// Hands a task to the main thread (any thread).
void RunOnMainThread(std::function<void()> task);
// Main thread, once per frame: runs every task handed over so far, then delivers at most one queued
// callback. The shell's frame function calls it right after the player loop's frame.
void DeliverGameCenterCallback();

// Where the focus messages of the kit's sign-in view go: false when it is shown, true when it
// goes (SetApplicationFocus; null restores it; tests).
void SetFocusSender(void (*sender)(bool focused));
// Whether the kit's sign-in view is shown now.
bool IsSignInViewShown();

// What is still waiting (tests).
std::size_t GetQueuedCallbackCount();
std::size_t GetMainThreadTaskCount();
// Forgets the queue, the tasks, the cache, the banner flag, the local player's image, a sign-in view
// still shown and the focus sender (tests).
void ResetGameCenterBridge();
} // namespace GameCenterBridge
