/*
 * Defines the built-in engine messages as global descriptors and lists their addresses in one
 * table, which MessageRegistry::Create hands to the registry's constructor through the two
 * accessors at the end. A descriptor fixes a message's name, what it carries and who may receive
 * it; its ID starts at -1 and is written back by the registry. That is why the descriptors are not
 * const and the table holds pointers: senders and handler registration read the ID from these same
 * objects. IDs follow the byte order of the names, so the order of the definitions does not affect
 * them.
 */
#include "Runtime/Objects/Messages/EngineMessages.h"

#include "Runtime/Objects/BaseClasses/ClassIDs.h"

// A class ID as the third argument means that the data is a pointer to an engine object of that
// class. A handler registered with a nonzero parameter type must state this same ID, or
// BuildTables reports an error and leaves the message unsupported for that class. The name is the
// registry's lookup key, so renaming a message can also shift the IDs of others.
MessageDescriptor kOnTriggerEnter("OnTriggerEnter", nullptr, ClassID(Collider), kMessageSendToScripts);
MessageDescriptor kOnTriggerExit("OnTriggerExit", nullptr, ClassID(Collider), kMessageSendToScripts);
MessageDescriptor kOnTriggerStay("OnTriggerStay", nullptr, ClassID(Collider), kMessageSendToScripts);
// The payload is a native collision record, hence a code in place of a class ID. 3D and 2D
// collisions have different codes, 100004 and 100007, so a handler registered here with the 2D
// code fails the type check in BuildTables instead of misreading the record.
MessageDescriptor kOnCollisionEnter("OnCollisionEnter", nullptr, kCollisionMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCollisionExit("OnCollisionExit", nullptr, kCollisionMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCollisionStay("OnCollisionStay", nullptr, kCollisionMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCollisionEnter2D("OnCollisionEnter2D", nullptr, kCollision2DMessageParameter,
                                      kMessageSendToScripts);
MessageDescriptor kOnCollisionExit2D("OnCollisionExit2D", nullptr, kCollision2DMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCollisionStay2D("OnCollisionStay2D", nullptr, kCollision2DMessageParameter, kMessageSendToScripts);
// Unlike the 2D collision messages, the 2D trigger messages carry the other collider type directly
// as an engine object, so they need no record code.
MessageDescriptor kOnTriggerEnter2D("OnTriggerEnter2D", nullptr, ClassID(Collider2D), kMessageSendToScripts);
MessageDescriptor kOnTriggerExit2D("OnTriggerExit2D", nullptr, ClassID(Collider2D), kMessageSendToScripts);
MessageDescriptor kOnTriggerStay2D("OnTriggerStay2D", nullptr, ClassID(Collider2D), kMessageSendToScripts);
// The bare 230 is below 100000, so it is treated as a class ID and the data as a pointer to an
// engine object. A handler that declares its parameter type must give the same number.
MessageDescriptor kOnJointBreak2D("OnJointBreak2D", nullptr, 230, kMessageSendToScripts);
// The float travels as its bit pattern inside the integer field, so it must be read with GetFloat.
// For 1.5 the stored bits are 0x3FC00000, and GetInt would return 1069547520.
MessageDescriptor kOnJointBreak("OnJointBreak", nullptr, kFloatMessageParameter, kMessageSendToScripts);
// kMessageEngineOnly is 0, that is, the kMessageSendToScripts bit is missing. BuildTables then
// ignores a class's fallback, and the message reaches a class only through a native handler, its
// own or inherited.
MessageDescriptor kOnTransformChanged("OnTransformChanged", nullptr, kIntMessageParameter, kMessageEngineOnly);
// With no parameter the type is 0, and a handler registered with a nonzero type is rejected. In a
// registration 0 means that no type was declared, so such a handler is accepted for this or any
// other message.
MessageDescriptor kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", nullptr, kNoMessageParameter,
                                                  kMessageSendToScripts);
MessageDescriptor kOnTransformParentChanged("OnTransformParentChanged", nullptr, kNoMessageParameter,
                                            kMessageSendToScripts);
MessageDescriptor kOnTransformChildrenChanged("OnTransformChildrenChanged", nullptr, kNoMessageParameter,
                                              kMessageSendToScripts);
MessageDescriptor kOnParticleCollision("OnParticleCollision", nullptr, ClassID(GameObject), kMessageSendToScripts);
MessageDescriptor kOnDidModifyMeshValidity("OnDidModifyMeshValidity", nullptr, kNoMessageParameter, kMessageEngineOnly);
// Of the mesh messages here this one alone carries the mesh, so its handlers can read the pointer;
// the others tell the receiver only that something changed.
MessageDescriptor kOnDidModifyMeshDelete("OnDidModifyMeshDelete", nullptr, ClassID(Mesh), kMessageEngineOnly);
MessageDescriptor kOnDidModifyMeshBounds("OnDidModifyMeshBounds", nullptr, kNoMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnDidModifyMesh("OnDidModifyMesh", nullptr, kNoMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnLayersChanged("OnLayersChanged", nullptr, kNoMessageParameter, kMessageEngineOnly);
// The registry's constructor skips this descriptor although it is in the table below. Its ID stays
// -1, and RegisterMessageHandler returns without storing a handler for it.
MessageDescriptor kOnDestroyedComponent("OnDestroyedComponent", nullptr, kNoMessageParameter, kMessageNotRegistered);
// The type check compares class IDs for equality and does not look at inheritance. A handler must
// declare Component itself, even if it expects a derived component.
MessageDescriptor kOnDidAddComponent("OnDidAddComponent", nullptr, ClassID(Component), kMessageEngineOnly);
MessageDescriptor kOnDidRemoveComponent("OnDidRemoveComponent", nullptr, ClassID(Component), kMessageEngineOnly);
MessageDescriptor kOnBecameVisible("OnBecameVisible", nullptr, kNoMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnBecameInvisible("OnBecameInvisible", nullptr, kNoMessageParameter, kMessageSendToScripts);
// The options are separate bits: 1 | 4 gives 5. The first lets the script fallback take the
// message, the second keeps it from disabled script components.
MessageDescriptor kOnWillRenderObject("OnWillRenderObject", nullptr, kNoMessageParameter,
                                      kMessageSendToScripts | kMessageSkipDisabledScripts);
MessageDescriptor kOnPreCull("OnPreCull", nullptr, kNoMessageParameter,
                             kMessageSendToScripts | kMessageSkipDisabledScripts);
MessageDescriptor kOnPostRender("OnPostRender", nullptr, kNoMessageParameter,
                                kMessageSendToScripts | kMessageSkipDisabledScripts);
MessageDescriptor kOnPreRender("OnPreRender", nullptr, kNoMessageParameter,
                               kMessageSendToScripts | kMessageSkipDisabledScripts);
// The argument is a ready script object, held in MessageData::scriptingObject. The integer field
// is 0 for this type, so GetPointer would return null.
MessageDescriptor kOnControllerColliderHit("OnControllerColliderHit", nullptr, kScriptObjectMessageParameter,
                                           kMessageSendToScripts);
MessageDescriptor kOnAnimatorMove("OnAnimatorMove", nullptr, kNoMessageParameter,
                                  kMessageSendToScripts | kMessageSkipDisabledScripts);
// A separate message from kOnAnimatorMove because the two differ in both payload and audience:
// this one carries data with its own code and stays with native handlers, while the other carries
// nothing and may go to scripts.
MessageDescriptor kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", nullptr, kAnimatorMoveMessageParameter,
                                         kMessageEngineOnly);
MessageDescriptor kOnAnimatorIK("OnAnimatorIK", nullptr, kIntMessageParameter,
                                kMessageSendToScripts | kMessageSkipDisabledScripts);
// Its name sorts before the others, which all begin with "On", so it receives ID 0 when the
// registry is created from this table. OnAnimatorIK follows with 1.
MessageDescriptor kForceRecreateCollider("ForceRecreateCollider", nullptr, kNoMessageParameter, kMessageEngineOnly);
// The second argument names the script-side type of the parameter, while the native data is still
// a plain int. If two descriptors share a name, this string has to match as well as the type code,
// or the registry reports a conflict.
MessageDescriptor kOnServerInitialized("OnServerInitialized", "NetworkPlayer", kIntMessageParameter,
                                       kMessageSendToScripts);
MessageDescriptor kOnPlayerConnected("OnPlayerConnected", "NetworkPlayer", kIntMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnConnectedToServer("OnConnectedToServer", nullptr, kNoMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnPlayerDisconnected("OnPlayerDisconnected", "NetworkPlayer", kIntMessageParameter,
                                        kMessageSendToScripts);
MessageDescriptor kOnDisconnectedFromServer("OnDisconnectedFromServer", "NetworkDisconnection", kIntMessageParameter,
                                            kMessageSendToScripts);
MessageDescriptor kOnFailedToConnect("OnFailedToConnect", "NetworkConnectionError", kIntMessageParameter,
                                     kMessageSendToScripts);
MessageDescriptor kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", "NetworkConnectionError",
                                                   kIntMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", "NetworkDisconnection",
                                                  kIntMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnMasterServerEvent("OnMasterServerEvent", "MasterServerEvent", kIntMessageParameter,
                                       kMessageSendToScripts);
MessageDescriptor kOnLevelWasLoaded("OnLevelWasLoaded", nullptr, kIntMessageParameter, kMessageSendToScripts);
// MessageData::Bool stores 1 or 0, and GetBool treats any nonzero value as true.
MessageDescriptor kOnApplicationPause("OnApplicationPause", nullptr, kBoolMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", nullptr, kBoolMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", nullptr, kNoMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnTerrainChanged("OnTerrainChanged", "TerrainChangedFlags", kIntMessageParameter,
                                    kMessageSendToScripts);
MessageDescriptor kOnDidModifyAnimatorController("OnDidModifyAnimatorController", nullptr, kNoMessageParameter,
                                                 kMessageEngineOnly);
MessageDescriptor kOnDidModifyMotion("OnDidModifyMotion", nullptr, kNoMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnDidDeleteMotion("OnDidDeleteMotion", nullptr, kNoMessageParameter, kMessageEngineOnly);
// Only bit 4 is set here. Without kMessageSendToScripts a fallback does not count as support, so a
// class needs a native handler to receive this.
MessageDescriptor kOnDidVelocityChange("OnDidVelocityChange", nullptr, kVelocityChangeMessageParameter,
                                       kMessageSkipDisabledScripts);
MessageDescriptor kOnDidModifyAvatar("OnDidModifyAvatar", nullptr, kNoMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnRectTransformRemoved("OnRectTransformRemoved", nullptr, kNoMessageParameter,
                                          kMessageSendToScripts);
MessageDescriptor kOnDidModifyAudioMixer("OnDidModifyAudioMixer", nullptr, kNoMessageParameter, kMessageEngineOnly);
// The code 100008 is distinct from kFloatMessageParameter, 100002. A handler registered with the
// plain float code is refused.
MessageDescriptor kOnChangeAudioMixerFloat("OnChangeAudioMixerFloat", nullptr, kAudioMixerFloatMessageParameter,
                                           kMessageEngineOnly);
// The four mixer toggle messages share one payload code, so a handler registered for several of
// them has to tell them apart by the message ID it is passed.
MessageDescriptor kOnChangeAudioMixerMute("OnChangeAudioMixerMute", nullptr, kAudioMixerToggleMessageParameter,
                                          kMessageEngineOnly);
MessageDescriptor kOnChangeAudioMixerSolo("OnChangeAudioMixerSolo", nullptr, kAudioMixerToggleMessageParameter,
                                          kMessageEngineOnly);
MessageDescriptor kOnChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects", nullptr,
                                                        kAudioMixerToggleMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect", nullptr,
                                                        kAudioMixerToggleMessageParameter, kMessageEngineOnly);
MessageDescriptor kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", nullptr, kNoMessageParameter,
                                                   kMessageSendToScripts);
MessageDescriptor kOnMovieEvent("OnMovieEvent", nullptr, kIntMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCanvasGroupChanged("OnCanvasGroupChanged", nullptr, kNoMessageParameter, kMessageSendToScripts);
MessageDescriptor kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", nullptr, kNoMessageParameter,
                                            kMessageSendToScripts);
// Both billboard messages use the bare class ID 226 as the parameter type, so their data is an
// engine object pointer. Change the two together with the handlers that declare it.
MessageDescriptor kOnDidDeleteBillboard("OnDidDeleteBillboard", nullptr, 226, kMessageEngineOnly);
MessageDescriptor kOnDidModifyBillboardBounds("OnDidModifyBillboardBounds", nullptr, 226, kMessageEngineOnly);
MessageDescriptor kOnUpdateCollider2D("OnUpdateCollider2D", nullptr, kCollider2DUpdateMessageParameter,
                                      kMessageEngineOnly);

namespace
{
// A new descriptor must be added here as well as defined above. One left out keeps ID -1, and its
// handler registrations are dropped without an error. Order matters only if two entries share a
// name, because the first one's definition is then kept.
MessageDescriptor* const s_EngineMessageDescriptors[] = {
    &kOnTriggerEnter,
    &kOnTriggerExit,
    &kOnTriggerStay,
    &kOnCollisionEnter,
    &kOnCollisionExit,
    &kOnCollisionStay,
    &kOnCollisionEnter2D,
    &kOnCollisionExit2D,
    &kOnCollisionStay2D,
    &kOnTriggerEnter2D,
    &kOnTriggerExit2D,
    &kOnTriggerStay2D,
    &kOnJointBreak2D,
    &kOnJointBreak,
    &kOnTransformChanged,
    &kOnBeforeTransformParentChanged,
    &kOnTransformParentChanged,
    &kOnTransformChildrenChanged,
    &kOnParticleCollision,
    &kOnDidModifyMeshValidity,
    &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshBounds,
    &kOnDidModifyMesh,
    &kOnLayersChanged,
    &kOnDestroyedComponent,
    &kOnDidAddComponent,
    &kOnDidRemoveComponent,
    &kOnBecameVisible,
    &kOnBecameInvisible,
    &kOnWillRenderObject,
    &kOnPreCull,
    &kOnPostRender,
    &kOnPreRender,
    &kOnControllerColliderHit,
    &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin,
    &kOnAnimatorIK,
    &kForceRecreateCollider,
    &kOnServerInitialized,
    &kOnPlayerConnected,
    &kOnConnectedToServer,
    &kOnPlayerDisconnected,
    &kOnDisconnectedFromServer,
    &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer,
    &kOnDisconnectedFromMasterServer,
    &kOnMasterServerEvent,
    &kOnLevelWasLoaded,
    &kOnApplicationPause,
    &kOnApplicationFocus,
    &kOnApplicationQuit,
    &kOnTerrainChanged,
    &kOnDidModifyAnimatorController,
    &kOnDidModifyMotion,
    &kOnDidDeleteMotion,
    &kOnDidVelocityChange,
    &kOnDidModifyAvatar,
    &kOnRectTransformRemoved,
    &kOnDidModifyAudioMixer,
    &kOnChangeAudioMixerFloat,
    &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo,
    &kOnChangeAudioMixerBypassGroupEffects,
    &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange,
    &kOnMovieEvent,
    &kOnCanvasGroupChanged,
    &kOnCanvasHierarchyChanged,
    &kOnDidDeleteBillboard,
    &kOnDidModifyBillboardBounds,
    &kOnUpdateCollider2D,
};
} // namespace

// The table has static storage, so the caller must not free it. It has no terminating null and
// must be read together with the count below.
MessageDescriptor* const* GetEngineMessageDescriptors()
{
    return s_EngineMessageDescriptors;
}

// The count is taken here because the array's length is known only in this file; the pointer
// returned above has lost it. It includes entries that the registry later skips.
size_t GetEngineMessageDescriptorCount()
{
    return ORVEX_ARRAY_SIZE(s_EngineMessageDescriptors);
}
