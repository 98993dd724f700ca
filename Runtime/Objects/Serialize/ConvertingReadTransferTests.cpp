/*
 * Checks the converting read by storing a value with one type and reading it into another, or by
 * opening the fields by hand. Store builds the type tree and writes the bytes from the same value,
 * so the two agree; ReadConvertedValue then fills a target whose fields may differ in type, name
 * or order. The tests register nothing themselves, so the conversions and renames they need must
 * already be in the registries.
 */
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// One field "m_Value" of a chosen type inside a struct of a chosen type name.
template<typename T>
struct Holder
{
    T value{};
    // The name is the same for every T, so two holders differ only in the type of m_Value, and
    // that field alone needs a conversion.
    static const char* GetTypeString() { return "Holder"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
    }
};

// Data stored with one layout, read with another.
struct StoredData
{
    TypeTree tree;
    std::vector<UInt8> bytes;
};

template<typename T>
StoredData Store(T& value)
{
    StoredData stored;
    BuildValueTree(value, stored.tree);
    stored.bytes = WriteBytes(0, [&](auto& transfer) { transfer.Transfer(value, "Base"); });
    return stored;
}

// Returns initial unchanged when the pair has no conversion, so initial should differ from the
// converted value a test expects.
template<typename Stored, typename Wanted>
Wanted ConvertField(Stored storedValue, Wanted initial)
{
    Holder<Stored> source;
    source.value = storedValue;
    StoredData stored = Store(source);
    Holder<Wanted> target;
    target.value = initial;
    ReadConvertedValue(target, stored.tree, stored.bytes);
    return target.value;
}

// Old and new layouts of a rect transform: "m_Position" became "m_AnchoredPosition".
struct OldRectTransform
{
    SInt32 m_First = 0;
    Vector2f m_Position{0, 0};
    // A string ahead of m_Last makes that field's position depend on the stored text, so it can't
    // be found with fixed offsets alone.
    CoreString m_Label;
    SInt32 m_Last = 0;
    static const char* GetTypeString() { return "RectTransform"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Last, "m_Last");
    }
};

struct NewRectTransform
{
    // The starting values differ from those the test stores, so a field that was not read shows
    // up.
    SInt32 m_Last = -1;
    SInt32 m_Missing = 77;
    CoreString m_Label;
    Vector2f m_AnchoredPosition{0, 0};
    SInt32 m_First = -1;
    // Renames are looked up under the name the reading type gives, so this must be the type name
    // the rename was registered with.
    static const char* GetTypeString() { return "RectTransform"; }
    // Fields in another order than stored, one of them renamed and one absent from the data.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asking for the last stored field first leaves the cached child at the end, so the
        // lookups after it have to start over from the first child.
        transfer.Transfer(m_Last, "m_Last");
        transfer.Transfer(m_Missing, "m_Missing");
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
        transfer.Transfer(m_First, "m_First");
    }
};

struct Strings
{
    // Strings vary in stored size, so an element is located by stepping over the ones before it.
    std::vector<CoreString> items;
    static const char* GetTypeString() { return "Strings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "items");
    }
};
} // namespace

TEST(ConvertingReadTransfer, IntegerAndFloatConversions)
{
    // The sign is extended: -1 becomes 64 set bits. The extra parentheses keep the comma between
    // the template arguments from splitting the macro's arguments.
    EXPECT_EQ(std::numeric_limits<UInt64>::max(), (ConvertField<SInt8, UInt64>(-1, 0)));
    // An unsigned source is not sign-extended, which would give -56.
    EXPECT_EQ(200, (ConvertField<UInt8, SInt32>(200, 0)));
    EXPECT_EQ(-3, (ConvertField<SInt16, SInt32>(-3, 0)));
    // Narrowing keeps the low 16 bits.
    EXPECT_EQ(0x5678, (ConvertField<UInt32, UInt16>(0x12345678u, 0)));
    // The low byte of 256 is 0, so the whole value has to be tested, not its first byte.
    EXPECT_TRUE((ConvertField<SInt32, bool>(256, false)));
    EXPECT_EQ(1.0, (ConvertField<float, double>(1.0F, 0.0)));
    EXPECT_EQ(-7.0F, (ConvertField<SInt32, float>(-7, 0.0F)));
    // No conversion from SInt64: the field keeps its value.
    EXPECT_EQ(42, (ConvertField<SInt64, SInt32>(5, 42)));
}

TEST(ConvertingReadTransfer, BigEndianDataIsSwappedBeforeConversion)
{
    Holder<SInt32> source;
    StoredData stored = Store(source);
    // Replaces the stored bytes; the source only supplies the tree. The value is 16909060, which
    // is even and below 2^25, so a float holds it exactly.
    const std::vector<UInt8> bigEndian = {0x01, 0x02, 0x03, 0x04};
    Holder<float> asFloat;
    ReadConvertedValue(asFloat, stored.tree, bigEndian, kSwapEndianess);
    EXPECT_EQ(float(0x01020304), asFloat.value);
    // The same type takes the direct read instead of a conversion, and that path has to swap as
    // well.
    Holder<SInt32> asInt;
    ReadConvertedValue(asInt, stored.tree, bigEndian, kSwapEndianess);
    EXPECT_EQ(0x01020304, asInt.value);
}

