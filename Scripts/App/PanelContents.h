#pragma once
// PanelContentsBehaviour: fills the map screen's panels with their controls when the screen wakes,
// made with the standard control factory on the screen's canvas (its object carries the
// screen-space canvas; the scaler, the raycaster and the event system with the standalone input
// module come from here). Each panel stays the object MainUIBehaviour shows and hides:
//   notice      a box below the fallback one: what is under way ("Loading places…") or what failed
//   fallback    a box at the top: the position was not found
//   first run   a box at the bottom: a text, an input field and OK (stores the choice, then the
//               screen chooses its panel again, which is now the regular one)
//   regular     a bar at the bottom: "Places" (loads the place list) and "Send a text" (opens the
//               submission)
//   submission  a box above the bar: an input field, "Send" (sends the text) and a close button
// Texts use the font of the component's "font" field (the scene gives the built-in default font).
//
//   scene: MainUI with a Canvas (screen space overlay), MainUIBehaviour and PanelContentsBehaviour

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
struct Font;
namespace UI
{
struct Button;
struct InputField;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace OrvexApp
{
struct MainUIBehaviour;

struct PanelContentsBehaviour : OrvexEngine::MonoBehaviour
{
    // The font of every text (scene reference).
    OrvexEngine::Font* m_Font;
    // What Awake made, for the screen and for tests.
    OrvexEngine::UI::InputField* m_FirstRunInput;
    OrvexEngine::UI::Button* m_FirstRunButton;
    OrvexEngine::UI::Button* m_PlacesButton;
    OrvexEngine::UI::Button* m_OpenSubmissionButton;
    OrvexEngine::UI::InputField* m_SubmissionInput;
    OrvexEngine::UI::Button* m_SendButton;
    OrvexEngine::UI::Button* m_CloseButton;

    // The size the layout is made for; other screens scale it, halfway between width and height.
    static constexpr float kReferenceWidth = 640.0F;
    static constexpr float kReferenceHeight = 1136.0F;

    static constexpr const char kNoticeText[] = "Loading places\u2026";
    static constexpr const char kFallbackText[] = "Your position was not found: the map shows an approximate place.";
    static constexpr const char kFirstRunText[] = "Welcome! Type a word and press OK to start.";
    static constexpr const char kFirstRunHint[] = "A word";
    static constexpr const char kSubmissionText[] = "Send a text from the map's centre.";
    static constexpr const char kSubmissionHint[] = "Your text";

    void Awake();

    // Builds the scaler, the raycaster, the event system and the panels' contents; the panels the
    // screen has not got are left out.
    void BuildContents(MainUIBehaviour* screen);
    void BuildNotice(OrvexEngine::Component* panel);
    void BuildFallback(OrvexEngine::Component* panel);
    void BuildFirstRun(MainUIBehaviour* screen, OrvexEngine::Component* panel);
    void BuildRegular(MainUIBehaviour* screen, OrvexEngine::Component* panel);
    void BuildSubmission(MainUIBehaviour* screen, OrvexEngine::Component* panel);

    // Parts.
    OrvexEngine::GameObject* MakeBox(OrvexEngine::Component* panel, const char* name, bool top, float offset,
                                     float height);
    OrvexEngine::UI::Text* MakeLabel(OrvexEngine::GameObject* box, const char* shown, OrvexEngine::Vector2 offsetMin,
                                     OrvexEngine::Vector2 offsetMax);
    OrvexEngine::UI::Button* MakeButton(OrvexEngine::GameObject* box, const char* name, const char* label,
                                        OrvexEngine::Vector2 anchorMin, OrvexEngine::Vector2 anchorMax,
                                        OrvexEngine::Vector2 offsetMin, OrvexEngine::Vector2 offsetMax);
    OrvexEngine::UI::InputField* MakeInput(OrvexEngine::GameObject* box, const char* name, const char* hint,
                                           OrvexEngine::Vector2 offsetMin, OrvexEngine::Vector2 offsetMax);
    void UseFont(OrvexEngine::UI::Text* text, std::int32_t size);
};
} // namespace OrvexApp
