// The command stream end to end: every operation of the list written through the stream and
// replayed by the worker on a device that notes what reaches it, the payload rule at its edges,
// texts, and a record no one knows.
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/BoundedChildTest.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GfxCommandStreamTests
{
using namespace GfxCommandCodec;

const size_t kMainRingSize = 8 * 1024 * 1024;

template<GfxDeviceOp Op>
constexpr int PayloadOfArgument(size_t argument)
{
    for (int k = 0; k < Payloads<Op>::kCount; ++k)
    {
        if (Payloads<Op>::kSpecs[k].argument == int(argument))
            return k;
    }
    return -1;
}

std::string Hex(const void* data, size_t size)
{
    std::string text;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    char digits[4];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// A 64-bit FNV-1a digest, for data too large to spell out.
std::string Digest(const void* data, size_t size)
{
    UInt64 hash = 14695981039346656037ULL;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return Hex(&hash, sizeof(hash));
}

// What a call means, independent of where its data lies: each argument's travelling value, and
// for data arguments the bytes (or text, or flat sheet) they point to.
template<GfxDeviceOp Op, typename Stored, size_t I>
std::string DescribeArgument(const Stored& values)
{
    constexpr int payload = PayloadOfArgument<Op>(I);
    const auto& value = std::get<I>(values);
    using Value = std::remove_cv_t<std::remove_reference_t<decltype(value)>>;
    if constexpr (std::is_same_v<Value, DynamicBatchSource>)
        return Hex(&value, offsetof(DynamicBatchSource, vertexCount) + sizeof(value.vertexCount)); // not its padding
    else if constexpr (payload < 0)
        return Hex(&value, sizeof(value));
    else if constexpr (Payloads<Op>::kSpecs[payload].form == kPayloadText)
        return std::string("\"") + (value != nullptr ? value : "") + "\"";
    else if constexpr (Payloads<Op>::kSpecs[payload].form == kPayloadSheet)
    {
        std::vector<UInt8> flat(value->GetFlatSize());
        value->WriteToFlatBuffer(flat.data());
        return "sheet " + Hex(flat.data(), flat.size());
    }
    else
    {
        const size_t size = Payloads<Op>::Size(payload, values);
        return size == 0 ? std::string("none") : "data " + std::to_string(size) + " " + Digest(value, size);
    }
}

template<GfxDeviceOp Op, auto Method, typename... A>
std::string DescribeCall(A&&... arguments)
{
    using Signature = Operation<decltype(Method)>;
    using Stored = typename Signature::Stored;
    const Stored values = [&]<size_t... I>(std::index_sequence<I...>)
    {
        return Stored{Arg<std::tuple_element_t<I, typename Signature::Parameters>>::Store(arguments)...};
    }
    (std::index_sequence_for<A...>{});
    std::string text;
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((text += DescribeArgument<Op, Stored, I>(values) + ";"), ...);
    }
    (std::make_index_sequence<Signature::kCount>{});
    return text;
}

// The answer every operation with one gives, recognisable in a reply slot.
template<typename R>
R Answer()
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(uintptr_t(0x4240));
    else if constexpr (std::is_arithmetic_v<R> || std::is_enum_v<R>)
        return R(7);
    else
        return R{};
}

struct NotedCall
{
    GfxDeviceOp operation;
    std::string arguments;
};

