#pragma once
// Shells of the engine classes whose own subsystems are not built yet: each has its fixed class ID,
// name, base class and factory, and nothing else. When a subsystem builds one of these classes it
// removes the class from this file and from EngineClassShells.cpp and defines it in its own place.

#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/GameObject/Component.h"

#define ORVEX_CLASS_SHELL(ClassName, BaseClass)                     \
    class ClassName : public BaseClass                              \
    {                                                               \
        ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseClass)            \
        explicit ClassName(MemoryLabel label) : BaseClass(label) {} \
    };

ORVEX_CLASS_SHELL(TimeManager, GlobalGameManager)
ORVEX_CLASS_SHELL(Behaviour, Orvex::Component)
ORVEX_CLASS_SHELL(AudioManager, GlobalGameManager)
ORVEX_CLASS_SHELL(InputManager, GlobalGameManager)
ORVEX_CLASS_SHELL(Physics2DSettings, GlobalGameManager)
ORVEX_CLASS_SHELL(Renderer, Orvex::Component)
ORVEX_CLASS_SHELL(Camera, Behaviour)
namespace Orvex
{
ORVEX_CLASS_SHELL(Material, ::NamedObject)
}
ORVEX_CLASS_SHELL(MeshRenderer, Renderer)
ORVEX_CLASS_SHELL(Texture, NamedObject)
ORVEX_CLASS_SHELL(Texture2D, Texture)
ORVEX_CLASS_SHELL(GraphicsSettings, GlobalGameManager)
ORVEX_CLASS_SHELL(MeshFilter, Orvex::Component)
ORVEX_CLASS_SHELL(Mesh, NamedObject)
ORVEX_CLASS_SHELL(QualitySettings, GlobalGameManager)
ORVEX_CLASS_SHELL(Shader, TextAsset)
ORVEX_CLASS_SHELL(Collider2D, Behaviour)
ORVEX_CLASS_SHELL(PhysicsManager, GlobalGameManager)
ORVEX_CLASS_SHELL(Collider, Orvex::Component)
ORVEX_CLASS_SHELL(BoxCollider, Collider)
ORVEX_CLASS_SHELL(Motion, NamedObject)
ORVEX_CLASS_SHELL(AnimationClip, Motion)
ORVEX_CLASS_SHELL(AudioBehaviour, Behaviour)
ORVEX_CLASS_SHELL(AudioListener, AudioBehaviour)
ORVEX_CLASS_SHELL(SampleClip, NamedObject)
ORVEX_CLASS_SHELL(AudioClip, SampleClip)
ORVEX_CLASS_SHELL(RenderTexture, Texture)
ORVEX_CLASS_SHELL(Cubemap, Texture2D)
ORVEX_CLASS_SHELL(GUILayer, Behaviour)
ORVEX_CLASS_SHELL(RuntimeAnimatorController, NamedObject)
ORVEX_CLASS_SHELL(ScriptMapper, GlobalGameManager)
ORVEX_CLASS_SHELL(DirectorPlayer, Behaviour)
ORVEX_CLASS_SHELL(Animator, DirectorPlayer)
ORVEX_CLASS_SHELL(DelayedCallManager, GlobalGameManager)
ORVEX_CLASS_SHELL(RenderSettings, LevelGameManager)
ORVEX_CLASS_SHELL(Animation, Behaviour)
ORVEX_CLASS_SHELL(Texture3D, Texture)
ORVEX_CLASS_SHELL(FlareLayer, Behaviour)
namespace TextRenderingPrivate
{
ORVEX_CLASS_SHELL(Font, ::NamedObject)
}
ORVEX_CLASS_SHELL(PlayerSettings, GlobalGameManager)
ORVEX_CLASS_SHELL(NetworkView, Behaviour)
ORVEX_CLASS_SHELL(NetworkManager, GlobalGameManager)
ORVEX_CLASS_SHELL(MasterServerInterface, GlobalGameManager)
ORVEX_CLASS_SHELL(LightmapSettings, LevelGameManager)
ORVEX_CLASS_SHELL(SpriteRenderer, Renderer)
ORVEX_CLASS_SHELL(Sprite, NamedObject)
namespace UI
{
ORVEX_CLASS_SHELL(CanvasRenderer, Orvex::Component)
}
namespace UI
{
ORVEX_CLASS_SHELL(Canvas, ::Behaviour)
}
namespace UI
{
ORVEX_CLASS_SHELL(CanvasGroup, ::Behaviour)
}

#undef ORVEX_CLASS_SHELL
