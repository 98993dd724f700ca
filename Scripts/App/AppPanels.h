#pragma once
// The map screen's panels that read an input field. SubmitPanelBehaviour posts the typed text with
// the position stored when the submission opened (MainUIBehaviour::OpenSubmission) to the
// submission service; FirstRunPanelBehaviour stores the first-run choice (1 when the trimmed text
// is the first-run word, else 2) and can fetch the remote text into the preferences;
// DismissPanelBehaviour closes a panel. Their operations are public: the scene's controls name
// them in their persistent events.
//
// Posts go only to https addresses from the settings (AppSettings::kSubmissionUrl,
// kRemoteTextUrl). A post that fails leaves its panel and the typed text as they were, logs a
// warning and shows the panel's failure notice, so the user can send again.
//
//   panel->m_Input->set_value(Kestro::String::New("Hello"));
//   panel->SubmitText();                       // the form: text, longitude, latitude

#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace OrvexEngine
{
struct WWW;
struct WebForm;
namespace UI
{
struct InputField;
}
} // namespace OrvexEngine

namespace OrvexApp
{
// The form's field names, the first-run word and the remote text's fixed field.
inline constexpr const char kTextField[] = "text";
inline constexpr const char kLongitudeField[] = "longitude";
inline constexpr const char kLatitudeField[] = "latitude";
inline constexpr const char kFirstRunWord[] = "orvex";
inline constexpr const char kRemoteTextKindField[] = "kind";
inline constexpr const char kRemoteTextKindValue[] = "first-run";
inline constexpr const char kRemoteTextKey[] = "remoteText";
// The longest remote text kept.
inline constexpr std::int32_t kRemoteTextMaxCharacters = 4096;

// The text less leading and trailing white space (the runtime's white-space characters).
std::u16string TrimmedText(std::u16string_view text);
// The input field's value trimmed; raises NullReferenceException when there is no field.
Kestro::String* TrimmedInput(OrvexEngine::UI::InputField* input);
// The submission form: the text, then the position in the same text form in every locale.
OrvexEngine::WebForm* SubmissionForm(Kestro::String* text, double longitude, double latitude);
// A POST of the form to the setting's address, or null (logged) when the address is not allowed.
OrvexEngine::WWW* PostForm(const char* settingKey, OrvexEngine::WebForm* form, std::string_view what);
// The request finished without an error text.
bool Succeeded(OrvexEngine::WWW* request);

struct SubmitPanelBehaviour : OrvexEngine::MonoBehaviour
{
    OrvexEngine::UI::InputField* m_Input;
    OrvexEngine::Behaviour* m_Behaviour;
    OrvexEngine::Component* m_Panel;
    // Shown when a post fails (optional).
    OrvexEngine::Component* m_FailureNotice;

    void SubmitText();
    Kestro::IEnumerator* SubmitPanelPost();
};

struct SubmitPanelRoutine : AppRoutine
{
    SubmitPanelBehaviour* m_Submitter;
    OrvexEngine::WWW* m_Request;
    bool MoveNext();
};

struct FirstRunPanelBehaviour : OrvexEngine::MonoBehaviour
{
    OrvexEngine::UI::InputField* m_Input;
    OrvexEngine::Behaviour* m_Behaviour;
    OrvexEngine::Component* m_Panel;

    // Stores 1 or 2 under the first-run key and saves the preferences, then hides the panel.
    void StoreFirstRunChoice();
    Kestro::IEnumerator* RemoteTextRequest();
};

struct RemoteTextRoutine : AppRoutine
{
    FirstRunPanelBehaviour* m_Chooser;
    OrvexEngine::WWW* m_Request;
    bool MoveNext();
};

struct DismissPanelBehaviour : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Behaviour* m_Behaviour;
    OrvexEngine::Component* m_Panel;

    void Dismiss();
};
} // namespace OrvexApp
