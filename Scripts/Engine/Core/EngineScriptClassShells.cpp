// Shells of the script-facing engine classes in "OrvexEngine.dll": the classes and methods that
// the engine looks up by name when the script assemblies load (its core module class cache and the
// initialise-on-load attribute), each with its namespace, base class and kind. Fields and bodies
// come with the script-facing engine classes themselves; until then the methods do nothing. The
// logging classes (Logging.cpp), the stack-trace and exception classes (StackTraces.cpp), the displays (Displays.cpp),
// the value types (EngineValueTypes.cpp), Mathf and Random (Mathf.cpp), Object, Component, GameObject and Transform
// (EngineObject.cpp, EngineGameObject.cpp, EngineTransform.cpp), and the behaviours, scriptable objects, coroutine
// handle, yield instructions and component rules (Behaviours.cpp) are complete already.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <string>

#define ORVEX_ENGINE_SCRIPT_CLASS(Type, Base, namespaceName, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", namespaceName, name)

namespace OrvexEngine
{
// Asynchronous operations (the yield instructions are in Behaviours.h).
struct AsyncOperation : YieldInstruction
{};
struct AssetBundleCreateRequest : AsyncOperation
{};
struct AssetBundleRequest : AsyncOperation
{};
struct ResourceRequest : AsyncOperation
{};

// Other reference classes.
struct BitStream : Kestro::Object
{};
struct HostData : Kestro::Object
{};

// Value types.
struct Keyframe
{};
struct NetworkPlayer
{};
struct NetworkViewID
{};
struct NetworkMessageInfo
{};

// Interfaces and attributes.
struct AssemblyIsEditorAssembly : Kestro::AttributeObject
{};
struct RPC : Kestro::AttributeObject
{};
struct SharedBetweenAnimatorsAttribute : Kestro::AttributeObject
{};
struct RuntimeInitializeOnLoadMethodAttribute : Kestro::AttributeObject
{};
namespace Serialization
{
struct FormerlySerializedAsAttribute : Kestro::AttributeObject
{};
}

// Classes whose static methods the engine calls.
struct AudioSettings : Kestro::Object
{};
struct CullingGroup : Kestro::Object
{};
struct SendMouseEvents : Kestro::Object
{};

namespace Experimental::Director
{
struct Playable : Kestro::Object
{};
}

namespace iOS
{
struct ADBannerView : Kestro::Object
{};
struct ADInterstitialAd : Kestro::Object
{};
struct LocalNotification : Kestro::Object
{};
struct RemoteNotification : Kestro::Object
{};
} // namespace iOS

namespace SocialPlatforms::GameCenter
{
struct GameCenterPlatform : Kestro::Object
{};
struct GcAchievementData
{};
struct GcAchievementDescriptionData
{};
struct GcScoreData
{};
struct GcUserProfileData
{};
} // namespace SocialPlatforms::GameCenter

// The body of every method that is a name only so far.
void NoOperation() {}
// The same for the engine's call that takes the rect transform to lay out again.
void RectTransformDrivenNoOperation(RectTransform*) {}
} // namespace OrvexEngine

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Camera, OrvexEngine::Behaviour, "OrvexEngine", "Camera")
{
    c.Method<&OrvexEngine::NoOperation>("FireOnPreCull");
    c.Method<&OrvexEngine::NoOperation>("FireOnPreRender");
    c.Method<&OrvexEngine::NoOperation>("FireOnPostRender");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::RectTransform, OrvexEngine::Transform, "OrvexEngine", "RectTransform")
{
    c.Method<&OrvexEngine::RectTransformDrivenNoOperation>("SendReapplyDrivenProperties");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Rigidbody, OrvexEngine::Component, "OrvexEngine", "Rigidbody") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Collider, OrvexEngine::Component, "OrvexEngine", "Collider")
{
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&OrvexEngine::Collider::get_attachedRigidbody>("get_attachedRigidbody");
    c.Method<&OrvexEngine::Collider::get_bounds>("get_bounds");
    c.Method<&OrvexEngine::Collider::INTERNAL_get_bounds>("INTERNAL_get_bounds", kPrivate);
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Collider2D, OrvexEngine::Behaviour, "OrvexEngine", "Collider2D")
{
    c.Method<&OrvexEngine::Collider2D::get_attachedRigidbody>("get_attachedRigidbody");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Rigidbody2D, OrvexEngine::Component, "OrvexEngine", "Rigidbody2D") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AsyncOperation, OrvexEngine::YieldInstruction, "OrvexEngine", "AsyncOperation")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AssetBundleCreateRequest, OrvexEngine::AsyncOperation, "OrvexEngine",
                          "AssetBundleCreateRequest")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AssetBundleRequest, OrvexEngine::AsyncOperation, "OrvexEngine",
                          "AssetBundleRequest")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ResourceRequest, OrvexEngine::AsyncOperation, "OrvexEngine", "ResourceRequest")
{
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::BitStream, Kestro::Object, "OrvexEngine", "BitStream") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::HostData, Kestro::Object, "OrvexEngine", "HostData") {}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Keyframe, void, "OrvexEngine", "Keyframe") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::NetworkPlayer, void, "OrvexEngine", "NetworkPlayer") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::NetworkViewID, void, "OrvexEngine", "NetworkViewID") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::NetworkMessageInfo, void, "OrvexEngine", "NetworkMessageInfo") {}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ISerializationCallbackReceiver, void, "OrvexEngine",
                          "ISerializationCallbackReceiver")
{
    c.AbstractMethod<void()>("OnBeforeSerialize");
    c.AbstractMethod<void()>("OnAfterDeserialize");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AssemblyIsEditorAssembly, Kestro::AttributeObject, "OrvexEngine",
                          "AssemblyIsEditorAssembly")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::RPC, Kestro::AttributeObject, "OrvexEngine", "RPC") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SerializeField, Kestro::AttributeObject, "OrvexEngine", "SerializeField") {}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SerializePrivateVariables, Kestro::AttributeObject, "OrvexEngine",
                          "SerializePrivateVariables")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SharedBetweenAnimatorsAttribute, Kestro::AttributeObject, "OrvexEngine",
                          "SharedBetweenAnimatorsAttribute")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::RuntimeInitializeOnLoadMethodAttribute, Kestro::AttributeObject, "OrvexEngine",
                          "RuntimeInitializeOnLoadMethodAttribute")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Serialization::FormerlySerializedAsAttribute, Kestro::AttributeObject,
                          "OrvexEngine.Serialization", "FormerlySerializedAsAttribute")
{
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::AudioSettings, Kestro::Object, "OrvexEngine", "AudioSettings")
{
    c.Method<&OrvexEngine::NoOperation>("InvokeOnAudioConfigurationChanged");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::CullingGroup, Kestro::Object, "OrvexEngine", "CullingGroup")
{
    c.Method<&OrvexEngine::NoOperation>("SendEvents");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SendMouseEvents, Kestro::Object, "OrvexEngine", "SendMouseEvents")
{
    c.Method<&OrvexEngine::NoOperation>("DoSendMouseEvents");
    c.Method<&OrvexEngine::NoOperation>("SetMouseMoved");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Experimental::Director::Playable, Kestro::Object,
                          "OrvexEngine.Experimental.Director", "Playable")
{
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::iOS::ADBannerView, Kestro::Object, "OrvexEngine.iOS", "ADBannerView")
{
    c.Method<&OrvexEngine::NoOperation>("FireBannerFailedToLoad");
    c.Method<&OrvexEngine::NoOperation>("FireBannerWasClicked");
    c.Method<&OrvexEngine::NoOperation>("FireBannerWasLoaded");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::iOS::ADInterstitialAd, Kestro::Object, "OrvexEngine.iOS", "ADInterstitialAd")
{
    c.Method<&OrvexEngine::NoOperation>("FireInterstitialWasLoaded");
    c.Method<&OrvexEngine::NoOperation>("FireInterstitialWasViewed");
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::iOS::LocalNotification, Kestro::Object, "OrvexEngine.iOS", "LocalNotification")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::iOS::RemoteNotification, Kestro::Object, "OrvexEngine.iOS", "RemoteNotification")
{
}

