#pragma once
// The one list of the script-facing engine classes in "OrvexEngine.dll" that the engine knows by
// name: the classes and methods engine code looks up and calls into, the attributes and marker
// classes scripts name, and the classes whose script face is not built yet. From it come
//   - the core module's class cache (CoreModuleClassList.h): a handle per looked-up class and per
//     method, found by name when the script assemblies load;
//   - the shells the core face declares and registers (Scripts/Engine/Core/EngineScriptClasses.h,
//     EngineScriptClassShells.cpp): an empty class of the name, its methods doing nothing;
//   - the check that the list tells the truth (every class and method of a face is in the
//     assembly, every absent one is not: Runtime/Player/EngineScriptClassListTests.cpp).
// A face that builds a class turns its SHELL line into a CLASS line naming the face, and defines
// the class itself with KESTRO_CLASS; a face's new class that the engine calls into is one CLASS
// line; a class the engine never names needs no line.
//
// ORVEX_ENGINE_SCRIPT_CLASSES(CLASS, SHELL), in lookup order, a base before the shells built on it:
//   CLASS(field, namespace, name, lookup, home)
//   SHELL(field, namespace, name, lookup, scope, Type, Base)
// field   the name of its handle in GetCoreModuleClassList(), and of the class in the method list
// lookup  Required (a missing class is logged when the assemblies load), Optional (looked up
//         silently), or NoLookup (no handle: the class is here for its methods or its shell)
// home    the face that defines the class: Core (Scripts/Engine/Core), Textures, Web, ..., or
//         Absent (no face builds it yet: looked up in case a later one does)
// scope, Type, Base   a shell's C++ class (scope::Type) and base class (void: a value type)
//
// ORVEX_ENGINE_SCRIPT_METHODS(METHOD), in lookup order: METHOD(field, class field, name, parameters)
// Every method is required; its class has a line above. parameters: how many it takes (a shell's
// method takes them as objects and does nothing).
//
// ORVEX_OPTIONAL_FACE_SCRIPT_METHODS(METHOD), the same form: methods of optional classes whose face a
// program may leave out (the ads' events, the audio settings, the game services' platform, the input
// face's mouse events); looked up only when their class is there.
//
// Both lists keep one entry per line, which the formatter would join.
// clang-format off
#define ORVEX_ENGINE_SCRIPT_CLASSES(CLASS, SHELL)                                                                           \
    CLASS(animationCurve, "OrvexEngine", "AnimationCurve", Required, Core)                                                  \
    SHELL(assemblyIsEditorAssembly, "OrvexEngine", "AssemblyIsEditorAssembly", Required,                                    \
          OrvexEngine, AssemblyIsEditorAssembly, Kestro::AttributeObject)                                                   \
    CLASS(asyncOperation, "OrvexEngine", "AsyncOperation", Required, Core)                                                  \
    SHELL(assetBundleCreateRequest, "OrvexEngine", "AssetBundleCreateRequest", Required,                                    \
          OrvexEngine, AssetBundleCreateRequest, OrvexEngine::AsyncOperation)                                               \
    SHELL(assetBundleRequest, "OrvexEngine", "AssetBundleRequest", Required, OrvexEngine, AssetBundleRequest,               \
          OrvexEngine::AsyncOperation)                                                                                      \
    CLASS(bitStream, "OrvexEngine", "BitStream", Optional, Networking)                                                      \
    CLASS(component, "OrvexEngine", "Component", Required, Core)                                                            \
    CLASS(coroutine, "OrvexEngine", "Coroutine", Required, Core)                                                            \
    CLASS(playable, "OrvexEngine.Experimental.Director", "Playable", Optional, Animation)                                   \
    CLASS(gradient, "OrvexEngine", "Gradient", Required, Core)                                                              \
    SHELL(hostData, "OrvexEngine", "HostData", Required, OrvexEngine, HostData, Kestro::Object)                             \
    CLASS(adBannerView, "OrvexEngine.iOS", "ADBannerView", Optional, Ads)                                                   \
    CLASS(adInterstitialAd, "OrvexEngine.iOS", "ADInterstitialAd", Optional, Ads)                                           \
    CLASS(localNotification, "OrvexEngine.iOS", "LocalNotification", Optional, Notifications)                               \
    CLASS(remoteNotification, "OrvexEngine.iOS", "RemoteNotification", Optional, Notifications)                             \
    CLASS(iSerializationCallbackReceiver, "OrvexEngine", "ISerializationCallbackReceiver", Required, Core)                  \
    CLASS(keyframe, "OrvexEngine", "Keyframe", Required, Core)                                                              \
    CLASS(monoBehaviour, "OrvexEngine", "MonoBehaviour", Required, Core)                                                    \
    CLASS(networkMessageInfo, "OrvexEngine", "NetworkMessageInfo", Optional, Networking)                                    \
    CLASS(networkPlayer, "OrvexEngine", "NetworkPlayer", Optional, Networking)                                              \
    CLASS(networkViewID, "OrvexEngine", "NetworkViewID", Optional, Networking)                                              \
    CLASS(object, "OrvexEngine", "Object", Required, Core)                                                                  \
    CLASS(resourceRequest, "OrvexEngine", "ResourceRequest", Required, Core)                                                \
    SHELL(rpc, "OrvexEngine", "RPC", Required, OrvexEngine, RPC, Kestro::AttributeObject)                                   \
    CLASS(scriptableObject, "OrvexEngine", "ScriptableObject", Required, Core)                                              \
    SHELL(formerlySerializedAsAttribute, "OrvexEngine.Serialization", "FormerlySerializedAsAttribute", Required,            \
          OrvexEngine::Serialization, FormerlySerializedAsAttribute, Kestro::AttributeObject)                               \
    SHELL(serializeField, "OrvexEngine", "SerializeField", Required, OrvexEngine, SerializeField,                           \
          Kestro::AttributeObject)                                                                                          \
    SHELL(serializePrivateVariables, "OrvexEngine", "SerializePrivateVariables", Required, OrvexEngine,                     \
          SerializePrivateVariables, Kestro::AttributeObject)                                                               \
    CLASS(setupCoroutine, "OrvexEngine", "SetupCoroutine", Required, Core)                                                  \
    SHELL(sharedBetweenAnimatorsAttribute, "OrvexEngine", "SharedBetweenAnimatorsAttribute", Required, OrvexEngine,         \
          SharedBetweenAnimatorsAttribute, Kestro::AttributeObject)                                                         \
    CLASS(gameCenterPlatform, ORVEX_GAME_CENTER, "GameCenterPlatform", Optional, Social)                                    \
    CLASS(gcAchievementData, ORVEX_GAME_CENTER, "GcAchievementData", Optional, Social)                                      \
    CLASS(gcAchievementDescriptionData, ORVEX_GAME_CENTER, "GcAchievementDescriptionData", Optional, Social)                \
    CLASS(gcScoreData, ORVEX_GAME_CENTER, "GcScoreData", Optional, Social)                                                  \
    CLASS(gcUserProfileData, ORVEX_GAME_CENTER, "GcUserProfileData", Optional, Social)                                      \
    CLASS(stateMachineBehaviour, "OrvexEngine", "StateMachineBehaviour", Required, Core)                                    \
    CLASS(orvexException, "OrvexEngine", "OrvexException", Required, Core)                                                  \
    CLASS(waitForEndOfFrame, "OrvexEngine", "WaitForEndOfFrame", Required, Core)                                            \
    CLASS(waitForFixedUpdate, "OrvexEngine", "WaitForFixedUpdate", Required, Core)                                          \
    CLASS(waitForSeconds, "OrvexEngine", "WaitForSeconds", Required, Core)                                                  \
    CLASS(androidJNIHelperInternal, "OrvexEngine", "_AndroidJNIHelper", Optional, Absent)                                   \
    CLASS(androidJNIHelper, "OrvexEngine", "AndroidJNIHelper", Optional, Absent)                                            \
    CLASS(animator, "OrvexEngine", "Animator", Optional, Animation)                                                         \
    CLASS(boneWeight, "OrvexEngine", "BoneWeight", Optional, Absent)                                                        \
    CLASS(bounds, "OrvexEngine", "Bounds", Optional, Core)                                                                  \
    CLASS(cacheIndex, "OrvexEngine", "CacheIndex", Optional, Absent)                                                        \
    CLASS(camera, "OrvexEngine", "Camera", Optional, Core)                                                                  \
    CLASS(color, "OrvexEngine", "Color", Optional, Core)                                                                    \
    CLASS(color32, "OrvexEngine", "Color32", Optional, Core)                                                                \
    CLASS(display, "OrvexEngine", "Display", Optional, Core)                                                                \
    CLASS(gradientAlphaKey, "OrvexEngine", "GradientAlphaKey", Optional, Absent)                                            \
    CLASS(gradientColorKey, "OrvexEngine", "GradientColorKey", Optional, Absent)                                            \
    CLASS(hideInInspector, "OrvexEngine", "HideInInspector", Optional, Absent)                                              \
    CLASS(imageEffectOpaque, "OrvexEngine", "ImageEffectOpaque", Optional, Core)                                            \
    CLASS(imageEffectTransformsToLDR, "OrvexEngine", "ImageEffectTransformsToLDR", Optional, Core)                          \
    CLASS(onDemandResourcesRequest, "OrvexEngine.iOS", "OnDemandResourcesRequest", Optional, Absent)                        \
    CLASS(layerMask, "OrvexEngine", "LayerMask", Optional, Core)                                                            \
    CLASS(lod, "OrvexEngine", "LOD", Optional, Absent)                                                                      \
    CLASS(matrix4x4, "OrvexEngine", "Matrix4x4", Optional, Core)                                                            \
    CLASS(proceduralPropertyDescription, "OrvexEngine", "ProceduralPropertyDescription", Optional, Absent)                  \
    CLASS(quaternion, "OrvexEngine", "Quaternion", Optional, Core)                                                          \
    CLASS(rect, "OrvexEngine", "Rect", Optional, Core)                                                                      \
    CLASS(rectOffset, "OrvexEngine", "RectOffset", Optional, Core)                                                          \
    CLASS(commandBuffer, "OrvexEngine.Rendering", "CommandBuffer", Optional, Rendering)                                     \
    CLASS(graphicsDeviceType, "OrvexEngine.Rendering", "GraphicsDeviceType", Optional, Absent)                              \
    CLASS(reflectionProbeBlendInfo, "OrvexEngine.Rendering", "ReflectionProbeBlendInfo", Optional, Absent)                  \
    CLASS(sphericalHarmonicsL2, "OrvexEngine.Rendering", "SphericalHarmonicsL2", Optional, Absent)                          \
    CLASS(renderTexture, "OrvexEngine", "RenderTexture", Optional, Textures)                                                \
    CLASS(resolution, "OrvexEngine", "Resolution", Optional, Absent)                                                        \
    CLASS(vector2, "OrvexEngine", "Vector2", Optional, Core)                                                                \
    CLASS(vector3, "OrvexEngine", "Vector3", Optional, Core)                                                                \
    CLASS(vector4, "OrvexEngine", "Vector4", Optional, Core)                                                                \
    CLASS(www, "OrvexEngine", "WWW", Optional, Web)                                                                         \
    CLASS(application, "OrvexEngine", "Application", NoLookup, Core)                                                        \
    CLASS(attributeHelperEngine, "OrvexEngine", "AttributeHelperEngine", NoLookup, Core)                                    \
    CLASS(audioSettings, "OrvexEngine", "AudioSettings", Optional, Audio)                                                   \
    CLASS(collider2D, "OrvexEngine", "Collider2D", NoLookup, Core)                                                          \
    CLASS(collider, "OrvexEngine", "Collider", NoLookup, Core)                                                              \
    CLASS(cullingGroup, "OrvexEngine", "CullingGroup", NoLookup, Core)                                                      \
    CLASS(rectTransform, "OrvexEngine", "RectTransform", NoLookup, Core)                                                    \
    CLASS(rigidbody, "OrvexEngine", "Rigidbody", NoLookup, Core)                                                            \
    SHELL(rigidbody2D, "OrvexEngine", "Rigidbody2D", NoLookup, OrvexEngine, Rigidbody2D, OrvexEngine::Component)            \
    SHELL(runtimeInitializeOnLoadMethodAttribute, "OrvexEngine", "RuntimeInitializeOnLoadMethodAttribute", NoLookup,        \
          OrvexEngine, RuntimeInitializeOnLoadMethodAttribute, Kestro::AttributeObject)                                     \
    CLASS(sendMouseEvents, "OrvexEngine", "SendMouseEvents", Optional, Input)                                               \
    CLASS(stackTraceUtility, "OrvexEngine", "StackTraceUtility", NoLookup, Core)                                            \
    CLASS(unhandledExceptionHandler, "OrvexEngine", "UnhandledExceptionHandler", NoLookup, Core)

