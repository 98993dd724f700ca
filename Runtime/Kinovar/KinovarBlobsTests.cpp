/*
 * Checks the blob writers against hand-computed byte layouts, then uses blobs as live records. The
 * first tests write memories built by hand or by the fixture and read single words and bytes at
 * fixed positions, with 4-byte offsets; a later one copies an 8-byte blob and walks it as a
 * record. The avatar constant tests write a sample, read it back in place from an aligned copy,
 * and compare evaluated frames bit for bit, then damage or cut the bytes and expect refusals. A
 * constant that was read back lives in its bytes, so these must outlive it and what evaluates it.
 */
#include "Runtime/Kinovar/KinovarBlobs.h"

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Kinovar/Controller.h"
#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/Testing/HumanRigBuilder.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace KinovarBlobsTests
{
using namespace kinovar;
using namespace kinovar::test;

// The player's target (4-byte offsets) and one with 8-byte offsets.
const int kFourByteTarget = BlobWriteTransfer::kTargetPlatformPlayer;
const int kEightByteTarget = 24;

// Reads in the host's byte order, so it fits only blobs written without swapping. The copy allows
// positions of any alignment; the caller keeps position + 4 within the blob.
SInt32 WordAt(const dynamic_array<UInt8>& blob, size_t position)
{
    SInt32 word;
    std::memcpy(&word, blob.data() + position, 4);
    return word;
}

// The numbers for 4-byte offsets are fixed by the stored format. The 8-byte sizes must equal
// sizeof, because a copied blob is cast straight to the record; a new field that the size walk
// leaves out shows up here.
TEST(KinovarBlobs, HeadSectionSizesFollowTheRecordSizeWalk)
{
    EXPECT_EQ(176u, AvatarMemoryBlobSize(4));
    EXPECT_EQ(28u, ControllerMemoryBlobSize(4));
    EXPECT_EQ(88u, StateMachineMemoryBlobSize(4));
    EXPECT_EQ(48u, ValueArrayBlobSize(4));
    // With 8-byte offsets the sections are the records' own layouts.
    EXPECT_EQ(sizeof(AvatarMemory), AvatarMemoryBlobSize(8));
    EXPECT_EQ(sizeof(ControllerMemory), ControllerMemoryBlobSize(8));
    EXPECT_EQ(sizeof(StateMachineMemory), StateMachineMemoryBlobSize(8));
    EXPECT_EQ(sizeof(ValueArray), ValueArrayBlobSize(8));
}

TEST(KinovarBlobs, AnAvatarMemoryIsItsFieldsSwappedPerComponentThenTenZeroBytes)
{
    memory::KinovarAllocator heap(kMemAnimation);
    AvatarConstant constant{};
    AvatarMemory* memory = CreateAvatarMemory(constant, heap);
    // Values with unlike bytes make the swap visible: 1.5 is 0x3FC00000, so its bytes must come
    // out reversed, while a word of zeros looks the same either way.
    memory->m_AvatarX.t = float4{1.5F, -2.0F, 3.25F, 0.0F};
    memory->m_Pivot = float4{0.1F, 0.2F, 0.3F, 0.4F};
    for (bool swap : {false, true})
    {
        dynamic_array<UInt8> blob(kMemDynamicArray);
        BlobWriteTransfer writer(blob, swap ? UInt32(kSwapEndianess) : 0u, kFourByteTarget);
        WriteAvatarMemoryBlob(writer, *memory);
        ASSERT_EQ(176u, blob.size());
        const UInt8* record = reinterpret_cast<const UInt8*>(memory);
        // These 41 words can be compared with the record in memory directly, since both have the
        // same layout up to byte 164. Swapping reverses the bytes inside a word and leaves the
        // words in place: blob byte 0 then holds record byte 3. The flags from 164 on are single
        // bytes and read the same in both passes.
        for (size_t word = 0; word < 164; word += 4)
            for (size_t b = 0; b < 4; ++b)
                ASSERT_EQ(record[word + (swap ? 3 - b : b)], blob[word + b]) << word << " " << swap;
        EXPECT_EQ(1, blob[164]); // m_FirstEval
        EXPECT_EQ(0, blob[165]);
        for (size_t i = 166; i < 176; ++i)
            EXPECT_EQ(0, blob[i]);
    }
    DestroyAvatarMemory(memory, heap);
}

// A controller memory of owned records: state machines with the given motion set counts, layers,
// and a value array with the given counts per type.
class MemoryFixture
{
public:
    // Builds the records so that their addresses stay put: appending to a deque leaves references
    // to its earlier elements valid, which the pointers to the machines depend on.
    MemoryFixture(const std::vector<UInt32>& motionSets, UInt32 layers, UInt32 floats)
    {
        m_Memory.m_StateMachineCount = UInt32(motionSets.size());
        for (UInt32 count : motionSets)
        {
            StateMachineMemory& machine = m_Machines.emplace_back();
            machine = StateMachineMemory{};
            machine.m_MotionSetCount = count;
            // All bits set reads back as -1 through WordAt, which the layout test looks for.
            machine.m_TransitionIndex = 0xFFFFFFFFu;
            machine.m_TransitionType = 1;
            machine.m_InTransition = true;
            std::vector<float>& weights = m_Weights.emplace_back();
            // Weights are 0.25, 0.5, 0.75 and so on, exact in binary, so the tests can compare
            // them with plain equality. Their address is taken only after the last push_back, as
            // growth would move them.
            for (UInt32 i = 0; i < count; ++i)
                weights.push_back(0.25F * float(i + 1));
            // A count of zero gets an explicit null, which the writer stores as offset 0; data()
            // of an empty vector need not be null. The arrays below follow the same rule.
            machine.m_MotionSetAutoWeightArray = count != 0 ? weights.data() : nullptr;
            m_Pointers.emplace_back() = &machine;
        }
        m_Memory.m_StateMachineMemory = m_Pointers.empty() ? nullptr : &m_Pointers[0];
        m_LayerWeights.assign(layers, 0.5F);
        m_Memory.m_LayerCount = layers;
        m_Memory.m_LayerWeights = layers != 0 ? m_LayerWeights.data() : nullptr;
        m_Floats.assign(floats, 7.0F);
        m_Values.m_FloatCount = floats;
        m_Values.m_FloatValues = floats != 0 ? m_Floats.data() : nullptr;
        m_Memory.m_Values = &m_Values;
        // A value other than 0 or 1 shows that this field is carried as a number and not reduced
        // to a flag.
        m_Memory.m_FirstEval = 2;
        m_Memory.m_InPlayback = true;
    }

    ControllerMemory m_Memory;

private:
    std::deque<StateMachineMemory> m_Machines;
    std::deque<std::vector<float>> m_Weights;
    std::deque<OffsetPtr<StateMachineMemory>> m_Pointers;
    std::vector<float> m_LayerWeights;
    std::vector<float> m_Floats;
    ValueArray m_Values;
};

// An offset counts from its own position in the blob, not from the start, so each expectation is
// written as target minus field position. Zero stands for null.
TEST(KinovarBlobs, AControllerMemoryIsLaidOutDepthFirst)
{
    {
        // No state machine and an empty value array: a null array offset and a zero value head.
        MemoryFixture fixture({}, 1, 0);
        dynamic_array<UInt8> blob(kMemDynamicArray);
        BlobWriteTransfer writer(blob, 0, kFourByteTarget);
        WriteControllerMemoryBlob(writer, fixture.m_Memory);
        // The head, one layer weight and the value head. The empty machine list and the empty
        // value arrays add no sections.
        ASSERT_EQ(28u + 4u + 48u, blob.size());
        EXPECT_EQ(0, WordAt(blob, 0));
        EXPECT_EQ(0, WordAt(blob, 4));
        EXPECT_EQ(1, WordAt(blob, 8));
        // The field sits at 12 and its target at 28, so 16 is stored. The next field, at 16, also
        // stores 16 and so points to 32.
        EXPECT_EQ(28 - 12, WordAt(blob, 12)); // the layer weights right after the head
        EXPECT_EQ(32 - 16, WordAt(blob, 16)); // then the value array
        EXPECT_EQ(2, WordAt(blob, 20));
        EXPECT_EQ(1, blob[24]);
        for (size_t i = 32; i < 80; ++i)
            EXPECT_EQ(0, blob[i]) << i;
    }
    {
        // Two machines with three and zero motion sets.
        MemoryFixture fixture({3, 0}, 2, 1);
        dynamic_array<UInt8> blob(kMemDynamicArray);
        BlobWriteTransfer writer(blob, 0, kFourByteTarget);
        WriteControllerMemoryBlob(writer, fixture.m_Memory);
        // head 0..28, machine offsets 28..36, first head 36..124 with its weights 124..136,
        // second head 136..224, layer weights 224..232, value head 232..280 and its float 280..284.
        ASSERT_EQ(284u, blob.size());
        // The field at 4 points to the array of machine offsets at 28, whose two slots at 28 and
        // 32 are in turn relative to themselves: 8 leads to the head at 36, 104 to the one at 136.
        EXPECT_EQ(28 - 4, WordAt(blob, 4));
        EXPECT_EQ(36 - 28, WordAt(blob, 28));
        // The second head starts at 136 and not at 124, because the first machine's three weights
        // are written before the next machine begins.
        EXPECT_EQ(136 - 32, WordAt(blob, 32));
        EXPECT_EQ(3, WordAt(blob, 36));
        EXPECT_EQ(124 - 40, WordAt(blob, 40));
        EXPECT_EQ(-1, WordAt(blob, 36 + 20)); // transition index
        EXPECT_EQ(1, blob[36 + 81]);          // in transition
        float weight;
        // The third weight lies at 124 + 2 * 4 = 132 and is 0.25 * 3.
        std::memcpy(&weight, blob.data() + 132, 4);
        EXPECT_EQ(0.75F, weight);
        EXPECT_EQ(0, WordAt(blob, 136));
        EXPECT_EQ(0, WordAt(blob, 140)); // the second machine's weight offset
        EXPECT_EQ(224 - 12, WordAt(blob, 12));
        EXPECT_EQ(232 - 16, WordAt(blob, 16));
        EXPECT_EQ(1, WordAt(blob, 232 + 16));
        // The float offset is at 252 and the float at 280, so 28 is stored.
        EXPECT_EQ(280 - (232 + 20), WordAt(blob, 232 + 20));
    }
}

TEST(KinovarBlobs, ACopiedBlobWithEightByteOffsetsIsTheRecordItself)
{
    memory::KinovarAllocator heap(kMemAnimation);
    // The middle machine has no motion sets, so a null offset between filled neighbours must
    // survive the copy.
    MemoryFixture fixture({3, 0, 2}, 3, 2);
    // Set on one machine only, so that mixed-up machine offsets would be noticed.
    fixture.m_Memory.m_StateMachineMemory[1]->m_PromotePending = true;
    dynamic_array<UInt8> blob(kMemDynamicArray);
    BlobWriteTransfer writer(blob, 0, kEightByteTarget);
    WriteControllerMemoryBlob(writer, fixture.m_Memory);
    // Offsets relative to their own fields need no fixing up after the move. The records share the
    // one block, so the single Deallocate at the end releases them together.
    const ControllerMemory* copy = static_cast<const ControllerMemory*>(CopyBlob(blob, heap));
    ASSERT_NE(nullptr, copy);
    const ControllerMemory& original = fixture.m_Memory;
    EXPECT_EQ(2, copy->m_FirstEval);
    EXPECT_TRUE(copy->m_InPlayback);
    ASSERT_EQ(3u, copy->m_StateMachineCount);
    for (UInt32 i = 0; i < 3; ++i)
    {
        const StateMachineMemory& a = *original.m_StateMachineMemory[i];
        const StateMachineMemory& b = *copy->m_StateMachineMemory[i];
        ASSERT_EQ(a.m_MotionSetCount, b.m_MotionSetCount);
        for (UInt32 m = 0; m < a.m_MotionSetCount; ++m)
            EXPECT_EQ(a.m_MotionSetAutoWeightArray[m], b.m_MotionSetAutoWeightArray[m]);
        // Null must come back as null, and a filled array must not.
        EXPECT_EQ(a.m_MotionSetCount == 0, b.m_MotionSetAutoWeightArray.IsNull());
        EXPECT_EQ(a.m_TransitionIndex, b.m_TransitionIndex);
        EXPECT_TRUE(b.m_InTransition);
        EXPECT_EQ(i == 1, b.m_PromotePending);
    }
    ASSERT_EQ(3u, copy->m_LayerCount);
    EXPECT_EQ(0.5F, copy->m_LayerWeights[2]);
    ASSERT_EQ(2u, copy->m_Values->m_FloatCount);
    EXPECT_EQ(7.0F, copy->m_Values->m_FloatValues[1]);
    EXPECT_TRUE(copy->m_Values->m_BoolValues.IsNull());
    heap.Deallocate(const_cast<ControllerMemory*>(copy));
}
} // namespace KinovarBlobsTests

