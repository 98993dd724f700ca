#pragma once
// Shader property names as integer ids, interned once and compared as integers ever after.
//
// An id's top two bits say what it names: 00 an ordinary (dynamic) name, numbered 0, 1, 2, ... in
// the order names are first asked for; 01, 10 and 11 the device's built-in vector, matrix and
// texture names, with their table index in the low 30 bits. -1 names nothing. Ids are never
// released or renumbered while the process runs, so statics and objects may keep them. The
// registry comes into being on first use, so ids asked for by static initialisers are served at
// once; the module installs itself as the device layer's property-name service at start-up.
//
//   FastPropertyName mainTex("_MainTex");
//   sheet.SetTextureID(mainTex.GetID(), texture, kTexDim2D);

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

    // The id of the name, assigned when the name is new: a built-in vector, matrix or texture name
    // (aliases included) gets its table's id, any other name the next dynamic id. Null gives -1.
    static int AssignID(const char* name);
    // The name of an id: the built-in table's name for a built-in id, the interned name for a
    // dynamic one, "<noninit>" for -1 and for any id never handed out. The text lives as long as
    // the registry.
    static const char* NameOf(int id);
    // The id of the registered name whose name hash (NameHash) is the given one, -1 when none.
    // When two names share the hash, the later one in byte order wins.
    static int FindByNameHash(UInt32 hash);
    // The low 28 bits of the CRC-32 of the name's bytes: how animation bindings store a property
    // name.
    static UInt32 NameHash(const char* name);

private:
    int m_ID;
};

// Runtime start-up and shutdown of the registry (registered at order 0): the device's built-in
// name tables, the service slot of the device layer. Cleanup forgets every interned name.
void InitializeFastPropertyNames();
void CleanupFastPropertyNames();
