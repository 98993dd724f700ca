#pragma once
// Interface of the audio module; the module publishes its AudioModule through SetIAudio. The
// player calls these at fixed points of pausing, quitting and every frame; while no module is
// published every audio step is skipped. Each operation does nothing unless the module overrides it.

class IAudio
{
public:
    virtual ~IAudio() = 0;

    // The application paused (true) or resumed (false).
    virtual void SetPause(bool paused) {}
    // Every source's fixed step, once per fixed step of a playing frame.
    virtual void FixedUpdate() {}
    // The audio and sound managers' frame update, after LateUpdate.
    virtual void Update() {}
    // Sources with pending changes, late in a frame that renders.
    virtual void LateUpdate() {}
    // Stops every source: the player is quitting.
    virtual void StopForQuit() {}
};

inline IAudio::~IAudio() = default;
