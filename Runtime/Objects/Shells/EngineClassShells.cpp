#include "Runtime/Objects/Shells/EngineClassShells.h"

ORVEX_IMPLEMENT_CLASS(TimeManager, TimeManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Behaviour, Behaviour, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioManager, AudioManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(InputManager, InputManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Physics2DSettings, Physics2DSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Renderer, Renderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Camera, Camera, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Material, Orvex::Material, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MeshRenderer, MeshRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Texture, Texture, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Texture2D, Texture2D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(GraphicsSettings, GraphicsSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MeshFilter, MeshFilter, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Mesh, Mesh, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(QualitySettings, QualitySettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(TextAsset, TextAsset, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Shader, Shader, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider2D, Collider2D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(PhysicsManager, PhysicsManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider, Collider, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(BoxCollider, BoxCollider, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Motion, Motion, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AnimationClip, AnimationClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, AudioBehaviour, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioListener, AudioListener, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(SampleClip, SampleClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioClip, AudioClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(RenderTexture, RenderTexture, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Cubemap, Cubemap, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(GUILayer, GUILayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController, RuntimeAnimatorController, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(ScriptMapper, ScriptMapper, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, DirectorPlayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Animator, Animator, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(DelayedCallManager, DelayedCallManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(RenderSettings, RenderSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Animation, Animation, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Texture3D, Texture3D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(FlareLayer, FlareLayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Font, TextRenderingPrivate::Font, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(PlayerSettings, PlayerSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(NetworkView, NetworkView, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(NetworkManager, NetworkManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MasterServerInterface, MasterServerInterface, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(LightmapSettings, LightmapSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(SpriteRenderer, SpriteRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Sprite, Sprite, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(CanvasRenderer, UI::CanvasRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Canvas, UI::Canvas, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(CanvasGroup, UI::CanvasGroup, nullptr, nullptr, nullptr)

// The stand-ins register under their own function names (RegisterClassShell_<Name>): the bridge's
// classes own RegisterClass_<Name>.
#define ORVEX_IMPLEMENT_BRIDGE_SHELL(ClassName)                                                                 \
    Object* ScriptingBridgeShells::ClassName::Create(MemoryLabel label, ObjectCreationMode)                      \
    {                                                                                                            \
        return ORVEX_NEW(ScriptingBridgeShells::ClassName, label)(label);                                        \
    }                                                                                                            \
    void ScriptingBridgeShells::ClassName::RegisterClass()                                                       \
    {                                                                                                            \
        if (FindClassTypeRecord(Super::kClassID) == nullptr)                                                     \
            Super::RegisterClass();                                                                              \
        RegisterClassType(kClassID, Super::kClassID, GetClassStringStatic(),                                     \
                          int(sizeof(ScriptingBridgeShells::ClassName)), &Create, false);                        \
    }                                                                                                            \
    void RegisterClassShell_##ClassName();                                                                       \
    void RegisterClassShell_##ClassName()                                                                        \
    {                                                                                                            \
        RegisterClassCallbacks(ClassID(ClassName), &ScriptingBridgeShells::ClassName::RegisterClass, nullptr,    \
                               nullptr, nullptr);                                                                \
    }

ORVEX_IMPLEMENT_BRIDGE_SHELL(MonoBehaviour)
ORVEX_IMPLEMENT_BRIDGE_SHELL(MonoScript)
#undef ORVEX_IMPLEMENT_BRIDGE_SHELL
