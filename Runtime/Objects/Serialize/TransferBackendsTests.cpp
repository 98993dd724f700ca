/*
 * Checks the transfer backends against one another by sending the same field routines through
 * them. A filled record is written to bytes, read back by the plain reader, then described as a
 * type tree and read again by the converting reader that walks that tree; both results must equal
 * the source. Other tests compare with sizes, bytes, node indexes or instance IDs spelled out by
 * hand, so a change of the stored format shows up even when writer and reader still agree with
 * each other. The order of calls in a Transfer routine is the data layout, so moving a call
 * changes what is written, described and visited alike.
 */
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/StreamingInfo.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Every kind of value the backends know, in one record.
struct EveryValueKind
{
    SInt32 count = 0;
    bool flag = false;
    UInt16 small = 0;
    CoreString name;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Matrix4x4f matrix;
    ColorRGBA color;
    ColorRGBA32 color32;
    Rectf rect{0, 0, 0, 0};
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    GUID guid;
    AnimationCurve curve;
    Gradient gradient;
    dynamic_array<Vector3f> points{kMemTempAlloc};
    std::vector<CoreString> labels;
    std::map<CoreString, SInt32> table;
    std::set<SInt32> numbers;
    std::pair<SInt32, float> pair{0, 0.0F};
    PPtr<Object> reference;
    StreamingInfo streamed;
    dynamic_array<UInt8> blob{kMemTempAlloc};

    static const char* GetTypeString() { return "EveryValueKind"; }

