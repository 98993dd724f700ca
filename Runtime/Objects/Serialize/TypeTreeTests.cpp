/*
 * Checks type trees from three sides: how names are interned, how the nested and the flat stored
 * encodings are read, and how built trees are walked and compared. NestedTreeWriter produces
 * nested bytes by hand and ReadStoredTree hands bytes to TypeTree::ReadStored, so limits and
 * damaged input can be tried without a file. AddNode builds trees in memory and depends on its
 * calls coming in depth-first order.
 */
#include "Runtime/Objects/Serialize/TypeTree.h"

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes the nested stored encoding (file versions up to 9) of hand-made nodes.
class NestedTreeWriter
{
public:
    // With bigEndian set every number is swapped as it is written, so the bytes must be read back
    // with swap = true.
    explicit NestedTreeWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    // Writes two NUL-terminated names and six 4-byte numbers; only the byte size and the child
    // count vary. Node("int", "v", 4, 0) takes 4 + 2 + 24 = 30 bytes. A node's children carry no
    // level of their own: they must be written straight after it, as many as childCount says.
    void Node(const char* type, const char* name, SInt32 byteSize, SInt32 childCount)
    {
        Text(type);
        Text(name);
        for (SInt32 value : {byteSize, SInt32(-1), SInt32(0), SInt32(1), SInt32(0), childCount})
            Int(value);
    }
    // A node with childCount leaf children.
    void Wide(SInt32 childCount)
    {
        Node("Base", "Base", -1, childCount);
        for (SInt32 i = 0; i < childCount; ++i)
            Node("int", "v", 4, 0);
    }
    // A chain whose deepest node lies at the level.
    void Deep(int level)
    {
        // The chain nodes take levels 0 to level - 1 with one child each, which puts the leaf
        // exactly at the level: Deep(49) writes 50 nodes.
        for (int i = 0; i < level; ++i)
            Node("Inner", "inner", -1, 1);
        Node("int", "leaf", 4, 0);
    }

    const std::vector<UInt8>& Bytes() const { return m_Bytes; }

private:
    // The + 1 takes the NUL along, which is what separates one name from the next.
    void Text(const char* text) { m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text) + 1); }
    void Int(SInt32 value)
    {
        if (m_BigEndian)
            SwapEndianBytes(value);
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
    }

    bool m_BigEndian;
    std::vector<UInt8> m_Bytes;
};

// The cursor is local, so where the reader stopped is not seen by the tests; they judge by the
// result and the tree.
bool ReadStoredTree(TypeTree& tree, const std::vector<UInt8>& bytes, int version, bool swap = false)
{
    const UInt8* cursor = bytes.data();
    return tree.ReadStored(cursor, bytes.data() + bytes.size(), version, swap);
}

// A tree built by hand: root "Base" of "Thing" with the given (type, name, level) nodes below.
void AddNode(TypeTree& tree, const char* type, const char* name, int level, SInt32 byteSize = 4, UInt32 flags = 0)
{
    // The father is the last node so far that lies one level up, or the root when there is none.
    // With "a" and then "b" at level 1, a new node of level 2 goes below "b", so the children of
    // "a" have to be added before "b".
    TypeTreeIterator parent = tree.Root();
    // Testing i before the decrement lets the loop visit index 0 and stop there, although size_t
    // cannot go negative.
    for (size_t i = tree.GetNodeCount(); i-- > 0;)
    {
        if (tree.GetNode(i).m_Level == level - 1)
        {
            parent = TypeTreeIterator(&tree, i);
            break;
        }
    }
    TypeTreeIterator node = tree.AddChildNode(parent);
    tree.SetTypeName(node, type);
    tree.SetFieldName(node, name);
    tree.GetNode(node.GetIndex()).m_ByteSize = byteSize;
    tree.GetNode(node.GetIndex()).m_MetaFlag = flags;
}
} // namespace

TEST(TypeTree, CommonStringBlockIsTheStoredTable)
{
    const char* begin = GetCommonStringBufferBegin();
    const char* end = GetCommonStringBufferEnd();
    // Stored trees refer to these names by their offset in the block, so a name added, removed or
    // moved would make the references behind it read as other names.
    EXPECT_EQ(1043, end - begin);
    int strings = 0;
    // The empty name at the end has length 0 and still moves p by its NUL, so it is counted and
    // the loop ends exactly at the end.
    for (const char* p = begin; p < end; p += std::strlen(p) + 1)
        ++strings;
    // 99 names and the empty name.
    EXPECT_EQ(100, strings);
    // The last listed name starts at 1015 and takes 26 characters and a NUL, which leaves offset
    // 1042, the block's last byte, for the empty name.
    EXPECT_EQ(GetCommonEmptyString(), begin + 1042);
    const struct
    {
        const char* name;
        int offset;
    } offsets[] = {{"AABB", 0},
                   {"bool", 76},
                   {"char", 81},
                   {"ColorRGBA", 86},
                   {"double", 117},
                   {"first", 155},
                   {"float", 161},
                   {"int", 222},
                   {"map", 241},
                   {"pair", 543},
                   {"PPtr<Material>", 581},
                   {"PPtr<Object>", 633},
                   {"PPtr<Sprite>", 659},
                   {"Quaternionf", 741},
                   {"Rectf", 753},
                   {"second", 778},
                   {"set", 785},
                   {"SInt16", 800},
                   {"SInt32", 807},
                   {"SInt64", 814},
                   {"SInt8", 821},
                   {"staticvector", 827},
                   {"string", 840},
                   {"UInt16", 907},
                   {"UInt32", 914},
                   {"UInt64", 921},
                   {"UInt8", 928},
                   {"unsigned int", 934},
                   {"vector", 981},
                   {"Vector2f", 988},
                   {"Vector3f", 997},
                   {"Vector4f", 1006},
                   {"m_ScriptingClassIdentifier", 1015}};
    for (const auto& entry : offsets)
        EXPECT_STREQ(entry.name, begin + entry.offset) << entry.name;
}

