#include "Runtime/Core/Files/StreamedResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace StreamedResourceTestsDetail
{
// Lists the fields a transfer visits, as "name:type", and "align" for each alignment.
struct FieldRecorder
{
    void Transfer(CoreString&, const char* name) { fields.push_back(std::string(name) + ":string"); }
    void Transfer(UInt64&, const char* name) { fields.push_back(std::string(name) + ":UInt64"); }
    void Align() { fields.push_back("align"); }

    std::vector<std::string> fields;
};

// The binary layout: a string as its 32-bit length and its characters, a UInt64 as 8 bytes
// (fully reversed when swapped); Align pads with zeros to a multiple of 4.
template<bool Reading>
struct ByteTransfer
{
    void Transfer(CoreString& text, const char* name)
    {
        UInt32 length = UInt32(text.size());
        Bytes(&length, 4, false);
        text.resize(length);
        Bytes(text.data(), length, false);
    }
    void Transfer(UInt64& value, const char* name) { Bytes(&value, 8, swapped); }
    void Align()
    {
        UInt8 zero = 0;
        while (position % 4 != 0)
            Bytes(&zero, 1, false);
    }

    void Bytes(void* data, size_t size, bool reverse)
    {
        UInt8* p = static_cast<UInt8*>(data);
        if (Reading)
            std::memcpy(p, bytes.data() + position, size);
        else
            bytes.insert(bytes.end(), p, p + size);
        if (reverse)
            std::reverse(p, p + size);
        position += size;
    }

    std::vector<UInt8> bytes;
    size_t position = 0;
    bool swapped = false;
};
} // namespace StreamedResourceTestsDetail

TEST(StreamedResource, TransfersSourceAlignedThenOffsetAndSize)
{
    using namespace StreamedResourceTestsDetail;
    StreamedResource resource{"sounds/a", 0x0102030405060708ull, 300};
    FieldRecorder recorder;
    resource.Transfer(recorder);
    EXPECT_EQ((std::vector<std::string>{"m_Source:string", "align", "m_Offset:UInt64", "m_Size:UInt64"}),
              recorder.fields);
    EXPECT_STREQ("StreamedResource", StreamedResource::GetTypeString());

    // A five-character source is padded with three zeros before the two 8-byte values.
    resource.m_Source = "abcde";
    ByteTransfer<false> writer;
    resource.Transfer(writer);
    const std::vector<UInt8> expected = {5, 0, 0, 0, 'a', 'b', 'c',  'd', 'e', 0, 0, 0, 8, 7,
                                         6, 5, 4, 3, 2,   1,   0x2C, 1,   0,   0, 0, 0, 0, 0};
    EXPECT_EQ(expected, writer.bytes);

    ByteTransfer<true> reader;
    reader.bytes = writer.bytes;
    StreamedResource read;
    read.Transfer(reader);
    EXPECT_EQ(resource, read);
    EXPECT_EQ(writer.bytes.size(), reader.position);

    // Byte-swapped data: each UInt64 is stored fully reversed.
    ByteTransfer<true> swappedReader;
    swappedReader.swapped = true;
    swappedReader.bytes = writer.bytes;
    std::reverse(swappedReader.bytes.begin() + 12, swappedReader.bytes.begin() + 20);
    std::reverse(swappedReader.bytes.begin() + 20, swappedReader.bytes.end());
    StreamedResource swappedRead;
    swappedRead.Transfer(swappedReader);
    EXPECT_EQ(resource, swappedRead);
}

TEST(StreamedResource, EqualWhenSourceOffsetAndSizeAreEqual)
{
    const StreamedResource base{"data/a.resS", 16, 64};
    struct Case
    {
        StreamedResource other;
        bool equal;
    };
    const Case cases[] = {
        {{"data/a.resS", 16, 64}, true},  {{"data/A.resS", 16, 64}, false}, // the source compares byte for byte
        {{"data/a.resS", 17, 64}, false}, {{"data/a.resS", 16, 65}, false}, {{"", 16, 64}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.equal, base == c.other) << c.other.m_Source << " " << c.other.m_Offset << " " << c.other.m_Size;
        EXPECT_EQ(c.equal, c.other == base);
    }
}
