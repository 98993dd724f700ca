#pragma once
// Shared immutable name. A common name (see CommonStrings.h) is pointed at directly and costs
// nothing; any other text is one heap block shared by reference count among all copies:
//   [32-bit share count][32-bit memory label][characters][NUL]
// Copies are cheap and may be made and dropped on any thread.

#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <cstring>

class ConstantString
{
public:
    // The empty name.
    ConstantString();
    ConstantString(const char* text, MemoryLabel label);
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString();

    // Replaces the text: a common name is pointed at, other text copied under the label.
    void Create(const char* text, MemoryLabel label);
    // Shares the other's text.
    void Assign(const ConstantString& other);
    // Gives this string a block of its own with the other's text (under the other's label).
    void AssignCopy(const ConstantString& other);
    void SetEmpty();

    const char* c_str() const { return m_Text; }
    bool empty() const { return m_Text[0] == 0; }
    // True when the text is a heap copy rather than a common name.
    bool IsHeapCopy() const;
    // The label of a heap copy; kMemString for a common name.
    MemoryLabel GetLabel() const;

    bool operator==(const char* text) const { return std::strcmp(m_Text, text) == 0; }
    bool operator==(const ConstantString& other) const
    {
        return m_Text == other.m_Text || std::strcmp(m_Text, other.m_Text) == 0;
    }

private:
    void Release();

    const char* m_Text;
};
