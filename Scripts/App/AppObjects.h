#pragma once
// The game object of a component the application's data names (a panel, a layer, an animation), as
// a script's member access reaches it: a component that is gone, or one that stands on no game
// object (damaged data: a component whose game object never listed it), raises
// System.NullReferenceException, which ends the callback with its message, instead of a call on
// nothing.
//   GameObjectOf(m_NoticePanel)->SetActive(true);

namespace OrvexEngine
{
struct Component;
struct GameObject;
} // namespace OrvexEngine

namespace OrvexApp
{
OrvexEngine::GameObject* GameObjectOf(OrvexEngine::Component* component);
} // namespace OrvexApp
