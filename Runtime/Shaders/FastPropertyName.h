#pragma once
// Shader property names as integer ids. Built-in names (the device's tables) get their encoded
// built-in id; any other name is interned and gets the next ordinary id. The module installs
// itself as the device layer's property-name service at start-up.
//
//   FastPropertyName mainTex("_MainTex");
//   sheet.SetTexture(mainTex, ...);

#include "Runtime/Core/Kernel/BaseTypes.h"

class FastPropertyName
{
public:
    FastPropertyName() : m_ID(-1) {}
    explicit FastPropertyName(const char* name) : m_ID(AssignID(name)) {}

    int GetID() const { return m_ID; }
    bool IsValid() const { return m_ID != -1; }
    bool IsBuiltin() const { return m_ID != -1 && (static_cast<UInt32>(m_ID) & 0xC0000000U) != 0; }
    const char* GetName() const { return NameOf(m_ID); }

    bool operator==(const FastPropertyName& other) const { return m_ID == other.m_ID; }
    bool operator<(const FastPropertyName& other) const { return m_ID < other.m_ID; }

    // The id of the name: vector, then block-matrix, then texture built-ins, else interned.
    static int AssignID(const char* name);
    // The name of an id ("<noninit>" for -1, "<unknown>" for an id never handed out).
    static const char* NameOf(int id);

private:
    int m_ID;
};
