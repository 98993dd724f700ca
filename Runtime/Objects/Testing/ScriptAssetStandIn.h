#pragma once
// The script asset class (MonoScript) belongs to the scripting bridge's library, which the object
// model's test program does not link. Its tests still read and write script assets as plain assets
// (their loading order, their binding to script components), so the program registers this
// stand-in under the class's ID and name: a text asset with nothing of its own. Include it in one
// source of the program only (it defines the class's registration function).

#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

namespace ObjectsTestStandIns
{
class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    explicit MonoScript(MemoryLabel label) : TextAsset(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(MonoScript, ObjectsTestStandIns::MonoScript, nullptr, nullptr, nullptr)
