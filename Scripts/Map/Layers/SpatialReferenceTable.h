#pragma once
// Coordinate systems for the map's layers, and the table that finds one by its numeric spatial
// reference identifier (an EPSG code, say) in a text resource shipped with the application: one
// system per line, the identifier, a semicolon, then the system's Well-Known Text. The resource is
// read lazily, line by line, for every lookup; nothing is cached.
//
//   CoordinateSystem* system = SpatialReferenceTable::GetCoordinateSystem(3857);  // null: not listed

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Map/CoordinateTransforms.h"

#include <cstdint>

namespace OrvexSlippyMap
{
// One line of the resource.
struct SpatialReferenceEntry
{
    std::int32_t id;
    Kestro::String* definition;
};

// The lazy walk over the resource's entries (System.Collections.IEnumerator); Reset is refused.
struct SpatialReferenceEntries : Kestro::Object
{
    Kestro::String* m_Text;  // the resource's text, read on the first step
    std::int32_t m_Position; // where the next line starts (UTF-16 units); -1 once closed
    bool m_Started;
    std::int32_t m_CurrentId;
    Kestro::String* m_CurrentDefinition;

    bool MoveNext();
    Kestro::Object* get_Current();
    void Reset();
    // Ends the walk (the line reader is closed).
    void Dispose();
};

struct SpatialReferenceTable : Kestro::Object
{
    static constexpr const char kDefaultResourceName[] = "SpatialReferences";

    // The text resource's name.
    static Kestro::String* s_ResourceName;
    // Loads a text resource by name; the engine's resource loader when null (raises when the
    // resource is missing or not text).
    static Kestro::DelegateRef<Kestro::String*(Kestro::String*)> s_LoadText;

    static Kestro::String* get_ResourceName();
    static void set_ResourceName(Kestro::String* name) { s_ResourceName = name; }
    static SpatialReferenceEntries* Entries();
    // The first entry of the identifier, parsed (text the library cannot read as a coordinate
    // system raises ArgumentException); null when none has it. A line whose identifier is not a
    // decimal number raises FormatException.
    static CoordinateSystem* GetCoordinateSystem(std::int32_t id);
    // The system's identifier as authority and code ("EPSG:3857"); null when its definition names
    // none.
    static Kestro::String* AuthorityCodeOf(CoordinateSystem* system);
};
} // namespace OrvexSlippyMap