// Notes every operation that reaches it with what its arguments mean, and answers Answer<R>().
class NotingDevice : public GfxThreadableDevice
{
public:
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command)                                    \
    Return Name Params override                                                                           \
    {                                                                                                     \
        if (!Notes(kGfxDeviceOp_##Name))                                                                  \
            return Answer<Return>();                                                                      \
        calls.push_back({kGfxDeviceOp_##Name, DescribeCall<kGfxDeviceOp_##Name, &GfxDevice::Name> Args}); \
        return Answer<Return>();                                                                          \
    }
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

    void SetShadersThreadable(const ShaderPassPrograms&, const GpuProgramParameters* const*,
                              const ShaderPropertySheet&) override
    {
    }

    // Ownership calls are noted only while this is set: the worker makes its own as its thread
    // starts and ends.
    bool Notes(GfxDeviceOp operation) const
    {
        return noteOwnership.load() ||
               (operation != kGfxDeviceOp_AcquireThreadOwnership && operation != kGfxDeviceOp_ReleaseThreadOwnership);
    }

    std::vector<NotedCall> calls;
    std::atomic<bool> noteOwnership{false};
};

// Also keeps the data pointers two operations were handed, to tell where a payload was read.
class WatchingDevice : public NotingDevice
{
public:
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        computeData = data;
        NotingDevice::SetComputeBufferData(buffer, data, size);
    }
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                      UInt32 flags) override
    {
        bufferData.push_back(data);
        NotingDevice::UpdateBuffer(buffer, usageMode, updateMode, size, data, flags);
    }

    const void* computeData = nullptr;
    std::vector<const void*> bufferData;
};

// Arguments for any parameter type: numbers from a seed, fake addresses for objects, and real
// memory where the stream reads (data arguments) or the worker writes (references).
class ArgumentMaker
{
public:
    ArgumentMaker() : m_Sheet(kMemTempAlloc)
    {
        for (size_t i = 0; i < sizeof(m_Data); ++i)
            m_Data[i] = UInt8(i * 7 + 3);
        m_Sheet.SetFloat(11, 0.25F);
        m_Sheet.SetVector(12, Vector4f(1, 2, 3, 4));
    }

    template<GfxDeviceOp Op, typename P>
    P Make(int index)
    {
        using T = std::remove_cv_t<std::remove_reference_t<P>>;
        if constexpr (std::is_lvalue_reference_v<P>)
        {
            if constexpr (std::is_same_v<T, ShaderPropertySheet>)
                return m_Sheet;
            else if constexpr (std::is_same_v<T, GfxDevice>)
                return m_OtherDevice;
            else if constexpr (std::is_same_v<T, RasterView>)
                return m_Raster;
            else if constexpr (std::is_same_v<T, GpuProgramOutput>)
                return m_Output;
            else
            {
                static_assert(std::is_trivially_copyable_v<T>, "plain data");
                m_Storage.emplace_back(sizeof(T) + 16, UInt8(0));
                UInt8* bytes = m_Storage.back().data();
                for (size_t i = 0; i < sizeof(T); ++i)
                    bytes[i] = UInt8(index * 31 + i + 1);
                return *reinterpret_cast<T*>(bytes);
            }
        }
        else if constexpr (std::is_same_v<T, bool>)
            return (index & 1) != 0;
        else if constexpr (std::is_floating_point_v<T>)
            return T(1.5 + index);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return T(2 + index);
        else if constexpr (std::is_same_v<T, const char*>)
            return index == 1 ? "a name" : m_Text;
        else if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(m_Data + 16 * index);
        else
        {
            static_assert(std::is_trivially_copyable_v<T>, "plain data");
            T value{};
            UInt8* bytes = reinterpret_cast<UInt8*>(std::addressof(value));
            for (size_t i = 0; i < sizeof(T); ++i)
                bytes[i] = UInt8(index * 17 + i + 5);
            return value;
        }
    }

private:
    alignas(16) UInt8 m_Data[1 << 16];
    const char* m_Text = "source text";
    ShaderPropertySheet m_Sheet;
    GfxDeviceNull m_OtherDevice;
    RasterView m_Raster;
    GpuProgramOutput m_Output;
    std::deque<std::vector<UInt8>> m_Storage;
};

// A worker thread with a noting device on an 8 MB ring.
class GfxCommandStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Stream.Create(StreamRingBuffer::kModeThreaded, kMainRingSize);
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &m_Stream);
        m_Device = ORVEX_NEW(WatchingDevice, kMemGfxDevice)();
        m_Worker->StartWithDevice(m_Device, true);
        m_Writer.SetStream(&m_Stream, false);
        // From here on every ownership call comes from a record.
        m_Writer.ExpectReply(nullptr, true);
        m_Writer.FinishRendering();
        m_Writer.Submit();
        m_Worker->WaitForReply();
        m_Device->calls.clear();
    }

    void TearDown() override
    {
        if (m_Worker != nullptr)
            Finish();
        m_Worker.reset();
    }

    // Ends the worker's loop and waits until it has performed everything before.
    void Finish()
    {
        if (m_Worker->IsQuitRequested())
            return;
        m_Writer.WriteCommand(kGfxCmd_Quit);
        m_Writer.Submit();
        m_Worker->WaitForReply();
    }

    template<GfxDeviceOp Op, auto Method, auto WriterMethod>
    void WriteEach(std::vector<std::string>& expected, std::vector<std::vector<UInt8>>& replies)
    {
        using Signature = Operation<decltype(Method)>;
        using Parameters = typename Signature::Parameters;
        using Return = typename Signature::Return;
        auto arguments = [&]<size_t... I>(std::index_sequence<I...>)
        {
            return std::tuple<std::tuple_element_t<I, Parameters>...>(
                m_Arguments.Make<Op, std::tuple_element_t<I, Parameters>>(int(I))...);
        }
        (std::make_index_sequence<Signature::kCount>{});
        expected.push_back(std::apply([](auto&&... a) { return DescribeCall<Op, Method>(a...); }, arguments));

        replies.emplace_back(64, UInt8(0xEE));
        if constexpr (!std::is_void_v<Return>)
            m_Writer.ExpectReply(replies.back().data(), false);
        std::apply([&](auto&&... a) { (m_Writer.*WriterMethod)(a...); }, arguments);
    }

    StreamRingBuffer m_Stream;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    WatchingDevice* m_Device = nullptr;
    GfxCommandWriter m_Writer;
    ArgumentMaker m_Arguments;
};

