#include "Runtime/Objects/ObjectModelStartup.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"

// Every engine class of the player. X marks the classes of the object model's own library;
// Linked marks those that higher libraries define (the scripting bridge's managers, the script
// asset and the script component), which are registered when the program links them.
#define ORVEX_ENGINE_CLASSES(X, Linked)                                                                    \
    X(EditorExtension) X(LevelGameManager) X(GlobalGameManager) X(GameManager) X(Component) X(GameObject)   \
    X(NamedObject) X(TagManager) X(Camera) X(FlareLayer) X(GraphicsSettings) X(RenderSettings) X(GUILayer)  \
    X(Behaviour) X(DelayedCallManager) X(DirectorPlayer) X(Mesh) X(MeshFilter) X(MeshRenderer)              \
    X(SpriteRenderer) Linked(MonoManager) X(Cubemap) X(LightmapSettings) X(QualitySettings) X(RectTransform) \
    X(Renderer) X(RenderTexture) X(Sprite) X(Texture) X(Texture2D) X(Texture3D) X(Transform)                \
    X(InputManager) X(TimeManager) X(BuildSettings) X(PlayerSettings) X(ResourceManager) Linked(MonoBehaviour) \
    Linked(MonoScript) X(PreloadData) X(TextAsset) X(MasterServerInterface) X(NetworkManager) X(NetworkView) \
    X(Material) X(Shader) X(ScriptMapper) X(BoxCollider) X(Collider) X(PhysicsManager) X(Collider2D)        \
    X(Physics2DSettings) X(AudioBehaviour) X(SampleClip) X(AudioClip) X(AudioListener) X(AudioManager)      \
    X(Animation) X(Motion) X(AnimationClip) X(Animator) X(RuntimeAnimatorController) X(Font)                \
    X(CanvasRenderer) X(CanvasGroup) X(Canvas) Linked(RuntimeInitializeOnLoadManager)

// A class of a library the program does not link has no registration function: its weak
// reference is null.
#define ORVEX_DECLARE_CLASS_REGISTRATION(name) void RegisterClass_##name();
#define ORVEX_DECLARE_LINKED_CLASS_REGISTRATION(name) void RegisterClass_##name() __attribute__((weak));
ORVEX_ENGINE_CLASSES(ORVEX_DECLARE_CLASS_REGISTRATION, ORVEX_DECLARE_LINKED_CLASS_REGISTRATION)
#undef ORVEX_DECLARE_CLASS_REGISTRATION
#undef ORVEX_DECLARE_LINKED_CLASS_REGISTRATION

void RegisterAllClasses()
{
#define ORVEX_CALL_CLASS_REGISTRATION(name) RegisterClass_##name();
#define ORVEX_CALL_LINKED_CLASS_REGISTRATION(name) \
    if (RegisterClass_##name != nullptr)           \
        RegisterClass_##name();
    ORVEX_ENGINE_CLASSES(ORVEX_CALL_CLASS_REGISTRATION, ORVEX_CALL_LINKED_CLASS_REGISTRATION)
#undef ORVEX_CALL_CLASS_REGISTRATION
#undef ORVEX_CALL_LINKED_CLASS_REGISTRATION
}

namespace ObjectModelStartupDetail
{
// The player settings live in manager-table slot 0. They keep the default gamma colour space: no
// setting of theirs changes it yet.
bool ReadPlayerSettingsColorSpace(SInt32* activeColorSpace)
{
    if (PeekManagerTable(0) == nullptr)
        return false;
    *activeColorSpace = kGammaColorSpace;
    return true;
}
} // namespace ObjectModelStartupDetail

void InitializeObjectModel()
{
    RegisterAllClasses();
    CallClassRegisterCallbacks();
    MessageRegistry::Create();
    SetPlayerSettingsColorSpaceReader(&ObjectModelStartupDetail::ReadPlayerSettingsColorSpace);
}

void InitializeObjectModelGraphics()
{
    CallClassPostInitCallbacks();
    MessageRegistry::Build();
}