#include "Runtime/Kinovar/Testing/AvatarConstantFuzzing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace KinovarBlobsTests
{
// The bytes in a 16-aligned block of their own.
class AlignedBytes
{
public:
    // Gives the reader the 16-byte alignment it asks for, and gives a test bytes it may change
    // without touching the source blob.
    explicit AlignedBytes(const dynamic_array<UInt8>& bytes) : m_Size(bytes.size())
    {
        m_Block = CopyBlob(bytes, m_Heap);
    }
    ~AlignedBytes() { m_Heap.Deallocate(m_Block); }
    UInt8* Data() { return static_cast<UInt8*>(m_Block); }
    size_t Size() const { return m_Size; }

private:
    memory::KinovarAllocator m_Heap{kMemAnimation};
    void* m_Block;
    size_t m_Size;
};

TEST(AvatarConstantBlobs, AConstantReadBackEvaluatesTheSamePoseOnTheHumanRig)
{
    for (SampleAvatar kind : {kSampleHumanoid, kSampleHumanoidWithHands, kSampleGeneric, kSampleDefault})
    {
        SCOPED_TRACE(int(kind));
        SampleAvatarConstant sample(kind);
        AlignedBytes bytes(sample.Blob());
        std::string error;
        const AvatarConstant* read = ReadAvatarConstantBlob(bytes.Data(), bytes.Size(), error);
        ASSERT_NE(nullptr, read) << error;
        EXPECT_EQ(IsHumanoid(sample.Get()), IsHumanoid(*read));
        // Runs both output forms. Either pose pointer may be null, so the two sides must agree on
        // that before anything is dereferenced.
        for (bool xformOutput : {true, false})
        {
            AvatarRecords original(sample.Get(), xformOutput);
            AvatarRecords copy(*read, xformOutput);
            original.EvaluateFrame();
            copy.EvaluateFrame();
            // Compares raw bytes, which is stricter than comparing floats: 0 and -0 differ here,
            // and padding counts too.
            EXPECT_EQ(0, std::memcmp(&original.Memory(), &copy.Memory(), sizeof(AvatarMemory)));
            const SkeletonPose* a = original.Output().m_XformPose;
            const SkeletonPose* b = copy.Output().m_XformPose;
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a != nullptr)
            {
                ASSERT_EQ(a->m_XformCount, b->m_XformCount);
                EXPECT_EQ(0,
                          std::memcmp(a->m_XformArray.Get(), b->m_XformArray.Get(), a->m_XformCount * sizeof(xform)));
                // Equal bytes alone would also accept two poses with the same NaNs.
                for (UInt32 i = 0; i < a->m_XformCount; ++i)
                    ASSERT_TRUE(std::isfinite(a->m_XformArray[i].q.w)) << i;
                // The muscles moved the left upper leg away from its rest rotation.
                const float4 rest = sample.Get().m_AvatarSkeletonPose->m_XformArray[2].q;
                const float4 turned = a->m_XformArray[2].q;
                // For unit quaternions the dot product is the cosine of half the angle between
                // them, so below 0.999 means a turn of more than about 5 degrees. The absolute
                // value is needed because q and -q are the same rotation. Without this check two
                // untouched rest poses would pass.
                EXPECT_LT(std::fabs(math::Dot4(rest, turned)), 0.999F);
            }
            const SkeletonMatrixPose* m = original.Output().m_MatrixPose;
            const SkeletonMatrixPose* n = copy.Output().m_MatrixPose;
            ASSERT_EQ(m == nullptr, n == nullptr);
            if (m != nullptr)
            {
                ASSERT_EQ(m->m_MatrixCount, n->m_MatrixCount);
                EXPECT_EQ(0, std::memcmp(m->m_MatrixArray.Get(), n->m_MatrixArray.Get(),
                                         m->m_MatrixCount * sizeof(float4x4)));
            }
        }
    }
}