struct OperationCase
{
    GfxDeviceOp operation;
    const char* name;
    void (*write)(GfxCommandStreamTest&, std::vector<std::string>&, std::vector<std::vector<UInt8>>&);
};
} // namespace GfxCommandStreamTests

namespace GfxCommandStreamTests
{
class EveryOperation : public GfxCommandStreamTest
{
public:
    template<GfxDeviceOp Op, auto Method, auto WriterMethod>
    static void Write(GfxCommandStreamTest& test, std::vector<std::string>& expected,
                      std::vector<std::vector<UInt8>>& replies)
    {
        static_cast<EveryOperation&>(test).WriteEach<Op, Method, WriterMethod>(expected, replies);
    }
};

const OperationCase kEveryOperation[] = {
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) \
    {kGfxDeviceOp_##Name, #Name,                                       \
     &EveryOperation::Write<kGfxDeviceOp_##Name, &GfxDevice::Name, &GfxCommandWriter::Name>},
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
};
static_assert(sizeof(kEveryOperation) / sizeof(kEveryOperation[0]) == kGfxDeviceOpCount, "every operation");
} // namespace GfxCommandStreamTests

using namespace GfxCommandStreamTests;

// Every operation of the list goes through the stream and reaches the worker's device with the
// same argument values and the same data, and its answer comes back into the reply slot. The
// worker performs two records itself instead of passing them on: CPU fences and statistics.
TEST_F(EveryOperation, EachIsReplayedOnTheRealDeviceWithItsArgumentsIntact)
{
    std::vector<std::string> expected;
    std::vector<std::vector<UInt8>> replies;
    m_Device->noteOwnership = true;
    for (const OperationCase& operation : kEveryOperation)
        operation.write(*this, expected, replies);
    m_Writer.ExpectReply(nullptr, true);
    m_Writer.FinishRendering();
    m_Writer.Submit();
    m_Worker->WaitForReply();
    m_Device->noteOwnership = false;
    Finish();

    size_t next = 0;
    for (size_t i = 0; i < kGfxDeviceOpCount; ++i)
    {
        const OperationCase& operation = kEveryOperation[i];
        SCOPED_TRACE(operation.name);
        if (operation.operation == kGfxDeviceOp_InsertCPUFence || operation.operation == kGfxDeviceOp_SynchronizeStats)
            continue;
        ASSERT_LT(next, m_Device->calls.size());
        const NotedCall& call = m_Device->calls[next++];
        EXPECT_EQ(operation.operation, call.operation);
        EXPECT_EQ(expected[i], call.arguments);
    }
    ASSERT_EQ(next + 1, m_Device->calls.size());
    EXPECT_EQ(kGfxDeviceOp_FinishRendering, m_Device->calls[next].operation);
    EXPECT_EQ(1U, m_Worker->GetPassedFenceCount());

    // Answers: a number 7, an address 0x4240, true.
    const int getApiLevel = kGfxDeviceOp_GetApiLevel;
    int level = 0;
    std::memcpy(&level, replies[getApiLevel].data(), sizeof(level));
    EXPECT_EQ(7, level);
    GfxBuffer* buffer = nullptr;
    std::memcpy(&buffer, replies[kGfxDeviceOp_CreateIndexBuffer].data(), sizeof(buffer));
    EXPECT_EQ(reinterpret_cast<GfxBuffer*>(uintptr_t(0x4240)), buffer);
    EXPECT_EQ(1, replies[kGfxDeviceOp_GetWireframe][0]);
    // The fence record answers the count of fences passed.
    UInt32 fence = 0;
    std::memcpy(&fence, replies[kGfxDeviceOp_InsertCPUFence].data(), sizeof(fence));
    EXPECT_EQ(1U, fence);
}

