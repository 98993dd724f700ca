/*
 * Keeps the pointers to the shell's services and keyboard. While no services are installed,
 * GetShellServices returns a default object, so its callers need no null check; GetShellKeyboard
 * can return null.
 */
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

namespace ShellServicesDetail
{
ShellServices s_Defaults;
ShellServices* s_Installed = nullptr;
ShellKeyboard* s_Keyboard = nullptr;
} // namespace ShellServicesDetail

ShellServices& GetShellServices()
{
    using namespace ShellServicesDetail;
    return s_Installed != nullptr ? *s_Installed : s_Defaults;
}

void SetShellServices(ShellServices* services)
{
    ShellServicesDetail::s_Installed = services;
}

ShellKeyboard* GetShellKeyboard()
{
    return ShellServicesDetail::s_Keyboard;
}

void SetShellKeyboard(ShellKeyboard* keyboard)
{
    ShellServicesDetail::s_Keyboard = keyboard;
}