TEST(TypeTree, InternedNamesAreCommonReferencesOrBufferOffsets)
{
    TypeTree tree;
    // A new tree already holds its root; nodes are added below it.
    ASSERT_EQ(1u, tree.GetNodeCount());
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(1, root.m_Version);
    EXPECT_EQ(0, root.m_Level);
    EXPECT_EQ(-1, root.m_ByteSize);
    EXPECT_EQ(-1, root.m_Index);

    // The top bit marks a reference into the common block and the other bits are the offset there:
    // "int" lies at 222.
    EXPECT_EQ(0x80000000u | 222u, tree.InternString("int"));
    EXPECT_EQ(0x80000000u | 997u, tree.InternString("Vector3f"));
    EXPECT_TRUE(tree.GetStringBuffer().empty());

    const UInt32 first = tree.InternString("m_Speed");
    const size_t size = tree.GetStringBuffer().size();
    EXPECT_EQ(first, tree.InternString("m_Speed"));
    EXPECT_EQ(size, tree.GetStringBuffer().size());
    // "m_Speed" takes 8 bytes with its NUL, so the next new name starts at offset 8, the size of
    // the buffer before it was added.
    EXPECT_EQ(size, std::strlen("m_Speed") + 1);
    EXPECT_EQ(UInt32(size), tree.InternString("m_Other"));
    EXPECT_STREQ("m_Speed", tree.GetString(first));

    // References read from a file that point outside their buffer read as the empty name.
    EXPECT_STREQ("", tree.GetString(0x80000000u | 5000u));
    // The buffer holds 16 bytes by now, two names of 8, so 9999 lies outside it just as 5000 lies
    // outside the 1043 bytes of the common block.
    EXPECT_STREQ("", tree.GetString(9999u));
}

