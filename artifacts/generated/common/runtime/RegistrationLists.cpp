// The engine's registration lists, in one place: each subsystem adds its own line here when it
// lands, so what is still missing shows below at a glance.

#include "Runtime/Mono/RegistrationLists.h"

// The internal calls are no list here: each script face registers its own bindings with one line
// (ORVEX_REGISTER_INTERNAL_CALLS, Runtime/Mono/InternalCallRegistration.h) and
// RegisterAllInternalCalls runs what the program links: the core face (Scripts/Engine/Core), the
// textures', the web requests' (with the bundle requests' results) and 3D physics'
// (Scripts/Engine/Textures, Scripts/Engine/Web, Scripts/Engine/Physics). Still to come, by
// subsystem (classes and their internal-call counts):
//   scripting API: AsyncOperation 7, Resources 1, TextAsset 1,
//     Application 7, SystemInfo 1, Time 5,
//     PlayerPrefs 4, Input 15, LocationService 5, Compass 2, TouchScreenKeyboard 9,
//     Screen 4, Gradient 2, AnimationCurve 3, RectTransform 11,
//     RectTransformUtility 3, GeometryUtility 2, CullingGroup 2, SortingLayer 1,
//     Experimental.Director.Playable 21;
//   platform: SocialPlatforms.GameCenter.GameCenterPlatform 18, GcLeaderboard 4 (the
//     notifications' and ads' calls are the application shell's bridges: Classes/NotificationsBridge.cpp,
//     Classes/OrvexADBanner.cpp);
//   rendering: Camera 19, Graphics 1, Mesh 21, MeshFilter 1, Renderer 6, Material 11,
//     Shader 2, Sprite 5, Sprites.DataUtility 4,
//     GUILayer 1;
//   GUI and text: Event 14, GUI 3, GUILayoutUtility 2, GUIStyleState 5, GUIStyle 53,
//     GUIUtility 12, GUIClip 3, GUISettings 1, RectOffset 12, Font 4, TextGenerator 10;
//   UI: Canvas 16, CanvasGroup 5, CanvasRenderer 20;
//   2D physics: Physics2D 2, Collider2D 1;
//   animation: Animation 7, Animator 4;
//   networking: NetworkPlayer 9, NetworkViewID 5, BitStream 11, NetworkView 1,
//     NetworkMessageInfo 1.

void RegisterStaticModules()
{
    // Each optional module adds its registration function here, or registers itself from its own
    // library (the text module). Still to come: 3D physics, 2D physics, audio, animation, UI canvas,
    // immediate-mode GUI.
}
