#pragma once
// The director player and the animator belong to the animation library. Test programs that do not
// link it but put animators on game objects (skinned renderers posed by an animator, the class
// registry's derivation) register these stand-ins under the classes' IDs and names. Include it in
// one source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace AnimatorTestStandIns
{
class DirectorPlayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour)
    explicit DirectorPlayer(MemoryLabel label) : Behaviour(label) {}
};

class Animator : public DirectorPlayer
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)
    explicit Animator(MemoryLabel label) : DirectorPlayer(label) {}
};
} // namespace AnimatorTestStandIns

ORVEX_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, AnimatorTestStandIns::DirectorPlayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Animator, AnimatorTestStandIns::Animator, nullptr, nullptr, nullptr)