// The payload rule at the edge of half the ring: exactly half travels inline (the device reads it
// in the ring itself), one byte more is streamed in chunks into the worker's own buffer, and a
// payload larger than the whole ring passes while the worker reads it chunk by chunk.
TEST_F(GfxCommandStreamTest, PayloadsUpToHalfTheRingTravelInlineAndLargerOnesAreStreamed)
{
    struct Case
    {
        size_t size;
        bool inRing;
    };
    const Case cases[] = {
        {kMainRingSize / 2, true},
        {kMainRingSize / 2 + 1, false},
        {12 * 1024 * 1024, false},
        {100, true},
    };
    const UInt8* ringStart = static_cast<const UInt8*>(m_Stream.GetBuffer());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::vector<UInt8> data(c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = UInt8(i * 13 + (i >> 12));
        m_Device->calls.clear();
        m_Writer.SetComputeBufferData(ComputeBufferID(5), data.data(), data.size());
        m_Writer.ExpectReply(nullptr, true);
        m_Writer.FinishRendering();
        m_Writer.Submit();
        m_Worker->WaitForReply();

        ASSERT_EQ(2U, m_Device->calls.size());
        const std::string sent = DescribeCall<kGfxDeviceOp_SetComputeBufferData, &GfxDevice::SetComputeBufferData>(
            ComputeBufferID(5), static_cast<const void*>(data.data()), data.size());
        EXPECT_EQ(sent, m_Device->calls[0].arguments);
        const UInt8* seen = static_cast<const UInt8*>(m_Device->computeData);
        EXPECT_EQ(c.inRing, seen >= ringStart && seen < ringStart + kMainRingSize);
    }
}

// A buffer update whose flags ask for it passes its data by pointer: the device reads the
// caller's own bytes.
TEST_F(GfxCommandStreamTest, AnUpdateFlaggedByPointerHandsTheDeviceTheCallersBytes)
{
    std::vector<UInt8> data(64, UInt8(9));
    GfxBuffer* buffer = reinterpret_cast<GfxBuffer*>(uintptr_t(0x1000));
    m_Writer.UpdateBuffer(buffer, 0, 0, data.size(), data.data(), 1);
    m_Writer.UpdateBuffer(buffer, 0, 0, data.size(), nullptr, 0);
    Finish();
    ASSERT_EQ(2U, m_Device->calls.size());
    EXPECT_EQ(data.data(), m_Device->bufferData[0]);
    EXPECT_EQ(nullptr, m_Device->bufferData[1]);
}