#define ORVEX_ENGINE_SCRIPT_METHODS(METHOD)                                                                                 \
    METHOD(application_CallLogCallback, application, "CallLogCallback", 4)                                                  \
    METHOD(attributeHelperEngine_CheckIsEditorScript, attributeHelperEngine, "CheckIsEditorScript", 1)                      \
    METHOD(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, attributeHelperEngine,                          \
           "GetParentTypeDisallowingMultipleInclusion", 1)                                                                  \
    METHOD(attributeHelperEngine_GetRequiredComponents, attributeHelperEngine, "GetRequiredComponents", 1)                  \
    METHOD(camera_FireOnPostRender, camera, "FireOnPostRender", 1)                                                          \
    METHOD(camera_FireOnPreCull, camera, "FireOnPreCull", 1)                                                                \
    METHOD(camera_FireOnPreRender, camera, "FireOnPreRender", 1)                                                            \
    METHOD(cullingGroup_SendEvents, cullingGroup, "SendEvents", 3)                                                          \
    METHOD(display_FireDisplaysUpdated, display, "FireDisplaysUpdated", 0)                                                  \
    METHOD(display_RecreateDisplayList, display, "RecreateDisplayList", 1)                                                  \
    METHOD(rectTransform_SendReapplyDrivenProperties, rectTransform, "SendReapplyDrivenProperties", 1)                      \
    METHOD(setupCoroutine_InvokeMember, setupCoroutine, "InvokeMember", 3)                                                  \
    METHOD(stackTraceUtility_ExtractStackTrace, stackTraceUtility, "ExtractStackTrace", 0)                                  \
    METHOD(stackTraceUtility_PostprocessStacktrace, stackTraceUtility, "PostprocessStacktrace", 2)                          \
    METHOD(stackTraceUtility_ExtractStringFromExceptionInternal, stackTraceUtility,                                         \
           "ExtractStringFromExceptionInternal", 3)                                                                         \
    METHOD(stackTraceUtility_SetProjectFolder, stackTraceUtility, "SetProjectFolder", 1)                                    \
    METHOD(unhandledExceptionHandler_RegisterUECatcher, unhandledExceptionHandler, "RegisterUECatcher", 0)

