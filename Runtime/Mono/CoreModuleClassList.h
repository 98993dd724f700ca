#pragma once
// The core module's script class cache: the classes and methods of the engine's script assembly
// "OrvexEngine.dll" that engine code calls into, found once by name. A missing required class or
// method is logged (GetScriptingClassOrError, GetScriptingMethodOrError) and its handle stays
// empty; optional classes are looked up silently. Features whose handle is empty skip their call.
//   if (ScriptingMethodPtr method = GetCoreModuleClassList().camera_FireOnPreCull) ...

#include "Runtime/Mono/ScriptingHandles.h"

// The lists keep one entry per line, which the formatter would join.
// clang-format off
// (field, namespace, class name), in lookup order.
#define ORVEX_CORE_MODULE_REQUIRED_CLASSES(X)                                                       \
    X(animationCurve, "OrvexEngine", "AnimationCurve")                                              \
    X(assemblyIsEditorAssembly, "OrvexEngine", "AssemblyIsEditorAssembly")                          \
    X(assetBundleCreateRequest, "OrvexEngine", "AssetBundleCreateRequest")                          \
    X(assetBundleRequest, "OrvexEngine", "AssetBundleRequest")                                      \
    X(asyncOperation, "OrvexEngine", "AsyncOperation")                                              \
    X(bitStream, "OrvexEngine", "BitStream")                                                        \
    X(component, "OrvexEngine", "Component")                                                        \
    X(coroutine, "OrvexEngine", "Coroutine")                                                        \
    X(playable, "OrvexEngine.Experimental.Director", "Playable")                                    \
    X(gradient, "OrvexEngine", "Gradient")                                                          \
    X(hostData, "OrvexEngine", "HostData")                                                          \
    X(adBannerView, "OrvexEngine.iOS", "ADBannerView")                                              \
    X(adInterstitialAd, "OrvexEngine.iOS", "ADInterstitialAd")                                      \
    X(localNotification, "OrvexEngine.iOS", "LocalNotification")                                    \
    X(remoteNotification, "OrvexEngine.iOS", "RemoteNotification")                                  \
    X(iSerializationCallbackReceiver, "OrvexEngine", "ISerializationCallbackReceiver")              \
    X(keyframe, "OrvexEngine", "Keyframe")                                                          \
    X(monoBehaviour, "OrvexEngine", "MonoBehaviour")                                                \
    X(networkMessageInfo, "OrvexEngine", "NetworkMessageInfo")                                      \
    X(networkPlayer, "OrvexEngine", "NetworkPlayer")                                                \
    X(networkViewID, "OrvexEngine", "NetworkViewID")                                                \
    X(object, "OrvexEngine", "Object")                                                              \
    X(resourceRequest, "OrvexEngine", "ResourceRequest")                                            \
    X(rpc, "OrvexEngine", "RPC")                                                                    \
    X(scriptableObject, "OrvexEngine", "ScriptableObject")                                          \
    X(formerlySerializedAsAttribute, "OrvexEngine.Serialization", "FormerlySerializedAsAttribute")  \
    X(serializeField, "OrvexEngine", "SerializeField")                                              \
    X(serializePrivateVariables, "OrvexEngine", "SerializePrivateVariables")                        \
    X(setupCoroutine, "OrvexEngine", "SetupCoroutine")                                              \
    X(sharedBetweenAnimatorsAttribute, "OrvexEngine", "SharedBetweenAnimatorsAttribute")            \
    X(gameCenterPlatform, "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")           \
    X(gcAchievementData, "OrvexEngine.SocialPlatforms.GameCenter", "GcAchievementData")             \
    X(gcAchievementDescriptionData, "OrvexEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData") \
    X(gcScoreData, "OrvexEngine.SocialPlatforms.GameCenter", "GcScoreData")                         \
    X(gcUserProfileData, "OrvexEngine.SocialPlatforms.GameCenter", "GcUserProfileData")             \
    X(stateMachineBehaviour, "OrvexEngine", "StateMachineBehaviour")                                \
    X(orvexException, "OrvexEngine", "OrvexException")                                              \
    X(waitForEndOfFrame, "OrvexEngine", "WaitForEndOfFrame")                                        \
    X(waitForFixedUpdate, "OrvexEngine", "WaitForFixedUpdate")                                      \
    X(waitForSeconds, "OrvexEngine", "WaitForSeconds")

