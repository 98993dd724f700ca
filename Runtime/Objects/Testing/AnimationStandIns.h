#pragma once
// The motion, the animation clip and the legacy Animation component belong to the animation
// library, which the object model's test program does not link. Its tests still load
// and classify clips as plain assets, so the program registers these stand-ins under the classes' IDs and names.
// Include it in one source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Testing/AnimatorStandIns.h"

namespace ObjectsTestStandIns
{
class Motion : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Motion, NamedObject)
    explicit Motion(MemoryLabel label) : NamedObject(label) {}
};

class AnimationClip : public Motion
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    explicit AnimationClip(MemoryLabel label) : Motion(label) {}
};

class Animation : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    explicit Animation(MemoryLabel label) : Behaviour(label) {}
};

} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Motion, ObjectsTestStandIns::Motion, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AnimationClip, ObjectsTestStandIns::AnimationClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Animation, ObjectsTestStandIns::Animation, nullptr, nullptr, nullptr)
