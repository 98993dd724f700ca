#pragma once
// MonoBehaviour (class 114): the engine object behind every script component and script-made
// asset object. It refers to its script asset (m_Script), owns the script instance of the script's
// class (the object's script wrapper) and serializes its own fields followed by the instance's
// serialized fields, through every backend.
//
// A component read from a file is bound to its script's class before its data is read
// (SetScriptBeforeRead, from the persistent manager), so that the stored fields are read with that
// class's layout; a read that brings another script reference binds the class of that script.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/Behaviour/ImageFilterHost.h"
#include "Runtime/Objects/Behaviour/RenderObjectReceivers.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"

#include <string>

class AudioCustomFilter;
struct MonoScriptCache;

// What a native record a message carries (a physics module's collision record) becomes for the
// script methods that handle the message; the module owning the record kind installs it. Without
// one the script gets null.
typedef ScriptingObjectPtr (*MessageRecordConverter)(const void* record);
void SetMessageRecordConverter(int parameterType, MessageRecordConverter converter);
MessageRecordConverter GetMessageRecordConverter(int parameterType);

class MonoBehaviour : public Behaviour, public RenderObjectReceiver
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    ORVEX_DECLARE_SERIALIZE

    explicit MonoBehaviour(MemoryLabel label);
    ~MonoBehaviour() override;

    // The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // The stored layout follows the script class.
    bool HasInstanceSpecificLayout() const override { return true; }
    // Lets the script instance go, leaves the update lists and releases the class's cache.
    void PrepareForDestroy() override;
    // Wakes the script (Awake) where the rules ask for it, then joins the update lists.
    void PostLoad(int mode) override;
    // Leaving the active hierarchy stops the coroutines before the lists are left.
    void Deactivate(int operation) override;
    // OnDestroy (and, for a free object, OnDisable first); a second call while it runs is refused.
    void WillDestroyComponent() override;
    // The messages the game object should send for this script (collisions, triggers, rendering
    // and animator callbacks it has methods for); 0 without an instance.
    UInt32 GetSupportedMessages() override;
    void Update() override { CallUpdateMethod(0); }
    void FixedUpdate() override { CallUpdateMethod(2); }
    void LateUpdate() override { CallUpdateMethod(1); }
    // Cameras send it after drawing to the enabled behaviours whose script has the method (they
    // join the render manager's list with the update lists): Start first when it has not run, then
    // the method while the game object is active.
    void OnRenderObject() override;

    // The script instance (the object's wrapper); null without a usable script class.
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    ScriptingClassPtr GetClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    PPtr<MonoScript> GetScript() const { return m_Script; }

    // Binds the behaviour to the script: the instance is rebuilt when the script's class differs
    // from the current one. The script is dereferenced (and so loaded when needed).
    void SetScript(PPtr<MonoScript> script);
    // Binds the behaviour to a class: through the class's script asset when there is one, else
    // without (the script reference is left alone). A script asset whose class cannot be a script
    // component or scriptable object, or has not been resolved, is refused with an error.
    void SetScriptClass(ScriptingClassPtr klass);
    // As SetScriptClass, with a script object made by the class's own constructor as the instance
    // (a scriptable object created with the script language's construction).
    void SetScriptClassWithInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    // While playing, warns about a behaviour whose script is missing or has no class.
    void CheckMissingScript();
    // Once per component, while playing: a script component of a game object that names a script
    // but has no class (its script asset, assembly or class could not be found) warns with the
    // missing-script message, followed by the class and assembly its script names and which of
    // the two was not found.
    void ReportMissingScriptClass();
    // The persistent manager's binding before the data is read: the reference and the class of the
    // script it found among the loaded and loading objects (none when null).
    void SetScriptBeforeRead(SInt32 scriptInstanceID, Object* script);

    // Start (and Main) once, before the first per-frame message; a Start that returns an enumerator
    // runs as a coroutine.
    void CallStartIfNeeded();
    // Calls the method on the instance, exceptions logged about this behaviour; false when it threw.
    bool CallMethod(ScriptingMethodPtr method);
    // The first parameterless method of the name, instance or static, in the class or its bases;
    // false when there is none or it threw.
    bool CallMethodByName(const char* name);
    // An instance method of the name in the class or its bases; null without an instance.
    ScriptingMethodPtr FindMethod(const char* name) const;
    ScriptingMethodPtr GetMessageMethod(int slot) const;
    // Calls the method on the instance with at most one argument, null for none. A one-parameter
    // method gets the argument as is when it fits the parameter, converted between int, float and
    // double (toward zero into int), or else through the script side's reflective call; a missing
    // or surplus argument is logged and nothing is called. The exception is handed back, unlogged.
    ScriptingObjectPtr InvokeMethodChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                           ScriptingExceptionPtr* exception);
    // InvokeMethodChecked with the exception logged; a method declared to return an enumerator
    // starts a coroutine with the result, which is returned.
    struct Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr returned);
    // Stops every coroutine of the behaviour.
    void StopAllCoroutines();
    // Runs the enumerator's first step at once; the record when something will resume it, else null
    // (it ended in that step, or it is no enumerator: logged).
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, const char* startedFrom);
    // Refused (logged, null) when the game object is not active in the hierarchy.
    Coroutine* StartCoroutineEnumerator(ScriptingObjectPtr enumerator);
    // The instance method of the name called with the argument; refused like the above, or when
    // there is no such method.
    Coroutine* StartCoroutine(const char* methodName, ScriptingObjectPtr argument);
    // Stops the oldest coroutine started from the method of the name; every scheduled step of a
    // coroutine of that name is cancelled.
    void StopCoroutine(const char* methodName);
    // Stops the oldest coroutine of the enumerator; null does nothing.
    void StopCoroutineEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineObject(Coroutine* coroutine);
    // Calls the parameterless method of the name after the delay, again every repeat rate seconds
    // when the rate is above 0. A rate that is neither 0 nor above 0.00001 schedules nothing and
    // answers false (the script binding raises the rate error).
    bool InvokeDelayed(const char* methodName, float delay, float repeatRate);
    // The pending invokes of the name (exact, case-sensitive), or all of them for null.
    void CancelInvoke(const char* methodName = nullptr);
    bool IsInvoking(const char* methodName = nullptr) const;

    // The message registry's fallback for script components: calls the script's method for a
    // registered message with the message's argument (a disabled behaviour skips the messages
    // marked so), and the test whether the script has such a method.
    static void HandleRegisteredMessage(Object* receiver, int messageID, MessageData& data);
    static bool CanHandleRegisteredMessage(Object* receiver, int messageID, MessageData& data);
    static void InitializeClass();

    // Whether this is the asset copy of a state-machine behaviour, which receives no messages.
    bool IsSkippedObject() const;

    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    // The destroy hook has run (or runs now).
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // One OnGUI call for the current GUI event of the display (Start first when it has not run);
    // false without an instance or an OnGUI method, else whether the event ended used.
    bool DoGUI(int layoutFlag, int mode, int displayIndex);
    // Whether the behaviour is in the GUI's object list.
    bool IsInGUIList() const { return m_GUINode.IsInList(); }

    // The audio filter of a script whose class has OnAudioFilterRead: made through the audio module
    // when the behaviour joins its managers on an active game object, bypassed while it is disabled
    // and destroyed with it.
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    void SetAudioCustomFilter(AudioCustomFilter* filter) { m_AudioCustomFilter = filter; }

    // "Namespace.Class" of the script class (the name alone without a namespace): from the script
    // asset when it is loaded, else from the bound class; "" without either.
    std::string GetScriptFullClassName() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void CallAwake();
    // The image filter of a behaviour whose script has OnRenderImage: Start first when it has not
    // run, then OnRenderImage with the wrappers of the source and the destination.
    static void CallOnRenderImage(Behaviour& behaviour, Object* source, Object* destination);
    // The filter's stage and range come from the attributes of its OnRenderImage method:
    // "ImageEffectOpaque" runs it after the opaque geometry, "ImageEffectTransformsToLDR" turns a
    // high-range chain into an ordinary one from its output on.
    ImageFilter MakeImageFilter();
    // The per-frame message of the slot, Start first when it has not run.
    void CallUpdateMethod(int slot);
    // Whether the behaviour of the instance ID still exists with its instance bound.
    static bool IsStillBound(SInt32 instanceID);
    // A behaviour of a script-object class, or a state-machine asset, lives without a game object.
    bool IsFreeObject() const;
    void UnlinkListNodes();
    // OnDisable, then OnDisableINTERNAL, each while the instance stays bound.
    void CallDisableMessages(SInt32 instanceID);

    // The behaviour's own fields, then, with an instance, the instance's through the backend's entry.
    template<typename TransferFunction, typename ScriptFields>
    void TransferWithScriptFields(TransferFunction& transfer, ScriptFields scriptFields);
    // A new instance of the class (its parameterless constructor run) replaces the current one;
    // none for a null class or one that cannot be a script component or scriptable object.
    void RebuildMonoInstance(ScriptingClassPtr klass);
    // RebuildMonoInstance, leaving the update lists before and joining them again after.
    void RebuildInstance(ScriptingClassPtr klass);
    // After a read brought the script reference: binds the class of the new script when it changed.
    void BindScriptAfterRead(PPtr<MonoScript> previous, UInt32 transferFlags);

    PPtr<MonoScript> m_Script;
    CoreString m_Name;
    MonoScriptCache* m_ScriptCache;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    CoroutineList m_Coroutines;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_IsDestroying = false;
    bool m_UseGUILayout = true;
    // The behaviour as the GUI calls it, its node in the GUI's object list, its control list (made
    // on first use) and the displays its class draws on.
    class GUIReceiver : public IMGUIBehaviour
    {
    public:
        explicit GUIReceiver(MonoBehaviour& owner) : m_Owner(owner) {}
        bool CallGUI(int layoutFlag, int mode, int displayIndex) override;
        bool UsesGUILayout() const override { return m_Owner.m_UseGUILayout; }
        UInt32 GetGUIDisplayMask() const override { return m_Owner.m_GUIDisplayMask; }
        ControlIDList& GetGUIControlList() override;

    private:
        MonoBehaviour& m_Owner;
    };
    GUIReceiver m_GUIReceiver{*this};
    IMGUIObjectNode m_GUINode{&m_GUIReceiver};
    // Whether a camera lists this behaviour's OnRenderImage among its image filters.
    bool m_ImageFilterListed = false;
    ControlIDList* m_GUIControlList = nullptr;
    UInt32 m_GUIDisplayMask = 1;
    bool m_MissingClassReported = false;
    // The instance SetScriptClassWithInstance hands to the rebuild (for that call only).
    ScriptingObjectPtr m_PendingInstance = nullptr;
};
