/*
 * Holds one string for the whole process. The getter hands out a reference to it, so a later
 * SetCopyBuffer changes what that reference shows.
 */
#include "Runtime/Core/Utilities/CopyBuffer.h"

namespace
{
std::string s_CopyBuffer;
}

const std::string& GetCopyBuffer()
{
    return s_CopyBuffer;
}

void SetCopyBuffer(const std::string& text)
{
    s_CopyBuffer = text;
}
