// Reading an LZ4 archive through the archive storage reader, beside raw LZ4 decompression of the
// same blocks: the reader's cost over the codec (block lookup, cache records, file reads, copies)
// is the ratio of their throughputs.
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <random>

namespace
{
const char* const kArchivePath = "mem:/bench/data.orvex3d";
const size_t kDataSize = 32 << 20;
const int kChunkSize = 128 << 10;

// The data, its LZ4 blocks as the archive stores them, and the archive in the in-memory file system.
struct Fixture
{
    ArchiveTestSupport::Bytes data = ArchiveTestSupport::SampleData(kDataSize, 1);
    std::vector<ArchiveTestSupport::Bytes> blocks;

    Fixture()
    {
        for (size_t at = 0; at < data.size(); at += kChunkSize)
        {
            const int size = int(std::min<size_t>(kChunkSize, data.size() - at));
            ArchiveTestSupport::Bytes block(size_t(LZ4_compressBound(size)));
            block.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(data.data() + at),
                                                     reinterpret_cast<char*>(block.data()), size, int(block.size()))));
            blocks.push_back(std::move(block));
        }
        GetFileSystem().GetMemoryFileSystem();
        CreateDirectoryAtPath("mem:/bench");
        ArchiveStorageWriter writer;
        writer.Begin(kArchivePath, true, false);
        writer.BeginChunkedBlock(kCompressionLz4, 1, kChunkSize);
        writer.AddData(data.data(), data.size());
        writer.AddNode("data", 0, 0, data.size());
        writer.Finish(nullptr);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

struct OpenReader
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    OpenReader() { reader->Open(kArchivePath, 0); }
    ~OpenReader()
    {
        reader->Close();
        reader->Release();
    }
};

void BM_RawLz4Decompress(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    ArchiveTestSupport::Bytes out(kChunkSize);
    for (auto _ : state)
    {
        for (const ArchiveTestSupport::Bytes& block : fixture.blocks)
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                                         reinterpret_cast<char*>(out.data()), int(block.size()),
                                                         int(out.size())));
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(kDataSize));
}

// Sequential reads of the given size across the whole stream: every block is decompressed once.
void BM_ReaderSequential(benchmark::State& state)
{
    GetFixture();
    OpenReader open;
    const UInt64 readSize = UInt64(state.range(0));
    ArchiveTestSupport::Bytes out(readSize);
    for (auto _ : state)
    {
        UInt64 read = 0;
        for (UInt64 position = 0; position < kDataSize; position += readSize)
            open.reader->Read(position, readSize, out.data(), &read);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(kDataSize));
}

// 4 KiB reads inside one block that stays cached: the cost of a read without decompression.
void BM_ReaderCachedBlock(benchmark::State& state)
{
    GetFixture();
    OpenReader open;
    ArchiveTestSupport::Bytes out(4096);
    std::mt19937 random(3);
    for (auto _ : state)
    {
        UInt64 read = 0;
        open.reader->Read(random() % (kChunkSize - out.size()), out.size(), out.data(), &read);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(out.size()));
}

BENCHMARK(BM_RawLz4Decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderSequential)->Arg(4 << 10)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCachedBlock);
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteFileOrDirectory("mem:/bench");
    RuntimeCleanup();
    return 0;
}
