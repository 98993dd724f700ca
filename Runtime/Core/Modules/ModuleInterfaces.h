#pragma once
// The slots through which the engine reaches its optional modules. A module publishes its
// interface object from its initialise step (engine module callbacks) and withdraws it, setting
// null, from its clean-up step; the module owns the object. Callers fetch the interface at the
// point of use and treat null as an absent module: they skip the feature silently.
//   if (IAudio* audio = GetIAudio()) ...
// The slots are written on the main thread during engine initialisation and clean-up only, and
// read without locks in between.

class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class IEnlighten;
class IIMGUI;
class IPhysics;
class IPhysics2D;
class IRaycast;
namespace TextRendering
{
class ITextRendering;
}

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* textRendering);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);

// Slots that no module of this engine fills: they have no setter and always answer null, so
// their callers always take the absent branch. The types are never defined.
//   A: consulted when the player's pause state changes and after a GI output update.
//   B: culling, light positions, LOD and lightmap remapping of class-218 components.
//   C: static culling data of the scene settings.
//   D: would take over frame pacing and the time update at the start of a frame.
//   E: the render manager's end-of-frame step.
//   F: a virtual-reality device.
class AbsentModuleInterfaceA;
class AbsentModuleInterfaceB;
class AbsentModuleInterfaceC;
class AbsentModuleInterfaceD;
class AbsentModuleInterfaceE;
class AbsentModuleInterfaceF;
AbsentModuleInterfaceA* GetAbsentModuleInterfaceA();
AbsentModuleInterfaceB* GetAbsentModuleInterfaceB();
AbsentModuleInterfaceC* GetAbsentModuleInterfaceC();
AbsentModuleInterfaceD* GetAbsentModuleInterfaceD();
AbsentModuleInterfaceE* GetAbsentModuleInterfaceE();
AbsentModuleInterfaceF* GetAbsentModuleInterfaceF();

// The pause state the player should really have when requestedPause is asked for. Only a
// virtual-reality device (slot F) could override it, so it answers requestedPause.
int ResolvePauseWithVRDevice(int requestedPause);