TEST(ConvertingReadTransfer, RenamedMissingAndReorderedFieldsAreFound)
{
    OldRectTransform old;
    old.m_First = 11;
    old.m_Position = Vector2f(3, 4);
    old.m_Label = "label";
    old.m_Last = 22;
    StoredData stored = Store(old);

    NewRectTransform read;
    ReadConvertedValue(read, stored.tree, stored.bytes);
    EXPECT_EQ(22, read.m_Last);
    EXPECT_EQ(77, read.m_Missing);
    EXPECT_EQ("label", read.m_Label);
    EXPECT_EQ(Vector2f(3, 4), read.m_AnchoredPosition);
    EXPECT_EQ(11, read.m_First);
}

TEST(ConvertingReadTransfer, ArrayElementsAreFoundInAndOutOfOrder)
{
    Strings source;
    // Gives "a", "bb" and so on up to eight times 'h', so each element has its own length and a
    // wrong position yields wrong text.
    for (int i = 0; i < 8; ++i)
        source.items.push_back(CoreString(size_t(i + 1), char('a' + i)));
    StoredData stored = Store(source);
    Strings read;
    ReadConvertedValue(read, stored.tree, stored.bytes);
    EXPECT_EQ(source.items, read.items);

    // A routine that goes back to an earlier element walks from the array's start again.
    std::vector<CoreString> picked;
    dynamic_array<UInt8> data(stored.bytes.begin(), stored.bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(0, kMemTempAlloc, stored.tree.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    ASSERT_TRUE(transfer.BeginRoot("Strings"));
    ASSERT_EQ(ConvertingReadTransfer::kFieldMatchesType, transfer.BeginField("items", "vector", nullptr, false));
    SInt32 count = 0;
    ASSERT_TRUE(transfer.BeginArray("Array", "Array", count));
    EXPECT_EQ(8, count);
    // Stops after six of the eight elements; the array can be closed early because later positions
    // do not depend on where reading ended.
    for (int i = 0; i < 6; ++i)
    {
        CoreString element;
        transfer.Transfer(element, "data");
        picked.push_back(element);
    }
    // Closes the array but leaves "items" open, so it can be opened again below with its element
    // index back at 0.
    transfer.EndArray();
    ASSERT_TRUE(transfer.BeginArray("Array", "Array", count));
    CoreString first;
    transfer.Transfer(first, "data");
    transfer.EndArray();
    transfer.EndField();
    transfer.EndField();
    EXPECT_TRUE(transfer.DidReadLastField());
    EXPECT_EQ("ffffff", picked[5]);
    EXPECT_EQ("a", first);
}

TEST(ConvertingReadTransfer, VersionsAndRootName)
{
    Holder<SInt32> source;
    StoredData stored = Store(source);
    // Node 0 is the root, the field the version checks below apply to.
    stored.tree.GetNode(0).m_Version = 2;
    dynamic_array<UInt8> data(stored.bytes.begin(), stored.bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(0, kMemTempAlloc, stored.tree.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    {
        LogCapture log;
        log.ExpectError("name != m_OldBaseType.Name ()");
        // The name differs from the stored root's, which logs the error but still opens the root.
        EXPECT_EQ(ConvertingReadTransfer::kFieldMatchesType, transfer.BeginField("Other", "Holder", nullptr, true));
    }
    EXPECT_FALSE(transfer.IsVersionAtMost(1));
    EXPECT_TRUE(transfer.IsVersionAtMost(2));
    EXPECT_TRUE(transfer.IsVersion(2));
    // A field expects version 1 until told otherwise, which would not match the stored 2.
    transfer.SetVersion(2);
    EXPECT_TRUE(transfer.IsCurrentVersion());
    // Nothing was opened, so no EndField follows and the next request still searches the root.
    EXPECT_EQ(ConvertingReadTransfer::kFieldAbsent, transfer.BeginField("m_Nothing", "int", nullptr, false));
    EXPECT_FALSE(transfer.DidReadLastField());
    ConversionFunction conversion = nullptr;
    EXPECT_EQ(ConvertingReadTransfer::kFieldConverted, transfer.BeginField("m_Value", "UInt8", &conversion, false));
    EXPECT_NE(nullptr, conversion);
    transfer.EndField();
    // Opens the same field again, now under its stored type; its size is fixed, so it can be read
    // directly.
    EXPECT_EQ(ConvertingReadTransfer::kFieldFastPath, transfer.BeginField("m_Value", "int", nullptr, false));
    transfer.EndField();
    transfer.EndField();
}

TEST(ConvertingReadTransfer, CorruptStoredCountsStopAtTheObjectsEnd)
{
    Strings source;
    source.items = {"one", "two"};
    StoredData stored = Store(source);
    // The stored count claims far more elements than the data holds.
    const SInt32 huge = 0x7FFFFFFF;
    // The array's count is the first thing stored, so these four bytes replace the 2.
    std::memcpy(stored.bytes.data(), &huge, 4);
    LogCapture log;
    for (int i = 0; i < 2; ++i)
        log.ExpectError(
            "The file 'MemoryStream' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]");
    Strings read;
    // A rejected count is treated as 0 and empties the container, whereas an absent array would
    // have left this element in place.
    read.items = {"kept"};
    ReadConvertedValue(read, stored.tree, stored.bytes);
    EXPECT_TRUE(read.items.empty());
}