#define ORVEX_GAME_CENTER_NAMESPACE "OrvexEngine.SocialPlatforms.GameCenter"
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GameCenterPlatform, Kestro::Object,
                          ORVEX_GAME_CENTER_NAMESPACE, "GameCenterPlatform")
{
    const char* const methods[] = {"AchievementCallbackWrapper",
                                   "AuthenticateCallbackWrapper",
                                   "ClearAchievementDescriptions",
                                   "ClearFriends",
                                   "ClearUsers",
                                   "LeaderboardCallbackWrapper",
                                   "PopulateLocalUser",
                                   "ProgressCallbackWrapper",
                                   "SafeSetUserImage",
                                   "ScoreCallbackWrapper",
                                   "ScoreLoaderCallbackWrapper",
                                   "SetAchievementDescription",
                                   "SetAchievementDescriptionImage",
                                   "SetFriendImage",
                                   "SetFriends",
                                   "SetUser",
                                   "SetUserImage",
                                   "TriggerAchievementDescriptionCallback",
                                   "TriggerFriendsCallbackWrapper",
                                   "TriggerResetAchievementCallback",
                                   "TriggerUsersCallbackWrapper"};
    for (const char* name : methods)
        c.Method<&OrvexEngine::NoOperation>(name);
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcAchievementData, void,
                          ORVEX_GAME_CENTER_NAMESPACE, "GcAchievementData")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData, void,
                          ORVEX_GAME_CENTER_NAMESPACE, "GcAchievementDescriptionData")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcScoreData, void, ORVEX_GAME_CENTER_NAMESPACE,
                          "GcScoreData")
{
}
ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcUserProfileData, void,
                          ORVEX_GAME_CENTER_NAMESPACE, "GcUserProfileData")
{
}
#undef ORVEX_GAME_CENTER_NAMESPACE
#undef ORVEX_ENGINE_SCRIPT_CLASS
