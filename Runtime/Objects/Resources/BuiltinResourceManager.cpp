/*
 * Keeps a fixed table of built-in resources and answers requests for them by name and class. A
 * registration object ties creation and deletion of the single instance to runtime start-up and
 * cleanup; the instance starts with no rows. RegisterBuiltinResources copies the definitions into
 * rows, each with an instance ID from the persistent manager, and sorts them, because lookups are
 * binary searches over that order. GetResource turns the key into an instance ID and then into an
 * object. The persistent manager must therefore exist before the table is built, and
 * UnloadAllResources comes before a rebuild.
 */
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"

#include <algorithm>
#include <cstring>

namespace BuiltinResourceManagerDetail
{
// Rows in the order they are added (not sorted).
const BuiltinResourceDefinition kDefinitions[] = {
    {17, "Internal-ErrorShader.shader", ClassID(Shader)},
    {62, "Camera-DepthNormalTexture.shader", ClassID(Shader)},
    {64, "Internal-PrePassCollectShadows.shader", ClassID(Shader)},
    {65, "Internal-CombineDepthNormals.shader", ClassID(Shader)},
    {66, "Internal-BlitCopy.shader", ClassID(Shader)},
    {68, "Internal-Clear.shader", ClassID(Shader)},
    {69, "Internal-Colored.shader", ClassID(Shader)},
    {102, "Internal-Flare.shader", ClassID(Shader)},
    {105, "Internal-Halo.shader", ClassID(Shader)},
    {10001, "Soft.psd", ClassID(Texture2D)},
    {9000, "Internal-GUITextureClip.shader", ClassID(Shader)},
    {9001, "Internal-GUITextureClipText.shader", ClassID(Shader)},
    {9002, "Internal-GUITexture.shader", ClassID(Shader)},
    {9003, "Internal-GUITextureBlit.shader", ClassID(Shader)},
    {9010, "Internal-CubeBlend.shader", ClassID(Shader)},
    {9011, "Internal-CubeBlur.shader", ClassID(Shader)},
    {9012, "Internal-CubeCopy.shader", ClassID(Shader)},
    {10100, "Arial.ttf", ClassID(Material)},
    {10101, "Font.shader", ClassID(Shader)},
    {10102, "Arial.ttf", ClassID(Font)},
    {10103, "Arial.ttf", ClassID(Texture2D)},
    {10202, "Cube.fbx", ClassID(Mesh)},
    {10206, "New-Cylinder.fbx", ClassID(Mesh)},
    {10207, "New-Sphere.fbx", ClassID(Mesh)},
    {10208, "New-Capsule.fbx", ClassID(Mesh)},
    {10209, "New-Plane.fbx", ClassID(Mesh)},
    {10210, "Quad.fbx", ClassID(Mesh)},
    {10211, "icosphere.fbx", ClassID(Mesh)},
    {10212, "icosahedron.fbx", ClassID(Mesh)},
    {10213, "pyramid.fbx", ClassID(Mesh)},
    {10200, "Sphere.fbx", ClassID(Mesh)},
    {10203, "Cylinder.fbx", ClassID(Mesh)},
    {10204, "Plane.fbx", ClassID(Mesh)},
    {10205, "Capsule.fbx", ClassID(Mesh)},
    {10401, "EscToExit_back.png", ClassID(Texture2D)},
    {10402, "EscToExit_text.png", ClassID(Texture2D)},
    {10411, "WarningSign.psd", ClassID(Texture2D)},
    {10753, "Sprites-Default.shader", ClassID(Shader)},
    {10754, "Sprites-Default.mat", ClassID(Material)},
    {11000, "GameSkin/GameSkin.guiskin", ClassID(MonoBehaviour)},
    {11001, "GameSkin/box.png", ClassID(Texture2D)},
    {11002, "GameSkin/button active.png", ClassID(Texture2D)},
    {11003, "GameSkin/button hover.png", ClassID(Texture2D)},
    {11004, "GameSkin/button on hover.png", ClassID(Texture2D)},
    {11005, "GameSkin/button on.png", ClassID(Texture2D)},
    {11006, "GameSkin/button.png", ClassID(Texture2D)},
    {11007, "GameSkin/horizontal scrollbar thumb.png", ClassID(Texture2D)},
    {11008, "GameSkin/horizontal scrollbar.png", ClassID(Texture2D)},
    {11009, "GameSkin/horizontalslider.png", ClassID(Texture2D)},
    {11010, "GameSkin/slider thumb active.png", ClassID(Texture2D)},
    {11011, "GameSkin/slider thumb.png", ClassID(Texture2D)},
    {11012, "GameSkin/slidert humb hover.png", ClassID(Texture2D)},
    {11013, "GameSkin/toggle active.png", ClassID(Texture2D)},
    {11014, "GameSkin/toggle hover.png", ClassID(Texture2D)},
    {11015, "GameSkin/toggle on hover.png", ClassID(Texture2D)},
    {11016, "GameSkin/toggle on.png", ClassID(Texture2D)},
    {11017, "GameSkin/toggle on active.png", ClassID(Texture2D)},
    {11018, "GameSkin/toggle.png", ClassID(Texture2D)},
    {11019, "GameSkin/vertical scrollbar thumb.png", ClassID(Texture2D)},
    {11020, "GameSkin/vertical scrollbar.png", ClassID(Texture2D)},
    {11021, "GameSkin/verticalslider.png", ClassID(Texture2D)},
    {11022, "GameSkin/window on.png", ClassID(Texture2D)},
    {11023, "GameSkin/window.png", ClassID(Texture2D)},
    {11024, "GameSkin/textfield.png", ClassID(Texture2D)},
    {11025, "GameSkin/textfield on.png", ClassID(Texture2D)},
    {11026, "GameSkin/textfield hover.png", ClassID(Texture2D)},
    {11998, "DeveloperConsole", ClassID(MonoScript)},
    {11999, "UserAuthorizationDialog", ClassID(MonoScript)},
    {12001, "GUISkin", ClassID(MonoScript)},
};

// Byte-wise by name, then by class ID.
bool RowLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
{
    // strcmp compares unsigned bytes, so a space sorts before a dot ("GameSkin/button active.png"
    // before "GameSkin/button.png") and capitals sort before small letters ("WarningSign.psd"
    // before "icosphere.fbx").
    const int order = std::strcmp(a.name, b.name);
    // Among the table's names only "Arial.ttf" occurs more than once, so only its three rows are
    // ordered by class ID.
    return order != 0 ? order < 0 : a.classID < b.classID;
}

// Null before the create callback and after the destroy callback; GetBuiltinResourceManager may be
// called only in between.
BuiltinResourceManager* s_Instance = nullptr;

void CreateBuiltinResourceManager(void*)
{
    s_Instance = ORVEX_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager(void*)
{
    // Uses the memory label of the allocation above. This frees the manager and its rows;
    // destroying loaded objects is the work of UnloadAllResources.
    ORVEX_DELETE(s_Instance, kMemResource);
    s_Instance = nullptr;
}

// Constructed during static initialisation, this object only hands over the two callbacks; the
// manager itself is created when the runtime runs them.
RuntimeInitializeAndCleanup s_BuiltinResourceManagerRegistration(&CreateBuiltinResourceManager,
                                                                 &DestroyBuiltinResourceManager);
} // namespace BuiltinResourceManagerDetail

// Reads the constant table directly, so it works without the manager instance. The pointer stays
// valid for the whole run, and count follows the array's size when rows are added or removed.
const BuiltinResourceDefinition* GetBuiltinResourceDefinitions(size_t& count)
{
    count = std::size(BuiltinResourceManagerDetail::kDefinitions);
    return BuiltinResourceManagerDetail::kDefinitions;
}

// Adds no rows: until RegisterBuiltinResources has run, every lookup ends as not found. The file
// name is a pointer to a constant with static storage, so it needs no copy.
BuiltinResourceManager::BuiltinResourceManager() : m_Rows(kMemResource), m_ResourceFileName(kBuiltinResourcesPathName)
{
}

// Expects an empty table. Rows are appended, so a second call without UnloadAllResources in
// between would hold each key twice.
void BuiltinResourceManager::RegisterBuiltinResources()
{
    for (const BuiltinResourceDefinition& definition : BuiltinResourceManagerDetail::kDefinitions)
        RegisterResource(definition.localIdentifier, definition.name, definition.classID);
    // Sorting once after the last append is enough. It must use the same comparison as the search
    // in FindInstanceID, or existing rows could be missed.
    std::sort(m_Rows.begin(), m_Rows.end(), &BuiltinResourceManagerDetail::RowLess);
}

// The row goes to the end, wherever its name belongs in the order. A caller adding rows outside
// RegisterBuiltinResources leaves the table unsorted for FindInstanceID. The name pointer is
// stored as it is, so the string must outlive the row.
SInt32 BuiltinResourceManager::RegisterResource(SInt64 localIdentifier, const char* name, int classID)
{
    PersistentManager* manager = GetPersistentManager();
    // Without a persistent manager the row keeps ID 0, the value FindInstanceID also returns for a
    // missing row. The ID is not looked up again later.
    const SInt32 instanceID =
        manager != nullptr ? manager->GetInstanceIDOfFileObject(m_ResourceFileName, localIdentifier) : 0;
    m_Rows.push_back(BuiltinResourceEntry{name, classID, localIdentifier, instanceID});
    return instanceID;
}

SInt32 BuiltinResourceManager::FindInstanceID(int classID, const char* name) const
{
    // Only name and class take part in RowLess; the two zeros fill the fields the search ignores.
    const BuiltinResourceEntry key{name, classID, 0, 0};
    auto found = std::lower_bound(m_Rows.begin(), m_Rows.end(), key, &BuiltinResourceManagerDetail::RowLess);
    // lower_bound gives the first row not less than the key, which may be a different row.
    // Searching the Mesh "Cube" lands on "Cube.fbx"; the key is less than that row, so the result
    // is 0. If neither is less than the other, name and class are equal.
    if (found == m_Rows.end() || BuiltinResourceManagerDetail::RowLess(key, *found))
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    Object* object = DereferenceInstanceID(FindInstanceID(classID, name));
    // The row's class says only what the file should hold. Checking the loaded object guards the
    // static_cast in GetBuiltinResource: if a Mesh row's local identifier leads to a Shader, the
    // caller gets null and not a wrongly typed pointer.
    if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID))
        return object;
    // A missing row, an object that did not load and an object of the wrong class all end here
    // with the same message. The name must not be null, as it is both compared and printed.
    ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

void BuiltinResourceManager::UnloadAllResources()
{
    // Unloaded, not destroyed on disk: the file still holds the objects for the next start-up.
    for (const BuiltinResourceEntry& row : m_Rows)
    {
        // Rows whose object was not requested, or is already gone, have no object in memory and
        // are skipped.
        if (Object::IDToPointer(row.instanceID) != nullptr)
            DestroyObjectByInstanceID(row.instanceID);
    }
    // Cleared only after the loop, which needs the rows' instance IDs. Pointers from earlier
    // GetResource calls are invalid from here on.
    m_Rows.clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *BuiltinResourceManagerDetail::s_Instance;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().RegisterBuiltinResources();
}
