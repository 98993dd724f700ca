#pragma once
// The shell's on-screen keyboard: one delegate for the process, owning a one-line text field (in a
// toolbar with Done and Cancel) and a multi-line text view (with the same buttons above the
// keyboard). The engine opens it with parameters, shows and hides it, and polls its text and its
// active, done and canceled flags every frame; nothing is pushed into the engine.
//
// This machine has no on-screen keyboard. The system's part (the keyboard appearing when an input
// view takes the focus and leaving when it resigns) happens at once, and a driver stands in for the
// user: Type, PressReturn, PressDone, PressCancel.
//
//   KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
//   keyboard.SetParameters(parameters);    // active, not done
//   keyboard.Show();
//   keyboard.Type("Hello");
//   keyboard.PressDone();                   // done, hidden; GetText() == "Hello"
//
// Main thread only.

#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

#include <string>

class KeyboardDelegate : public ShellKeyboard
{
public:
    // The platform values the parameters map to.
    enum
    {
        kAutocorrectionDefault = 0,
        kAutocorrectionNo = 1,
        kAppearanceDefault = 0,
        kAppearanceAlert = 1,
        kCapitalizationNone = 0,
        kCapitalizationSentences = 2,
        kReturnKeyDefault = 0,
        kReturnKeyDone = 9,
    };

    // One input view as the keyboard code sets it up.
    struct InputView
    {
        std::string text;
        std::string placeholder;
        int keyboardType = 0;
        int autocorrectionType = kAutocorrectionDefault;
        int keyboardAppearance = kAppearanceDefault;
        int autocapitalization = kCapitalizationNone;
        bool secure = false;
        int returnKeyType = kReturnKeyDefault;
        bool hidden = false;
        bool firstResponder = false;
    };
    // The view placed over the keyboard: the text view (multi-line) or the text field's toolbar.
    struct EditView
    {
        bool hidden = true;
        bool inMainView = false;
    };

    static KeyboardDelegate& Instance();

    // Configures the keyboard (hiding an active one first): the text and its traits on the text
    // view (multi-line) or the text field; then active, not done, not canceled. Show brings it up.
    void SetParameters(const Parameters& parameters) override;
    void Show() override;
    // Ends the keyboard as done.
    void Hide() override;
    bool IsActive() const override { return m_Active; }
    bool IsDone() const override { return m_Done; }
    bool WasCanceled() const override { return m_Canceled; }
    // Stores the request; an active keyboard applies it at once: with input hidden only the keyboard
    // shows (the text field and its toolbar are hidden) and the return key reads Done.
    void SetInputHidden(bool hidden) override;
    bool IsInputHidden() const { return m_InputHidden; }
    // After a cancel the text the keyboard was opened with; otherwise the input view's text.
    std::string GetText() const override;
    void SetText(const std::string& text) override;

    // The driver, as the user: typing into the input view (the one-line field refuses text with
    // emoji), the return key (ends a one-line keyboard as done, adds a line to a multi-line one),
    // and the Done and Cancel buttons.
    // Answers whether the text was taken.
    bool Type(const std::string& text);
    void PressReturn();
    void PressDone();
    void PressCancel();

    // A hardware keyboard typing into the keyboard while it is up (this machine's stand-in for the
    // user's taps): Return and Enter as the return key, Backspace deletes the last character,
    // Escape cancels. Answers whether the keyboard took the key going down (every key while the
    // keyboard is up: its keys are not the game's then); typed text arrives through TakeTypedText.
    bool TakeHardwareKey(const std::string& keyName);
    void TakeTypedText(const std::string& text);

    // The system's side: the keyboard's frame moved off the screen (an external keyboard was
    // attached) or the keyboard is hiding.
    void SystemHideKeyboard();

    // Around an interface rotation the input views are hidden and shown again; the flags stay.
    void StartReorientation();
    void FinishReorientation();
    bool IsReorienting() const { return m_Rotating; }

    bool IsMultiline() const { return m_Multiline; }
    const InputView& GetTextField() const { return m_TextField; }
    const InputView& GetTextView() const { return m_TextView; }
    const EditView& GetFieldToolbar() const { return m_FieldToolbar; }
    const EditView& GetTextViewEdit() const { return m_TextViewEdit; }
    const Parameters& GetParameters() const { return m_Parameters; }

    // Everything back to a new delegate's state (tests).
    void Reset();

private:
    InputView& CurrentInput() { return m_Multiline ? m_TextView : m_TextField; }
    const InputView& CurrentInput() const { return m_Multiline ? m_TextView : m_TextField; }
    EditView& CurrentEdit() { return m_Multiline ? m_TextViewEdit : m_FieldToolbar; }
    void ShowUI();
    void HideUI();
    void ShouldHideInput(bool hide);
    void UpdateInputHidden();

    Parameters m_Parameters;
    InputView m_TextField;
    InputView m_TextView;
    EditView m_FieldToolbar;
    EditView m_TextViewEdit;
    std::string m_InitialText;
    // Consulted when input hiding is asked for; nothing sets it, so every keyboard may hide input.
    int m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    // The last hide-input request and whether it changed since it was applied.
    bool m_HideInputRequest = false;
    bool m_HideInputChanged = false;
};
