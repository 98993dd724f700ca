#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Memory/Memory.h"

#include <cstring>

int ConvertUTF8ToUTF16(const char* utf8, size_t length, UInt16* output, size_t capacity)
{
    const UInt8* p = reinterpret_cast<const UInt8*>(utf8);
    const UInt8* end = p + length;
    size_t written = 0;
    while (p < end)
    {
        UInt32 lead = *p++;
        UInt32 codePoint;
        int continuation;
        UInt32 minimum;
        if (lead < 0x80)
        {
            codePoint = lead;
            continuation = 0;
            minimum = 0;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            codePoint = lead & 0x1F;
            continuation = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            codePoint = lead & 0x0F;
            continuation = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            codePoint = lead & 0x07;
            continuation = 3;
            minimum = 0x10000;
        }
        else
            return -1;

        if (end - p < continuation)
            return -1;
        for (int i = 0; i < continuation; ++i)
        {
            if ((*p & 0xC0) != 0x80)
                return -1;
            codePoint = (codePoint << 6) | (*p++ & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return -1;

        if (codePoint >= 0x10000)
        {
            if (written + 2 > capacity)
                return -1;
            codePoint -= 0x10000;
            output[written++] = UInt16(0xD800 | (codePoint >> 10));
            output[written++] = UInt16(0xDC00 | (codePoint & 0x3FF));
        }
        else
        {
            if (written + 1 > capacity)
                return -1;
            output[written++] = UInt16(codePoint);
        }
    }
    return int(written);
}

UTF16String::UTF16String(const char* utf8)
{
    size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // Never more 16-bit units than bytes.
    m_Text = static_cast<UInt16*>(ORVEX_MALLOC_ALIGNED(kMemUTF16String, 2 * bytes, 16));
    m_Owns = true;
    int converted = ConvertUTF8ToUTF16(utf8, bytes, m_Text, bytes);
    m_Length = converted < 0 ? 0 : converted;
}

UTF16String::~UTF16String()
{
    FreeBuffer();
}

void UTF16String::CopyFrom(const UTF16String& other)
{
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
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}
