// The state packer's delta encoding of 10,000 ints (every other one changed) beside a plain bit
// writer writing the same bits: the packer's bookkeeping (the previous slots, the new state) should
// cost at most half again the bare bit writes.
#include "Runtime/Networking/StatePacker.h"
#include "bench/Support/BaselineRatios.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int kValueCount = 10000;

struct Values
{
    std::vector<SInt32> current;
    std::vector<UInt8> previous;
    Values() : current(kValueCount), previous(kValueCount * 4)
    {
        for (int i = 0; i < kValueCount; ++i)
        {
            const SInt32 before = i * 7;
            std::memcpy(&previous[i * 4], &before, 4);
            current[i] = i % 2 == 0 ? before : before + 1;
        }
    }
};

void BM_StatePackerDelta(benchmark::State& state)
{
    const Values values;
    RakNet::BitStream stream;
    std::vector<UInt8> next;
    for (auto _ : state)
    {
        stream.Reset();
        next.clear();
        StatePacker packer(stream, &next, values.previous.data(), static_cast<int>(values.previous.size()), false);
        for (SInt32 value : values.current)
            packer.SerializeInt(value);
        benchmark::DoNotOptimize(stream.GetData());
    }
}

void BM_PlainBitWriter(benchmark::State& state)
{
    const Values values;
    RakNet::BitStream stream;
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < kValueCount; ++i)
        {
            if (i % 2 == 0)
                stream.Write0();
            else
            {
                stream.Write1();
                stream.Write(values.current[i]);
            }
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
}
} // namespace

BENCHMARK(BM_StatePackerDelta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBitWriter)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, {{"BM_StatePackerDelta", "BM_PlainBitWriter", 1.5}});
}
