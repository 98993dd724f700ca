#pragma once
// DirectorPlayer (class 320): the abstract component that plays a playable graph. Play binds a root
// node in a new DirectorGraph (DirectorManager.h) and registers it; the graph is walked at the
// player class's stage every frame, and the player class's stage functions run over the graphs
// bound to its players (this class's own walks its graphs calling "ProcessFrame" at stage 2).
// Subclasses (the Animator) choose the stage, the time mode and what they do when the topology
// below their root changes.
//
// Main thread.

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

#include <utility>

class DirectorPlayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour)

public:
    typedef std::pair<DirectorStageFunction, int> StageCallback;

    explicit DirectorPlayer(MemoryLabel label);
    ~DirectorPlayer() override;

    // Appends the player class's (stage function, stage) pairs: here the process walk at stage 2.
    virtual void GetStageCallbacks(dynamic_array<StageCallback>& callbacks);
    // The stage walk found that the topology below a bound root changed.
    virtual void OnGraphChanged(const FrameData& frame, Playable* root, int port) {}
    virtual void Reserved() {}
    virtual int GetTimeMode() const { return kDirectorTimeGame; }
    virtual void SetTime(double time);
    // 0 without a graph.
    virtual double GetTime() const;
    // Stops, then binds the root in a new graph and starts it.
    virtual void Play(Playable* root, ScriptingObjectPtr userData);
    // Releases the current graph.
    virtual void Stop();
    // Run on every bound player before the engine destroys all objects.
    virtual void OnEngineCleanup() {}
    // Gives the current graph the player class's stage (only before it is registered).
    virtual void ApplyStage();

    void PrepareForDestroy() override;

    DirectorGraph* GetGraph() const { return m_Graph; }

    // The stage function of this class: "ProcessFrame" over every node reached from each root with
    // positive weight.
    static void ProcessStage(dynamic_array<DirectorBinding>& bindings);

protected:
    DirectorGraph* m_Graph;
};