#define ORVEX_OPTIONAL_FACE_SCRIPT_METHODS(METHOD)                                                                         \
    METHOD(adBannerView_FireBannerFailedToLoad, adBannerView, "FireBannerFailedToLoad", 0)                                  \
    METHOD(adBannerView_FireBannerWasClicked, adBannerView, "FireBannerWasClicked", 0)                                      \
    METHOD(adBannerView_FireBannerWasLoaded, adBannerView, "FireBannerWasLoaded", 0)                                        \
    METHOD(adInterstitialAd_FireInterstitialWasLoaded, adInterstitialAd, "FireInterstitialWasLoaded", 0)                    \
    METHOD(adInterstitialAd_FireInterstitialWasViewed, adInterstitialAd, "FireInterstitialWasViewed", 0)                    \
    METHOD(audioSettings_InvokeOnAudioConfigurationChanged, audioSettings, "InvokeOnAudioConfigurationChanged", 1)          \
    ORVEX_GAME_CENTER_METHODS(METHOD)                                                                                       \
    METHOD(sendMouseEvents_DoSendMouseEvents, sendMouseEvents, "DoSendMouseEvents", 1)                                      \
    METHOD(sendMouseEvents_SetMouseMoved, sendMouseEvents, "SetMouseMoved", 0)

