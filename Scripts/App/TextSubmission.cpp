/*
 * Sends a text and a map position to a web service as a form, either from the map screen or from a
 * panel of its own. Both ways switch the sending behaviour off and start a coroutine, whose
 * MoveNext gives StepFormPost one function that starts the post and one that handles its end. They
 * share the static position that OpenSubmission stores, so it has to run before either of them
 * sends. Success hides the form or panel; failure switches the behaviour on again.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/FormPostSteps.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/UI/Controls/InputField.h"

namespace OrvexApp
{
namespace TextSubmissionDetail
{
// The characters the runtime's Trim removes.
bool IsWhiteSpace(char16_t c)
{
    // The range from 0x2000 stops at 0x200A, so zero-width characters such as U+200B are not white
    // space here and stay in the text.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool Alive(OrvexEngine::Object* object)
{
    // The engine's own conversion decides, not a comparison with null, so a pointer that is not
    // null can still count as gone.
    return OrvexEngine::Object::op_Implicit(object);
}

void SetActive(OrvexEngine::Component* panel, bool active)
{
    // A missing panel raises the script exception instead of being dereferenced, so the caller's
    // remaining steps do not run.
    if (!Alive(panel))
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    GameObjectOf(panel)->SetActive(active);
}

void SetEnabled(OrvexEngine::Behaviour* behaviour, bool enabled)
{
    // SubmitLocation and SubmitText call this first, so a missing behaviour stops them before a
    // coroutine is started.
    if (!Alive(behaviour))
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    behaviour->set_enabled(enabled);
}

// The trimmed text with the position stored when the submission opened.
OrvexEngine::WWW* PostSubmission(OrvexEngine::UI::InputField* input)
{
    // The input is read when the routine starts its post; the methods that start the routine do
    // not read it.
    Kestro::String* text = TrimmedInput(input);
    return PostForm(AppSettings::kSubmissionUrl,
                    SubmissionForm(text, MainUIBehaviour::s_SubmitLongitude, MainUIBehaviour::s_SubmitLatitude),
                    "submission");
}

// Logs the failure and enables the sending behaviour again; the text stays for another try.
void SubmissionFailed(OrvexEngine::Behaviour* behaviour, OrvexEngine::WWW* request)
{
    // The request is null when PostForm refused the address; the warning then carries no error
    // text.
    Kestro::String* error = request != nullptr ? request->get_error() : nullptr;
    MainUIBehaviour::LogWarning(error != nullptr && error->GetLength() > 0
                                    ? "The text could not be sent (" + error->ToUTF8() +
                                          "); it is kept for another try."
                                    : std::string("The text could not be sent; it is kept for another try."));
    // Unlike SetEnabled, this passes over a missing behaviour without raising, so the caller still
    // gets to show its failure notice.
    if (Alive(behaviour))
        behaviour->set_enabled(true);
}

OrvexEngine::WWW* StartLocationPost(SubmitLocationRoutine& routine)
{
    return PostSubmission(routine.m_Owner->m_SubmissionInput);
}

void FinishLocationPost(SubmitLocationRoutine& routine, OrvexEngine::WWW* request)
{
    MainUIBehaviour* owner = routine.m_Owner;
    if (Succeeded(request))
    {
        // The marker goes where the text was sent from, not where the map is now.
        owner->AddPlaceMarker(MainUIBehaviour::s_SubmitLongitude, MainUIBehaviour::s_SubmitLatitude,
                              Kestro::String::New(MainUIBehaviour::kCentreIconNumber));
        // Only the form is hidden; the behaviour stays off until OpenSubmission enables it again.
        SetActive(owner->m_SubmissionForm, false);
        return;
    }
    SubmissionFailed(owner->m_SubmissionBehaviour, request);
    // The notice is optional: without its panel, the warning and the enabled behaviour are the
    // whole answer to a failure.
    if (Alive(owner->m_NoticePanel))
    {
        owner->SetNoticeText(MainUIBehaviour::kSubmissionFailedText);
        owner->StartCoroutine(owner->ShowThenHide(MainUIBehaviour::kFailureNoticeSeconds));
    }
}

OrvexEngine::WWW* StartPanelPost(SubmitPanelRoutine& routine)
{
    return PostSubmission(routine.m_Submitter->m_Input);
}

void FinishPanelPost(SubmitPanelRoutine& routine, OrvexEngine::WWW* request)
{
    SubmitPanelBehaviour* panel = routine.m_Submitter;
    if (Succeeded(request))
    {
        // This way adds no marker to the map, unlike the map screen's.
        SetActive(panel->m_Panel, false);
        return;
    }
    SubmissionFailed(panel->m_Behaviour, request);
    // Nothing here hides the notice again, whereas the map screen's goes through ShowThenHide with
    // a set time.
    if (Alive(panel->m_FailureNotice))
        GameObjectOf(panel->m_FailureNotice)->SetActive(true);
}
} // namespace TextSubmissionDetail

std::u16string TrimmedText(std::u16string_view text)
{
    // The kept part runs from "from" up to, but not including, "to". For " a b" and a line feed,
    // five characters, they end at 1 and 4, which gives "a b" with its inner space. If all of it
    // is white space, "from" reaches "to", the second loop does not run and the result is empty.
    std::size_t from = 0, to = text.size();
    while (from < to && TextSubmissionDetail::IsWhiteSpace(text[from]))
        ++from;
    while (to > from && TextSubmissionDetail::IsWhiteSpace(text[to - 1]))
        --to;
    return std::u16string(text.substr(from, to - from));
}

Kestro::String* TrimmedInput(OrvexEngine::UI::InputField* input)
{
    // A missing input or a null value raises; an empty value is accepted and gives an empty
    // string.
    if (!TextSubmissionDetail::Alive(input) || input->get_value() == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    return Kestro::String::NewUTF16(TrimmedText(input->get_value()->GetView()));
}

OrvexEngine::WebForm* SubmissionForm(Kestro::String* text, double longitude, double latitude)
{
    auto* form = static_cast<OrvexEngine::WebForm*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WebForm*>()));
    // New and Ctor are separate steps, and the constructor has to run before fields are added.
    form->Ctor();
    form->AddTextField(Kestro::String::New(kTextField), text);
    form->AddTextField(Kestro::String::New(kLongitudeField), Kestro::String::New(FormatDecimal(longitude)));
    form->AddTextField(Kestro::String::New(kLatitudeField), Kestro::String::New(FormatDecimal(latitude)));
    return form;
}

OrvexEngine::WWW* PostForm(const char* settingKey, OrvexEngine::WebForm* form, std::string_view what)
{
    // The address is looked up for each post, so a changed setting applies from the next one.
    const std::string url = AppSettings::Get(settingKey);
    if (!AppSettings::IsAllowedServiceUrl(url))
    {
        MainUIBehaviour::LogWarning(std::string("The ") + std::string(what) +
                                    " service's address is not set to an https address.");
        // Succeeded counts null as a failure, so a refused address ends in the same handling as a
        // request that failed.
        return nullptr;
    }
    auto* request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
    request->CtorForm(Kestro::String::New(url), form);
    return request;
}

bool Succeeded(OrvexEngine::WWW* request)
{
    if (request == nullptr)
        return false;
    Kestro::String* error = request->get_error();
    // A missing or empty error text is the only sign of success; the reply's body is not looked
    // at.
    return error == nullptr || error->GetLength() == 0;
}

// ---------------------------------------------------------------------------------------------
// The map screen's submission.

void MainUIBehaviour::OpenSubmission()
{
    Kestro::ArrayRef<double> centre = m_MapBehaviour->get_CentreWgs84();
    Log("The submission opens at the map's centre.");
    // Element 0 is the longitude and element 1 the latitude. Both are copied, so moving the map
    // while the user types does not change what is sent.
    s_SubmitLongitude = centre.GetAt(0);
    s_SubmitLatitude = centre.GetAt(1);
    // This also undoes the switching off by the previous submission, which a successful post
    // leaves in place.
    TextSubmissionDetail::SetEnabled(m_SubmissionBehaviour, true);
    TextSubmissionDetail::SetActive(m_SubmissionPanel, true);
}

void MainUIBehaviour::SubmitLocation()
{
    // The behaviour goes off before the coroutine starts. If the post failed within
    // StartCoroutine, SubmissionFailed would already have enabled it, and switching it off
    // afterwards would block another try.
    TextSubmissionDetail::SetEnabled(m_SubmissionBehaviour, false);
    Log("The text is sent with the position stored when the submission opened.");
    StartCoroutine(SubmitLocationPost());
}

Kestro::IEnumerator* MainUIBehaviour::SubmitLocationPost()
{
    auto* routine = static_cast<SubmitLocationRoutine*>(Kestro::Object::New(Kestro::ClassOf<SubmitLocationRoutine*>()));
    // The owner must be set before the first MoveNext, since StartLocationPost reads the input
    // through it. Nothing is posted by creating the routine.
    routine->m_Owner = this;
    return AsEnumerator(routine);
}

bool SubmitLocationRoutine::MoveNext()
{
    // The result goes straight back to the coroutine's runner: true asks for another call, false
    // ends the routine.
    return StepFormPost(*this, &TextSubmissionDetail::StartLocationPost, &TextSubmissionDetail::FinishLocationPost);
}

// ---------------------------------------------------------------------------------------------
// The submission panel of its own.

void SubmitPanelBehaviour::SubmitText()
{
    // The panel stores no position itself; the post uses the one from the last OpenSubmission.
    TextSubmissionDetail::SetEnabled(m_Behaviour, false);
    MainUIBehaviour::Log("The panel's text is sent with the position stored when the submission opened.");
    StartCoroutine(SubmitPanelPost());
}

Kestro::IEnumerator* SubmitPanelBehaviour::SubmitPanelPost()
{
    auto* routine = static_cast<SubmitPanelRoutine*>(Kestro::Object::New(Kestro::ClassOf<SubmitPanelRoutine*>()));
    routine->m_Submitter = this;
    return AsEnumerator(routine);
}

bool SubmitPanelRoutine::MoveNext()
{
    // The steps are the map screen's; only the input that is read and the handling of the end
    // differ.
    return StepFormPost(*this, &TextSubmissionDetail::StartPanelPost, &TextSubmissionDetail::FinishPanelPost);
}
} // namespace OrvexApp

KESTRO_CLASS(OrvexApp::SubmitPanelRoutine, OrvexApp::AppRoutine, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "SubmitPanelRoutine")
{
    using OrvexApp::SubmitPanelRoutine;
    // The registered field names repeat the C++ members here, so a rename has to be made in both
    // the string and the pointer.
    c.Field("m_Submitter", &SubmitPanelRoutine::m_Submitter, Kestro::kFieldPrivate);
    c.Field("m_Request", &SubmitPanelRoutine::m_Request, Kestro::kFieldPrivate);
    c.Method<&SubmitPanelRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexApp::SubmitPanelBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "SubmitPanelBehaviour")
{
    using OrvexApp::SubmitPanelBehaviour;
    // The runtime is given the string, not the member's name: m_Input is registered as inputField.
    // Renaming the member leaves the registered name as it is; changing the string changes the
    // name the field is found by.
    c.Field("inputField", &SubmitPanelBehaviour::m_Input);
    c.Field("behaviour", &SubmitPanelBehaviour::m_Behaviour);
    c.Field("panel", &SubmitPanelBehaviour::m_Panel);
    c.Field("failureNotice", &SubmitPanelBehaviour::m_FailureNotice);
    c.Method<&SubmitPanelBehaviour::SubmitText>("SubmitText");
    c.Method<&SubmitPanelBehaviour::SubmitPanelPost>("SubmitPanelPost");
}
