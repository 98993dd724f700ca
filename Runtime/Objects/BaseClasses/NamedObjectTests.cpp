/*
 * Checks the name field of NamedObject through real assets: how SetName stores it, and that it
 * survives each way of reading and writing. The serialization test first fixes the exact bytes,
 * then feeds them or variants of them to the plain, byte-swapped and converting reads.
 */
#include "Runtime/Objects/BaseClasses/NamedObject.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Any asset class will do: it keeps the named object's fields.
NamedObject* NewAsset(const char* name)
{
    NamedObject* asset =
        static_cast<NamedObject*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    return asset;
}
} // namespace

TEST(NamedObject, IsAbstractAndStartsWithoutAName)
{
    // NamedObject is abstract, so Produce has no factory to call and returns null.
    EXPECT_EQ(nullptr, Object::Produce(ClassID(NamedObject), 0, kMemBaseObject, kCreateObjectDefault));
    Object* mesh = Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ("", mesh->GetName());
    DestroySingleObject(mesh);
}

TEST(NamedObject, SetNameWithTheCurrentNameKeepsTheStoredText)
{
    NamedObject* asset = NewAsset("Logo texture");
    // The address is compared, not the text, to show that setting an equal name stores nothing
    // anew.
    const char* stored = asset->GetName();
    asset->SetName("Logo texture");
    EXPECT_EQ(stored, asset->GetName());
    asset->SetName("Other");
    EXPECT_STREQ("Other", asset->GetName());
    asset->SetName(nullptr);
    EXPECT_STREQ("", asset->GetName());
    DestroySingleObject(asset);
}

TEST(NamedObject, NameRoundTripsThroughEveryBackend)
{
    NamedObject* asset = NewAsset("Logo");
    const std::vector<UInt8> bytes = WriteObjectBytes(*asset);
    EXPECT_EQ(StoredBytes().String("Logo").Bytes(), bytes);

    NamedObject* read = NewAsset("");
    // The result must equal the whole size, so the name is the only data this asset reads.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    EXPECT_STREQ("Logo", read->GetName());

    const std::vector<UInt8> bigEndian = StoredBytes(true).String("Swapped").Bytes();
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*read, bigEndian, kSwapEndianess, true));
    EXPECT_STREQ("Swapped", read->GetName());

    TypeTree tree;
    BuildObjectTypeTree(*asset, tree);
    EXPECT_EQ("Base Texture2D 0x8000\n"
              " m_Name string 0x8001\n"
              "  Array Array 0x4001\n"
              "   size int 0x1\n"
              "   data char 0x1\n",
              DescribeTypeTree(tree));
    // Here the type tree describes the layout of the stored bytes, and the name is found through
    // it.
    ReadObjectConverted(*read, tree, bytes);
    EXPECT_STREQ("Logo", read->GetName());

    // Data without the field keeps the name.
    ReadObjectWithoutFields(*read);
    // Transfer starts from the current name, so a missing field leaves "Logo" to be stored again.
    EXPECT_STREQ("Logo", read->GetName());

    DestroySingleObject(read);
    DestroySingleObject(asset);
}
