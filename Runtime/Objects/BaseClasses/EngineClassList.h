#pragma once
// The engine's classes, one line each. This list is the only place that names them: the class-ID
// enum (ClassIDs.h), the class registration list (RegisterAllClasses), the shells of the classes
// whose subsystems are not built yet (Shells/EngineClassShells.h) and the manager table's slots
// (ManagerTable.h) are made from it. Adding an engine class is one line here; a real class then
// defines itself in its own library with ORVEX_IMPLEMENT_CLASS.
//
//   X(ID, Name, Namespace, Base, Library, Kind, Slot)
//     ID         the fixed class ID, stored in serialized files: never changes once given out
//     Namespace  the class's C++ namespace: Global, Orvex, UI or TextRenderingPrivate
//     Base       its base class, as C++ names it from any namespace
//     Library    the engine library that defines it: ObjectModel, Persistence, Mono, Textures
//                (the texture objects), ShaderAssets (the shader asset and the script mapper), Materials, Renderers,
//                Meshes, Physics (the physics manager and the colliders), Text (fonts), Animation
//                (the motion and the animation clip), Rendering (cameras and the render and graphics
//                settings), Lighting (the light, the reflection probe, the lightmap settings and the
//                light-probe asset), Audio (the audio manager and the clips), AssetBundles (the bundle
//                object), and the subsystem's library once it is built
//     Kind       Real (its library defines it), Shell or AbstractShell (an empty stand-in with
//                only its ID, name, base and factory, until its subsystem is built; abstract ones
//                create nothing), Root (Object, registered through the classes derived from it)
//     Slot       its manager-table slot, -1 for classes that are not global or scene managers
//
// Lines go in class-ID order, except that a base class comes before the classes derived from it
// (the shells are declared in list order).
//
// Building a shell's subsystem turns its Kind to Real and its Library to the subsystem's.

