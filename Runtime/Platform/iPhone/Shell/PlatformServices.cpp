/*
 * Forwards keyboard, URL, idle timer and launch storyboard requests to the shell's keyboard, the
 * application object or the main bundle, and converts texts. The keyboard and the application are
 * looked up again on each call and may be absent; queries then return false, an empty text or a
 * locally kept value. Creating a keyboard only hands over its parameters and requests it: the
 * player entry points show it later, through ShowPendingKeyboard.
 */
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/Core/Strings/UTFConversion.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

#include <cstring>
#include <mutex>

namespace PlatformServicesDetail
{
// SetIdleTimerEnabled keeps this current even when an application exists, but it is read only
// while there is none.
bool s_IdleTimerEnabled = true;
} // namespace PlatformServicesDetail

void CreateKeyboard(KeyboardRecord& record, const std::string& text, int keyboardType, bool autocorrection,
                    bool multiline, bool secure, bool alert, const std::string& placeholder)
{
    record.keyboardType = keyboardType;
    record.autocorrection = autocorrection;
    record.multiline = multiline;
    record.secure = secure;
    record.alert = alert;
    record.placeholder = placeholder;
    // Without a shell keyboard the record still keeps the settings, except the text, which has no
    // field in it; the request below is made either way.
    if (ShellKeyboard* keyboard = GetShellKeyboard())
    {
        ShellKeyboard::Parameters parameters;
        parameters.text = text;
        parameters.placeholder = placeholder;
        parameters.keyboardType = keyboardType;
        parameters.autocorrection = autocorrection;
        parameters.multiline = multiline;
        parameters.secure = secure;
        parameters.alert = alert;
        keyboard->SetParameters(parameters);
    }
    RequestKeyboard();
}

void DestroyKeyboard(KeyboardRecord& record)
{
    // Releases only the record's own text memory; the shell's keyboard is neither hidden nor
    // changed.
    record.placeholder.clear();
    record.placeholder.shrink_to_fit();
}

bool IsKeyboardActive()
{
    ShellKeyboard* keyboard = GetShellKeyboard();
    return keyboard != nullptr && keyboard->IsActive();
}

bool IsKeyboardDone()
{
    ShellKeyboard* keyboard = GetShellKeyboard();
    return keyboard != nullptr && keyboard->IsDone();
}

bool WasKeyboardCanceled()
{
    ShellKeyboard* keyboard = GetShellKeyboard();
    return keyboard != nullptr && keyboard->WasCanceled();
}

void SetKeyboardInputHidden(bool hidden)
{
    if (ShellKeyboard* keyboard = GetShellKeyboard())
        keyboard->SetInputHidden(hidden);
}

std::string GetKeyboardText()
{
    ShellKeyboard* keyboard = GetShellKeyboard();
    return keyboard != nullptr ? keyboard->GetText() : std::string();
}

void SetKeyboardText(const std::string& text)
{
    if (ShellKeyboard* keyboard = GetShellKeyboard())
        keyboard->SetText(text);
}

void SetKeyboardActive(bool active)
{
    ShellKeyboard* keyboard = GetShellKeyboard();
    if (keyboard == nullptr)
        return;
    if (active)
        keyboard->Show();
    else
        keyboard->Hide();
}

void HideKeyboard()
{
    SetKeyboardActive(false);
}

bool OpenURL(const std::string& url)
{
    if (Application* application = Application::Shared())
        return application->OpenURL(url);
    return false;
}

bool IsIdleTimerEnabled()
{
    // The application stores the opposite sense (disabled), so both the getter and the setter
    // negate.
    if (Application* application = Application::Shared())
        return !application->IsIdleTimerDisabled();
    return PlatformServicesDetail::s_IdleTimerEnabled;
}

void SetIdleTimerEnabled(bool enabled)
{
    if (Application* application = Application::Shared())
        application->SetIdleTimerDisabled(!enabled);
    PlatformServicesDetail::s_IdleTimerEnabled = enabled;
}

const char* GetLaunchStoryboardName()
{
    static const char* s_Name = [] {
        const std::optional<std::string> name = GetMainBundleInfoValue("UILaunchStoryboardName");
        // The name found is a local that dies with the lambda, so it is copied. The copy is never
        // freed, which keeps the returned pointer valid for the rest of the process.
        return name ? strdup(name->c_str()) : static_cast<char*>(nullptr);
    }();
    return s_Name;
}

std::string NSStringToStdString(const std::string* text)
{
    if (text == nullptr || !IsValidUTF8(*text))
        return std::string();
    return *text;
}

std::string StringFromNSString(const std::string* text)
{
    return NSStringToStdString(text);
}

std::string CStringToNSString(const char* text)
{
    if (text == nullptr || !IsValidUTF8(text))
        return std::string();
    return std::string(text);
}

std::string StdStringToNSString(const std::string& text)
{
    // Going through the C string ends the text at its first NUL: "ab", NUL, "cd" gives "ab".
    return CStringToNSString(text.c_str());
}
