#pragma once
// Cloning: a new, independent copy of an object. A lone object (an asset) is copied alone; a game
// object, or any of its components, is copied with its whole game object, every component and
// every descendant. Every copy but game objects and transforms goes through the engine's
// serialization (written into 256-byte memory blocks and read back into a fresh object of the same
// class), and then every reference among the copies that pointed into the source's set is pointed
// at the matching copy; references to objects outside it stay as they were. The clone is named
// after the source with "(Clone)" appended and awakened like a freshly loaded object.
//   Object* copy = InstantiateObject(*prefab);
//   Object* placed = InstantiateObjectAt(*prefab, position, rotation);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <utility>

class Object;

// Pairs (source instance ID, clone instance ID); sorted by source once filled, then searched.
class TempRemapTable
{
public:
    TempRemapTable() : m_Pairs(kMemTempAlloc) { m_Pairs.reserve(64); }

    void Add(SInt32 source, SInt32 clone) { m_Pairs.emplace_back(source, clone); }
    void Sort();
    // The clone of the source, or 0 when the source was not cloned.
    SInt32 FindClone(SInt32 source) const;
    const dynamic_array<std::pair<SInt32, SInt32>>& GetPairs() const { return m_Pairs; }

private:
    dynamic_array<std::pair<SInt32, SInt32>> m_Pairs;
};

// The clone named "<name>(Clone)" and awakened; null when nothing could be cloned.
Object* InstantiateObject(Object& source);
// The same, with the clone's transform (when it has one) placed at the world position and rotation
// before anything is awakened.
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);

// The clone of the source, its copies listed in the table, not yet awakened.
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
// Every clone of the table loses its hide flags and is post-loaded as created from code, in the
// post-load queue's order.
void AwakeAndActivateClonedObjects(const TempRemapTable& table);