    // Writing, reading and building the tree all run this one routine, so a field added here also
    // needs a value in Fill and a check in ExpectEqual, or its loss would go unnoticed.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        // The int, the bool and the UInt16 end at byte 4 + 1 + 2 = 7; the padding moves on to 8,
        // so that the string's length starts on a multiple of 4.
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Transfer(position, "position");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(guid, "guid");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(points, "points");
        transfer.Transfer(labels, "labels");
        transfer.Transfer(table, "table");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(streamed, "streamed");
        // Five bytes of data take 4 for the size, 5 for the body and 3 of padding, which leaves
        // the end of the record on a multiple of 4.
        transfer.TransferTypeless(blob, "blob");
    }

    // The values differ from the initialisers above (count -7 against 0, flag true against false),
    // so a field that a reader leaves untouched fails the comparison.
    void Fill()
    {
        count = -7;
        flag = true;
        // Two different bytes with the top bit set: swapped bytes would read as 0xEFBE, and a sign
        // extension would show as well.
        small = 0xBEEF;
        name = "hello";
        position = Vector3f(1, 2, 3);
        rotation = Quaternionf(0.5F, 0.5F, 0.5F, 0.5F);
        for (int i = 0; i < 16; ++i)
            matrix[i] = float(i);
        color = ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F);
        color32 = ColorRGBA32(1, 2, 3, 4);
        rect = Rectf{1, 2, 3, 4};
        bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
        guid = GUID(1, 2, 3, 4);
        curve.AddKey(AnimationCurve::Keyframe(0.0F, 1.0F));
        curve.AddKey(AnimationCurve::Keyframe(1.0F, 3.0F));
        curve.SetPreInfinity(kWrapModeLoop);
        gradient.m_NumColorKeys = 3;
        gradient.m_ColorTime[2] = 30000;
        points.push_back(Vector3f(4, 5, 6));
        points.push_back(Vector3f(7, 8, 9));
        // The empty string in the middle takes only its 4-byte length; a reader that got it wrong
        // would look for "three" at the wrong place.
        labels = {"a", "", "three"};
        table = {{"x", 1}, {"yy", 2}};
        // The set keeps its elements sorted, so iteration yields -1, 5, 9 and not the order given
        // here.
        numbers = {5, -1, 9};
        pair = {3, 2.5F};
        reference = PPtr<Object>::FromInstanceID(-1234);
        streamed.offset = 16;
        streamed.size = 99;
        streamed.path = "archive:/res";
        const UInt8 blobBytes[] = {1, 2, 3, 4, 5};
        blob.assign(blobBytes, blobBytes + 5);
    }

    // Needs a curve with at least two keys on both sides, since key 1 is read below. The ASSERT on
    // the key counts leaves only this method when it fails: the later fields go unchecked, but the
    // calling test carries on.
    void ExpectEqual(const EveryValueKind& o) const
    {
        EXPECT_EQ(count, o.count);
        EXPECT_EQ(flag, o.flag);
        EXPECT_EQ(small, o.small);
        EXPECT_EQ(name, o.name);
        EXPECT_EQ(position, o.position);
        // A comparison of the raw bytes, so a change in a single bit of a component counts as a
        // difference.
        EXPECT_EQ(0, std::memcmp(&rotation, &o.rotation, sizeof(rotation)));
        EXPECT_EQ(0, std::memcmp(&matrix, &o.matrix, sizeof(matrix)));
        EXPECT_EQ(color, o.color);
        EXPECT_EQ(color32, o.color32);
        EXPECT_EQ(0, std::memcmp(&rect, &o.rect, sizeof(rect)));
        EXPECT_EQ(bounds, o.bounds);
        EXPECT_EQ(guid, o.guid);
        ASSERT_EQ(curve.GetKeyCount(), o.curve.GetKeyCount());
        EXPECT_EQ(curve.GetKey(1).value, o.curve.GetKey(1).value);
        EXPECT_EQ(curve.GetPreInfinity(), o.curve.GetPreInfinity());
        // The gradient's two bytes of struct padding are not data.
        EXPECT_EQ(0, std::memcmp(&gradient, &o.gradient, 66));
        // Copied into standard vectors so that one comparison covers both the length and the
        // elements.
        EXPECT_EQ(std::vector<Vector3f>(points.begin(), points.end()),
                  std::vector<Vector3f>(o.points.begin(), o.points.end()));
        EXPECT_EQ(labels, o.labels);
        EXPECT_EQ(table, o.table);
        EXPECT_EQ(numbers, o.numbers);
        EXPECT_EQ(pair, o.pair);
        EXPECT_EQ(reference, o.reference);
        EXPECT_EQ(streamed.offset, o.streamed.offset);
        EXPECT_EQ(streamed.size, o.streamed.size);
        EXPECT_EQ(streamed.path, o.streamed.path);
        EXPECT_EQ(std::vector<UInt8>(blob.begin(), blob.end()), std::vector<UInt8>(o.blob.begin(), o.blob.end()));
    }
};

// Takes the value by non-const reference because one Transfer routine serves readers and writers
// alike. With the default flags of 0, references are not written in the form used for serialized
// files.
template<typename T>
std::vector<UInt8> WriteValue(T& value, UInt32 flags = 0)
{
    return WriteBytes(flags, [&](auto& transfer) { transfer.Transfer(value, "Base"); });
}

// Counts the references the remapper hands over and moves each by an offset.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    // Records the ID as it was before the shift. Whether the returned ID ends up in the reference
    // is up to the remapper's last constructor argument.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        return instanceID + 100;
    }
    std::vector<std::pair<SInt32, UInt32>> seen;
};

// One flagged reference, a string that the remapper has to pass over, and a list of references
// without flags.
struct References
{
    PPtr<Object> single;
    dynamic_array<PPtr<Object>> list{kMemTempAlloc};
    CoreString ignored;

    static const char* GetTypeString() { return "References"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(single, "single", kFollowReferenceMetaFlag);
        transfer.Transfer(ignored, "ignored");
        transfer.Transfer(list, "list");
    }
};
} // namespace

