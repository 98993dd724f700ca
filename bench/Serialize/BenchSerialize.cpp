// Binary write and read of typical serialized data through the memory caches: a large array of
// vectors (one block copy each way), a record of many small fields (the per-value fast paths), and
// the converting read of the same record walking its stored type tree.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <benchmark/benchmark.h>

namespace
{
// A record shaped like a scene component: a name, a transform's values, flags and a few arrays.
struct ComponentRecord
{
    CoreString name;
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f position{1, 2, 3};
    Vector3f scale{1, 1, 1};
    SInt32 layer = 5;
    bool enabled = true;
    UInt8 flags = 3;
    dynamic_array<SInt32> indices{kMemTempAlloc};
    dynamic_array<ColorRGBA> colors{kMemTempAlloc};
    AABB bounds{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};

    static const char* GetTypeString() { return "ComponentRecord"; }
    // The writer, both readers and the type tree builder run this one body, so the order of the
    // calls and the place of Align are the stored layout. A field added, moved or dropped here
    // changes the bytes and the tree together.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(rotation, "m_LocalRotation");
        transfer.Transfer(position, "m_LocalPosition");
        transfer.Transfer(scale, "m_LocalScale");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(flags, "m_Flags");
        transfer.Align();
        transfer.Transfer(indices, "m_Indices");
        transfer.Transfer(colors, "m_Colors");
        transfer.Transfer(bounds, "m_Bounds");
    }
};

// The benchmarks call this repeatedly with the same buffer, and Read takes all of bytes.size() as
// its input, so each call has to leave exactly one value's data in bytes.
template<typename T>
void Write(T& value, dynamic_array<UInt8>& bytes)
{
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(cache);
    transfer.Transfer(value, "Base");
    // The writing is completed while the cache is still alive, as callers use bytes and its size
    // as soon as this returns.
    transfer.GetCachedWriter().CompleteWriting();
}

template<typename T>
void Read(T& value, const dynamic_array<UInt8>& bytes)
{
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    // The range runs from offset 0 to the buffer's end. The size is passed as 32 bits, so a buffer
    // has to stay below 4 GiB.
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
    transfer.Transfer(value, "Base");
    transfer.GetCachedReader().EndReading();
}

// Records differ only in name and indices: record 7 is "Component 7" with six indices of 7. The
// colours are the same in each, and the other fields keep their defaults.
std::vector<ComponentRecord> MakeRecords(size_t count)
{
    std::vector<ComponentRecord> records(count);
    for (size_t i = 0; i < count; ++i)
    {
        records[i].name = "Component " + std::to_string(i);
        records[i].indices.resize(6, SInt32(i));
        records[i].colors.resize(2, ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F));
    }
    return records;
}

void BM_Vector3ArrayWriteRead(benchmark::State& state)
{
    dynamic_array<Vector3f> points(size_t(state.range(0)), Vector3f(1, 2, 3), kMemTempAlloc);
    dynamic_array<Vector3f> copy(kMemTempAlloc);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        Write(points, bytes);
        Read(copy, bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    // The factor 2 counts the write and the read: 10,000 points of three 4-byte floats are about
    // 120,000 bytes, so an iteration counts as about 240,000.
    state.SetBytesProcessed(state.iterations() * SInt64(bytes.size()) * 2);
}
BENCHMARK(BM_Vector3ArrayWriteRead)->Arg(10000);

void BM_ComponentRecordsWriteRead(benchmark::State& state)
{
    std::vector<ComponentRecord> records = MakeRecords(size_t(state.range(0)));
    std::vector<ComponentRecord> copy;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        Write(records, bytes);
        Read(copy, bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    // An item is one record written and read back, so 1,000 records count as 1,000 items an
    // iteration, not 2,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComponentRecordsWriteRead)->Arg(1000);

void BM_ComponentRecordsConvertingRead(benchmark::State& state)
{
    std::vector<ComponentRecord> records = MakeRecords(size_t(state.range(0)));
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // The bytes and the tree are made once, before the loop, so that only reading is timed. Both
    // come from the same records, which keeps the tree a description of these bytes.
    Write(records, bytes);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.Transfer(records, "Base");
    std::vector<ComponentRecord> copy;
    for (auto _ : state)
    {
        MemoryCacheReader cache(bytes);
        ConvertingReadTransfer transfer(0, kMemTempAlloc, tree.Root(), 0, UInt32(bytes.size()));
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        transfer.TransferWithTypeCheckWaived(copy, "Base");
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComponentRecordsConvertingRead)->Arg(1000);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The benchmarks allocate through the runtime's memory labels, so the runtime starts before
    // they run and is cleaned up after their containers are gone.
    RuntimeInitialize();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RuntimeCleanup();
    return 0;
}
