#pragma once
// Animator (class 95): the component that plays its controller's graph. Until its controller,
// avatar and evaluation come, it is a director player with the player's own stage, time mode and
// process walk, so that it loads and plays a graph like any player; it has no controller, so its
// parameter requests answer that no controller playable takes them.

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/DirectorPlayer.h"

#include <string>

class Animator : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)

public:
    explicit Animator(MemoryLabel label) : DirectorPlayer(label) {}

    // Sets or clears the trigger parameter of the id through the first state-machine sender of the
    // current controller playable; the status of the request (64 without a playable).
    int SetTrigger(int id);
    int ResetTrigger(int id);
    // Logs a refused request's text (ComposeParameterError) as a warning with the animator as
    // context; statuses without a text log nothing.
    void ReportParameterError(int status, const char* name) const;

    // The controller playable whose parameters and messages the animator uses (null for none);
    // a new one empties the senders list, which fills again from it when first needed.
    void SetControllerPlayable(AnimatorControllerPlayable* playable);
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    // The controller the animator plays; null without one.
    Object* GetRuntimeAnimatorController() const { return nullptr; }

    // The text a failed request of the status reports for the parameter name; empty for statuses
    // that report nothing.
    static std::string ComposeParameterError(int status, const char* name);

private:
    int RequestTrigger(int id, bool value);

    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    dynamic_array<kinovar::IStateMachineBehaviourSender*> m_Senders{kMemAnimation};
};