TEST(TransferBackends, SizesOfWrittenValues)
{
    CoreString empty;
    CoreString five("abcde");
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(-1234);
    dynamic_array<SInt32> numbers(3, 7, kMemTempAlloc);
    Gradient gradient;
    // Strings and arrays start with a 4-byte count. The string of length 5 needs 3 bytes of
    // padding to get from 9 to 12, while three ints end at 4 + 12 = 16 and need none.
    const struct
    {
        const char* what;
        std::vector<UInt8> bytes;
        size_t size;
    } cases[] = {
        {"string of length 0", WriteValue(empty), 4},
        {"string of length 5 with padding", WriteValue(five), 4 + 5 + 3},
        {"reference without the file flag", WriteValue(reference), 12},
        {"array of three ints", WriteValue(numbers), 4 + 12},
        {"gradient", WriteValue(gradient), 68},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, c.bytes.size()) << c.what;
    // The length comes with its lowest byte first, and the padding has to be zeros, not leftover
    // memory.
    EXPECT_EQ((std::vector<UInt8>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}), cases[1].bytes);
}

TEST(TransferBackends, EveryValueKindRoundTripsThroughTheMemoryCaches)
{
    EveryValueKind written;
    written.Fill();
    const std::vector<UInt8> bytes = WriteValue(written);
    EXPECT_EQ(0u, bytes.size() % 4);

    EveryValueKind read;
    // ReadBytes returns the position where reading ended. Equality with the size shows that the
    // reader consumed just what was written; a missing or extra Align would show here.
    EXPECT_EQ(bytes.size(), ReadBytes(bytes, 0, [&](auto& transfer) { transfer.Transfer(read, "Base"); }));
    written.ExpectEqual(read);

    // The tree describes exactly the written layout: the converting reader, walking it, reads the same.
    TypeTree tree;
    BuildValueTree(written, tree);
    EveryValueKind converted;
    // Only an upper bound is asked of the end position; that the values are right is checked by
    // the comparison that follows.
    EXPECT_LE(ReadConvertedValue(converted, tree, bytes), bytes.size());
    written.ExpectEqual(converted);
}

TEST(TransferBackends, SwappedReaderReversesMultiByteValuesOnly)
{
    // A big-endian image of: int -2, UInt16 0x0102 and a bool, padding, the string "ab",
    // the colour 10 20 30 40, two floats.
    const std::vector<UInt8> bigEndian = {0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x01, 0x00, 0,  0, 0,
                                          2,    'a',  'b',  0,    0,    10,   20,   30,   40, 0, 0,
                                          0,    2,    0x3F, 0x80, 0,    0,    0x40, 0,    0,  0};
    SInt32 number = 0;
    UInt16 half = 0;
    bool flag = false;
    CoreString text;
    ColorRGBA32 color;
    dynamic_array<float> floats(kMemTempAlloc);
    // The last argument selects the swapped reader. The fields end at 4, 6 and 7, Align moves to
    // 8, the string with its padding ends at 16, the colour at 20, the float count at 24 and the
    // two floats at 32, the size of the image.
    const UInt32 end = ReadBytes(
        bigEndian, 0,
        [&](auto& transfer) {
            transfer.Transfer(number, "number");
            transfer.Transfer(half, "half");
            transfer.Transfer(flag, "flag");
            transfer.Align();
            transfer.Transfer(text, "text");
            transfer.Transfer(color, "color");
            transfer.Transfer(floats, "floats");
        },
        true);
    EXPECT_EQ(bigEndian.size(), end);
    EXPECT_EQ(-2, number);
    // Stored as 01 02; without the swap a little-endian machine would read 0x0201.
    EXPECT_EQ(0x0102, half);
    EXPECT_TRUE(flag);
    EXPECT_EQ("ab", text);
    // The colour is four separate bytes. Swapped as one 32-bit value it would come out as 40, 30,
    // 20, 10.
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), color);
    ASSERT_EQ(2u, floats.size());
    EXPECT_EQ(1.0F, floats[0]);
    EXPECT_EQ(2.0F, floats[1]);
}

