#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/UI/Controls/InputField.h"

#include <string>

namespace OrvexApp
{
namespace FirstRunPanelDetail
{
void Require(OrvexEngine::Object* object)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
}
} // namespace FirstRunPanelDetail

void FirstRunPanelBehaviour::StoreFirstRunChoice()
{
    FirstRunPanelDetail::Require(m_Behaviour);
    m_Behaviour->set_enabled(false);
    Kestro::String* text = TrimmedInput(m_Input);
    const std::int32_t choice = text->Equals(kFirstRunWord) ? 1 : 2;
    OrvexEngine::PlayerPrefs::SetInt(Kestro::String::New(MainUIBehaviour::kFirstRunKey), choice);
    // The choice decides the panel of every later start, so it goes to storage now.
    OrvexEngine::PlayerPrefs::Save();
    FirstRunPanelDetail::Require(m_Panel);
    m_Panel->get_gameObject()->SetActive(false);
}

Kestro::IEnumerator* FirstRunPanelBehaviour::RemoteTextRequest()
{
    auto* routine = static_cast<RemoteTextRoutine*>(Kestro::Object::New(Kestro::ClassOf<RemoteTextRoutine*>()));
    routine->m_Chooser = this;
    return AsEnumerator(routine);
}

bool RemoteTextRoutine::MoveNext()
{
    m_Current = nullptr;
    FirstRunPanelBehaviour* chooser = m_Chooser;
    if (m_State == 0)
    {
        auto* form = static_cast<OrvexEngine::WebForm*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WebForm*>()));
        form->Ctor();
        form->AddTextField(Kestro::String::New(kTextField), TrimmedInput(chooser->m_Input));
        form->AddTextField(Kestro::String::New(kRemoteTextKindField), Kestro::String::New(kRemoteTextKindValue));
        m_Request = PostForm(AppSettings::kRemoteTextUrl, form, "remote text");
        m_Current = m_Request;
        m_State = 1;
        return true;
    }
    if (m_State != 1)
        return false;
    m_State = -1;
    OrvexEngine::WWW* request = m_Request;
    m_Request = nullptr;
    if (Succeeded(request))
    {
        Kestro::String* reply = request->get_text();
        const std::u16string trimmed = TrimmedText(reply != nullptr ? reply->GetView() : std::u16string_view{});
        MainUIBehaviour::Log("The remote text arrived (" + std::to_string(reply != nullptr ? reply->GetLength() : 0) +
                             " characters).");
        OrvexEngine::PlayerPrefs::SetString(Kestro::String::New(kRemoteTextKey), Kestro::String::NewUTF16(trimmed));
        OrvexEngine::PlayerPrefs::Save();
    }
    else
        MainUIBehaviour::LogWarning("The remote text could not be fetched.");
    if (request != nullptr)
        request->Dispose();
    FirstRunPanelDetail::Require(chooser->m_Panel);
    chooser->m_Panel->get_gameObject()->SetActive(false);
    return false;
}

void DismissPanelBehaviour::Dismiss()
{
    MainUIBehaviour::Log("The panel is dismissed.");
    FirstRunPanelDetail::Require(m_Behaviour);
    m_Behaviour->set_enabled(false);
    FirstRunPanelDetail::Require(m_Panel);
    m_Panel->get_gameObject()->SetActive(false);
}
} // namespace OrvexApp

KESTRO_CLASS(OrvexApp::RemoteTextRoutine, OrvexApp::AppRoutine, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "RemoteTextRoutine")
{
    using OrvexApp::RemoteTextRoutine;
    c.Field("m_Chooser", &RemoteTextRoutine::m_Chooser, Kestro::kFieldPrivate);
    c.Field("m_Request", &RemoteTextRoutine::m_Request, Kestro::kFieldPrivate);
    c.Method<&RemoteTextRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexApp::FirstRunPanelBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "FirstRunPanelBehaviour")
{
    using OrvexApp::FirstRunPanelBehaviour;
    c.Field("inputField", &FirstRunPanelBehaviour::m_Input);
    c.Field("behaviour", &FirstRunPanelBehaviour::m_Behaviour);
    c.Field("panel", &FirstRunPanelBehaviour::m_Panel);
    c.Method<&FirstRunPanelBehaviour::StoreFirstRunChoice>("StoreFirstRunChoice");
    c.Method<&FirstRunPanelBehaviour::RemoteTextRequest>("RemoteTextRequest");
}

KESTRO_CLASS(OrvexApp::DismissPanelBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "DismissPanelBehaviour")
{
    using OrvexApp::DismissPanelBehaviour;
    c.Field("behaviour", &DismissPanelBehaviour::m_Behaviour);
    c.Field("panel", &DismissPanelBehaviour::m_Panel);
    c.Method<&DismissPanelBehaviour::Dismiss>("Dismiss");
}
