#include "Platform/UIKit/HardwareKeyboard.h"

namespace HardwareKeyboardDetail
{
HardwareKeyHandler s_Handler = nullptr;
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
