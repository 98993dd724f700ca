/*
 * Tests the game object rather than the component, so a gone component and one without a game
 * object both end in the same raise.
 */
#include "Scripts/App/AppObjects.h"

#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexApp
{
OrvexEngine::GameObject* GameObjectOf(OrvexEngine::Component* component)
{
    OrvexEngine::GameObject* gameObject =
        OrvexEngine::Object::op_Implicit(component) ? component->get_gameObject() : nullptr;
    if (gameObject == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    return gameObject;
}
} // namespace OrvexApp