// clang-format off
#define ORVEX_ENGINE_CLASSES(X)                                                                                       \
    X(0,   Object,                         Global,               Object,              ObjectModel, Root,          -1) \
    X(1,   GameObject,                     Orvex,                ::EditorExtension,   ObjectModel, Real,          -1) \
    X(2,   Component,                      Orvex,                ::EditorExtension,   ObjectModel, Real,          -1) \
    X(3,   LevelGameManager,               Global,               ::GameManager,       ObjectModel, Real,          -1) \
    X(4,   Transform,                      Global,               Orvex::Component,    ObjectModel, Real,          -1) \
    X(5,   TimeManager,                    Global,               ::GlobalGameManager, Persistence, Real,           7) \
    X(6,   GlobalGameManager,              Global,               ::GameManager,       ObjectModel, Real,          -1) \
    X(8,   Behaviour,                      Global,               Orvex::Component,    ObjectModel, Real,          -1) \
    X(9,   GameManager,                    Global,               ::Object,            ObjectModel, Real,          -1) \
    X(11,  AudioManager,                   Global,               ::GlobalGameManager, Audio,       Real,           3) \
    X(13,  InputManager,                   Global,               ::GlobalGameManager, Persistence, Real,           1) \
    X(18,  EditorExtension,                Global,               ::Object,            ObjectModel, Real,          -1) \
    X(19,  Physics2DSettings,              Global,               ::GlobalGameManager, Physics2D,   Real,          16) \
    X(20,  Camera,                         Global,               ::Behaviour,         Rendering,   Real,          -1) \
    X(21,  Material,                       Orvex,                ::NamedObject,       Materials,   Real,          -1) \
    X(25,  Renderer,                       Global,               Orvex::Component,    Renderers,   Real,          -1) \
    X(23,  MeshRenderer,                   Global,               ::Renderer,          Renderers,   Real,          -1) \
    X(27,  Texture,                        Global,               ::NamedObject,       Textures,    Real,          -1) \
    X(28,  Texture2D,                      Global,               ::Texture,           Textures,    Real,          -1) \
    X(30,  GraphicsSettings,               Global,               ::GlobalGameManager, Rendering,   Real,           6) \
    X(33,  MeshFilter,                     Global,               Orvex::Component,    Renderers,   Real,          -1) \
    X(43,  Mesh,                           Global,               ::NamedObject,       Meshes,      Real,          -1) \
    X(47,  QualitySettings,                Global,               ::GlobalGameManager, Persistence, Real,          11) \
    X(49,  TextAsset,                      Global,               ::NamedObject,       ObjectModel, Real,          -1) \
    X(48,  Shader,                         Global,               ::TextAsset,         ShaderAssets, Real,         -1) \
    X(53,  Collider2D,                     Global,               ::Behaviour,         Physics2D,   Real,          -1) \
    X(54,  Rigidbody,                      Global,               Orvex::Component,    Physics,     Real,          -1) \
    X(55,  PhysicsManager,                 Global,               ::GlobalGameManager, Physics,     Real,           9) \
    X(56,  Collider,                       Global,               Orvex::Component,    Physics,     Real,          -1) \
    X(65,  BoxCollider,                    Global,               ::Collider,          Physics,     Real,          -1) \
    X(207, Motion,                         Global,               ::NamedObject,       Animation,   Real,          -1) \
    X(74,  AnimationClip,                  Global,               ::Motion,            Animation,   Real,          -1) \
    X(78,  TagManager,                     Global,               ::GlobalGameManager, Persistence, Real,           2) \
    X(180, AudioBehaviour,                 Global,               ::Behaviour,         Audio,       Real,          -1) \
    X(81,  AudioListener,                  Global,               ::AudioBehaviour,    Audio,       Real,          -1) \
    X(82,  AudioSource,                    Orvex,                ::AudioBehaviour,    Audio,       Real,          -1) \
    X(271, SampleClip,                     Global,               ::NamedObject,       Audio,       Real,          -1) \
    X(83,  AudioClip,                      Global,               ::SampleClip,        Audio,       Real,          -1) \
    X(84,  RenderTexture,                  Global,               ::Texture,           Textures,    Real,          -1) \
    X(89,  Cubemap,                        Global,               ::Texture2D,         Textures,    Real,          -1) \
    X(92,  GUILayer,                       Global,               ::Behaviour,         Rendering,   Real,          -1) \
    X(93,  RuntimeAnimatorController,      Global,               ::NamedObject,       ObjectModel, AbstractShell, -1) \
    X(94,  ScriptMapper,                   Global,               ::GlobalGameManager, ShaderAssets, Real,          4) \
    X(320, DirectorPlayer,                 Global,               ::Behaviour,         Animation,   Real,          -1) \
    X(95,  Animator,                       Global,               ::DirectorPlayer,    Animation,   Real,          -1) \
    X(98,  DelayedCallManager,             Global,               ::GlobalGameManager, Persistence, Real,           8) \
    X(104, RenderSettings,                 Global,               ::LevelGameManager,  Rendering,   Real,          24) \
    X(108, Light,                          Global,               ::Behaviour,         Lighting,    Real,          -1) \
    X(111, Animation,                      Global,               ::Behaviour,         Animation,   Real,          -1) \
    X(114, MonoBehaviour,                  Global,               ::Behaviour,         Mono,        Real,          -1) \
    X(115, MonoScript,                     Global,               ::TextAsset,         Mono,        Real,          -1) \
    X(116, MonoManager,                    Global,               ::GlobalGameManager, Mono,        Real,           5) \
    X(117, Texture3D,                      Global,               ::Texture,           Textures,    Real,          -1) \
    X(124, FlareLayer,                     Global,               ::Behaviour,         Rendering,   Real,          -1) \
    X(128, Font,                           TextRenderingPrivate, ::NamedObject,       Text,        Real,          -1) \
    X(129, PlayerSettings,                 Global,               ::GlobalGameManager, Persistence, Real,           0) \
    X(130, NamedObject,                    Global,               ::EditorExtension,   ObjectModel, Real,          -1) \
    X(141, BuildSettings,                  Global,               ::GlobalGameManager, Persistence, Real,          10) \
    X(142, AssetBundle,                    Global,               ::NamedObject,       AssetBundles, Real,         -1) \
    X(147, ResourceManager,                Global,               ::GlobalGameManager, Persistence, Real,          12) \
    X(148, NetworkView,                    Global,               ::Behaviour,         Networking,  Real,          -1) \
    X(149, NetworkManager,                 Global,               ::GlobalGameManager, Networking,  Real,          13) \
    X(150, PreloadData,                    Global,               ::NamedObject,       Persistence, Real,          -1) \
    X(155, MasterServerInterface,          Global,               ::GlobalGameManager, Networking,  Real,          14) \
    X(157, LightmapSettings,               Global,               ::LevelGameManager,  Lighting,    Real,          25) \
    X(167, ReverbZone,                     Orvex,                ::Behaviour,         Audio,       Real,          -1) \
    X(181, AudioFilter,                    Global,               ::AudioBehaviour,    Audio,       Real,          -1) \
    X(169, AudioLowPassFilter,             Global,               ::AudioFilter,       Audio,       Real,          -1) \
    X(212, SpriteRenderer,                 Global,               ::Renderer,          Renderers,   Real,          -1) \
    X(213, Sprite,                         Global,               ::NamedObject,       Renderers,   Real,          -1) \
    X(215, ReflectionProbe,                Global,               ::Behaviour,         Lighting,    Real,          -1) \
    X(222, CanvasRenderer,                 UI,                   Orvex::Component,    UI,          Real,          -1) \
    X(223, Canvas,                         UI,                   ::Behaviour,         UI,          Real,          -1) \
    X(224, RectTransform,                  UI,                   ::Transform,         ObjectModel, Real,          -1) \
    X(225, CanvasGroup,                    UI,                   ::Behaviour,         UI,          Real,          -1) \
    X(258, LightProbes,                    Global,               ::NamedObject,       Lighting,    Real,          -1) \
    X(300, RuntimeInitializeOnLoadManager, Global,               ::GlobalGameManager, Mono,        Real,          19)

