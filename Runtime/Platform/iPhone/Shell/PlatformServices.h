#pragma once
// Small services through which the engine's script-facing classes and other engine code reach
// the application shell: the on-screen keyboard, opening a URL, the system idle timer, the launch
// storyboard's name, a monotonic clock, and the text bridges between engine texts and platform
// texts.

#include <string>

// The on-screen keyboard's record, owned by the script object that opened it.
struct KeyboardRecord
{
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Stores the settings in the record, hands them with the text to the shell's keyboard and asks for
// the keyboard to open at the next repaint (not at once): a keyboard created while another is
// open replaces its parameters.
void CreateKeyboard(KeyboardRecord& record, const std::string& text, int keyboardType, bool autocorrection,
                    bool multiline, bool secure, bool alert, const std::string& placeholder);
void DestroyKeyboard(KeyboardRecord& record);
// The shell keyboard's flags; false without a keyboard.
bool IsKeyboardActive();
bool IsKeyboardDone();
bool WasKeyboardCanceled();
void SetKeyboardInputHidden(bool hidden);
std::string GetKeyboardText();
void SetKeyboardText(const std::string& text);
// True shows, false hides the keyboard.
void SetKeyboardActive(bool active);
// Hides the keyboard (a scene finished loading).
void HideKeyboard();

// Asks the application to open the URL (absolute http, https and mailto URLs only).
bool OpenURL(const std::string& url);

// Whether the system may sleep while the application runs. Without an application object the
// setting is kept here.
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// The information value "UILaunchStoryboardName" of the main bundle, read once; null when absent.
const char* GetLaunchStoryboardName();

// Platform texts are this platform's UTF-8 texts; "nil" is a null pointer. A text that is not
// valid UTF-8 has no UTF-8 form.
// The engine text of a platform text: empty for nil or a text without a UTF-8 form.
std::string NSStringToStdString(const std::string* text);
std::string StringFromNSString(const std::string* text);
// The platform text of a NUL-terminated UTF-8 text: empty (never nil) for null or invalid text.
std::string CStringToNSString(const char* text);
std::string StdStringToNSString(const std::string& text);
