/*
 * The tests write a clip to bytes, patch counts and values at fixed offsets or change the type
 * tree, then read the result into a fresh clip and compare fields, end positions or the bytes of a
 * second write. NewClip, MuscleClipWithArrays and AddContent supply the input, and SwapByTree
 * turns it big-endian. The fixed offsets hold for the stream of a new clip with empty lists, so
 * patches belong before anything that lengthens the data in front of them.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/Testing/MuscleClipStream.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Initialised before main, so the environment is registered by the time the test run starts.
const ::testing::Environment* const s_AnimationClipTransferTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationClipTransferTests
{
using namespace MuscleClipStream;

// Clips come from Object::Produce and are handed back through DestroySingleObject; a plain delete
// would bypass the object system.
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipPtr;

// The name is the first stored field, so its length moves everything behind it. The fixed offsets
// count on the four letters of the default, which take 4 bytes of count and 4 of text.
ClipPtr NewClip(const char* name = "Walk")
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return ClipPtr(clip);
}

template<typename T>
T ValueAt(const std::vector<UInt8>& bytes, size_t position)
{
    return StreamValue<T>(bytes, position);
}

template<typename T>
void SetValueAt(std::vector<UInt8>& bytes, size_t position, T value)
{
    SetStreamValue<T>(bytes, position, value);
}

void Insert(std::vector<UInt8>& bytes, size_t position, const std::vector<UInt8>& inserted)
{
    InsertStreamBytes(bytes, position, inserted);
}

// The same data big-endian: every value the tree describes reversed in place.
size_t SwapByTree(TypeTreeIterator node, std::vector<UInt8>& bytes, size_t position)
{
    const TypeTreeNode& record = node.GetNode();
    TypeTreeIterator child = node.FirstChild();
    // An array's first child describes its count and the second its element, hence child.Next()
    // below. The count has to be read before its bytes are reversed, as the loop needs it in
    // native order.
    if (record.m_IsArray)
    {
        const SInt32 count = ValueAt<SInt32>(bytes, position);
        std::reverse(bytes.begin() + ptrdiff_t(position), bytes.begin() + ptrdiff_t(position) + 4);
        position += 4;
        for (SInt32 i = 0; i < count; ++i)
            position = SwapByTree(child.Next(), bytes, position);
    }
    else if (child.IsNull())
    {
        // A leaf is reversed over its own width, so bools and characters of one byte stay as they
        // are.
        std::reverse(bytes.begin() + ptrdiff_t(position), bytes.begin() + ptrdiff_t(position) + record.m_ByteSize);
        position += size_t(record.m_ByteSize);
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
            position = SwapByTree(child, bytes, position);
    }
    // Padding is skipped, not swapped. After the name and the three bools the position is 11, and
    // (11 + 3) & ~3 gives 12; a position already at 12 stays there.
    if (record.m_MetaFlag & kAlignAfterMetaFlag)
        position = (position + 3) & ~size_t(3);
    return position;
}

std::vector<UInt8> Words(std::initializer_list<UInt32> words)
{
    return StreamWords(words);
}

std::vector<UInt8> Floats(std::initializer_list<float> values)
{
    return StreamFloats(values);
}

// The stream of a new clip whose muscle clip holds two streamed words, two dense samples, one
// constant, seven bound values (a position, one animator value, a scale), two deltas and one
// reference value, with a stored size of 3000 bytes.
std::vector<UInt8> MuscleClipWithArrays()
{
    ClipPtr clip = NewClip();
    std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    // Each Insert moves all bytes behind it, so the edits run from the back of the stream to the
    // front. In the other order the remaining offsets would point into the wrong fields. The size
    // at the front is overwritten in place and shifts nothing.
    SetValueAt<UInt32>(bytes, kMuscleClipSizeAt, 3000);
    SetValueAt<SInt32>(bytes, kReferencePoseCountAt, 1);
    Insert(bytes, kReferencePoseCountAt + 4, Floats({0.25F}));
    SetValueAt<SInt32>(bytes, kValueDeltaCountAt, 2);
    // A delta is two floats, start and stop, so count 2 takes four values and the second delta
    // stops at 3.
    Insert(bytes, kValueDeltaCountAt + 4, Floats({0.0F, 1.0F, 2.0F, 3.0F}));
    const UInt32 positionX = CRC32OfText("PositionX");
    const UInt32 scaleX = CRC32OfText("ScaleX");
    SetValueAt<SInt32>(bytes, kBindingCountAt, 7);
    // Seven entries of four words each. The first word is the m_ID, shared by the three components
    // of the position (7) and of the scale (9); the last one counts up from 0 to 6. The component
    // ids follow the CRC of the X name by 1 and 2.
    Insert(bytes, kBindingCountAt + 4,
           Words({7, positionX, 6, 0, 7, positionX + 1, 6, 1, 7, positionX + 2, 6, 2, 1234, 55, 1, 3,
                  9, scaleX,    8, 4, 9, scaleX + 1,    8, 5, 9, scaleX + 2,    8, 6}));
    SetValueAt<SInt32>(bytes, kConstantCountAt, 1);
    Insert(bytes, kConstantCountAt + 4, Floats({4.5F}));
    SetValueAt<SInt32>(bytes, kDenseSampleCountAt, 2);
    Insert(bytes, kDenseSampleCountAt + 4, Floats({1.5F, 2.5F}));
    SetValueAt<SInt32>(bytes, kStreamedCountAt, 2);
    Insert(bytes, kStreamedCountAt + 4, Words({0xAABBCCDD, 17}));
    return bytes;
}

// The rotation is the identity throughout, so tests that use it look at key counts and times only.
KeyframeTpl<Quaternionf> RotationKey(float time)
{
    return KeyframeTpl<Quaternionf>(time, Quaternionf(0, 0, 0, 1));
}

// Fills one entry in each list the tests look at; the Euler and scale curves stay empty. Instance
// ID -40 is used twice, in the reference curve and in the mapping, so that the remapper test can
// tell the two visits from the null references around them.
void AddContent(AnimationClip& clip)
{
    QuaternionCurve rotation;
    rotation.path = "Hips";
    rotation.curve.GetKeys().push_back(RotationKey(0.0F));
    rotation.curve.GetKeys().push_back(RotationKey(0.5F));
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "Hips/Spine";
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.25F, Vector3f(1, 2, 3)));
    clip.GetPositionCurves().push_back(position);
    FloatCurve floats;
    floats.path = "Marker";
    floats.attribute = "m_LocalScale.x";
    floats.classID = 4;
    floats.curve.GetKeys().push_back(Keyframe(0.0F, 1.0F));
    clip.GetFloatCurves().push_back(floats);
    PPtrCurve references;
    references.attribute = "m_Sprite";
    references.classID = 212;
    references.curve.push_back(PPtrKeyframe{0.5F, PPtr<Object>::FromInstanceID(-40)});
    clip.GetPPtrCurves().push_back(references);
    AnimationEvent event;
    event.time = 0.75F;
    event.functionName = "OnStep";
    event.data = "left";
    event.floatParameter = 2.5F;
    event.intParameter = 3;
    clip.GetEvents().push_back(event);
    GenericBinding binding;
    binding.path = 11;
    binding.attribute = 22;
    binding.classID = 212;
    binding.customType = 23;
    binding.isPPtrCurve = 1;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>::FromInstanceID(-40));
    clip.SetLegacy(true);
    clip.SetWrapMode(2);
}

// Pins the layout byte by byte. A change to the order, width or alignment of a stored field shows
// up here first, and the offsets the other tests patch would have to move with it.
TEST(AnimationClipTransfer, ANewClipTakes1964BytesWithTheDefaultMuscleClip)
{
    ClipPtr clip = NewClip();
    const std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    ASSERT_EQ(size_t(kNewClipSize), bytes.size());
    // The name, three bools and their pad byte, then seven empty curve lists.
    EXPECT_EQ(4, ValueAt<SInt32>(bytes, 0));
    EXPECT_EQ(0, std::memcmp(&bytes[4], "Walk", 4));
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(1, bytes[10]);
    // The sample rate is at 40: 8 bytes of name, 3 bools and 1 pad byte, then seven counts of 4
    // bytes each.
    EXPECT_EQ(60.0F, ValueAt<float>(bytes, 40));
    EXPECT_EQ(0u, ValueAt<UInt32>(bytes, kMuscleClipSizeAt));
    // The default muscle clip: the neutral pose (root rotation w 1, four goals), stop time 1,
    // 155 absent channels, of the flags only "keep original position Y".
    EXPECT_EQ(1.0F, ValueAt<float>(bytes, kMuscleClipAt + 28));
    EXPECT_EQ(4, ValueAt<SInt32>(bytes, kMuscleClipAt + 80));
    EXPECT_EQ(1.0F, ValueAt<float>(bytes, kStopTimeAt));
    EXPECT_EQ(155, ValueAt<SInt32>(bytes, kIndexArrayAt));
    for (int i = 0; i < 155; ++i)
        EXPECT_EQ(-1, ValueAt<SInt32>(bytes, kIndexArrayAt + 4 + size_t(i) * 4));
    const UInt8 flags[12] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(flags, &bytes[kMuscleFlagsAt], sizeof(flags)));
    // The twelve flags close the muscle clip: they begin 1864 bytes into it and end at 1876.
    EXPECT_EQ(size_t(kMuscleClipAt + 1876), kMuscleFlagsAt + sizeof(flags));
    // Writing made the default muscle clip, which is no runtime asset while its size is 0.
    ASSERT_NE(nullptr, clip->GetMuscleClip());
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_EQ(1.0F, clip->GetAverageDuration());
}

TEST(AnimationClipTransfer, EveryBackendKeepsTheClipAndItsMuscleClip)
{
    const std::vector<UInt8> stored = MuscleClipWithArrays();
    ClipPtr read = NewClip();
    // The read returns the position where it stopped. Equality with the size shows that all
    // inserted arrays were consumed and nothing was left over.
    EXPECT_EQ(stored.size(), ReadObjectBytes(*read, stored));
    kinovar::ClipMuscleConstant* muscle = read->GetRuntimeAsset();
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ(3000u, read->GetMuscleClipSize());
    // The stored size is the first reservation of the clip's arena.
    EXPECT_EQ(3000u, read->GetArena().GetFirstBlock()->capacity);
    const kinovar::Clip* clip = muscle->m_Clip.Get();
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(2u, clip->m_StreamedClip.dataSize);
    EXPECT_EQ(0xAABBCCDDu, clip->m_StreamedClip.data[0]);
    EXPECT_EQ(17u, clip->m_StreamedClip.data[1]);
    ASSERT_EQ(2u, clip->m_DenseClip.m_SampleArraySize);
    EXPECT_EQ(2.5F, clip->m_DenseClip.m_SampleArray[1]);
    ASSERT_EQ(1u, clip->m_ConstantClip.dataSize);
    EXPECT_EQ(4.5F, clip->m_ConstantClip.data[0]);
    ASSERT_EQ(7u, clip->m_Binding->m_ValueArraySize);
    EXPECT_EQ(1234u, clip->m_Binding->m_ValueArray[3].m_ID);
    ASSERT_EQ(2u, muscle->m_ValueArrayDeltaSize);
    EXPECT_EQ(3.0F, muscle->m_ValueArrayDelta[1].m_Stop);
    ASSERT_EQ(1u, muscle->m_ValueArrayReferencePoseSize);
    EXPECT_EQ(0.25F, muscle->m_ValueArrayReferencePose[0]);
    // Binary reads take the bindings as stored.
    EXPECT_TRUE(read->GetBindingConstant().genericBindings.empty());

    AddContent(*read);
    const std::vector<UInt8> written = WriteObjectBytes(*read);
    ClipPtr again = NewClip();
    EXPECT_EQ(written.size(), ReadObjectBytes(*again, written));
    // A second write must give the same bytes, which covers the stored fields that have no check
    // of their own below.
    EXPECT_EQ(written, WriteObjectBytes(*again));
    ASSERT_EQ(1u, again->GetEvents().size());
    EXPECT_EQ("OnStep", again->GetEvents()[0].functionName);
    EXPECT_EQ(2.5F, again->GetEvents()[0].floatParameter);
    EXPECT_EQ(-40, again->GetPPtrCurves()[0].curve[0].value.GetInstanceID());
    EXPECT_TRUE(again->IsLegacy());

    // The byte-swapped reader on the same data big-endian.
    TypeTree tree;
    BuildObjectTypeTree(*again, tree);
    std::vector<UInt8> bigEndian = written;
    // The walk ends exactly at the end of the data only if the tree describes each stored byte,
    // padding included.
    EXPECT_EQ(written.size(), SwapByTree(tree.Root(), bigEndian, 0));
    // Guards the next read: a swap that changed nothing would let it pass without testing
    // anything.
    EXPECT_NE(written, bigEndian);
    ClipPtr swapped = NewClip();
    EXPECT_EQ(written.size(), ReadObjectBytes(*swapped, bigEndian, kSwapEndianess, true));
    EXPECT_EQ(written, WriteObjectBytes(*swapped));

    // The converting read with the tree also derives one binding per group of bound values.
    ClipPtr converted = NewClip();
    EXPECT_EQ(written.size(), ReadObjectConverted(*converted, tree, written));
    const dynamic_array<GenericBinding>& bindings = converted->GetBindingConstant().genericBindings;
    // One binding was stored by AddContent and stays first. The seven bound values add three more:
    // one for the position, one for the animator value and one for the scale.
    ASSERT_EQ(4u, bindings.size());
    EXPECT_EQ(22u, bindings[0].attribute);
    // Path, attribute and class of the derived bindings. For the position and the scale the shared
    // id 7 or 9 becomes the path; for the animator value the path is 0 and the id 1234 becomes the
    // attribute.
    const UInt32 expected[3][3] = {{7, 1, 4}, {0, 1234, 95}, {9, 3, 4}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], bindings[1 + i].path);
        EXPECT_EQ(expected[i][1], bindings[1 + i].attribute);
        EXPECT_EQ(expected[i][2], bindings[1 + i].classID);
    }
    EXPECT_EQ(0.25F, converted->GetRuntimeAsset()->m_ValueArrayReferencePose[0]);
    // A clip with a muscle clip and an animator binding counts as human motion.
    EXPECT_TRUE(converted->IsHumanMotion());

    // The reference remapper visits the float and reference curves' scripts and keys, the bindings'
    // scripts, the reference mapping and the events' objects.
    struct Visits : GenerateIDFunctor
    {
        std::vector<std::pair<SInt32, UInt32>> seen;
        // Returning the id unchanged makes this a pure recording: the clip keeps its references.
        SInt32 GenerateInstanceID(SInt32 id, UInt32 metaFlags) override
        {
            seen.emplace_back(id, metaFlags);
            return id;
        }
    } visits;
    ObjectRefRemapTransfer remap(0, visits, false);
    again->RemapObjectRefs(remap);
    // In order: the float curve's script, the reference key, that curve's script, the binding's
    // script, the mapping and the event's object. The second number is 1 below the lists passed
    // with kHiddenPartMetaFlag and 0 below m_ClipBindingConstant, which is passed without it. The
    // muscle clip adds no entry, as remapping backends skip it.
    const std::vector<std::pair<SInt32, UInt32>> visited = {{0, 1}, {-40, 1}, {0, 1}, {0, 0}, {-40, 0}, {0, 1}};
    EXPECT_EQ(visited, visits.seen);
}

TEST(AnimationClipTransfer, CompressedClipsStoreOnlyTheCompressedRotationCurves)
{
    ClipPtr clip = NewClip();
    AddContent(*clip);
    // Kept for the last check, which also shows that writing compressed did not alter the rotation
    // curves in memory.
    const std::vector<UInt8> plain = WriteObjectBytes(*clip);
    clip->SetCompressed(true);
    const std::vector<UInt8> compressed = WriteObjectBytes(*clip);
    const std::vector<UInt8> leftOut = WriteObjectBytes(*clip, kLeaveOutCompressedRotationCurves);
    // The plain list is empty in both; the compressed one is gone under the option.
    EXPECT_EQ(0, ValueAt<SInt32>(compressed, 12));
    EXPECT_EQ(1, ValueAt<SInt32>(compressed, 16));
    EXPECT_EQ(0, ValueAt<SInt32>(leftOut, 12));
    EXPECT_LT(leftOut.size(), compressed.size());

    ClipPtr read = NewClip();
    EXPECT_EQ(compressed.size(), ReadObjectBytes(*read, compressed));
    EXPECT_TRUE(read->IsCompressed());
    ASSERT_EQ(1u, read->GetRotationCurves().size());
    EXPECT_EQ("Hips", read->GetRotationCurves()[0].path);
    ASSERT_EQ(2, read->GetRotationCurves()[0].curve.GetKeyCount());
    // The time has been through compression, so it is compared with a float tolerance instead of
    // exactly.
    EXPECT_FLOAT_EQ(0.5F, read->GetRotationCurves()[0].curve.GetKey(1).time);

    ClipPtr withoutRotations = NewClip();
    // The option has to match the one used for writing. Without it the reader would take the Euler
    // count for the compressed list, and all later fields would be read from the wrong place. The
    // one event found below shows that they were not.
    EXPECT_EQ(leftOut.size(), ReadObjectBytes(*withoutRotations, leftOut, kLeaveOutCompressedRotationCurves));
    EXPECT_TRUE(withoutRotations->GetRotationCurves().empty());
    EXPECT_EQ(1u, withoutRotations->GetEvents().size());

    TypeTree full;
    TypeTree reduced;
    BuildObjectTypeTree(*clip, full);
    BuildObjectTypeTree(*clip, reduced, kLeaveOutCompressedRotationCurves);
    EXPECT_FALSE(full.Root().FindChild("m_CompressedRotationCurves").IsNull());
    EXPECT_TRUE(reduced.Root().FindChild("m_CompressedRotationCurves").IsNull());
    EXPECT_FALSE(reduced.Root().FindChild("m_RotationCurves").IsNull());

    // An uncompressed clip is the same under the option.
    clip->SetCompressed(false);
    // With m_Compressed off the transfer returns before it looks at the option.
    EXPECT_EQ(plain, WriteObjectBytes(*clip, kLeaveOutCompressedRotationCurves));
}

TEST(AnimationClipTransfer, CompressingWarnsOnceAboutNegativeTimes)
{
    ClipPtr clip = NewClip();
    clip->SetCompressed(true);
    // Two curves with the same problem, so that a warning per curve would give two log entries
    // where one per write is expected.
    for (int i = 0; i < 2; ++i)
    {
        QuaternionCurve rotation;
        rotation.curve.GetKeys().push_back(RotationKey(-0.5F));
        rotation.curve.GetKeys().push_back(RotationKey(0.5F));
        clip->GetRotationCurves().push_back(rotation);
    }
    LogCapture log;
    const std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Animation Clip Walk contains negative time keys. This may cause your animation to look wrong, as "
              "negative time keys are not supported in compressed animation clips!",
              entries[0].message);
    ClipPtr read = NewClip();
    ReadObjectBytes(*read, bytes);
    ASSERT_EQ(2, read->GetRotationCurves()[1].curve.GetKeyCount());
    // The keys at -0.5 and 0.5 come back at 0 and 1: the gap of 1.0 survives, but the start moves
    // to 0. This shift is what the warning is about.
    EXPECT_FLOAT_EQ(0.0F, read->GetRotationCurves()[1].curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(1.0F, read->GetRotationCurves()[1].curve.GetKey(1).time);
}

// Older stored forms, read through a stored tree changed to what they held.
TEST(AnimationClipTransfer, ConvertingReadsBringOlderDataUpToDate)
{
    ClipPtr clip = NewClip();
    // Only the first of these qualifies for renaming: the second merely begins with an old name,
    // and the third has an old name but class 4 where animator curves have 95.
    for (const char* attribute : {"MotionQ.w", "MotionQ.wx", "MotionT.x"})
    {
        FloatCurve curve;
        curve.attribute = attribute;
        curve.classID = std::strcmp(attribute, "MotionT.x") == 0 ? 4 : 95;
        clip->GetFloatCurves().push_back(curve);
    }
    const std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    TypeTree tree;
    BuildObjectTypeTree(*clip, tree);

    // Version 4 renames and also falls back to animation type 1, hence legacy. In version 5 the
    // stored type overrides the flag both ways: type 2 clears a stored true, type 1 or a missing
    // type sets it. In version 6 the type is present but not asked for, so the stored false stays.
    const struct
    {
        int version;
        bool addAnimationType;
        SInt32 animationType;
        bool storedLegacy;
        bool legacy;
        const char* firstAttribute;
    } cases[] = {
        {4, false, 0, false, true, "RootQ.w"},   {5, true, 2, true, false, "MotionQ.w"},
        {5, true, 1, false, true, "MotionQ.w"},  {5, false, 0, false, true, "MotionQ.w"},
        {6, true, 1, false, false, "MotionQ.w"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << test.version << " type " << test.animationType);
        clip->SetLegacy(test.storedLegacy);
        std::vector<UInt8> data = WriteObjectBytes(*clip);
        TypeTree stored;
        BuildObjectTypeTree(*clip, stored);
        // The version of the root node is what IsVersionAtMost sees; the bytes themselves stay in
        // the current layout.
        stored.GetNode(0).m_Version = SInt16(test.version);
        if (test.addAnimationType)
        {
            // The node becomes the last child of the root, so its four bytes go at the end of the
            // data. The transfer asks for the field much earlier, which works because the
            // converting read finds fields by name.
            TypeTreeIterator node = stored.AddChildNode(stored.Root());
            stored.SetTypeName(node, "int");
            stored.SetFieldName(node, "m_AnimationType");
            stored.GetNode(node.GetIndex()).m_ByteSize = 4;
            StoredBytes extra;
            extra.Int32(test.animationType);
            data.insert(data.end(), extra.Bytes().begin(), extra.Bytes().end());
        }
        ClipPtr read = NewClip();
        ReadObjectConverted(*read, stored, data);
        EXPECT_EQ(test.legacy, read->IsLegacy());
        EXPECT_EQ(test.firstAttribute, read->GetFloatCurves()[0].attribute);
        // Only the exact old names of animator curves are renamed.
        EXPECT_EQ("MotionQ.wx", read->GetFloatCurves()[1].attribute);
        EXPECT_EQ("MotionT.x", read->GetFloatCurves()[2].attribute);
    }

    // A clip that counts as human motion keeps the old names.
    FloatCurve muscle;
    muscle.attribute = "Spine Front-Back";
    // This curve of class 95 is what makes the clip count as human motion. Otherwise the input
    // matches the version 4 case above, where the first name did change to "RootQ.w".
    muscle.classID = 95;
    clip->GetFloatCurves().push_back(muscle);
    std::vector<UInt8> human = WriteObjectBytes(*clip);
    TypeTree humanTree;
    BuildObjectTypeTree(*clip, humanTree);
    humanTree.GetNode(0).m_Version = 4;
    ClipPtr read = NewClip();
    ReadObjectConverted(*read, humanTree, human);
    EXPECT_EQ("MotionQ.w", read->GetFloatCurves()[0].attribute);
}

TEST(AnimationClipTransfer, ConvertingReadsTakeRenamedAndOlderMuscleClipFields)
{
    ClipPtr clip = NewClip();
    AddContent(*clip);
    clip->SetCompressed(true);
    // A new clip has no muscle clip until it is written or read; this write creates the one whose
    // flag is set next.
    WriteObjectBytes(*clip);
    clip->GetMuscleClip()->m_LoopBlend = true;
    const std::vector<UInt8> bytes = WriteObjectBytes(*clip);

    for (const bool old : {false, true})
    {
        SCOPED_TRACE(old);
        TypeTree stored;
        BuildObjectTypeTree(*clip, stored);
        // Only the tree changes between the two rounds, never the bytes. The old field name must
        // still lead to m_Compressed; otherwise the rotation curves would be read as plain and
        // come back empty.
        if (old)
        {
            stored.SetFieldName(stored.Root().FindChild("m_Compressed"), "m_UseCompression");
            stored.GetNode(stored.Root().FindChild("m_MuscleClip").GetIndex()).m_Version = 1;
        }
        ClipPtr read = NewClip();
        EXPECT_EQ(bytes.size(), ReadObjectConverted(*read, stored, bytes));
        EXPECT_TRUE(read->IsCompressed());
        ASSERT_EQ(1u, read->GetRotationCurves().size());
        EXPECT_EQ(2, read->GetRotationCurves()[0].curve.GetKeyCount());
        // The first muscle-clip version had one loop flag for both.
        EXPECT_EQ(old, read->IsLooping());
        EXPECT_TRUE(read->GetMuscleClip()->m_LoopBlend);
    }
}

// Fixed arrays keep their capacity and step over what is stored beyond it.
TEST(AnimationClipTransfer, FixedArraysStoredLongerKeepTheirCapacity)
{
    ClipPtr clip = NewClip();
    std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    TypeTree tree;
    BuildObjectTypeTree(*clip, tree);
    // The count becomes 156 for a capacity of 155. The last element that fits, index 154, is set
    // to 3, and the surplus element behind it is 7, so a reader that kept the wrong one would be
    // noticed.
    SetValueAt<SInt32>(bytes, kIndexArrayAt, 156);
    SetValueAt<SInt32>(bytes, kIndexArrayAt + 4 + 154 * 4, 3);
    Insert(bytes, kIndexArrayAt + 4 + 155 * 4, Words({7}));
    for (const bool converting : {false, true})
    {
        SCOPED_TRACE(converting);
        ClipPtr read = NewClip();
        const UInt32 end = converting ? ReadObjectConverted(*read, tree, bytes) : ReadObjectBytes(*read, bytes);
        EXPECT_EQ(bytes.size(), end);
        EXPECT_EQ(3, read->GetMuscleClip()->m_IndexArray[154]);
        // These flags are stored behind the array. If the surplus four bytes were not stepped
        // over, they would be read from shifted positions.
        EXPECT_TRUE(read->GetMuscleClip()->m_KeepOriginalPositionY);
        EXPECT_FALSE(read->GetMuscleClip()->m_LoopBlend);
    }
}

// Sizes and counts from the data are held to what the data can back.
TEST(AnimationClipTransfer, DamagedCountsAndSizesAreBounded)
{
    // Each case overwrites a single value in otherwise intact data. As a signed count 0x80000000
    // is negative, and the event count is the last field, 4 bytes before the end at 1964.
    const struct
    {
        const char* what;
        size_t at;
        UInt32 value;
    } cases[] = {
        {"a muscle clip of 4 GB", kMuscleClipSizeAt, 0xFFFFFFFFu},
        {"a delta array of 2^31 - 1", kValueDeltaCountAt, 0x7FFFFFFFu},
        {"a negative streamed count", kStreamedCountAt, 0x80000000u},
        {"a fixed array of 2^31 - 1", kIndexArrayAt, 0x7FFFFFFFu},
        {"an event list of 2^30", kNewClipSize - 4, 0x40000000u},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        ClipPtr clip = NewClip();
        std::vector<UInt8> bytes = WriteObjectBytes(*clip);
        SetValueAt<UInt32>(bytes, test.at, test.value);
        LogCapture log;
        // The test asks only for bounded results, so errors logged during these reads don't fail
        // it.
        log.AllowAnyErrors();
        ClipPtr read = NewClip();
        ReadObjectBytes(*read, bytes);
        ASSERT_NE(nullptr, read->GetMuscleClip());
        // For the 4 GB case the reservation is cut to the constant's size, one arena block and
        // twice the 1964 bytes of data, 3928, which stays below this limit.
        EXPECT_LT(read->GetArena().GetFirstBlock()->capacity, size_t(64 * 1024));
        // The intact stream has neither deltas nor events, so zero is right in all cases; in the
        // two that forge these counts it also shows that the count was not believed.
        EXPECT_EQ(0u, read->GetMuscleClip()->m_ValueArrayDeltaSize);
        EXPECT_TRUE(read->GetEvents().empty());
    }
}
} // namespace AnimationClipTransferTests
