/*
 * Passes keys, typed text and wheel turns straight to one handler per kind, on the caller's thread
 * and before the report returns. Setting a handler replaces the earlier one of its kind. Nothing
 * is queued, so a handler set later does not hear of earlier reports.
 */
#include "Platform/UIKit/HardwareKeyboard.h"

namespace HardwareKeyboardDetail
{
HardwareKeyHandler s_Handler = nullptr;
ScrollWheelHandler s_WheelHandler = nullptr;
TypedTextHandler s_TextHandler = nullptr;
} // namespace HardwareKeyboardDetail

void SetHardwareKeyHandler(HardwareKeyHandler handler)
{
    HardwareKeyboardDetail::s_Handler = handler;
}

void ReportHardwareKey(const char* keyName, bool down)
{
    if (HardwareKeyboardDetail::s_Handler != nullptr && keyName != nullptr && keyName[0] != '\0')
        HardwareKeyboardDetail::s_Handler(keyName, down);
}

void SetTypedTextHandler(TypedTextHandler handler)
{
    HardwareKeyboardDetail::s_TextHandler = handler;
}

void ReportTypedText(const char* text)
{
    if (HardwareKeyboardDetail::s_TextHandler != nullptr && text != nullptr && text[0] != '\0')
        HardwareKeyboardDetail::s_TextHandler(text);
}

void SetScrollWheelHandler(ScrollWheelHandler handler)
{
    HardwareKeyboardDetail::s_WheelHandler = handler;
}

void ReportScrollWheel(float x, float y)
{
    // Unlike empty key names and texts, a turn of (0, 0) is passed on.
    if (HardwareKeyboardDetail::s_WheelHandler != nullptr)
        HardwareKeyboardDetail::s_WheelHandler(x, y);
}