TEST(AvatarConstantBlobs, DamagedBlobsAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        // Gets the constant inside the blob, still intact, so it can follow the offsets to the
        // field it spoils. The size is there for damage that depends on the blob's end.
        void (*damage)(AvatarConstant& constant, size_t size);
        const char* error;
    };
    // Each case spoils one value and expects the exact message, so a case caught by a different
    // check fails. The pose count is therefore lowered, not raised: the shorter array still fits
    // the blob, and only the mismatch with the skeleton is left to find.
    const Case cases[] = {
        {"skeleton offset past the end",
         [](AvatarConstant& c, size_t size) {
             // Writes the raw distance, since assigning to the field would take an address.
             // Counted from the field itself, a distance of the whole size cannot land inside the
             // blob.
             std::memcpy(static_cast<void*>(&c.m_AvatarSkeleton), &size, sizeof(size));
         },
         "the blob's avatar skeleton lies outside it"},
        {"node count past the end", [](AvatarConstant& c, size_t) { c.m_AvatarSkeleton->m_NodeCount = 0x7FFFFFFF; },
         "the blob's avatar skeleton lies outside it"},
        {"a child before its parent",
         [](AvatarConstant& c, size_t) { c.m_AvatarSkeleton->m_NodeArray[3].m_ParentIndex = 7; },
         "a skeleton node of the blob is out of order or names no axes it has"},
        {"a pose of another count", [](AvatarConstant& c, size_t) { c.m_AvatarSkeletonPose->m_XformCount -= 1; },
         "a pose of the blob does not match its skeleton"},
        {"a human without its hips", [](AvatarConstant& c, size_t) { c.m_Human->m_BoneNode[kHips] = -1; },
         "the blob's human rig names a bone node its skeleton lacks"},
        {"an index past the avatar skeleton", [](AvatarConstant& c, size_t) { c.m_HumanSkeletonIndexArray[2] = 1000; },
         "the blob's human index array names a node its skeleton lacks"},
        {"a root-motion bone past the skeleton", [](AvatarConstant& c, size_t) { c.m_RootMotionBoneIndex = 25; },
         "the blob's root-motion bone is not a node of its skeleton"},
    };
    SampleAvatarConstant sample(kSampleHumanoid);
    const dynamic_array<UInt8> blob = sample.Blob();
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps the damage from adding up.
        AlignedBytes bytes(blob);
        c.damage(*reinterpret_cast<AvatarConstant*>(bytes.Data()), bytes.Size());
        std::string error;
        EXPECT_EQ(nullptr, ReadAvatarConstantBlob(bytes.Data(), bytes.Size(), error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
    AlignedBytes bytes(blob);
    std::string error;
    // One byte less than the head section is the largest size that must be refused as too short.
    EXPECT_EQ(nullptr, ReadAvatarConstantBlob(bytes.Data(), sizeof(AvatarConstant) - 1, error));
    EXPECT_EQ("the blob is shorter than an avatar constant", error);
    // The size passed is larger than the block really is, so the refusal has to come from the size
    // alone, before the bytes are read.
    EXPECT_EQ("the blob is larger than an avatar constant may be",
              RunAvatarConstantFuzzInput(bytes.Data(), kMaxAvatarBlobBytes + 1));
}

TEST(AvatarConstantBlobs, EverySeedIsReadWholeAndCut)
{
    // The writer's seeds, and the fuzz target's findings, which are refused. The written seeds hold
    // the poses the writer computes, to the bit: ORVEX_KINOVAR_SEEDS_WRITE=1 writes them anew (after a
    // change of the pose arithmetic, say), to be looked at with git diff before they are committed.
    const bool rewrite = std::getenv("ORVEX_KINOVAR_SEEDS_WRITE") != nullptr;
    // Names are matched against the whole file name. A file not listed here counts as a finding
    // and must be refused, so a new valid seed needs an entry, and the count at the end must grow
    // with it.
    const std::pair<const char*, SampleAvatar> written[] = {{"default", kSampleDefault},
                                                            {"generic_root_motion", kSampleGeneric},
                                                            {"humanoid", kSampleHumanoid},
                                                            {"humanoid_with_hands", kSampleHumanoidWithHands}};
    size_t found = 0;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_KINOVAR_AVATAR_SEEDS))
    {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto seed = std::find_if(std::begin(written), std::end(written),
                                       [&](const std::pair<const char*, SampleAvatar>& w) { return name == w.first; });
        if (seed != std::end(written))
        {
            // Counted before the rewrite branch, so the final count holds in that mode too.
            ++found;
            SampleAvatarConstant sample(seed->second);
            const dynamic_array<UInt8> blob = sample.Blob();
            if (rewrite)
            {
                // Only files already in the directory are reached, so a missing seed is not
                // created by rewriting; the count at the end reports it.
                std::ofstream out(entry.path(), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
                ASSERT_TRUE(out.good());
                continue;
            }
            // Equal sizes come first, as the byte comparison would otherwise read past the shorter
            // buffer.
            ASSERT_EQ(blob.size(), bytes.size());
            EXPECT_EQ(0, std::memcmp(blob.data(), bytes.data(), bytes.size()));
            // An empty string means the input was accepted.
            EXPECT_EQ("", RunAvatarConstantFuzzInput(bytes.data(), bytes.size()));
        }
        else
            EXPECT_NE("", RunAvatarConstantFuzzInput(bytes.data(), bytes.size()));
        // Tries prefixes of 0, 97, 194 bytes and so on, findings included. The results are
        // ignored: the point is that reading a cut blob stays within its bytes. As 97 is one more
        // than a multiple of 8, successive cuts fall at different places within an 8-byte field.
        for (size_t size = 0; size < bytes.size(); size += 97)
            RunAvatarConstantFuzzInput(bytes.data(), size);
    }
    // Without this, a renamed or deleted seed would go unnoticed, since the loop sees only the
    // files that exist.
    EXPECT_EQ(4u, found);
}
} // namespace KinovarBlobsTests
