/*
 * Holds UTF-16 text in a 16-byte-aligned buffer whose ownership flag tells FreeBuffer, called on
 * destruction and before a copy, whether to release it.
 */
#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Strings/UTFConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8)
{
    size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // Never more 16-bit units than bytes.
    m_Text = static_cast<UInt16*>(ORVEX_MALLOC_ALIGNED(kMemUTF16String, 2 * bytes, 16));
    m_Owns = true;
    int converted = ConvertUTF8ToUTF16(utf8, bytes, m_Text, bytes, kRejectInvalidText);
    m_Length = converted < 0 ? 0 : converted;
}

UTF16String::~UTF16String()
{
    FreeBuffer();
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    // A self-copy must stop here, as FreeBuffer would release the very characters to be copied.
    if (&other == this)
        return;
    FreeBuffer();
    if (other.m_Length == 0)
        return;
    m_Text = static_cast<UInt16*>(ORVEX_MALLOC_ALIGNED(kMemUTF16String, 2 * size_t(other.m_Length), 16));
    std::memcpy(m_Text, other.m_Text, 2 * size_t(other.m_Length));
    m_Length = other.m_Length;
    m_Owns = true;
}

void UTF16String::FreeBuffer()
{
    if (m_Owns)
        ORVEX_FREE(kMemUTF16String, m_Text);
    // Resetting the fields lets the destructor call this again without a second free.
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}
