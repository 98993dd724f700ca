#include "Classes/UI/Keyboard.h"

KeyboardDelegate& KeyboardDelegate::Instance()
{
    static KeyboardDelegate* s_Instance = new KeyboardDelegate();
    return *s_Instance;
}

void KeyboardDelegate::SetParameters(const Parameters& parameters)
{
    m_Parameters = parameters;
    m_Text = parameters.text;
}

void KeyboardDelegate::Show()
{
    m_Active = true;
    m_Done = false;
    m_Canceled = false;
}

void KeyboardDelegate::Hide()
{
    if (m_Active)
        Finish(false);
}

void KeyboardDelegate::Finish(bool canceled)
{
    m_Active = false;
    m_Done = true;
    m_Canceled = canceled;
}
