/*
 * Feeds a table of type names, widths and texts to ParseLeafValueText and compares the outcome
 * with the bytes or the refusal in the same row. A fresh tree with a single leaf is made for every
 * row, so no row depends on another.
 */
#include "Tools/DataBuilder/ObjectDataEncoder.h"

#include <gtest/gtest.h>

#include <vector>

// Leaf values read as orvex-inspect prints them, by type name and width.
TEST(ObjectDataEncoder, LeafValuesAreReadByTypeAndWidth)
{
    // Multi-byte expectations are in little-endian order: 1.5f is 0x3FC00000, hence 00 00 C0 3F.
    const struct
    {
        const char* type;
        SInt32 size;
        const char* text;
        std::vector<UInt8> bytes; // empty: refused
    } cases[] = {
        {"bool", 1, "true", {1}},
        {"bool", 1, "1", {}},
        {"SInt8", 1, "-128", {0x80}},
        {"SInt8", 1, "128", {}},
        {"char", 1, "'A'", {'A'}},
        {"char", 1, "10", {10}},
        {"UInt8", 1, "255", {0xFF}},
        {"UInt8", 1, "-1", {}},
        {"SInt16", 2, "-2", {0xFE, 0xFF}},
        {"UInt16", 2, "65536", {}},
        {"int", 4, "-1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unsigned int", 4, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"int", 4, "1.0", {}},
        {"float", 4, "1.5", {0x00, 0x00, 0xC0, 0x3F}},
        {"float", 4, "1e39", {}},
        {"float", 4, "inf", {0x00, 0x00, 0x80, 0x7F}},
        {"double", 8, "-2", {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"SInt64", 8, "-9223372036854775808", {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"UInt64", 8, "18446744073709551615", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"UInt64", 8, "18446744073709551616", {}},
        // Other types as their bytes in stored order.
        {"GUIDPart", 4, "0x0102a0ff", {0x01, 0x02, 0xA0, 0xFF}},
        {"GUIDPart", 4, "0x0102", {}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.type) + " " + entry.text);
        TypeTree tree;
        TypeTreeIterator leaf = tree.AddChildNode(tree.Root());
        tree.SetTypeName(leaf, entry.type);
        tree.SetFieldName(leaf, "value");
        tree.GetNode(leaf.GetIndex()).m_ByteSize = entry.size;
        // The 0xCD fill makes a byte that the parser leaves unwritten show up in the comparison,
        // even where zero is expected.
        std::vector<UInt8> bytes(size_t(entry.size), 0xCD);
        std::string problem;
        const bool parsed = ParseLeafValueText(leaf, entry.text, bytes.data(), problem);
        // The emptiness of the expected bytes doubles as the expected result. For a refusal, the
        // message is compared only up to its first " (", so detail in parentheses can change
        // without breaking a row.
        EXPECT_EQ(!entry.bytes.empty(), parsed) << problem;
        if (parsed)
            EXPECT_EQ(entry.bytes, bytes);
        else
            EXPECT_EQ(std::string("'") + entry.text + "' is not a value of type " + entry.type,
                      problem.substr(0, problem.find(" (")));
    }
}