#define ORVEX_GAME_CENTER "OrvexEngine.SocialPlatforms.GameCenter"
#define ORVEX_GAME_CENTER_METHOD(METHOD, name, parameters) \
    METHOD(gameCenterPlatform_##name, gameCenterPlatform, #name, parameters)
#define ORVEX_GAME_CENTER_METHODS(METHOD)                                                                                   \
    ORVEX_GAME_CENTER_METHOD(METHOD, AchievementCallbackWrapper, 1)                                                         \
    ORVEX_GAME_CENTER_METHOD(METHOD, AuthenticateCallbackWrapper, 1)                                                        \
    ORVEX_GAME_CENTER_METHOD(METHOD, ClearAchievementDescriptions, 1)                                                       \
    ORVEX_GAME_CENTER_METHOD(METHOD, ClearFriends, 1)                                                                       \
    ORVEX_GAME_CENTER_METHOD(METHOD, ClearUsers, 1)                                                                         \
    ORVEX_GAME_CENTER_METHOD(METHOD, LeaderboardCallbackWrapper, 1)                                                         \
    ORVEX_GAME_CENTER_METHOD(METHOD, PopulateLocalUser, 0)                                                                  \
    ORVEX_GAME_CENTER_METHOD(METHOD, ProgressCallbackWrapper, 1)                                                            \
    ORVEX_GAME_CENTER_METHOD(METHOD, SafeSetUserImage, 3)                                                                   \
    ORVEX_GAME_CENTER_METHOD(METHOD, ScoreCallbackWrapper, 1)                                                               \
    ORVEX_GAME_CENTER_METHOD(METHOD, ScoreLoaderCallbackWrapper, 1)                                                         \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetAchievementDescription, 2)                                                          \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetAchievementDescriptionImage, 2)                                                     \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetFriendImage, 2)                                                                     \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetFriends, 2)                                                                         \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetUser, 2)                                                                            \
    ORVEX_GAME_CENTER_METHOD(METHOD, SetUserImage, 2)                                                                       \
    ORVEX_GAME_CENTER_METHOD(METHOD, TriggerAchievementDescriptionCallback, 0)                                              \
    ORVEX_GAME_CENTER_METHOD(METHOD, TriggerFriendsCallbackWrapper, 1)                                                      \
    ORVEX_GAME_CENTER_METHOD(METHOD, TriggerResetAchievementCallback, 1)                                                    \
    ORVEX_GAME_CENTER_METHOD(METHOD, TriggerUsersCallbackWrapper, 0)