// Texts travel with their length and terminating zero, in a block rounded up to 4 bytes: an
// empty text (and a missing one) takes one 4-byte block, like a text of three letters; four
// letters take one block more.
TEST(GfxCommandStreamText, ATextTravelsWithItsLengthAndZeroRoundedUpToFourBytes)
{
    using Stored = GfxCommandCodec::Operation<decltype(&GfxDevice::SetTextureName)>::Stored;
    struct Case
    {
        const char* text;
        size_t blocksAfterEmpty;
    };
    const Case cases[] = {{"", 0}, {"abc", 0}, {"abcd", 1}, {nullptr, 0}, {"abcdefgh", 2}};
    size_t emptySize = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        StreamRingBuffer stream(StreamRingBuffer::kModeGrowable, 0);
        GfxCommandWriter writer(&stream, true);
        writer.SetTextureName(TextureID(3), c.text);
        if (emptySize == 0)
            emptySize = stream.GetCurrentSize();
        EXPECT_EQ(emptySize + 4 * c.blocksAfterEmpty, stream.GetCurrentSize());

        StreamRingBuffer reader;
        reader.CreateFromMemory(stream.GetBuffer(), stream.GetCurrentSize());
        EXPECT_EQ(UInt32(kGfxCmd_SetTextureName), reader.ReadValueType<UInt32>());
        reader.GetReadDataPointer(GfxCommandCodec::Packing<Stored>::kSize,
                                  GfxCommandCodec::Packing<Stored>::kAlignment);
        dynamic_array<UInt8> scratch(kMemTempAlloc);
        EXPECT_STREQ(c.text != nullptr ? c.text : "", GfxCommandCodec::ReadText(reader, true, scratch));
    }
}

// A record id no one knows is reported with the id and the one performed before it; the worker
// goes on with the next record.
TEST_F(GfxCommandStreamTest, AnUnassignedIdIsReportedWithThePreviousCommand)
{
    LogCapture log;
    for (UInt32 unassigned : {10092U, 10002U})
    {
        m_Writer.SetWireframe(true);
        m_Writer.WriteRawId(unassigned);
        m_Writer.ExpectReply(nullptr, true);
        m_Writer.FinishRendering();
        m_Writer.Submit();
        m_Worker->WaitForReply();
    }
    log.ExpectError("Gfx command not handled: 10092 (Last command: 10093)");
    log.ExpectError("Gfx command not handled: 10002 (Last command: 10093)");
    ASSERT_EQ(4U, m_Device->calls.size());
    EXPECT_EQ(kGfxDeviceOp_FinishRendering, m_Device->calls[3].operation);
    EXPECT_FALSE(IsAssignedGfxCommand(10092));
    EXPECT_TRUE(IsAssignedGfxCommand(kGfxCmd_SetWireframe));
    EXPECT_TRUE(IsAssignedGfxCommand(kGfxCmd_Quit));
}

// A fence waited for returns once the worker passed it; one already passed returns at once.
TEST_F(GfxCommandStreamTest, WaitingOnAFenceReturnsOnceTheWorkerPassedIt)
{
    for (UInt32 fence = 1; fence <= 3; ++fence)
    {
        m_Writer.SetLODFade(0.5F);
        m_Writer.InsertCPUFence();
        m_Writer.Submit();
        m_Worker->WaitOnCPUFence(fence);
        EXPECT_LE(fence, m_Worker->GetPassedFenceCount());
        EXPECT_EQ(size_t(fence), m_Device->calls.size());
    }
    m_Worker->WaitOnCPUFence(2);
    EXPECT_EQ(3U, m_Worker->GetPassedFenceCount());
}

// Presents signal the present semaphore only when their record asks, and the worker keeps the
// frame number of the last one.
TEST_F(GfxCommandStreamTest, APresentSignalsWhenItsRecordAsksAndKeepsItsFrameNumber)
{
    m_Writer.WritePresentFrame(GfxCommandWriter::kPresentSignal, 41, 0);
    m_Writer.WritePresentFrame(GfxCommandWriter::kPresentHasArgument, 42, 5);
    m_Writer.Submit();
    m_Worker->WaitForEvent(GfxDeviceWorker::kEventPresentDone);
    Finish();
    EXPECT_EQ(42U, m_Worker->GetLastPresentedFrame());
    ASSERT_EQ(2U, m_Device->calls.size());
    EXPECT_EQ(kGfxDeviceOp_PresentToScreen, m_Device->calls[0].operation);
    EXPECT_EQ(kGfxDeviceOp_PresentFrame, m_Device->calls[1].operation);
    EXPECT_EQ(Hex(std::array<int, 1>{5}.data(), 4) + ";", m_Device->calls[1].arguments);
}

