/*
 * Handles the answers given on two kinds of panel: the first-run panel, which stores a choice and
 * can fetch a remote text, and a panel that is simply dismissed. StoreFirstRunChoice does its work
 * at once, while RemoteTextRequest returns a routine whose MoveNext posts the typed text, waits
 * through StepFormPost and keeps a good reply in the preferences. StartRemoteTextPost and
 * FinishRemoteTextPost are the two halves of that post, and the panel closes once the second has
 * run. The behaviour and panel references go through Require first, which raises a
 * NullReferenceException when one is missing.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/FormPostSteps.h"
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

OrvexEngine::WWW* StartRemoteTextPost(RemoteTextRoutine& routine)
{
    auto* form = static_cast<OrvexEngine::WebForm*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WebForm*>()));
    form->Ctor();
    // Read when the routine takes its first step, not when RemoteTextRequest is called, so text
    // typed in between is the text sent.
    form->AddTextField(Kestro::String::New(kTextField), TrimmedInput(routine.m_Chooser->m_Input));
    form->AddTextField(Kestro::String::New(kRemoteTextKindField), Kestro::String::New(kRemoteTextKindValue));
    return PostForm(AppSettings::kRemoteTextUrl, form, "remote text");
}

// A null request means the post could not start. A failed or overlong reply returns before
// anything is stored, so a remote text kept earlier stays.
void FinishRemoteTextPost(RemoteTextRoutine&, OrvexEngine::WWW* request)
{
    if (!Succeeded(request))
    {
        Kestro::String* error = request != nullptr ? request->get_error() : nullptr;
        MainUIBehaviour::LogWarning(error != nullptr ? "The remote text could not be fetched (" + error->ToUTF8() + ")."
                                                     : std::string("The remote text could not be fetched."));
        return;
    }
    Kestro::String* reply = request->get_text();
    // The text is kept in the preferences, which are written whole at every save: a reply of
    // megabytes would make each save of them that long.
    if (reply != nullptr && reply->GetLength() > kRemoteTextMaxCharacters)
    {
        MainUIBehaviour::LogWarning("The remote text is " + std::to_string(reply->GetLength()) +
                                    " characters long, more than " + std::to_string(kRemoteTextMaxCharacters) +
                                    "; it is not kept.");
        return;
    }
    // A successful reply without text counts as empty and replaces the stored text with an empty
    // one. The limit above was applied to the untrimmed length.
    const std::u16string trimmed = TrimmedText(reply != nullptr ? reply->GetView() : std::u16string_view{});
    MainUIBehaviour::Log("The remote text arrived (" + std::to_string(reply != nullptr ? reply->GetLength() : 0) +
                         " characters).");
    OrvexEngine::PlayerPrefs::SetString(Kestro::String::New(kRemoteTextKey), Kestro::String::NewUTF16(trimmed));
    OrvexEngine::PlayerPrefs::Save();
}
} // namespace FirstRunPanelDetail

void FirstRunPanelBehaviour::StoreFirstRunChoice()
{
    FirstRunPanelDetail::Require(m_Behaviour);
    m_Behaviour->set_enabled(false);
    Kestro::String* text = TrimmedInput(m_Input);
    // The whole trimmed input must equal the word for 1; anything else stores 2, so no other value
    // is written.
    const std::int32_t choice = text->Equals(kFirstRunWord) ? 1 : 2;
    OrvexEngine::PlayerPrefs::SetInt(Kestro::String::New(MainUIBehaviour::kFirstRunKey), choice);
    // The choice decides the panel of every later start, so it goes to storage now.
    OrvexEngine::PlayerPrefs::Save();
    // Checked after the save: a missing panel raises here, but the choice is already kept.
    FirstRunPanelDetail::Require(m_Panel);
    GameObjectOf(m_Panel)->SetActive(false);
}

Kestro::IEnumerator* FirstRunPanelBehaviour::RemoteTextRequest()
{
    auto* routine = static_cast<RemoteTextRoutine*>(Kestro::Object::New(Kestro::ClassOf<RemoteTextRoutine*>()));
    // The routine reaches the input and the panel through m_Chooser. m_Owner is not set here, so
    // its steps must not use it.
    routine->m_Chooser = this;
    return AsEnumerator(routine);
}

bool RemoteTextRoutine::MoveNext()
{
    using namespace FirstRunPanelDetail;
    // Read before StepFormPost, which moves m_State on. First call: state 0, so false, and the
    // post starts. Second call: state 1, so true, the reply is handled and the panel closes. A
    // later call finds -1 and leaves the panel alone.
    const bool replied = m_State == 1;
    if (StepFormPost(*this, &StartRemoteTextPost, &FinishRemoteTextPost))
        return true;
    // The panel closes after the reply, whatever it was.
    if (replied)
    {
        Require(m_Chooser->m_Panel);
        GameObjectOf(m_Chooser->m_Panel)->SetActive(false);
    }
    return false;
}

// Writes nothing to the preferences, unlike StoreFirstRunChoice; it only disables the behaviour
// and hides the panel.
void DismissPanelBehaviour::Dismiss()
{
    MainUIBehaviour::Log("The panel is dismissed.");
    FirstRunPanelDetail::Require(m_Behaviour);
    m_Behaviour->set_enabled(false);
    FirstRunPanelDetail::Require(m_Panel);
    GameObjectOf(m_Panel)->SetActive(false);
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
