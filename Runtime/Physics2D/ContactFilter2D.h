#pragma once
// ContactFilter2D: the engine's answer when Box2D asks whether two fixtures whose bounds overlap
// may collide. In order: two fixtures of which neither is a sensor meet only when one of their
// bodies is dynamic; a disabled collider meets nothing; then the layer matrix of the 2D settings
// decides, unless a collider takes its rule from its effector's collider mask; an explicitly
// ignored pair (Physics2DManager) never meets.
//
// Also the effector rules the contact listener applies when contacts begin, are pre-solved and
// end: the records an effector keeps of the contacts of its colliders.

#include <box2d/b2_world_callbacks.h>

class b2Contact;
class Collider2D;

class ContactFilter2D final : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// Whether self lets other touch it by its effector's rule: always when self is not used by an
// effector; otherwise only when its effector exists, does not refuse contacts, has other's layer
// in its collider mask and other hangs on a non-static body.
bool EffectorRule(const Collider2D& self, const Collider2D& other);

void EffectorBegin(b2Contact& contact);
void EffectorPreSolve(b2Contact& contact);
void EffectorEnd(b2Contact& contact);