TEST(TransferBackends, CorruptCountsReadAsEmptyWithoutAllocating)
{
    struct Case
    {
        const char* what;
        SInt32 count;
    };
    // Each count must be rejected before memory is reserved for it. 0x7FFFFFF0 elements of 4 bytes
    // do not fit a 32-bit size: the product would wrap to -64 as a signed number. Three elements
    // need 12 bytes where 8 remain.
    const Case cases[] = {
        {"a negative count", -5}, {"a count beyond the data", 0x7FFFFFF0}, {"one element too many", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The count, then two 4-byte elements.
        std::vector<UInt8> bytes(12, 0);
        std::memcpy(bytes.data(), &c.count, 4);
        // The range ends at the data's end: both tests fail, each reports.
        LogCapture log;
        for (int i = 0; i < 2; ++i)
            log.ExpectError(
                "The file 'MemoryStream' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]");
        dynamic_array<SInt32> numbers(kMemTempAlloc);
        // Starts out non-empty, so finding it empty afterwards proves that the reader cleared it.
        CoreString text("unchanged");
        ReadBytes(bytes, 0, [&](auto& transfer) {
            transfer.Transfer(numbers, "numbers");
            transfer.Transfer(text, "text");
        });
        EXPECT_TRUE(numbers.empty());
        EXPECT_TRUE(text.empty());
    }
}

TEST(TransferBackends, BuiltTreeDescribesLayoutFlagsAndOffsets)
{
    Orvex::GameObject* gameObject = NewTestGameObject("Tree", true, false);
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.GetName());
    EXPECT_STREQ("GameObject", root.GetType());
    EXPECT_EQ(0, root.GetNode().m_Index);
    // -1 marks a size that is not fixed: the object holds a vector and a string, whose lengths
    // vary.
    EXPECT_EQ(-1, root.GetNode().m_ByteSize);
    EXPECT_EQ(4, root.GetNode().m_Version);
    EXPECT_EQ(0, root.GetByteOffset());

    TypeTreeIterator components = root.FindChild("m_Component");
    EXPECT_STREQ("vector", components.GetType());
    TypeTreeIterator array = components.FirstChild();
    EXPECT_STREQ("Array", array.GetName());
    EXPECT_TRUE(array.GetNode().m_IsArray);
    // An array node has two children: the count, then one node that describes an element, however
    // many elements there are.
    EXPECT_STREQ("size", array.FirstChild().GetName());
    EXPECT_STREQ("pair", array.FirstChild().Next().GetType());
    EXPECT_STREQ("PPtr<Component>", array.FindChild("data.second").GetType());
    EXPECT_EQ(12, array.FindChild("data.second").GetNode().m_ByteSize);
    // Meta flags are inherited downward.
    EXPECT_EQ(kObjectLinkMetaFlags | kHiddenPartMetaFlag, array.FindChild("data.second.m_PathID").GetNode().m_MetaFlag);

    TypeTreeIterator layer = root.FindChild("m_Layer");
    EXPECT_EQ(4, layer.GetNode().m_ByteSize);
    EXPECT_GT(layer.GetByteOffset(), 0);
    // The name travels through a local string: it lies outside the object and gets no offset.
    TypeTreeIterator name = root.FindChild("m_Name");
    EXPECT_EQ(-1, name.GetByteOffset());
    EXPECT_EQ(-1, name.GetNode().m_ByteSize);
    // The alignment flag sits on the string's inner array. The nodes above it, up to the root, get
    // only the mark that something inside them aligns.
    EXPECT_EQ(UInt32(kAnyChildAlignsMetaFlag), name.GetNode().m_MetaFlag);
    EXPECT_EQ(UInt32(kHiddenPartMetaFlag | kAlignAfterMetaFlag), name.FirstChild().GetNode().m_MetaFlag);
    EXPECT_TRUE(root.GetNode().m_MetaFlag & kAnyChildAlignsMetaFlag);
    EXPECT_EQ(1, root.FindChild("m_IsActive").GetNode().m_ByteSize);
    // Indexes count up from 0 at the root, so the last node has the node count minus one.
    EXPECT_EQ(SInt32(tree.GetNodeCount() - 1), root.FindChild("m_IsActive").GetNode().m_Index);
    DestroyTestHierarchy(gameObject);
}

