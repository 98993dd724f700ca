/*
 * Gives the UI's test script classes their behaviour and registers them with the script runtime.
 * Receivers and the input module append "object:What" entries to UITestSupport::s_Log, so a test
 * can check both which calls arrived and in what order. The raycaster and the tween host instead
 * work on lists of their own, created in their constructors before anything can be added. The
 * registration blocks in the second half tie each C++ struct to a script class name, its fields
 * and, where it has them, its constructor and methods.
 */
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/UI/Testing/UITestSupport.h"

namespace UITestScripts
{
// The entry is written first and the exception raised last, so a receiver set to raise still shows
// up in the log and has already applied its other flags to the payload. On an object named
// "child", kind "Drop" logs "child:Drop".
void RecorderBase::Record(const char* kind, SystemEventInfo* info)
{
    UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + ":" + kind);
    // The class check guards the cast: payloads that aren't pointer events have no drag threshold
    // to switch off.
    if (m_NoDragThreshold && info->GetClass()->IsSubclassOf(Kestro::ClassOf<PointerEventInfo*>()))
        static_cast<PointerEventInfo*>(info)->set_applyDragThreshold(false);
    if (m_MarkUsed)
        info->MarkUsed();
    if (m_Raise)
        Kestro::Raise<Kestro::InvalidOperationException>("The test receiver raises.");
}

Keyed* Keyed::New(std::int32_t key)
{
    auto* keyed = static_cast<Keyed*>(Kestro::Object::New(Kestro::ClassOf<Keyed*>()));
    keyed->m_Key = key;
    return keyed;
}

// Compares by key, not identity: two objects with key 3 are equal, keys 3 and 4 are not. Null or
// an object of another class gives false before the cast is reached.
bool Keyed::Equals(Kestro::Object* other)
{
    return other != nullptr && other->GetClass()->IsSubclassOf(Kestro::ClassOf<Keyed*>()) &&
           static_cast<Keyed*>(other)->m_Key == m_Key;
}

void ListedRaycaster::Ctor()
{
    m_Hits = Kestro::ListRef<OrvexEngine::EventSystems::UIRaycastHit>::New();
    // Both priorities start at the lowest value, so a test sets only the one it wants to matter.
    m_SortOrder = kLowestPriority;
    m_RenderOrder = kLowestPriority;
}

// Ignores the pointer and reports every listed hit wherever the pointer is.
void ListedRaycaster::Raycast(PointerEventInfo*, Kestro::ListRef<OrvexEngine::EventSystems::UIRaycastHit> hits)
{
    // Each hit is taken by value, so the stored list stays as the test filled it and can be
    // reported again on the next raycast.
    for (OrvexEngine::EventSystems::UIRaycastHit hit : m_Hits)
    {
        hit.m_Raycaster = this;
        // The index is the count before the add, so numbering continues after earlier raycasters:
        // with two hits already in the list, the next ones get 2 and 3.
        hit.m_Index = static_cast<float>(hits.Count());
        hits.Add(hit);
    }
}

// Raycaster and index stay empty here because Raycast fills them in when it reports the hit.
void ListedRaycaster::AddHit(OrvexEngine::GameObject* hitObject, float distance)
{
    OrvexEngine::EventSystems::UIRaycastHit hit{};
    hit.m_HitObject = hitObject;
    hit.m_Distance = distance;
    m_Hits.Add(hit);
}

void TestModule::Ctor()
{
    InputModuleBase::Ctor();
    m_Supported = true;
}

void TestModule::Activate()
{
    UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + ":Activate");
}

void TestModule::Deactivate()
{
    UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + ":Deactivate");
}

// Logs every call, whereas Tick only raises m_Ticks and leaves no entry in the log.
void TestModule::Process()
{
    UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + ":Process");
}

// Both lists must exist before a tween reports a value, since OnColor and OnValue append to them.
// Each runner is given this object as its host.
void TweenHost::Ctor()
{
    m_Colors = Kestro::ListRef<OrvexEngine::Color>::New();
    m_Values = Kestro::ListRef<float>::New();
    m_ColorRunner = OrvexEngine::UI::ColorTransitionRunner::New();
    m_ColorRunner->Init(this);
    m_FloatRunner = OrvexEngine::UI::FloatTransitionRunner::New();
    m_FloatRunner->Init(this);
}
} // namespace UITestScripts

// Puts each class in the test image, which UIFrameTest loads beside the engine and UI assemblies.
#define UI_TEST_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, MonoTest::kTestImage, "UITestScripts", name)

UI_TEST_CLASS(UITestScripts::RecorderBase, OrvexEngine::EventSystems::UIElementBehaviour, "RecorderBase")
{
    c.Field("m_MarkUsed", &UITestScripts::RecorderBase::m_MarkUsed);
    c.Field("m_Raise", &UITestScripts::RecorderBase::m_Raise);
    c.Field("m_NoDragThreshold", &UITestScripts::RecorderBase::m_NoDragThreshold);
}

