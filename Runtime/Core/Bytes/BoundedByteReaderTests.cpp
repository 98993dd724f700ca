/*
 * Checks the reader and the writer against known bytes, values, failure kinds and positions.
 * WriteRecord lays out one record with ByteWriter and ReadRecord takes it apart again; both must
 * handle the same fields in the same order, because kRecordValues and kZeroValues are matched to
 * them by index. Over hides whether a reader works on memory or on a PieceSource, so a loop over
 * kWindowSizes holds both to the same expectations. The writer tests compare with byte lists
 * spelled out by hand, so a mistake shared by reader and writer would still show.
 */
#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <string>
#include <vector>

namespace BoundedByteReaderTestsDetail
{
typedef std::vector<UInt8> Bytes;

// Serves its bytes in windows of a few bytes at a time, from a copy it keeps in pieces, as a file
// read through a small buffer does; more bytes can arrive while a reader reads.
class PieceSource final : public ByteWindowSource
{
public:
    PieceSource(const Bytes& bytes, size_t windowSize) : m_Bytes(bytes), m_WindowSize(windowSize) {}

    bool GetWindow(UInt64 position, const UInt8*& bytes, UInt64& size) override
    {
        // The end of the bytes answers false instead of an empty window, so with a window size
        // above 0 a served window holds at least one byte.
        if (position >= m_Bytes.size())
            return false;
        // A fresh buffer for every window: a reader that kept an old one would read freed memory.
        const size_t count = std::min<size_t>(m_WindowSize, m_Bytes.size() - size_t(position));
        // The new block is allocated before the assignment frees the old one, so two successive
        // windows never share an address.
        m_Buffer = std::make_unique<UInt8[]>(count);
        std::copy(m_Bytes.begin() + position, m_Bytes.begin() + position + count, m_Buffer.get());
        bytes = m_Buffer.get();
        // Near the end a window is shorter than m_WindowSize: position 5 of 6 bytes with windows
        // of 4 gives a single byte.
        size = count;
        return true;
    }
    UInt64 GetAvailableSize() override { return m_Bytes.size(); }

