#pragma once
// Immediate destruction of engine objects with the engine's refusal rules, and the deletion of
// whole subtrees in batches.
//
// A component is removed from its game object in a fixed order of hooks and destroyed at once. A
// game object goes with its whole subtree: the main thread deactivates and marks it, cleans every
// object up under the object-registry mutex and hands the objects, children before their fathers
// and components before their game objects, in batches of at most 256 to the "BatchDeleteObjects"
// thread, which runs the destructors and frees the memory. While that thread is not running (tools,
// tests) the batches are deleted on the calling thread.
//   DestroyObjectChecked(gameObject);   // the game object, its descendants and all their components
//
// Main thread only, but for the deletion thread itself.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"

#include <cstddef>

class Object;
namespace Orvex
{
class Component;
class GameObject;
}

// Destroys the object now; null does nothing. Refusals are logged as errors and leave the object as
// it was. skipDependencyCheck lets engine code remove a component that others require.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck = false);

// Whether the component may leave its game object: not a transform, and not the only one of its
// kind while another component requires its class. On refusal the reason is in error (empty when
// the component is not listed by its game object).
bool CanRemoveComponent(const Orvex::Component& component, CoreString& error);

// The subtree destruction of DestroyObjectChecked, without its refusals.
void DestroyGameObject(Orvex::GameObject& gameObject);

// Deletes the loaded objects of the instance IDs in batches; the others are skipped. Their file
// identities stay, so that they can be loaded again.
void DestroyObjectsByInstanceID(const SInt32* instanceIDs, size_t count);

// The deletion thread, from engine initialisation to engine cleanup. Stopping it deletes every
// object handed to it before it ends.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// One reserved batch: objects are added to it and it is submitted when complete. A full batch is
// submitted and a new one reserved by the next addition.
struct DeleteBatch
{
    enum
    {
        kMaxObjects = 256
    };

    int capacity = 0;
    int count = 0;
    // Objects still to come after this batch, as its reservation said.
    size_t remaining = 0;
    Object** slots = nullptr;
    // The slots of a batch deleted on the calling thread.
    Object* localSlots[kMaxObjects];
};
// Reserves min(count, 256) slots; count is the number of objects the caller will add.
void ReserveDeleteBatch(DeleteBatch& batch, size_t count);
// A persistent object forgets its file identity first.
void AddObjectToDeleteBatch(Object* object, DeleteBatch& batch);
// Cleans the added objects up under the object-registry mutex and hands them over.
void SubmitDeleteBatch(DeleteBatch& batch);

// Called on the main thread with the number of objects of every submitted batch (tests watch the
// batching through it); null removes it.
typedef void (*DeleteBatchObserver)(int objectCount);
void SetDeleteBatchObserver(DeleteBatchObserver observer);