namespace GfxCommandStreamTests
{
// A list of records made by a writer on a growable stream.
class RecordedList : public GfxPlaybackList
{
public:
    RecordedList() : stream(StreamRingBuffer::kModeGrowable, 0), writer(&stream, true) {}
    void End() { writer.WriteCommand(kGfxCmd_DisplayListEnd); }
    const void* GetPlaybackData() const override { return stream.GetBuffer(); }
    size_t GetPlaybackSize() const override { return stream.GetCurrentSize(); }

    StreamRingBuffer stream;
    GfxCommandWriter writer;
};
} // namespace GfxCommandStreamTests

// A list that calls another plays the inner one completely and then goes on after its call; after
// the outer list the worker reads the main stream again. Each call's reference is dropped at the
// end of its playback.
TEST_F(GfxCommandStreamTest, NestedListsPlayInnerFirstAndReturnToTheMainStream)
{
    RecordedList* inner = ORVEX_NEW(RecordedList, kMemGfxDevice)();
    inner->writer.SetStencilRef(2);
    inner->End();
    RecordedList* outer = ORVEX_NEW(RecordedList, kMemGfxDevice)();
    outer->writer.SetStencilRef(1);
    inner->Retain();
    outer->writer.WriteCommand(kGfxCmd_CallDisplayList, inner);
    outer->writer.SetStencilRef(3);
    outer->End();

    outer->Retain();
    m_Writer.WriteCommand(kGfxCmd_CallDisplayList, outer);
    m_Writer.SetStencilRef(4);
    Finish();

    std::vector<std::string> refs;
    for (const NotedCall& call : m_Device->calls)
        refs.push_back(call.arguments);
    const auto word = [](int value) { return Hex(&value, 4) + ";"; };
    EXPECT_EQ((std::vector<std::string>{word(1), word(2), word(3), word(4)}), refs);
    EXPECT_EQ(0, m_Worker->GetPlaybackDepth());
    // The inner list keeps the reference the outer list's recorded call holds: the worker took
    // one of its own for that playback.
    EXPECT_EQ(2, inner->GetRefCount());
    EXPECT_EQ(1, outer->GetRefCount());
    ThreadSharedObject::Release(inner, kMemGfxDevice);
    ThreadSharedObject::Release(inner, kMemGfxDevice);
    ThreadSharedObject::Release(outer, kMemGfxDevice);
}

namespace GfxCommandStreamTests
{
// Keeps the bytes of what the large records below bring, as the worker hands them over.
class CopyingDevice : public NotingDevice
{
public:
    class RangeCopyingVBO : public DynamicVBO
    {
    public:
        explicit RangeCopyingVBO(std::vector<UInt8>& received) : m_Received(received) {}
        void DrawChunk(const DynamicVBOChunkHandle&, const VertexInputBindings&, UInt32, VertexDeclaration*,
                       const DynamicVBOSubRange* subRanges, int subRangeCount) override
        {
            const UInt8* bytes = reinterpret_cast<const UInt8*>(subRanges);
            m_Received.assign(bytes, bytes + sizeof(DynamicVBOSubRange) * size_t(std::max(subRangeCount, 0)));
        }

    protected:
        void* AllocateVertexSpace(UInt32, const DynamicVBOChunkHandle&) override { return nullptr; }
        void* AllocateIndexSpace(UInt32, const DynamicVBOChunkHandle&) override { return nullptr; }
        void DrawChunkRanges(const DynamicVBOChunkHandle&, const VertexInputBindings&, UInt32, VertexDeclaration*,
                             DrawBuffersRange*, int, UInt32) override
        {
        }
        void CommitChunk(const DynamicVBOChunkHandle&, UInt32, UInt32) override {}

