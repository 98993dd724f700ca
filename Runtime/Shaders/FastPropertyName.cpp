/*
 * Interns shader property names in a map from text to id, beside a table that turns dynamic ids
 * back into text. Both tables are made on demand and guarded by one mutex. A name not yet in the
 * map is looked up in the device's built-in tables, and only one unknown there takes a dynamic id.
 * Start-up readies the built-in tables before it offers the service to the device layer, and
 * cleanup runs in the reverse order.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace FastPropertyNameDetail
{
// Names are interned from the loading thread too.
std::mutex s_Mutex;
// Every name ever assigned, built-in ones included, in byte order.
std::map<std::string, int>* s_IDs = nullptr;
// The name of each dynamic id, by id.
std::vector<const std::string*>* s_DynamicNames = nullptr;

// Both tables are made and deleted together, so testing one is enough. The caller must hold
// s_Mutex.
void EnsureTables()
{
    if (s_IDs == nullptr)
    {
        s_IDs = new std::map<std::string, int>();
        s_DynamicNames = new std::vector<const std::string*>();
    }
}

const ShaderPropertyNameService s_Service = {&FastPropertyName::AssignID, &FastPropertyName::NameOf};

RuntimeInitializeAndCleanup s_Registration([](void*) { InitializeFastPropertyNames(); },
                                           [](void*) { CleanupFastPropertyNames(); }, 0);
}

void InitializeFastPropertyNames()
{
    BuiltinShaderParams::Initialize();
    {
        std::lock_guard<std::mutex> lock(FastPropertyNameDetail::s_Mutex);
        FastPropertyNameDetail::EnsureTables();
    }
    SetShaderPropertyNameService(&FastPropertyNameDetail::s_Service);
}

void CleanupFastPropertyNames()
{
    using namespace FastPropertyNameDetail;
    // Withdrawn first: a request arriving after the deletes would make new, empty tables and
    // number names from 0 again.
    SetShaderPropertyNameService(nullptr);
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        delete s_IDs;
        delete s_DynamicNames;
        s_IDs = nullptr;
        s_DynamicNames = nullptr;
    }
    BuiltinShaderParams::Cleanup();
}

int FastPropertyName::AssignID(const char* name)
{
    using namespace FastPropertyNameDetail;
    if (name == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(s_Mutex);
    EnsureTables();
    auto found = s_IDs->find(name);
    if (found != s_IDs->end())
        return found->second;
    // Vector, then block matrix, then texture: the first table that knows the name.
    int id = BuiltinShaderParams::FindBuiltinPropertyID(name);
    const bool dynamic = id == -1;
    if (dynamic)
        id = static_cast<int>(s_DynamicNames->size());
    // Map nodes do not move, so the key's address stays good in the dynamic table while later
    // names are added. The id is the table's size before the push, so it is also the name's index
    // there.
    auto inserted = s_IDs->emplace(name, id).first;
    if (dynamic)
        s_DynamicNames->push_back(&inserted->first);
    return id;
}

const char* FastPropertyName::NameOf(int id)
{
    using namespace FastPropertyNameDetail;
    if (id == -1)
        return "<noninit>";
    // For example 0x40000046 splits into the vector kind 0x40000000 and table index 70.
    const UInt32 kind = static_cast<UInt32>(id) & kBuiltinPropertyKindMask;
    const int index = static_cast<int>(static_cast<UInt32>(id) & kBuiltinPropertyIndexMask);
    if (kind != 0)
    {
        const char* builtin = kind == kBuiltinPropertyVector   ? BuiltinShaderParams::VectorName(index)
                              : kind == kBuiltinPropertyMatrix ? BuiltinShaderParams::MatrixName(index)
                                                               : BuiltinShaderParams::TextureName(index);
        return builtin != nullptr ? builtin : "<noninit>";
    }
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_DynamicNames == nullptr || index >= static_cast<int>(s_DynamicNames->size()))
        return "<noninit>";
    return (*s_DynamicNames)[index]->c_str();
}

UInt32 FastPropertyName::NameHash(const char* name)
{
    // The name must not be null here. A CRC of 0xABCDEF12 would give 0x0BCDEF12.
    const UInt32 crc = CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
    return crc & 0x0FFFFFFFU;
}

int FastPropertyName::FindByNameHash(UInt32 hash)
{
    using namespace FastPropertyNameDetail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_IDs == nullptr)
        return -1;
    // The walk does not stop at a match: the map is in byte order, so a later match overwrites an
    // earlier one.
    int id = -1;
    for (const auto& entry : *s_IDs)
    {
        if (NameHash(entry.first.c_str()) == hash)
            id = entry.second;
    }
    return id;
}
