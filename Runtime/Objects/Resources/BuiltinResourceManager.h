#pragma once
// BuiltinResourceManager: the fixed table that turns (class ID, name) into an object of the
// engine's built-in resource file: fallback and utility shaders, the default font, primitive
// meshes, the default GUI skin and its textures, a few script assets. Each row knows the object's
// local identifier in the file and reserves its instance ID; the persistent manager loads the
// object on first use.
//   if (Shader* shader = GetBuiltinResource<Shader>("Internal-ErrorShader.shader")) ...
//
// The key is exact: the name byte for byte and the class ID of the row ("Soft.psd" is a Texture2D
// row; asking for a Texture finds nothing). One name may have rows of several classes: "Arial.ttf"
// names the default font, its material and its glyph texture.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class Object;

struct BuiltinResourceEntry
{
    const char* name; // not owned: the table's literals
    SInt32 classID;
    SInt64 localIdentifier; // the object's path ID in the resource file
    SInt32 instanceID;      // reserved when the row is added
};

class BuiltinResourceManager
{
public:
    BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Adds every row of the table, then sorts the rows by (name, class ID).
    void RegisterBuiltinResources();
    // Appends a row, reserving the instance ID of (resource file, local identifier) through the
    // persistent manager; returns that instance ID.
    SInt32 RegisterResource(SInt64 localIdentifier, const char* name, int classID);

    // The object of the row with exactly that key, loaded when needed; null, with the error "The
    // resource <name> could not be loaded from the resource file!", when there is no such row, the
    // file cannot deliver the object or it is of another class.
    Object* GetResource(int classID, const char* name);
    // The reserved instance ID of the row with exactly that key, or 0; loads nothing.
    SInt32 FindInstanceID(int classID, const char* name) const;

    // Destroys every loaded built-in object and empties the table; the next RegisterBuiltinResources
    // reserves the IDs again and the objects load afresh.
    void UnloadAllResources();

    const dynamic_array<BuiltinResourceEntry>& GetRows() const { return m_Rows; }
    const char* GetResourceFileName() const { return m_ResourceFileName; }

private:
    dynamic_array<BuiltinResourceEntry> m_Rows;
    const char* m_ResourceFileName;
};

// The process's instance: created empty by the runtime initialise registry, released by its cleanup.
BuiltinResourceManager& GetBuiltinResourceManager();

// Builds the table (graphics start-up).
void InitializeBuiltinResources();

// The table's rows in the order they are added: local identifier, name, class ID.
struct BuiltinResourceDefinition
{
    SInt64 localIdentifier;
    const char* name;
    SInt32 classID;
};
const BuiltinResourceDefinition* GetBuiltinResourceDefinitions(size_t& count);

template<typename T>
T* GetBuiltinResource(const char* name)
{
    return static_cast<T*>(GetBuiltinResourceManager().GetResource(T::kClassID, name));
}
