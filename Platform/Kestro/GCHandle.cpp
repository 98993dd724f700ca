#include "Platform/Kestro/GCHandle.h"

#include "Platform/Kestro/CollectorApi.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace Kestro
{
namespace
{
constexpr std::uint32_t kSlotsPerChunk = 1024;
constexpr std::uint32_t kMaxChunks = 4096;

// One table per kind. Slots live in chunks that never move, allocated from the collector: strong
// slots in scanned memory (they are roots), weak slots in unscanned memory holding the object's
// address hidden, with a disappearing link that clears the slot when the object is collected.
struct HandleTable
{
    std::mutex mutex;
    std::atomic<void**> chunks[kMaxChunks] = {};
    std::uint32_t slotCount = 0;
    std::vector<std::uint32_t> freeSlots;
    std::vector<bool> used;
};

HandleTable& Table(GCHandleKind kind)
{
    static HandleTable s_Weak;
    static HandleTable s_Strong;
    return kind == kGCHandleStrong ? s_Strong : s_Weak;
}

GCHandle MakeHandle(std::uint32_t slot, GCHandleKind kind)
{
    return ((slot + 1) << 1) | static_cast<GCHandle>(kind);
}

void** SlotAddress(HandleTable& table, std::uint32_t slot)
{
    void** chunk = table.chunks[slot / kSlotsPerChunk].load(std::memory_order_acquire);
    return chunk + slot % kSlotsPerChunk;
}

// The slot of a handle in use; null (with an error) for a handle that is not.
void** UsedSlot(HandleTable& table, GCHandle handle)
{
    std::uint32_t slot = (handle >> 1) - 1;
    if (handle < 2 || slot >= table.slotCount || !table.used[slot])
    {
        ErrorString(FormatString("GC handle %u is not in use.", handle));
        return nullptr;
    }
    return SlotAddress(table, slot);
}

void* RevealWeakSlot(void* slot)
{
    GC_word hidden = *static_cast<GC_word*>(slot);
    return hidden == 0 ? nullptr : GC_REVEAL_POINTER(hidden);
}
} // namespace

GCHandle GCHandleNew(Object* object, GCHandleKind kind)
{
    if (object != nullptr && !CheckThreadAttached("Making a GC handle"))
        return 0;
    HandleTable& table = Table(kind);
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uint32_t slot;
    if (!table.freeSlots.empty())
    {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        if (table.slotCount == kSlotsPerChunk * kMaxChunks)
        {
            ErrorString("The script runtime has no GC handle left.");
            return 0;
        }
        slot = table.slotCount;
        if (slot % kSlotsPerChunk == 0)
        {
            std::size_t size = kSlotsPerChunk * sizeof(void*);
            void* chunk =
                kind == kGCHandleStrong ? GC_MALLOC_UNCOLLECTABLE(size) : GC_MALLOC_ATOMIC_UNCOLLECTABLE(size);
            if (chunk == nullptr)
                return 0;
            std::memset(chunk, 0, size);
            table.chunks[slot / kSlotsPerChunk].store(static_cast<void**>(chunk), std::memory_order_release);
        }
        ++table.slotCount;
        table.used.push_back(false);
    }
    table.used[slot] = true;
    void** address = SlotAddress(table, slot);
    if (kind == kGCHandleStrong)
    {
        std::atomic_ref<void*>(*address).store(object, std::memory_order_release);
    }
    else if (object != nullptr)
    {
        *reinterpret_cast<GC_word*>(address) = GC_HIDE_POINTER(object);
        GC_general_register_disappearing_link(address, object);
    }
    return MakeHandle(slot, kind);
}

Object* GCHandleGetTarget(GCHandle handle)
{
    if (handle == 0 || !CheckThreadAttached("Reading a GC handle"))
        return nullptr;
    GCHandleKind kind = GCHandleGetKind(handle);
    HandleTable& table = Table(kind);
    void** address;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        address = UsedSlot(table, handle);
    }
    if (address == nullptr)
        return nullptr;
    if (kind == kGCHandleStrong)
        return static_cast<Object*>(std::atomic_ref<void*>(*address).load(std::memory_order_acquire));
    // Under the collector's lock, so that the object cannot be collected between the read and
    // the moment the caller holds the pointer.
    return static_cast<Object*>(GC_call_with_alloc_lock(&RevealWeakSlot, address));
}

GCHandleKind GCHandleGetKind(GCHandle handle)
{
    return static_cast<GCHandleKind>(handle & 1);
}

void GCHandleFree(GCHandle handle)
{
    if (handle == 0)
        return;
    HandleTable& table = Table(GCHandleGetKind(handle));
    std::lock_guard<std::mutex> lock(table.mutex);
    void** address = UsedSlot(table, handle);
    if (address == nullptr)
        return;
    if (GCHandleGetKind(handle) == kGCHandleWeak && *address != nullptr)
        GC_unregister_disappearing_link(address);
    std::atomic_ref<void*>(*address).store(nullptr, std::memory_order_release);
    std::uint32_t slot = (handle >> 1) - 1;
    table.used[slot] = false;
    table.freeSlots.push_back(slot);
}
} // namespace Kestro
