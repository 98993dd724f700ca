/*
 * Keeps the state of the on-screen keyboard in two input views, one-line and multi-line, with
 * m_Multiline choosing the current one. SetParameters fills that view, Show gives it the focus,
 * and the typing and button methods act on it while it holds the focus. Ending goes through Hide,
 * which drops the focus and marks the keyboard done; a rotation uses HideUI and ShowUI directly,
 * so done stays untouched. Callers read the result from the flags and GetText.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/UI/StringContainsEmoji.h"

namespace KeyboardDetail
{
// The keyboard types that may hide their input view: default, ASCII, numbers and punctuation, URL
// and e-mail address.
bool MayHideInput(int keyboardType)
{
    return keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == 3 || keyboardType == 7;
}
} // namespace KeyboardDetail

KeyboardDelegate& KeyboardDelegate::Instance()
{
    // Allocated on first use and never deleted, so the reference stays usable even while other
    // statics are destroyed at exit.
    static KeyboardDelegate* s_Instance = new KeyboardDelegate();
    return *s_Instance;
}

void KeyboardDelegate::SetParameters(const Parameters& parameters)
{
    // Hide works on the current view, so it must run before m_Multiline changes below. Otherwise
    // going from a multi-line to a one-line keyboard would leave the text view with the focus.
    if (m_Active)
        Hide();
    m_Parameters = parameters;
    m_InitialText = parameters.text;
    // URL and e-mail keyboards start in lower case.
    const int capitalization =
        parameters.keyboardType == 3 || parameters.keyboardType == 7 ? kCapitalizationNone : kCapitalizationSentences;
    m_Multiline = parameters.multiline;
    InputView& input = CurrentInput();
    input.text = m_InitialText;
    input.keyboardType = parameters.keyboardType >= 0 && parameters.keyboardType <= 7 ? parameters.keyboardType : 0;
    input.autocorrectionType = parameters.autocorrection ? kAutocorrectionDefault : kAutocorrectionNo;
    input.keyboardAppearance = parameters.alert ? kAppearanceAlert : kAppearanceDefault;
    input.secure = parameters.secure;
    input.autocapitalization = capitalization;
    if (!m_Multiline)
        input.placeholder = parameters.placeholder;
    ShouldHideInput(m_HideInputRequest);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::Hide()
{
    HideUI();
    m_Done = true;
}

void KeyboardDelegate::ShowUI()
{
    EditView& edit = CurrentEdit();
    edit.hidden = true;
    edit.inMainView = true;
    InputView& input = CurrentInput();
    input.firstResponder = true;
    // The system keyboard comes up for the input view and is placed: the input is laid out again
    // over it.
    m_Active = true;
    UpdateInputHidden();
}

void KeyboardDelegate::HideUI()
{
    InputView& input = CurrentInput();
    const bool hadKeyboard = input.firstResponder;
    // The focus has to go before SystemHideKeyboard, which would otherwise keep a multi-line
    // keyboard active.
    input.firstResponder = false;
    EditView& edit = CurrentEdit();
    edit.inMainView = false;
    edit.hidden = true;
    // The system keyboard leaves with the focus.
    if (hadKeyboard)
        SystemHideKeyboard();
}

void KeyboardDelegate::SystemHideKeyboard()
{
    // Only a multi-line edit that still holds the focus keeps the keyboard active.
    m_Active = m_Multiline && m_TextView.firstResponder;
    CurrentEdit().hidden = true;
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    m_InputHidden = hide && KeyboardDetail::MayHideInput(m_KeyboardType);
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (m_HideInputChanged)
    {
        ShouldHideInput(m_HideInputRequest);
        m_HideInputChanged = false;
    }
    m_TextField.returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    CurrentEdit().hidden = m_InputHidden;
    CurrentInput().hidden = m_InputHidden;
}

void KeyboardDelegate::SetInputHidden(bool hidden)
{
    m_HideInputRequest = hidden;
    m_HideInputChanged = true;
    // With no active keyboard the request is just stored; SetParameters reads it and ShowUI
    // applies it to the views.
    if (m_Active)
        UpdateInputHidden();
}

std::string KeyboardDelegate::GetText() const
{
    // The typed text stays in the view after a cancel; m_Canceled selects the opening text
    // instead, until SetParameters clears the flag.
    return m_Canceled ? m_InitialText : CurrentInput().text;
}

void KeyboardDelegate::SetText(const std::string& text)
{
    CurrentInput().text = text;
}

bool KeyboardDelegate::Type(const std::string& text)
{
    InputView& input = CurrentInput();
    if (!input.firstResponder)
        return false;
    // The text is refused whole: a "b" followed by an emoji adds nothing, not even the b.
    if (!m_Multiline && StringContainsEmoji(text))
        return false;
    input.text += text;
    return true;
}

bool KeyboardDelegate::TakeHardwareKey(const std::string& keyName)
{
    if (!m_Active)
        return false;
    if (keyName == "return" || keyName == "enter")
        PressReturn();
    else if (keyName == "escape")
        PressCancel();
    else if (keyName == "backspace" && CurrentInput().firstResponder)
    {
        std::string& text = CurrentInput().text;
        // The last character, with the continuation bytes of its UTF-8 form.
        size_t end = text.size();
        while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xc0) == 0x80)
            --end;
        // With "Caf" and the two bytes c3 a9, end goes from 5 to 4, and erasing from index 3 takes
        // both bytes. Empty text leaves end at 0 and erases nothing.
        text.erase(end > 0 ? end - 1 : 0);
    }
    return true;
}

void KeyboardDelegate::TakeTypedText(const std::string& text)
{
    if (m_Active)
        Type(text);
}

void KeyboardDelegate::PressReturn()
{
    if (!CurrentInput().firstResponder)
        return;
    if (m_Multiline)
        Type("\n");
    else
        Hide();
}

void KeyboardDelegate::PressDone()
{
    if (CurrentInput().firstResponder)
        Hide();
}

void KeyboardDelegate::PressCancel()
{
    if (!CurrentInput().firstResponder)
        return;
    m_Canceled = true;
    Hide();
}

// HideUI clears m_Active, so m_Rotating is what tells FinishReorientation to bring the keyboard
// back. With no active keyboard it stays as it was and the views are left alone.
void KeyboardDelegate::StartReorientation()
{
    if (!m_Active)
        return;
    HideUI();
    m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (!m_Rotating)
        return;
    ShowUI();
    m_Rotating = false;
}

// Assigns over the same object, so references from Instance stay valid.
void KeyboardDelegate::Reset()
{
    *this = KeyboardDelegate();
}