// Expands to one whole class per event kind: kind Drop would give DropRecorder, implementing that
// kind's receiver interface with a single public virtual method. The flags come from RecorderBase.
#define UI_TEST_RECORDER_CLASS(id, kind, receiver, method, payload)                                                \
    UI_TEST_CLASS(UITestScripts::kind##Recorder, UITestScripts::RecorderBase, #kind "Recorder")                    \
    {                                                                                                              \
        c.Implements<OrvexEngine::EventSystems::receiver>();                                                       \
        c.Method<&UITestScripts::kind##Recorder::method>(#method, Kestro::kMethodPublic | Kestro::kMethodVirtual); \
    }
ORVEX_UI_EVENT_KINDS(UI_TEST_RECORDER_CLASS)
#undef UI_TEST_RECORDER_CLASS

UI_TEST_CLASS(UITestScripts::Recorder, UITestScripts::RecorderBase, "Recorder")
{
// Unlike the macro above, this one expands to statements only, so all kinds land in the body of
// one class.
#define UI_TEST_RECORDER_IMPLEMENTS(id, kind, receiver, method, payload) \
    c.Implements<OrvexEngine::EventSystems::receiver>();                 \
    c.Method<&UITestScripts::Recorder::method>(#method, Kestro::kMethodPublic | Kestro::kMethodVirtual);
    ORVEX_UI_EVENT_KINDS(UI_TEST_RECORDER_IMPLEMENTS)
#undef UI_TEST_RECORDER_IMPLEMENTS
}

UI_TEST_CLASS(UITestScripts::ListedRaycaster, OrvexEngine::EventSystems::RaycasterBase, "ListedRaycaster")
{
    using UITestScripts::ListedRaycaster;
    c.Field("m_Hits", &ListedRaycaster::m_Hits);
    c.Field("m_Camera", &ListedRaycaster::m_Camera);
    c.Field("m_SortOrder", &ListedRaycaster::m_SortOrder);
    c.Field("m_RenderOrder", &ListedRaycaster::m_RenderOrder);
    c.Constructor<&ListedRaycaster::Ctor>();
}

UI_TEST_CLASS(UITestScripts::TestModule, OrvexEngine::EventSystems::InputModuleBase, "TestModule")
{
    using UITestScripts::TestModule;
    c.Field("m_Supported", &TestModule::m_Supported);
    c.Field("m_Wants", &TestModule::m_Wants);
    c.Field("m_Ticks", &TestModule::m_Ticks);
    c.Constructor<&TestModule::Ctor>();
}

UI_TEST_CLASS(UITestScripts::TweenHost, OrvexEngine::MonoBehaviour, "TweenHost")
{
    using UITestScripts::TweenHost;
    c.Field("m_Colors", &TweenHost::m_Colors);
    c.Field("m_Values", &TweenHost::m_Values);
    c.Field("m_ColorRunner", &TweenHost::m_ColorRunner);
    c.Field("m_FloatRunner", &TweenHost::m_FloatRunner);
    c.Constructor<&TweenHost::Ctor>();
    c.Method<&TweenHost::OnColor>("OnColor");
    c.Method<&TweenHost::OnValue>("OnValue");
}

UI_TEST_CLASS(UITestScripts::Keyed, Kestro::Object, "Keyed")
{
    c.Field("m_Key", &UITestScripts::Keyed::m_Key);
    c.Method<&UITestScripts::Keyed::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

// Only fields are registered for this class and the two after it, so no constructor here gives
// them starting values.
UI_TEST_CLASS(UITestScripts::TestCanvas, OrvexEngine::MonoBehaviour, "TestCanvas")
{
    using UITestScripts::TestCanvas;
    c.Field("m_OverrideSorting", &TestCanvas::m_OverrideSorting);
    c.Field("m_PixelPerfect", &TestCanvas::m_PixelPerfect);
    c.Field("m_SortingOrder", &TestCanvas::m_SortingOrder);
    c.Field("m_ScaleFactor", &TestCanvas::m_ScaleFactor);
}

UI_TEST_CLASS(UITestScripts::TestCanvasGroup, OrvexEngine::MonoBehaviour, "TestCanvasGroup")
{
    using UITestScripts::TestCanvasGroup;
    c.Field("m_Interactable", &TestCanvasGroup::m_Interactable);
    c.Field("m_IgnoreParentGroups", &TestCanvasGroup::m_IgnoreParentGroups);
}

UI_TEST_CLASS(UITestScripts::TestCanvasRenderer, OrvexEngine::MonoBehaviour, "TestCanvasRenderer")
{
    using UITestScripts::TestCanvasRenderer;
    c.Field("m_Depth", &TestCanvasRenderer::m_Depth);
    c.Field("m_Cull", &TestCanvasRenderer::m_Cull);
    c.Field("m_HasMoved", &TestCanvasRenderer::m_HasMoved);
    c.Field("m_ClipEnabled", &TestCanvasRenderer::m_ClipEnabled);
    c.Field("m_Clip", &TestCanvasRenderer::m_Clip);
    c.Field("m_PopMaterial", &TestCanvasRenderer::m_PopMaterial);
    c.Field("m_Material", &TestCanvasRenderer::m_Material);
    c.Field("m_Texture", &TestCanvasRenderer::m_Texture);
}
