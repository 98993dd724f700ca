#pragma once
// Animator (class 95): the component that plays its controller's graph. Until its controller,
// avatar and evaluation come, it is a director player with the player's own stage, time mode and
// process walk, so that it loads and plays a graph like any player.

#include "Runtime/Animation/DirectorPlayer.h"

class Animator : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)

public:
    explicit Animator(MemoryLabel label) : DirectorPlayer(label) {}
};