// The manager-table slots whose classes this system does not have: (slot, class name). Those slots
// expect no class and stay empty.
#define ORVEX_ABSENT_MANAGER_CLASSES(X) \
    X(15, NavMeshAreas)                 \
    X(17, OrvexAdsSettings)             \
    X(18, ClusterInputManager)          \
    X(20, CloudWebServicesManager)      \
    X(21, OrvexAnalyticsManager)        \
    X(22, OrvexConnectSettings)         \
    X(23, SceneSettings)                \
    X(26, NavMeshSettings)
// clang-format on

// The C++ names a Namespace column gives.
#define ORVEX_CLASS_IN_Global(name) name
#define ORVEX_CLASS_IN_Orvex(name) Orvex::name
#define ORVEX_CLASS_IN_UI(name) UI::name
#define ORVEX_CLASS_IN_TextRenderingPrivate(name) TextRenderingPrivate::name
#define ORVEX_NAMESPACE_BEGIN_Global
#define ORVEX_NAMESPACE_END_Global
#define ORVEX_NAMESPACE_BEGIN_Orvex \
    namespace Orvex                 \
    {
#define ORVEX_NAMESPACE_END_Orvex }
#define ORVEX_NAMESPACE_BEGIN_UI \
    namespace UI                 \
    {
#define ORVEX_NAMESPACE_END_UI }
#define ORVEX_NAMESPACE_BEGIN_TextRenderingPrivate \
    namespace TextRenderingPrivate                 \
    {
#define ORVEX_NAMESPACE_END_TextRenderingPrivate }