    private:
        std::vector<UInt8>& m_Received;
    };

    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        received.resize(sheet.GetFlatSize());
        sheet.WriteToFlatBuffer(received.data());
    }
    void SetTextureName(TextureID, const char* name) override { received.assign(name, name + std::strlen(name) + 1); }
    void SetTextures(ShaderType, int count, const GfxTextureParam* textures) override
    {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(textures);
        received.assign(bytes, bytes + sizeof(GfxTextureParam) * size_t(std::max(count, 0)));
    }
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const*,
                              const ShaderPropertySheet&) override
    {
        received.clear();
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (programs.values[stage] != nullptr)
                received.insert(received.end(), programs.values[stage],
                                programs.values[stage] + programs.valueSizes[stage]);
        }
    }
    DynamicVBO* CreateDynamicVBO() override { return ORVEX_NEW(RangeCopyingVBO, kMemGfxDevice)(received); }

    std::vector<UInt8> received;
};

// Bytes no two places of which are alike over a short stretch.
std::vector<UInt8> Pattern(size_t size, UInt8 seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8(i * 31 + (i >> 11) + seed);
    return bytes;
}

// The flat form of a sheet of `count` matrices (the sheet's own way of sending itself), built
// directly: a sheet that large would take minutes to fill one property at a time.
std::vector<UInt8> FlatSheetOfMatrices(size_t count)
{
    const size_t header = 6 * sizeof(SInt32);
    const size_t index = 8 * count + (count + 3) / 4 * 4;
    std::vector<UInt8> flat(header + index + 64 * count + sizeof(UInt32), 0);
    const SInt32 boundaries[6] = {0, 0, 0, SInt32(count), SInt32(count), SInt32(count)};
    std::memcpy(flat.data(), boundaries, sizeof(boundaries));
    for (size_t i = 0; i < count; ++i)
    {
        const SInt32 name = SInt32(i);
        const SInt32 offset = SInt32(64 * i);
        std::memcpy(flat.data() + header + 4 * i, &name, 4);
        std::memcpy(flat.data() + header + 4 * (count + i), &offset, 4);
    }
    const std::vector<UInt8> values = Pattern(64 * count, 7);
    std::memcpy(flat.data() + header + index, values.data(), values.size());
    const UInt32 hash = 0x5EE7;
    std::memcpy(flat.data() + flat.size() - 4, &hash, 4);
    return flat;
}

struct LargeRecordCase
{
    const char* what;
    // Writes the record and returns the bytes the device should be handed.
    std::function<std::vector<UInt8>(GfxCommandWriter&)> write;
};

