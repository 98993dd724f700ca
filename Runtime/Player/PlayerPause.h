#pragma once
// The player's pause, focus and quit-request state, which the platform layer drives when the
// application is paused, resumed or changes focus, and which a quit request raises.
//
// Pause states: 0 running, 1 paused by another source (a request for 1 is ignored while the
// state is 2), 2 paused by the application (also set while quitting).

// Changes the pause state and answers the state in force. Nothing changes (and the current state
// is answered) when the state is already in force or 1 is asked for while paused by the
// application; before the global managers are loaded nothing changes and 0 is answered. Pausing
// with 2 takes the cursor out of the window and forbids locking it. A change to 0 or 2 with
// notify runs the playerPauseChanged callbacks (true when paused).
int SetPlayerPause(int state, bool notify);
int GetPlayerPause();
// Sets the state without any of the above (PlayerCleanup while it quits, tests).
void SetPlayerPauseStateDirectly(int state);

// Sends "OnApplicationFocus" with the value to every active game object, unless the data was built
// by version "2.6.1f3" or older. Nothing before the global managers are loaded.
void SetPlayerFocus(bool focused);

// The quit-requested flag a script's quit request raises and the frame's end checks; a script may
// clear it while handling "OnApplicationQuit" to cancel an unforced quit.
void SetPlayerQuitRequested(bool requested);
bool IsPlayerQuitRequested();