TEST(TransferBackends, IgnoredNodesTakeNoIndexUnderTheSkipFlag)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kSkipIndexOfIgnoredNodes);
    SInt32 a = 0;
    SInt32 b = 0;
    SInt32 c = 0;
    // No object encloses these locals, so null is passed in place of its address; the test looks
    // at no byte offsets.
    builder.BeginRoot("Thing", nullptr);
    builder.Transfer(a, "a");
    builder.Transfer(b, "b", kIgnoredNodeMetaFlag);
    builder.Transfer(c, "c");
    builder.EndNode();
    EXPECT_EQ(1, tree.Root().FindChild("a").GetNode().m_Index);
    EXPECT_EQ(-1, tree.Root().FindChild("b").GetNode().m_Index);
    // The ignored node leaves no gap: the root is 0, a is 1, b gets -1 and c continues with 2.
    EXPECT_EQ(2, tree.Root().FindChild("c").GetNode().m_Index);
    // The ignored field still counts towards the size, 3 * 4 = 12, because its data remains in the
    // layout.
    EXPECT_EQ(12, tree.Root().GetNode().m_ByteSize);
    // EndNode closed the root, so no node is open any more.
    EXPECT_TRUE(builder.GetCurrentNode().IsNull());
}

TEST(TransferBackends, TypelessBlocksOfSizeZeroDoNotAlign)
{
    dynamic_array<UInt8> empty(kMemTempAlloc);
    UInt8 after = 9;
    const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) {
        transfer.TransferTypeless(empty, "blob");
        transfer.Transfer(after, "after");
    });
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 0, 9}), bytes);

    // A body read without a destination skips the bytes and still aligns.
    const std::vector<UInt8> stored = {3, 0, 0, 0, 1, 2, 3, 0, 7, 0, 0, 0};
    SInt32 next = 0;
    ReadBytes(stored, 0, [&](auto& transfer) {
        // The lambda is generic, and the typeless calls are compiled only for the plain reader,
        // the one that runs when no swap is requested.
        if constexpr (std::is_same_v<std::decay_t<decltype(transfer)>, BinaryReadTransfer>)
        {
            // The size 3 is read from bytes 0 to 3, the body is skipped up to 7 and the padding
            // leads to 8, where the 7 is stored.
            transfer.ReadTypelessDataBody(transfer.ReadTypelessDataSize(), nullptr);
            transfer.Transfer(next, "next");
        }
    });
    EXPECT_EQ(7, next);
}

TEST(TransferBackends, RemapperVisitsReferencesWithTheirMetaFlags)
{
    References references;
    references.single = PPtr<Object>::FromInstanceID(2);
    references.list.push_back(PPtr<Object>::FromInstanceID(4));
    references.list.push_back(PPtr<Object>::FromInstanceID(6));
    ShiftingFunctor functor;
    {
        ObjectRefRemapTransfer transfer(0, functor, false);
        transfer.Transfer(references, "Base");
        // The flags are back to 0 after the walk. The same reset after the first field keeps its
        // flag off the list elements, which are expected with 0.
        EXPECT_EQ(0u, transfer.GetMetaFlags());
    }
    const std::vector<std::pair<SInt32, UInt32>> expected = {{2, kFollowReferenceMetaFlag}, {4, 0}, {6, 0}};
    EXPECT_EQ(expected, functor.seen);
    // Without writing back, the functor saw the references but the shifted IDs were dropped.
    EXPECT_EQ(2, references.single.GetInstanceID());

    // Runs after the check of the recorded IDs, since the shared functor appends the second walk's
    // visits to the same list.
    ObjectRefRemapTransfer writingBack(0, functor, true);
    writingBack.Transfer(references, "Base");
    EXPECT_EQ(102, references.single.GetInstanceID());
    EXPECT_EQ(106, references.list[1].GetInstanceID());
}
