#pragma once
// A string argument of a binding: holds the script string and converts it to UTF-8 on demand.
//   void Renderer_SetName(ScriptingObjectPtr self, ManagedStringArg name)
//   { if (name.IsNull()) RaiseArgumentException("name"); std::string text = name; ... }

#include "Runtime/Mono/ScriptingAPI.h"

class ManagedStringArg
{
public:
    explicit ManagedStringArg(ScriptingStringPtr string) : m_String(string) {}

    bool IsNull() const { return m_String == nullptr; }
    // The text in UTF-8; "" for a null string.
    std::string ToUTF8() const { return ScriptingStringToUTF8(m_String); }
    operator std::string() const { return ToUTF8(); }

private:
    ScriptingStringPtr m_String;
};