TEST(TypeTree, NestedEncodingLimitsHoldAtTheBoundary)
{
    // Each case exercises one limit: either children or level is 0, and a level above 0 picks the
    // chain instead of the wide tree.
    struct Case
    {
        const char* what;
        int children;
        int level;
        bool accepted;
    };
    const Case cases[] = {
        {"5000 children", 5000, 0, true},
        {"5001 children", 5001, 0, false},
        {"a node at level 49", 0, 49, true},
        {"a node at level 50", 0, 50, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NestedTreeWriter writer;
        if (c.level > 0)
            writer.Deep(c.level);
        else
            writer.Wide(c.children);
        LogCapture log;
        if (!c.accepted)
            log.ExpectError("Fatal error while reading file. Header is invalid!");
        TypeTree tree;
        EXPECT_EQ(c.accepted, ReadStoredTree(tree, writer.Bytes(), 9));
        if (c.accepted)
        {
            // One of the two numbers is 0, so the sum fits both shapes: 5000 children and the root
            // make 5001 nodes, a leaf at level 49 makes 50.
            EXPECT_EQ(size_t(c.children + c.level + 1), tree.GetNodeCount());
        }
    }
}

TEST(TypeTree, NestedEncodingNormalisesIntegerNamesAndStopsAtTheEnd)
{
    NestedTreeWriter writer(true);
    writer.Node("Thing", "Base", -1, 2);
    writer.Node("SInt32", "m_Count", 4, 0);
    writer.Node("UInt32", "m_Mask", 4, 0);
    TypeTree tree;
    ASSERT_TRUE(ReadStoredTree(tree, writer.Bytes(), 9, true));
    TypeTreeIterator count = tree.Root().FirstChild();
    // The nested reader replaces these two type names by their older spellings; the flat reader
    // leaves them alone, as the next test shows.
    EXPECT_STREQ("int", count.GetType());
    EXPECT_STREQ("unsigned int", count.Next().GetType());
    EXPECT_EQ(4, count.GetNode().m_ByteSize);

    // A node whose numbers would pass the end of the data fails without reading past it.
    std::vector<UInt8> cut(writer.Bytes().begin(), writer.Bytes().end() - 3);
    // Without its last 3 bytes the data ends inside the child count of "m_Mask", of which a single
    // byte is left.
    EXPECT_FALSE(ReadStoredTree(tree, cut, 9, true));
}

TEST(TypeTree, FlatEncodingIsTakenAsStoredAndBoundedByTheData)
{
    TypeTree source;
    AddNode(source, "SInt32", "m_Count", 1);
    AddNode(source, "Custom", "m_Extra", 1);
    // Sized once and filled by copies: header, the nodes as stored, then the string buffer.
    const size_t nodeBytes = source.GetNodeCount() * sizeof(TypeTreeNode);
    const size_t stringBytes = source.GetStringBuffer().size();
    std::vector<UInt8> bytes(8 + nodeBytes + stringBytes);
    // The header is the node count and then the string buffer's size, in the machine's byte order
    // because the tree is read without swapping.
    const SInt32 header[2] = {SInt32(source.GetNodeCount()), SInt32(stringBytes)};
    std::memcpy(bytes.data(), header, 8);
    // One copy from node 0 takes them all, which relies on the nodes lying next to each other in
    // memory exactly as they are stored.
    std::memcpy(bytes.data() + 8, &source.GetNode(0), nodeBytes);
    std::memcpy(bytes.data() + 8 + nodeBytes, source.GetStringBuffer().data(), stringBytes);

    TypeTree tree;
    ASSERT_TRUE(ReadStoredTree(tree, bytes, 15));
    EXPECT_STREQ("SInt32", tree.Root().FirstChild().GetType());
    EXPECT_STREQ("m_Extra", tree.Root().FirstChild().Next().GetName());
    // Byte offsets are not part of the stored form, so a tree that was read has none until they
    // are set.
    EXPECT_TRUE(tree.GetByteOffsets().empty());

    // One byte short of what the counts announce: refused, nothing logged.
    LogCapture log;
    std::vector<UInt8> shortBytes(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(ReadStoredTree(tree, shortBytes, 15));
    // Counts that would overflow a 32-bit size are refused the same way.
    const SInt32 huge[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    // Only the counts are replaced and the rest of the data stays whole, so the refusal can come
    // from nothing but the counts.
    std::memcpy(bytes.data(), huge, 8);
    EXPECT_FALSE(ReadStoredTree(tree, bytes, 15));
    EXPECT_TRUE(log.Entries().empty());
}

TEST(TypeTree, NavigationFollowsTheLevels)
{
    TypeTree tree;
    // The nodes get the indices 1 to 6 in this order: a, a1, a2, b, b1, deep.
    AddNode(tree, "Outer", "a", 1, -1);
    AddNode(tree, "int", "a1", 2);
    AddNode(tree, "int", "a2", 2);
    AddNode(tree, "Inner", "b", 1, -1);
    AddNode(tree, "Leaf", "b1", 2, -1);
    AddNode(tree, "int", "deep", 3);
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator a = root.FirstChild();
    // The next sibling of "a" is found behind its whole subtree, at index 4 and not at index 2.
    EXPECT_STREQ("b", a.Next().GetName());
    // The last child of "a" has no next sibling although "b" (one level up) follows.
    EXPECT_TRUE(a.FirstChild().Next().Next().IsNull());
    EXPECT_STREQ("a2", a.FirstChild().Last().GetName());
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_EQ(a, a.FirstChild().Next().Father());
    // Each part of the path names a direct child of the node before it, which is why "b1" alone is
    // not found from the root.
    EXPECT_STREQ("deep", root.FindChild("b.b1.deep").GetName());
    EXPECT_TRUE(root.FindChild("b.b2").IsNull());
    EXPECT_TRUE(root.FindChild("b1").IsNull());

    // Setting one offset must leave the others at -1, both before the node (the root) and after it
    // ("deep").
    tree.SetByteOffset(a, 8);
    EXPECT_EQ(8, a.GetByteOffset());
    EXPECT_EQ(-1, root.GetByteOffset());
    EXPECT_EQ(-1, root.FindChild("b.b1.deep").GetByteOffset());
}

TEST(TypeTree, EqualityIgnoresArrayFlagsIndicesAndOtherMetaFlags)
{
    auto build = [](TypeTree& tree, UInt32 leafFlags, bool extraChild) {
        AddNode(tree, "int", "m_A", 1, 4, leafFlags);
        AddNode(tree, "float", "m_B", 1);
        if (extraChild)
            AddNode(tree, "float", "m_C", 1);
    };
    TypeTree base;
    build(base, 0, false);

    TypeTree indexed;
    // The trees differ in the flag 0x40, the index and the array mark of the same node, and still
    // count as equal.
    build(indexed, 0x40, false);
    indexed.GetNode(1).m_Index = 17;
    indexed.GetNode(1).m_IsArray = 1;
    EXPECT_TRUE(IsSameTypeTree(base.Root(), indexed.Root()));

    TypeTree aligned;
    // The flag 0x4000 does count: differing in it alone makes the trees unequal.
    build(aligned, 0x4000, false);
    EXPECT_FALSE(IsSameTypeTree(base.Root(), aligned.Root()));

    TypeTree wider;
    build(wider, 0, true);
    // Compared both ways round, so that a surplus child is noticed whichever tree has it.
    EXPECT_FALSE(IsSameTypeTree(base.Root(), wider.Root()));
    EXPECT_FALSE(IsSameTypeTree(wider.Root(), base.Root()));
}