    // This may reallocate m_Bytes, but the window last served stays intact because it lies in
    // m_Buffer.
    void Arrive(const Bytes& more) { m_Bytes.insert(m_Bytes.end(), more.begin(), more.end()); }

private:
    Bytes m_Bytes;
    size_t m_WindowSize;
    std::unique_ptr<UInt8[]> m_Buffer;
};

// A copy of the bytes in memory, or from a source in windows of the given size (0: memory).
struct Over
{
    // The reader is pointed at the member copy, not at the argument: callers pass temporaries that
    // are gone once the constructor returns.
    Over(const Bytes& data, ByteOrder order, size_t windowSize = 0) : bytes(data)
    {
        if (windowSize == 0)
            reader = std::make_unique<BoundedByteReader>(bytes.data(), bytes.size(), order);
        else
        {
            source = std::make_unique<PieceSource>(bytes, windowSize);
            reader = std::make_unique<BoundedByteReader>(*source, order);
        }
    }
    // Declared ahead of the source and the reader, so it is destroyed after them; the reader may
    // hold a pointer into it.
    Bytes bytes;
    std::unique_ptr<PieceSource> source;
    std::unique_ptr<BoundedByteReader> reader;
};

// 0 reads from memory, 1 splits every value of more than one byte across windows, 3 puts window
// edges at odd places inside fields, and 64 holds the whole 50-byte record in one window.
const size_t kWindowSizes[] = {0, 1, 3, 64};
const ByteOrder kOrders[] = {ByteOrder::kLittleEndian, ByteOrder::kBigEndian};

const char* OrderName(ByteOrder order)
{
    return order == ByteOrder::kBigEndian ? "big-endian" : "little-endian";
}

Bytes ToBytes(const dynamic_array<UInt8>& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// A record with a field of every kind. The reader's answer is each field's value as text.
struct RecordField
{
    const char* name;
    size_t end; // byte offset after the field
};

std::vector<RecordField> WriteRecord(ByteWriter& writer)
{
    std::vector<RecordField> fields;
    // Called after the write, so the recorded position is the field's end. The ends run 1, 3, 7,
    // 15, 19, 27, 32, 43, 48 and 50.
    auto field = [&](const char* name) { fields.push_back({name, writer.Position()}); };
    writer.WriteU8(0xA1);
    field("u8");
    writer.WriteU16(0xB2C3);
    field("u16");
    writer.WriteS32(-5);
    field("s32");
    writer.WriteU64(0x0102030405060708ull);
    field("u64");
    writer.WriteF32(1.5f);
    field("f32");
    writer.WriteF64(-2.25);
    field("f64");
    writer.WriteNullTerminatedString("name");
    field("nul string");
    writer.WriteCountedString("counted");
    field("counted string");
    // The record is 43 bytes long here, so this adds five zero bytes up to 48. Listing the padding
    // as a field lets a cut inside it be expected like any other.
    writer.Align(8);
    field("align");
    writer.WriteS16(-2);
    field("s16");
    return fields;
}

// Reads to the last field without checking for failure in between, so a truncated record shows
// what the reads after the failure answer too.
std::vector<std::string> ReadRecord(BoundedByteReader& reader)
{
    std::vector<std::string> values;
    values.push_back(std::to_string(reader.ReadU8()));
    values.push_back(std::to_string(reader.ReadU16()));
    values.push_back(std::to_string(reader.ReadS32()));
    values.push_back(std::to_string(reader.ReadU64()));
    values.push_back(std::to_string(reader.ReadF32()));
    values.push_back(std::to_string(reader.ReadF64()));
    std::string text;
    reader.ReadNullTerminatedString(text);
    values.push_back(text);
    // The string still holds the previous field's text here. A failed read that did not clear it
    // would report "name" in this place instead of an empty text.
    reader.ReadCountedString(text);
    values.push_back(text);
    // Padding has no value of its own, so the success of the move stands in for it; the empty text
    // matches the entry in kZeroValues.
    values.push_back(reader.Align(8) ? "aligned" : "");
    values.push_back(std::to_string(reader.ReadS16()));
    return values;
}

const std::vector<std::string> kRecordValues = {"161",
                                                "45763",
                                                "-5",
                                                std::to_string(0x0102030405060708ull),
                                                std::to_string(1.5f),
                                                std::to_string(-2.25),
                                                "name",
                                                "counted",
                                                "aligned",
                                                "-2"};
// What a failed reader answers, field by field. It needs as many entries as kRecordValues, because
// the truncation test joins the front of one to the back of the other.
const std::vector<std::string> kZeroValues = {"0", "0", "0", "0", std::to_string(0.0f), std::to_string(0.0),
                                              "",  "",  "",  "0"};
} // namespace BoundedByteReaderTestsDetail

TEST(BoundedByteReader, ValuesInEitherByteOrder)
{
    const UInt8 bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
    struct Case
    {
        const char* what;
        // Results are widened to 64 bits so that one table covers all the types. Signed reads go
        // through SInt64 first, which keeps the sign: the byte 0xF8 becomes -8, not 248.
        UInt64 (*read)(BoundedByteReader&);
        UInt64 little;
        UInt64 big;
    };
    const Case cases[] = {
        {"u8", [](BoundedByteReader& r) { return UInt64(r.ReadU8()); }, 0x01, 0x01},
        {"u16", [](BoundedByteReader& r) { return UInt64(r.ReadU16()); }, 0x0201, 0x0102},
        {"u32", [](BoundedByteReader& r) { return UInt64(r.ReadU32()); }, 0x04030201, 0x01020304},
        {"u64", [](BoundedByteReader& r) { return r.ReadU64(); }, 0xF807060504030201ull, 0x01020304050607F8ull},
        {"s16", [](BoundedByteReader& r) { return UInt64(SInt64(r.ReadS16())); }, 0x0201, 0x0102},
        {"s8 after a skip",
         [](BoundedByteReader& r) {
             r.Skip(7);
             return UInt64(SInt64(r.ReadS8()));
         },
         UInt64(SInt64(-8)), UInt64(SInt64(-8))},
    };
    for (const Case& c : cases)
    {
        // Fresh readers for each case, because a read moves the position and the expected values
        // are those at offset 0.
        BoundedByteReader little(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
        BoundedByteReader big(bytes, sizeof(bytes), ByteOrder::kBigEndian);
        EXPECT_EQ(c.little, c.read(little)) << c.what;
        EXPECT_EQ(c.big, c.read(big)) << c.what;
        EXPECT_FALSE(little.Failed() || big.Failed()) << c.what;
    }

    // Negative numbers and floats, stored big-endian.
    const UInt8 stored[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x02, 0, 0, 0, 0, 0, 0};
    // The fields take 2 + 4 + 4 + 8 = 18 bytes and lie unpadded, so the s32 starts at offset 2 and
    // the f64 at offset 10. Nothing may remain afterwards.
    BoundedByteReader reader(stored, sizeof(stored), ByteOrder::kBigEndian);
    EXPECT_EQ(-2, reader.ReadS16());
    EXPECT_EQ(-3, reader.ReadS32());
    EXPECT_EQ(1.5f, reader.ReadF32());
    EXPECT_EQ(-2.25, reader.ReadF64());
    EXPECT_EQ(0u, reader.Remaining());
    EXPECT_FALSE(reader.Failed());
}

// Cuts the record at every length from 0 to one byte short of complete. The fields before the cut
// must read normally, the field it falls in must fail, and the later ones must answer zero.
TEST(BoundedByteReader, TruncationAtEveryFieldFailsThatFieldAndEveryOneAfterIt)
{
    using namespace BoundedByteReaderTestsDetail;
    for (ByteOrder order : kOrders)
    {
        dynamic_array<UInt8> written(kMemTempAlloc);
        ByteWriter writer(written, order);
        const std::vector<RecordField> fields = WriteRecord(writer);
        const Bytes record = ToBytes(written);
        // Also guarantees that the search for the failing field below stops: a cut is always
        // smaller than the last field's end.
        ASSERT_EQ(record.size(), fields.back().end);

        for (size_t windowSize : kWindowSizes)
        {
            // The uncut record comes first, so a mismatch in the cuts below can be told from a
            // plain reading error.
            Over whole(record, order, windowSize);
            EXPECT_EQ(kRecordValues, ReadRecord(*whole.reader)) << OrderName(order) << ", windows of " << windowSize;
            EXPECT_FALSE(whole.reader->Failed());

            for (size_t cut = 0; cut < record.size(); ++cut)
            {
                // The first field that does not end within the cut data fails, at its start.
                size_t failing = 0;
                while (fields[failing].end <= cut)
                    ++failing;
                // With a cut at 20, the f32 ends at 19 and still reads, while the f64 would end at
                // 27 and fails. Five real values are then followed by five zero values.
                std::vector<std::string> expected(kRecordValues.begin(), kRecordValues.begin() + failing);
                expected.insert(expected.end(), kZeroValues.begin() + failing, kZeroValues.end());

                Over part(Bytes(record.begin(), record.begin() + cut), order, windowSize);
                const std::string where = std::string(OrderName(order)) + ", windows of " + std::to_string(windowSize) +
                                          ", cut at " + std::to_string(cut) + " inside the " + fields[failing].name;
                EXPECT_EQ(expected, ReadRecord(*part.reader)) << where;
                EXPECT_TRUE(part.reader->IsTruncated()) << where;
                // The failed field consumes nothing and the reads after it do not move either, so
                // the position stays at the end of the last good field: 19 for a cut at 20.
                EXPECT_EQ(failing == 0 ? 0 : fields[failing - 1].end, part.reader->Position()) << where;
            }
        }
    }
}

TEST(BoundedByteReader, FailureSticks)
{
    const UInt8 bytes[] = {'a', 'b', 0, 4, 5, 6, 7, 8};
    BoundedByteReader reader(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
    EXPECT_EQ(0x6261u, reader.ReadU16());
    // Six bytes are left after the first two, so a skip of seven fails and must leave the position
    // at 2 instead of stopping at the end.
    EXPECT_FALSE(reader.Skip(7));
    EXPECT_TRUE(reader.IsTruncated());
    EXPECT_EQ(2u, reader.Position());

    // Every read answers zero although the bytes are there; nothing moves; moving back does not
    // clear the failure.
    std::string text = "kept?";
    // A NUL lies right at position 2, so a reader that had not failed would return true with an
    // empty text here. The return value is what shows the failure.
    EXPECT_FALSE(reader.ReadNullTerminatedString(text));
    EXPECT_EQ("", text);
    UInt8 buffer[3] = {9, 9, 9};
    EXPECT_FALSE(reader.ReadBytes(buffer, 3));
    // The nines make an untouched buffer visible: a failed read has to overwrite the whole
    // destination with zeros.
    EXPECT_EQ(0, buffer[0] | buffer[1] | buffer[2]);
    reader.Seek(0);
    // The byte at offset 0 is 'a', so a zero can only come from the failure that outlived the
    // seek.
    EXPECT_EQ(0u, reader.ReadU8());
    UInt32 value = 7;
    EXPECT_FALSE(reader.Read(value));
    EXPECT_EQ(0u, value);
    EXPECT_FALSE(reader.CanHold(0, 1));
    EXPECT_FALSE(reader.Align(4));
    // Skipping nothing, like asking room for no records above, would succeed on a reader that has
    // not failed.
    EXPECT_FALSE(reader.Skip(0));

    // The first failure is the one reported.
    reader.Fail();
    EXPECT_EQ(ByteReadFailure::kTruncated, reader.GetFailure());
    BoundedByteReader invalid(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
    EXPECT_FALSE(invalid.CanHold(-1, 1));
    // The first eight bytes are there and not all zero, so the zero result shows that the negative
    // count stopped the reading. The second read would run past the end, yet the failure must stay
    // kInvalid and not turn into kTruncated.
    EXPECT_EQ(0u, invalid.ReadU64() | invalid.ReadU64());
    EXPECT_EQ(ByteReadFailure::kInvalid, invalid.GetFailure());
}

TEST(BoundedByteReader, NullTerminatedStrings)
{
    using namespace BoundedByteReaderTestsDetail;
    struct Case
    {
        // Cases containing a NUL pass their length explicitly, since construction from a bare
        // literal would stop at the first NUL.
        std::string bytes;
        // Counts characters without the NUL: "abcde" passes a limit of 5 although it takes six
        // bytes.
        size_t maxLength;
        UnterminatedString unterminated;
        bool read;
        std::string text;
        ByteReadFailure failure;
        // A string read up to its NUL moves past it, so "abc" ends at 4. One ended by the data has
        // no NUL to step over and ends at 3. A failed read stays at 0.
        UInt64 position;
    };
    const size_t kAny = SIZE_MAX;
    const UnterminatedString kCut = UnterminatedString::kTruncated;
    const UnterminatedString kAtEnd = UnterminatedString::kEndsAtEnd;
    const Case cases[] = {
        {std::string("abc\0rest", 8), kAny, kCut, true, "abc", ByteReadFailure::kNone, 4},
        {std::string("\0", 1), kAny, kCut, true, "", ByteReadFailure::kNone, 1},
        {"abc", kAny, kCut, false, "", ByteReadFailure::kTruncated, 0},
        {"", kAny, kCut, false, "", ByteReadFailure::kTruncated, 0},
        {"abc", kAny, kAtEnd, true, "abc", ByteReadFailure::kNone, 3},
        {"", kAny, kAtEnd, true, "", ByteReadFailure::kNone, 0},
        {std::string("abcde\0", 6), 5, kCut, true, "abcde", ByteReadFailure::kNone, 6},
        {std::string("abcdef\0", 7), 5, kCut, false, "", ByteReadFailure::kInvalid, 0},
        // Too long is known before the NUL (or the end) is: the data is wrong, not short.
        {"abcdefgh", 5, kCut, false, "", ByteReadFailure::kInvalid, 0},
        {"abcdefgh", 5, kAtEnd, false, "", ByteReadFailure::kInvalid, 0},
    };
    for (const Case& c : cases)
    {
        for (size_t windowSize : kWindowSizes)
        {
            Over over(Bytes(c.bytes.begin(), c.bytes.end()), ByteOrder::kBigEndian, windowSize);
            // Text from before the call must not survive a failed read, which is expected to leave
            // the string empty.
            std::string text = "previous";
            EXPECT_EQ(c.read, over.reader->ReadNullTerminatedString(text, c.maxLength, c.unterminated))
                << c.bytes << " " << windowSize;
            EXPECT_EQ(c.text, text) << c.bytes << " " << windowSize;
            EXPECT_EQ(c.failure, over.reader->GetFailure()) << c.bytes << " " << windowSize;
            EXPECT_EQ(c.position, over.reader->Position()) << c.bytes << " " << windowSize;
        }
    }
}

TEST(BoundedByteReader, CountedStringsLongerThanWhatIsLeftFailBeforeAllocating)
{
    using namespace BoundedByteReaderTestsDetail;
    struct Case
    {
        Bytes bigEndian; // the length field as stored big-endian; the little-endian case reverses it
        // The limit is judged before the remaining bytes: a length of 0xFFFFFFFF with a limit of 2
        // is kInvalid, although the data is too short for it as well.
        size_t maxLength;
        bool read;
        std::string text;
        ByteReadFailure failure;
    };
    const Case cases[] = {
        {{0, 0, 0, 3, 'a', 'b', 'c', 'd'}, SIZE_MAX, true, "abc", ByteReadFailure::kNone},
        {{0, 0, 0, 0}, SIZE_MAX, true, "", ByteReadFailure::kNone},
        {{0, 0, 0, 4, 'a', 'b', 'c'}, SIZE_MAX, false, "", ByteReadFailure::kTruncated},
        // Four gigabytes announced by seven bytes: refused without reserving them.
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, SIZE_MAX, false, "", ByteReadFailure::kTruncated},
        {{0, 0, 0}, SIZE_MAX, false, "", ByteReadFailure::kTruncated},
        {{0, 0, 0, 3, 'a', 'b', 'c'}, 2, false, "", ByteReadFailure::kInvalid},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 2, false, "", ByteReadFailure::kInvalid},
    };
    for (const Case& c : cases)
    {
        for (ByteOrder order : kOrders)
        {
            Bytes bytes = c.bigEndian;
            // Only the length field depends on the byte order; the characters stay as they are.
            // The three-byte case has no complete length to reverse.
            if (order == ByteOrder::kLittleEndian && bytes.size() >= 4)
                std::reverse(bytes.begin(), bytes.begin() + 4);
            for (size_t windowSize : kWindowSizes)
            {
                Over over(bytes, order, windowSize);
                const std::string where = std::string(OrderName(order)) + ", " + std::to_string(bytes.size()) +
                                          " bytes, windows of " + std::to_string(windowSize);
                // ReadRecord covers std::string, so this test uses CoreString to cover the other
                // string type.
                CoreString text("previous");
                EXPECT_EQ(c.read, over.reader->ReadCountedString(text, c.maxLength)) << where;
                EXPECT_EQ(c.text, text.c_str()) << where;
                EXPECT_EQ(c.failure, over.reader->GetFailure()) << where;
                // A good read consumes the four length bytes and the characters, 7 for "abc". A
                // failed one goes back in front of the length, even where the length itself could
                // be read.
                EXPECT_EQ(c.read ? 4 + c.text.size() : 0u, over.reader->Position()) << where;
            }
        }
    }
}

TEST(BoundedByteReader, CountsAndAlignment)
{
    struct Case
    {
        // A count of 2^62 with records of 8 bytes comes to 2^65, which wraps to 0 in 64 bits. A
        // check that simply multiplied would accept it.
        SInt64 count;
        // May be 0: such records take no room, so any count that is not negative fits, and the
        // check must not divide by this size.
        UInt64 recordSize;
        bool fits;
    };
    // Ten bytes left after the first two.
    const Case cases[] = {
        {0, 25, true},
        {5, 2, true},
        {6, 2, false},
        {-1, 1, false},
        {1, 11, false},
        {1, 10, true},
        {SInt64(1) << 62, 8, false},
        {1000, 0, true},
    };
    const UInt8 bytes[12] = {};
    for (const Case& c : cases)
    {
        BoundedByteReader reader(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
        // Room is measured from the position, not from the whole data: six records of 2 bytes
        // would fit in 12 bytes but not in the 10 left.
        reader.Skip(2);
        EXPECT_EQ(c.fits, reader.CanHold(c.count, c.recordSize)) << c.count << " of " << c.recordSize;
        // A count that does not fit is reported as wrong data, not as a truncated read.
        EXPECT_EQ(c.fits ? ByteReadFailure::kNone : ByteReadFailure::kInvalid, reader.GetFailure())
            << c.count << " of " << c.recordSize;
    }

    // Alignment counts from the start of the data; padding past the end is a truncated read.
    BoundedByteReader reader(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
    EXPECT_TRUE(reader.Align(4));
    EXPECT_EQ(0u, reader.Position());
    reader.ReadU8();
    EXPECT_TRUE(reader.Align(4));
    EXPECT_EQ(4u, reader.Position());
    EXPECT_TRUE(reader.Skip(5));
    // From 9 to 16 takes seven bytes and only three are left, so the position has to stay at 9.
    EXPECT_FALSE(reader.Align(16));
    EXPECT_TRUE(reader.IsTruncated());
    EXPECT_EQ(9u, reader.Position());

    // A seek past the end fails the next read, not the move: a zero-byte read there still works.
    BoundedByteReader seeking(bytes, sizeof(bytes), ByteOrder::kLittleEndian);
    seeking.Seek(100);
    // The position is now beyond the size, so a plain subtraction would wrap to a huge number; the
    // answer has to be 0.
    EXPECT_EQ(0u, seeking.Remaining());
    EXPECT_TRUE(seeking.ReadBytes(nullptr, 0));
    EXPECT_FALSE(seeking.Failed());
    EXPECT_EQ(0u, seeking.ReadU8());
    EXPECT_TRUE(seeking.IsTruncated());
}

TEST(BoundedByteReader, SourceThatIsStillGrowing)
{
    using namespace BoundedByteReaderTestsDetail;
    // The 9 is an ordinary value, not a length. Windows of four bytes put it in the first window
    // and the unfinished string in the second.
    PieceSource source(Bytes{0, 0, 0, 9, 'n', 'a'}, 4);
    {
        BoundedByteReader reader(source, ByteOrder::kBigEndian);
        EXPECT_EQ(9u, reader.ReadU32());
        EXPECT_EQ(2u, reader.Remaining());
        std::string text;
        EXPECT_FALSE(reader.ReadNullTerminatedString(text));
        EXPECT_TRUE(reader.IsTruncated());
    }
    // Once more has arrived a new reader gets further.
    source.Arrive(Bytes{'m', 'e', 0});
    // A new reader is needed because the failure of the earlier one would stick. It starts again
    // at 0, reads the 9 and then finds "name" complete with its NUL.
    BoundedByteReader reader(source, ByteOrder::kBigEndian);
    EXPECT_EQ(9u, reader.ReadU32());
    std::string text;
    EXPECT_TRUE(reader.ReadNullTerminatedString(text));
    EXPECT_EQ("name", text);
    EXPECT_EQ(0u, reader.Remaining());
}

TEST(ByteWriter, WritesEveryKindInEitherByteOrder)
{
    using namespace BoundedByteReaderTestsDetail;
    struct Case
    {
        ByteOrder order;
        // Fifty bytes for each order. Between the two lists only the numbers and the string's
        // length field are reversed; characters and padding are the same.
        Bytes expected;
    };
    const Case cases[] = {
        {ByteOrder::kBigEndian,
         {0xA1, 0xB2, 0xC3, 0xFF, 0xFF, 0xFF, 0xFB, 1,   2,   3, 4,   5,   6,   7,   8,    0x3F, 0xC0,
          0,    0,    0xC0, 0x02, 0,    0,    0,    0,   0,   0, 'n', 'a', 'm', 'e', 0,    0,    0,
          0,    7,    'c',  'o',  'u',  'n',  't',  'e', 'd', 0, 0,   0,   0,   0,   0xFF, 0xFE}},
        {ByteOrder::kLittleEndian,
         {0xA1, 0xC3, 0xB2, 0xFB, 0xFF, 0xFF, 0xFF, 8,   7,    6,    5,   4,   3,   2,   1,    0,   0,
          0xC0, 0x3F, 0,    0,    0,    0,    0,    0,   0x02, 0xC0, 'n', 'a', 'm', 'e', 0,    7,   0,
          0,    0,    'c',  'o',  'u',  'n',  't',  'e', 'd',  0,    0,   0,   0,   0,   0xFE, 0xFF}},
    };
    for (const Case& c : cases)
    {
        // Appended behind bytes already there: alignment counts from the writer's start.
        dynamic_array<UInt8> out(kMemTempAlloc);
        // This byte makes the two ways of counting differ: the writer is at 43 when it aligns and
        // adds five bytes, while the array holds 44 and would need only four.
        out.push_back(0x55);
        ByteWriter writer(out, c.order);
        WriteRecord(writer);
        EXPECT_FALSE(writer.Failed());
        EXPECT_EQ(c.expected.size(), writer.Position());
        EXPECT_EQ(0x55, out[0]);
        EXPECT_EQ(c.expected, Bytes(out.begin() + 1, out.end())) << OrderName(c.order);
    }
}

TEST(ByteWriter, SpanThatIsFullFailsAndWritesNothingMore)
{
    UInt8 span[7] = {9, 9, 9, 9, 9, 9, 9};
    ByteWriter writer(span, sizeof(span), ByteOrder::kBigEndian);
    EXPECT_TRUE(writer.WriteU32(0x01020304));
    // Three bytes are left and four are needed. None may be written, so the nines at the end must
    // survive.
    EXPECT_FALSE(writer.WriteU32(0x05060708));
    EXPECT_TRUE(writer.Failed());
    // What would still fit is refused too: the record is already wrong.
    EXPECT_FALSE(writer.WriteU8(0x0A));
    EXPECT_FALSE(writer.WriteNullTerminatedString(""));
    EXPECT_EQ(4u, writer.Position());
    const UInt8 expected[7] = {1, 2, 3, 4, 9, 9, 9};
    EXPECT_TRUE(std::equal(span, span + 7, expected));

    // Four characters and the NUL fill the span exactly, which is not a failure; only the next
    // byte is.
    UInt8 exact[5] = {};
    ByteWriter fits(exact, sizeof(exact), ByteOrder::kLittleEndian);
    EXPECT_TRUE(fits.WriteNullTerminatedString("abcd"));
    EXPECT_FALSE(fits.Failed());
    EXPECT_FALSE(fits.WriteZeros(1));
}
