/*
 * Expands short rule lists about component classes into tables with one row per class ID, so that
 * a lookup is a plain index. A rule written for a base class is copied into the rows of the
 * classes derived from it. The tables are allocated by the start-up registration or on demand,
 * filled by the first lookup or an explicit build, and freed at cleanup. The getters return
 * references into them, which must not be kept past that point.
 */
#include "Runtime/PlayerServices/ComponentRequirements.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

#include <algorithm>

namespace ComponentRequirementsDetail
{
struct Rule
{
    int classID;
    int otherClassID;
};

// The requirements among the classes this system registers.
constexpr Rule kRequires[] = {
    {ClassID(Renderer), ClassID(Transform)},    {ClassID(MeshFilter), ClassID(Transform)},
    {ClassID(Camera), ClassID(Transform)},      {ClassID(AudioListener), ClassID(Transform)},
    {ClassID(AudioSource), ClassID(Transform)}, {ClassID(ReverbZone), ClassID(Transform)},
    {ClassID(Collider), ClassID(Transform)},    {ClassID(Collider2D), ClassID(Transform)},
    {ClassID(FlareLayer), ClassID(Camera)},     {ClassID(GUILayer), ClassID(Camera)},
    {ClassID(Canvas), ClassID(RectTransform)},
};
// Each conflict holds both ways.
constexpr Rule kConflicts[] = {
    {ClassID(MeshFilter), ClassID(SpriteRenderer)},
    {ClassID(MeshRenderer), ClassID(SpriteRenderer)},
    {ClassID(Collider), ClassID(Collider2D)},
};
constexpr int kMultipleAllowed[] = {ClassID(MonoBehaviour), ClassID(NetworkView), ClassID(BoxCollider)};

typedef dynamic_array<dynamic_array<int>> Rows;

// One row per class ID.
struct Tables
{
    Tables()
        : required(kMemBaseObject), conflicts(kMemBaseObject), multipleAllowed(kClassIDSlotCount, 0, kMemBaseObject)
    {
        // Each class ID gets an empty row up front, so a class without rules answers an empty list
        // and lookups need no check beyond InRange.
        for (int i = 0; i < kClassIDSlotCount; ++i)
        {
            required.emplace_back(kMemBaseObject);
            conflicts.emplace_back(kMemBaseObject);
        }
    }

    // Allocation alone does not fill the rows: that needs the derived classes from the class
    // registry, so it waits for the first lookup or an explicit build.
    bool built = false;
    Rows required;
    Rows conflicts;
    dynamic_array<UInt8> multipleAllowed;
};

Tables* s_Tables = nullptr;
// Lets the getters return a reference even for a class ID out of range.
const dynamic_array<int> s_None(kMemBaseObject);

void CreateTables(void*)
{
    s_Tables = ORVEX_NEW(Tables, kMemBaseObject)();
}

void DestroyTables(void*)
{
    ORVEX_DELETE(s_Tables, kMemBaseObject);
    // With the pointer null again, a later lookup starts over from allocation.
    s_Tables = nullptr;
}

RuntimeInitializeAndCleanup s_TablesRegistration(&CreateTables, &DestroyTables, 0);

// Adds the other class to the row of the class and of every class derived from it.
void AddToRows(Rows& rows, int classID, int otherClassID)
{
    dynamic_array<int> derived(kMemTempAlloc);
    FindDerivedClasses(classID, derived, false);
    for (int row : derived)
    {
        dynamic_array<int>& entries = rows[size_t(row)];
        // Keeps the row sorted and free of duplicates: a row of 4, 20 becomes 4, 8, 20 when given
        // 8 and stays as it is when given 20.
        auto place = std::lower_bound(entries.begin(), entries.end(), otherClassID);
        if (place == entries.end() || *place != otherClassID)
            entries.insert(place, otherClassID);
    }
}

const Tables& GetTables()
{
    // The null test must come first, since the built flag lives inside the tables.
    if (s_Tables == nullptr || !s_Tables->built)
        BuildComponentRequirementTables();
    return *s_Tables;
}

bool InRange(int classID)
{
    return classID >= 0 && classID < kClassIDSlotCount;
}
} // namespace ComponentRequirementsDetail

void BuildComponentRequirementTables()
{
    using namespace ComponentRequirementsDetail;
    if (s_Tables == nullptr)
        CreateTables(nullptr);
    Tables& tables = *s_Tables;
    // A second build adds no duplicates, as AddToRows skips entries already present and the flags
    // below are just set to 1 again.
    for (const Rule& rule : kRequires)
        AddToRows(tables.required, rule.classID, rule.otherClassID);
    for (const Rule& rule : kConflicts)
    {
        // Only the row side is expanded: a class derived from Collider lists Collider2D itself,
        // not the classes derived from it, so callers have to take base classes into account when
        // they compare.
        AddToRows(tables.conflicts, rule.classID, rule.otherClassID);
        AddToRows(tables.conflicts, rule.otherClassID, rule.classID);
    }
    for (int classID : kMultipleAllowed)
    {
        dynamic_array<int> derived(kMemTempAlloc);
        FindDerivedClasses(classID, derived, false);
        for (int row : derived)
            tables.multipleAllowed[size_t(row)] = 1;
    }
    tables.built = true;
}

const dynamic_array<int>& GetRequiredComponentClasses(int classID)
{
    using namespace ComponentRequirementsDetail;
    // The range test comes first, so a bad class ID neither indexes the rows nor triggers a build.
    return InRange(classID) ? GetTables().required[size_t(classID)] : s_None;
}

const dynamic_array<int>& GetConflictingComponentClasses(int classID)
{
    using namespace ComponentRequirementsDetail;
    return InRange(classID) ? GetTables().conflicts[size_t(classID)] : s_None;
}

bool IsMultipleComponentAllowed(int classID)
{
    using namespace ComponentRequirementsDetail;
    return InRange(classID) && GetTables().multipleAllowed[size_t(classID)] != 0;
}