#define ORVEX_CORE_MODULE_OPTIONAL_CLASSES(X)                                         \
    X(androidJNIHelperInternal, "OrvexEngine", "_AndroidJNIHelper")                   \
    X(androidJNIHelper, "OrvexEngine", "AndroidJNIHelper")                            \
    X(animator, "OrvexEngine", "Animator")                                            \
    X(boneWeight, "OrvexEngine", "BoneWeight")                                        \
    X(bounds, "OrvexEngine", "Bounds")                                                \
    X(cacheIndex, "OrvexEngine", "CacheIndex")                                        \
    X(camera, "OrvexEngine", "Camera")                                                \
    X(color, "OrvexEngine", "Color")                                                  \
    X(color32, "OrvexEngine", "Color32")                                              \
    X(display, "OrvexEngine", "Display")                                              \
    X(gradientAlphaKey, "OrvexEngine", "GradientAlphaKey")                            \
    X(gradientColorKey, "OrvexEngine", "GradientColorKey")                            \
    X(hideInInspector, "OrvexEngine", "HideInInspector")                              \
    X(imageEffectOpaque, "OrvexEngine", "ImageEffectOpaque")                          \
    X(imageEffectTransformsToLDR, "OrvexEngine", "ImageEffectTransformsToLDR")        \
    X(onDemandResourcesRequest, "OrvexEngine.iOS", "OnDemandResourcesRequest")        \
    X(layerMask, "OrvexEngine", "LayerMask")                                          \
    X(lod, "OrvexEngine", "LOD")                                                      \
    X(matrix4x4, "OrvexEngine", "Matrix4x4")                                          \
    X(proceduralPropertyDescription, "OrvexEngine", "ProceduralPropertyDescription")  \
    X(quaternion, "OrvexEngine", "Quaternion")                                        \
    X(rect, "OrvexEngine", "Rect")                                                    \
    X(rectOffset, "OrvexEngine", "RectOffset")                                        \
    X(commandBuffer, "OrvexEngine.Rendering", "CommandBuffer")                        \
    X(graphicsDeviceType, "OrvexEngine.Rendering", "GraphicsDeviceType")              \
    X(reflectionProbeBlendInfo, "OrvexEngine.Rendering", "ReflectionProbeBlendInfo")  \
    X(sphericalHarmonicsL2, "OrvexEngine.Rendering", "SphericalHarmonicsL2")          \
    X(renderTexture, "OrvexEngine", "RenderTexture")                                  \
    X(resolution, "OrvexEngine", "Resolution")                                        \
    X(vector2, "OrvexEngine", "Vector2")                                              \
    X(vector3, "OrvexEngine", "Vector3")                                              \
    X(vector4, "OrvexEngine", "Vector4")                                              \
    X(www, "OrvexEngine", "WWW")

// (field, namespace, class name, method name), in lookup order.
#define ORVEX_CORE_MODULE_METHODS(X)                                                                                        \
    X(application_CallLogCallback, "OrvexEngine", "Application", "CallLogCallback")                                         \
    X(attributeHelperEngine_CheckIsEditorScript, "OrvexEngine", "AttributeHelperEngine", "CheckIsEditorScript")             \
    X(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "OrvexEngine", "AttributeHelperEngine",              \
      "GetParentTypeDisallowingMultipleInclusion")                                                                          \
    X(attributeHelperEngine_GetRequiredComponents, "OrvexEngine", "AttributeHelperEngine", "GetRequiredComponents")         \
    X(audioSettings_InvokeOnAudioConfigurationChanged, "OrvexEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged") \
    X(camera_FireOnPostRender, "OrvexEngine", "Camera", "FireOnPostRender")                                                 \
    X(camera_FireOnPreCull, "OrvexEngine", "Camera", "FireOnPreCull")                                                       \
    X(camera_FireOnPreRender, "OrvexEngine", "Camera", "FireOnPreRender")                                                   \
    X(cullingGroup_SendEvents, "OrvexEngine", "CullingGroup", "SendEvents")                                                 \
    X(display_FireDisplaysUpdated, "OrvexEngine", "Display", "FireDisplaysUpdated")                                         \
    X(display_RecreateDisplayList, "OrvexEngine", "Display", "RecreateDisplayList")                                         \
    X(adBannerView_FireBannerFailedToLoad, "OrvexEngine.iOS", "ADBannerView", "FireBannerFailedToLoad")                     \
    X(adBannerView_FireBannerWasClicked, "OrvexEngine.iOS", "ADBannerView", "FireBannerWasClicked")                         \
    X(adBannerView_FireBannerWasLoaded, "OrvexEngine.iOS", "ADBannerView", "FireBannerWasLoaded")                           \
    X(adInterstitialAd_FireInterstitialWasLoaded, "OrvexEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded")       \
    X(adInterstitialAd_FireInterstitialWasViewed, "OrvexEngine.iOS", "ADInterstitialAd", "FireInterstitialWasViewed")       \
    X(rectTransform_SendReapplyDrivenProperties, "OrvexEngine", "RectTransform", "SendReapplyDrivenProperties")             \
    X(sendMouseEvents_DoSendMouseEvents, "OrvexEngine", "SendMouseEvents", "DoSendMouseEvents")                             \
    X(sendMouseEvents_SetMouseMoved, "OrvexEngine", "SendMouseEvents", "SetMouseMoved")                                     \
    X(setupCoroutine_InvokeMember, "OrvexEngine", "SetupCoroutine", "InvokeMember")                                         \
    ORVEX_CORE_MODULE_GAME_CENTER_METHODS(X)                                                                                \
    X(stackTraceUtility_ExtractStackTrace, "OrvexEngine", "StackTraceUtility", "ExtractStackTrace")                         \
    X(stackTraceUtility_PostprocessStacktrace, "OrvexEngine", "StackTraceUtility", "PostprocessStacktrace")                 \
    X(stackTraceUtility_ExtractStringFromExceptionInternal, "OrvexEngine", "StackTraceUtility",                             \
      "ExtractStringFromExceptionInternal")                                                                                 \
    X(stackTraceUtility_SetProjectFolder, "OrvexEngine", "StackTraceUtility", "SetProjectFolder")                           \
    X(unhandledExceptionHandler_RegisterUECatcher, "OrvexEngine", "UnhandledExceptionHandler", "RegisterUECatcher")

