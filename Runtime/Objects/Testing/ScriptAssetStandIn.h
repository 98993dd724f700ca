#pragma once
// The script asset and script component classes (MonoScript, MonoBehaviour) belong to the scripting
// bridge's library, which the object model's test program does not link. Its tests still read and
// write them as plain objects (their loading order, their binding to each other, their post-load
// bucket), so the program registers these stand-ins under the classes' IDs and names: a text asset
// and a behaviour with nothing of their own. Include it in one source of the program only (it
// defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"

namespace ObjectsTestStandIns
{
class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    explicit MonoScript(MemoryLabel label) : TextAsset(label) {}
};
class MonoBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    explicit MonoBehaviour(MemoryLabel label) : Behaviour(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(MonoScript, ObjectsTestStandIns::MonoScript, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MonoBehaviour, ObjectsTestStandIns::MonoBehaviour, nullptr, nullptr, nullptr)
