/*
 * Sends a TextAsset through the binary, byte-swapped and type-tree backends and checks that text
 * and path survive each. One second asset takes all three reads in turn, so each must replace what
 * the one before it left.
 */
#include "Runtime/Objects/BaseClasses/TextAsset.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

namespace TextAssetTests
{
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace TextAssetTests

TEST(TextAsset, TextAndPathRoundTripThroughEveryBackend)
{
    TextAsset* asset = TextAssetTests::NewTextAsset();
    asset->SetName("readme");
    asset->SetText("Hello");
    asset->SetPathName("Assets/readme.txt");
    EXPECT_TRUE(asset->SetScriptText("Hello, map", 0));
    EXPECT_EQ("", asset->GetScriptClassName());

    const std::vector<UInt8> bytes = WriteObjectBytes(*asset);
    // Each string is a four-byte length and its characters, padded to a multiple of 4: 12 bytes
    // for the name, 16 for the text and 24 for the path, 52 in all.
    EXPECT_EQ(StoredBytes().String("readme").String("Hello, map").String("Assets/readme.txt").Bytes(), bytes);

    TextAsset* read = TextAssetTests::NewTextAsset();
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    EXPECT_EQ("Hello, map", read->GetScriptText());
    EXPECT_EQ("Assets/readme.txt", read->GetPathName());

    const std::vector<UInt8> bigEndian = StoredBytes(true).String("b").String("swapped").String("p").Bytes();
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*read, bigEndian, kSwapEndianess, true));
    EXPECT_EQ("swapped", read->GetScriptText());
    EXPECT_EQ("p", read->GetPathName());

    TypeTree tree;
    BuildObjectTypeTree(*asset, tree);
    // The extra 0x4000000 on m_Script also appears on its child nodes, while m_Name and m_PathName
    // do not have it.
    EXPECT_EQ("Base TextAsset 0x8000\n"
              " m_Name string 0x8001\n"
              "  Array Array 0x4001\n"
              "   size int 0x1\n"
              "   data char 0x1\n"
              " m_Script string 0x4008001\n"
              "  Array Array 0x4004001\n"
              "   size int 0x4000001\n"
              "   data char 0x4000001\n"
              " m_PathName string 0x8001\n"
              "  Array Array 0x4001\n"
              "   size int 0x1\n"
              "   data char 0x1\n",
              DescribeTypeTree(tree));
    // The asset holds "swapped" and "p" at this point, so the old values can return only through
    // the converted read.
    ReadObjectConverted(*read, tree, bytes);
    EXPECT_EQ("Hello, map", read->GetScriptText());
    EXPECT_EQ("Assets/readme.txt", read->GetPathName());

    DestroySingleObject(read);
    DestroySingleObject(asset);
}