#define ORVEX_GAME_CENTER_METHOD(X, name) \
    X(gameCenterPlatform_##name, "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", #name)
#define ORVEX_CORE_MODULE_GAME_CENTER_METHODS(X)                                                                    \
    ORVEX_GAME_CENTER_METHOD(X, AchievementCallbackWrapper) ORVEX_GAME_CENTER_METHOD(X, AuthenticateCallbackWrapper)   \
    ORVEX_GAME_CENTER_METHOD(X, ClearAchievementDescriptions) ORVEX_GAME_CENTER_METHOD(X, ClearFriends)                \
    ORVEX_GAME_CENTER_METHOD(X, ClearUsers) ORVEX_GAME_CENTER_METHOD(X, LeaderboardCallbackWrapper)                    \
    ORVEX_GAME_CENTER_METHOD(X, PopulateLocalUser) ORVEX_GAME_CENTER_METHOD(X, ProgressCallbackWrapper)                \
    ORVEX_GAME_CENTER_METHOD(X, SafeSetUserImage) ORVEX_GAME_CENTER_METHOD(X, ScoreCallbackWrapper)                    \
    ORVEX_GAME_CENTER_METHOD(X, ScoreLoaderCallbackWrapper) ORVEX_GAME_CENTER_METHOD(X, SetAchievementDescription)     \
    ORVEX_GAME_CENTER_METHOD(X, SetAchievementDescriptionImage) ORVEX_GAME_CENTER_METHOD(X, SetFriendImage)            \
    ORVEX_GAME_CENTER_METHOD(X, SetFriends) ORVEX_GAME_CENTER_METHOD(X, SetUser) ORVEX_GAME_CENTER_METHOD(X, SetUserImage) \
    ORVEX_GAME_CENTER_METHOD(X, TriggerAchievementDescriptionCallback)                                                 \
    ORVEX_GAME_CENTER_METHOD(X, TriggerFriendsCallbackWrapper)                                                         \
    ORVEX_GAME_CENTER_METHOD(X, TriggerResetAchievementCallback)                                                       \
    ORVEX_GAME_CENTER_METHOD(X, TriggerUsersCallbackWrapper)
// clang-format on

struct alignas(16) CoreModuleClassList
{
#define ORVEX_CORE_MODULE_CLASS_FIELD(field, namespaceName, className) ScriptingClassPtr field = nullptr;
#define ORVEX_CORE_MODULE_METHOD_FIELD(field, namespaceName, className, methodName) ScriptingMethodPtr field = nullptr;
    ORVEX_CORE_MODULE_REQUIRED_CLASSES(ORVEX_CORE_MODULE_CLASS_FIELD)
    ORVEX_CORE_MODULE_OPTIONAL_CLASSES(ORVEX_CORE_MODULE_CLASS_FIELD)
    ORVEX_CORE_MODULE_METHODS(ORVEX_CORE_MODULE_METHOD_FIELD)
#undef ORVEX_CORE_MODULE_CLASS_FIELD
#undef ORVEX_CORE_MODULE_METHOD_FIELD
};

// The record, built on first use. Its build and free functions are the core module's class-cache
// callbacks (CommonScriptingClasses.h): the record is built anew whenever the script assemblies
// load, on the main thread while no script code runs, and freed when the caches are cleared.
const CoreModuleClassList& GetCoreModuleClassList();
// The entry point of the build-on-demand path: the existing record, else a new one.
inline const CoreModuleClassList& GetCoreModuleClassListCached()
{
    return GetCoreModuleClassList();
}
// Builds the record anew (the previous one is freed) by looking every entry up, in order.
void BuildCoreModuleClassList();
// Frees the record; the next use builds it again.
void FreeCoreModuleClassList();
