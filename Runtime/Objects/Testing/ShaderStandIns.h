#pragma once
// The shader asset and the script mapper belong to the shader-asset library, which the object
// model's test program does not link. Its tests still load and list shaders as text assets, so the
// program registers these stand-ins under the classes' IDs and names. Include it in one source of
// the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"

namespace ObjectsTestStandIns
{
class Shader : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    explicit Shader(MemoryLabel label) : TextAsset(label) {}
};

class ScriptMapper : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    explicit ScriptMapper(MemoryLabel label) : GlobalGameManager(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Shader, ObjectsTestStandIns::Shader, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(ScriptMapper, ObjectsTestStandIns::ScriptMapper, nullptr, nullptr, nullptr)
