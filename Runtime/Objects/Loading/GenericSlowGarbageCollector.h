#pragma once
// The collection of unused assets: UnloadUnusedAssets finds the roots among all live objects,
// marks everything reachable from them through object references, and destroys every other
// object. It runs on the main thread as the last step of an UnloadUnusedAssetsOperation, while
// the loading thread waits.
//
// Roots: runtime components (script components only when attached or flagged), objects with hide
// flag 32, the global managers, what the markUnusedAssetRoots callbacks mark (the scenes'
// managers, for one) and, when script references count, every engine object a script object still
// reaches. Never collected: scene game objects and transforms made at run time or loaded with a
// scene, and asset bundles. Textures, meshes, scripts, preload data and the like are leaves: they
// are kept when reached but their own references are not followed.
//
// Code that holds objects the collector cannot see marks them from a callback:
//   void MarkMyRoots(GenericSlowGarbageCollector& collector) { collector.Mark(m_Held.GetInstanceID()); }
//   GetGlobalCallbacks().markUnusedAssetRoots.Register(&MarkMyRoots);

#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"

struct UnusedAssetMarking;

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetMarking& marking) : m_Marking(marking) {}

    // Keeps the object (and, unless it is a leaf, what it references). IDs of objects that are
    // already kept, are not loaded or are never collected change nothing.
    void Mark(SInt32 instanceID);
    // The reference remapper's visit: marks the reference and leaves it unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override;

private:
    UnusedAssetMarking& m_Marking;
};

// Destroys every loaded object nothing uses any more and prints what it did. With
// includeScriptReferences, objects reached from script objects are kept (scene loads pass true).
void UnloadUnusedAssets(bool includeScriptReferences);
