/*
 * Formats shader warnings and errors behind a fixed prefix and keeps the name of the current
 * shader in one global string. The scoped type saves that name and puts it back, so nested scopes
 * unwind in reverse order.
 */
#include "Runtime/Shaders/ShaderMessages.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cstdarg>

namespace ShaderMessagesDetail
{
// Shaders are parsed and checked on the main thread.
std::string s_CurrentShaderName;

void PrintPrefixed(const char* prefix, const char* format, va_list arguments)
{
    // The message is formatted first and then printed through "%s", so a percent sign in the
    // finished text is not read as a format.
    const std::string message = FormatStringVA(format, arguments);
    PrintConsole("%s%s", prefix, message.c_str());
}
}

const char* GetCurrentShaderName()
{
    return ShaderMessagesDetail::s_CurrentShaderName.c_str();
}

void SetCurrentShaderName(const char* name)
{
    ShaderMessagesDetail::s_CurrentShaderName = name != nullptr ? name : "";
}

// The old name is copied into m_Previous before the body overwrites the string it came from.
ScopedCurrentShaderName::ScopedCurrentShaderName(const char* name) : m_Previous(GetCurrentShaderName())
{
    SetCurrentShaderName(name);
}

ScopedCurrentShaderName::~ScopedCurrentShaderName()
{
    SetCurrentShaderName(m_Previous.c_str());
}

void PrintShaderWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ShaderMessagesDetail::PrintPrefixed("WARNING: Shader ", format, arguments);
    va_end(arguments);
}

void PrintShaderError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ShaderMessagesDetail::PrintPrefixed("ERROR: Shader ", format, arguments);
    va_end(arguments);
}