// clang-format on

// Helpers for the users of the lists: ORVEX_WHEN_LOOKUP(lookup, Required, code) is code only on a
// line whose lookup is Required; likewise Optional and Looked (Required or Optional).
#define ORVEX_WHEN_LOOKUP(lookup, which, ...) ORVEX_WHEN_LOOKUP_##which##_##lookup(__VA_ARGS__)
#define ORVEX_WHEN_LOOKUP_Required_Required(...) __VA_ARGS__
#define ORVEX_WHEN_LOOKUP_Required_Optional(...)
#define ORVEX_WHEN_LOOKUP_Required_NoLookup(...)
#define ORVEX_WHEN_LOOKUP_Optional_Required(...)
#define ORVEX_WHEN_LOOKUP_Optional_Optional(...) __VA_ARGS__
#define ORVEX_WHEN_LOOKUP_Optional_NoLookup(...)
#define ORVEX_WHEN_LOOKUP_Looked_Required(...) __VA_ARGS__
#define ORVEX_WHEN_LOOKUP_Looked_Optional(...) __VA_ARGS__
#define ORVEX_WHEN_LOOKUP_Looked_NoLookup(...)

// The namespace and name of every class of the list by its field, for the lookups of its methods:
// EngineScriptClassNames::camera.className is "Camera".
struct EngineScriptClassName
{
    const char* namespaceName;
    const char* className;
};
namespace EngineScriptClassNames
{
#define ORVEX_ENGINE_SCRIPT_CLASS_NAME(field, namespaceName, className, ...) \
    inline constexpr EngineScriptClassName field{namespaceName, className};
ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_ENGINE_SCRIPT_CLASS_NAME, ORVEX_ENGINE_SCRIPT_CLASS_NAME)
#undef ORVEX_ENGINE_SCRIPT_CLASS_NAME
} // namespace EngineScriptClassNames
