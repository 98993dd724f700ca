#pragma once
// UTF-16 copy of a text, for platform calls that take 16-bit characters. The buffer is freed only
// when the string owns it.

#include "Runtime/Core/Kernel/BaseTypes.h"

class UTF16String
{
public:
    UTF16String() = default;
    // Converts UTF-8 text; text that is not valid UTF-8 (UTFConversion.h) gives an owned buffer with
    // length 0.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();

    // Makes an owned copy of the other's characters (an empty source leaves this empty, not owned).
    void CopyFrom(const UTF16String& other);

    const UInt16* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool OwnsBuffer() const { return m_Owns; }

private:
    void FreeBuffer();

    UInt16* m_Text = nullptr;
    int m_Length = 0;
    bool m_Owns = false;
};
