#pragma once
// The light, the reflection probe, the lightmap settings and the light-probe asset belong to the lighting library,
// which the object model's test program does not link. Its tests still load scenes whose managers include the lightmap
// settings and list every engine class, so the program registers these stand-ins under the classes' IDs and names.
// Include it in one source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace ObjectsTestStandIns
{
class Light : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Light, Behaviour)
    explicit Light(MemoryLabel label) : Behaviour(label) {}
};

class ReflectionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    explicit ReflectionProbe(MemoryLabel label) : Behaviour(label) {}
};

class LightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    explicit LightmapSettings(MemoryLabel label) : LevelGameManager(label) {}
};

class LightProbes : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    explicit LightProbes(MemoryLabel label) : NamedObject(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Light, ObjectsTestStandIns::Light, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(ReflectionProbe, ObjectsTestStandIns::ReflectionProbe, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(LightmapSettings, ObjectsTestStandIns::LightmapSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(LightProbes, ObjectsTestStandIns::LightProbes, nullptr, nullptr, nullptr)