std::vector<LargeRecordCase> LargeRecordCases(size_t size)
{
    return {
        {"a flattened property sheet",
         [size](GfxCommandWriter& writer) {
             std::vector<UInt8> flat = FlatSheetOfMatrices(size / 73);
             ShaderPropertySheet sheet(kMemTempAlloc);
             EXPECT_TRUE(sheet.ReadFromFlatBuffer(flat.data(), flat.size()));
             writer.SetShaderPropertiesCopied(sheet);
             // The record holds a copy: the sheet's bytes may go once it is written.
             return flat;
         }},
        {"a text",
         [size](GfxCommandWriter& writer) {
             std::string text(size, 'a');
             for (size_t i = 0; i < size; ++i)
                 text[i] = char('a' + (i * 7 + (i >> 9)) % 26);
             writer.SetTextureName(TextureID(3), text.c_str());
             return std::vector<UInt8>(text.c_str(), text.c_str() + text.size() + 1);
         }},
        {"an array of textures",
         [size](GfxCommandWriter& writer) {
             const std::vector<UInt8> bytes = Pattern(size / 12 * 12, 3);
             writer.SetTextures(kShaderFragment, int(bytes.size() / 12),
                                reinterpret_cast<const GfxTextureParam*>(bytes.data()));
             return bytes;
         }},
        {"two stages' value records",
         [size](GfxCommandWriter& writer) {
             const std::vector<UInt8> vertex = Pattern(size, 11);
             const std::vector<UInt8> fragment = Pattern(4096, 13);
             ShaderPassPrograms programs;
             programs.programs[kShaderVertex] = reinterpret_cast<GpuProgram*>(uintptr_t(0x1000));
             programs.programs[kShaderFragment] = reinterpret_cast<GpuProgram*>(uintptr_t(0x2000));
             programs.values[kShaderVertex] = vertex.data();
             programs.valueSizes[kShaderVertex] = UInt32(vertex.size());
             programs.values[kShaderFragment] = fragment.data();
             programs.valueSizes[kShaderFragment] = UInt32(fragment.size());
             const GpuProgramParameters* parameters[kShaderTypeCount] = {};
             ShaderPropertySheet sheet(kMemTempAlloc);
             writer.WriteSetShadersThreadable(programs, parameters, sheet);
             std::vector<UInt8> both = vertex;
             both.insert(both.end(), fragment.begin(), fragment.end());
             return both;
         }},
        {"the dynamic vertex buffer's draw ranges",
         [size](GfxCommandWriter& writer) {
             const std::vector<UInt8> bytes =
                 Pattern(size / sizeof(DynamicVBOSubRange) * sizeof(DynamicVBOSubRange), 5);
             VertexInputBindings bindings;
             bindings.Reset();
             writer.WriteDynamicVBODrawChunk(DynamicVBOChunkHandle(), bindings, 1, nullptr,
                                             reinterpret_cast<const DynamicVBOSubRange*>(bytes.data()),
                                             int(bytes.size() / sizeof(DynamicVBOSubRange)));
             return bytes;
         }},
    };
}
} // namespace GfxCommandStreamTests

// Records whose size their data decides travel by the payload rule, whatever the size: after 3 MB
// of earlier records, a 6 MB block does not fit before the ring's end and is too large for its
// start while those records are still in the ring, and a 20 MB one is larger than the whole ring;
// either way the worker's device is handed the bytes sent, byte for byte. (Each case runs on a
// ring of its own, so that the 3 MB always come first.)
TEST(GfxCommandStreamLargeRecords, DISABLED_SheetsTextsAndArraysOfAnySizeReachTheDeviceWhole)
{
    for (const size_t size : {size_t(6) << 20, size_t(20) << 20})
    {
        for (const LargeRecordCase& c : LargeRecordCases(size))
        {
            SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(size >> 20) + " MB");
            StreamRingBuffer stream(StreamRingBuffer::kModeThreaded, kMainRingSize);
            GfxDeviceWorker worker(4, &stream);
            CopyingDevice* device = ORVEX_NEW(CopyingDevice, kMemGfxDevice)();
            worker.StartWithDevice(device, true);
            GfxCommandWriter writer(&stream);
            const std::vector<UInt8> prefill = Pattern(3 << 20, 1);
            writer.SetComputeBufferData(ComputeBufferID(1), prefill.data(), prefill.size());
            LogCapture log; // no error: a block dropped as too large for the ring says so
            const std::vector<UInt8> sent = c.write(writer);
            writer.WriteCommand(kGfxCmd_Quit);
            writer.Submit();
            worker.WaitForReply();
            ASSERT_EQ(sent.size(), device->received.size());
            const auto differs = std::mismatch(sent.begin(), sent.end(), device->received.begin());
            EXPECT_TRUE(differs.first == sent.end()) << "first difference at byte " << (differs.first - sent.begin());
        }
    }
}

// A stream that waited for room it could never have would leave both threads asleep: the cases
// run in a process of their own, bounded in time.
TEST(GfxCommandStreamLargeRecords, SheetsTextsAndArraysOfAnySizeReachTheDeviceWhole)
{
    EXPECT_TRUE(PassesInBoundedChild(
        "GfxCommandStreamLargeRecords.DISABLED_SheetsTextsAndArraysOfAnySizeReachTheDeviceWhole", 240));
}
