/*
 * Checks the transfer handlers, the status rules and the header text with tables of cases and
 * small bodies whose numbers can be followed by hand. Handlers are created with ORVEX_NEW under
 * kMemWebRequest because their Release deletes them under that label. The total of response bytes
 * is shared by the whole process: the memory test sets its own maximum, puts the previous one
 * back, and expects a total of 0 at the end of each case, so a buffer left alive by an earlier
 * test would make it fail.
 */
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"
#include "Runtime/Platform/iPhone/WebRequest/TransferHandlers.h"
#include "Runtime/Platform/iPhone/WebRequest/WebForm.h"

#include "Tools/TestSupport/ProcessMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

TEST(StatusHelper, KnowsRedirectsFinalResponsesAndErrors)
{
    // The rows stand on both sides of each limit: 307 and 308 for the end of the redirects, 399
    // and 400 for the start of the errors, with 304 and 306 as the exceptions inside the redirect
    // range.
    const struct
    {
        int code;
        bool redirect;
        bool final;
        bool error;
    } cases[] = {
        {100, false, false, false}, {101, false, false, false}, {200, false, true, false}, {300, true, false, false},
        {301, true, false, false},  {302, true, false, false},  {303, true, false, false}, {304, false, true, false},
        {305, true, false, false},  {306, false, true, false},  {307, true, false, false}, {308, false, true, false},
        {399, false, true, false},  {400, false, true, true},   {404, false, true, true},  {503, false, true, true},
    };
    for (const auto& c : cases)
    {
        StatusHelper status;
        EXPECT_EQ(0, status.SetStatusCode(c.code));
        EXPECT_EQ(c.redirect, status.IsRedirect()) << c.code;
        EXPECT_EQ(c.final, status.IsFinal()) << c.code;
        EXPECT_EQ(c.error, status.IsError()) << c.code;
    }
}

TEST(UploadHandlerRaw, ReadsItsCopyInPiecesAndReportsNoDataAsMinusOne)
{
    const char body[] = "0123456789";
    UploadHandlerRaw* upload = ORVEX_NEW(UploadHandlerRaw, kMemWebRequest)(body, 10);
    // Zeroed so that the ten digits end in a NUL for EXPECT_STREQ; the length of 10 leaves the
    // literal's own NUL out of the upload.
    char out[16] = {};
    EXPECT_EQ(0.0f, upload->GetProgress());
    // Two elements of 2 bytes take 4 of the 10 bytes, which leaves 6 and a progress of 4 / 10.
    EXPECT_EQ(4, upload->Read(out, 2, 2));
    EXPECT_EQ(6u, upload->GetRemaining());
    EXPECT_FLOAT_EQ(0.4f, upload->GetProgress());
    // Asks for 100 bytes and gets the 6 that are left. The next read gives 0 rather than -1,
    // because the handler still holds data.
    EXPECT_EQ(6, upload->Read(out + 4, 1, 100));
    EXPECT_EQ(0, upload->Read(out, 1, 1));
    EXPECT_STREQ(body, out);
    upload->Reset();
    EXPECT_EQ(0u, upload->GetPosition());
    upload->Release();

    UploadHandlerRaw* none = ORVEX_NEW(UploadHandlerRaw, kMemWebRequest)(body, 0);
    EXPECT_EQ(-1, none->Read(out, 1, 1));
    EXPECT_EQ(1.0f, none->GetProgress());
    none->Release();
}

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthAndReservesNoMoreThanItsCap)
{
    // The maximum of 1 GiB lies above the 900000000 bytes announced below, so kMaxReservation is
    // the limit that applies, not the maximum body size.
    DownloadHandlerBuffer* buffer = ORVEX_NEW(DownloadHandlerBuffer, kMemWebRequest)(1u << 30);
    const char bytes[25] = {};
    EXPECT_EQ(25u, buffer->ReceiveData(bytes, 25));
    EXPECT_EQ(0.5f, buffer->GetProgress()) << "no length announced";
    buffer->ReceiveContentLength(100);
    EXPECT_FLOAT_EQ(0.25f, buffer->GetProgress());
    // A second announcement replaces the first. The expected size keeps the full number while the
    // room counted stops at 1 MiB.
    buffer->ReceiveContentLength(900000000);
    EXPECT_EQ(900000000u, buffer->GetExpectedSize());
    EXPECT_LE(buffer->GetReserved(), size_t(DownloadHandlerBuffer::kMaxReservation));
    buffer->CompleteContent();
    EXPECT_EQ(1.0f, buffer->GetProgress());
    EXPECT_EQ(25u, buffer->GetSize());
    buffer->Release();

    // 25 bytes fit into 30. Another 6 would make 31 and are refused without changing the size, so
    // the 5 after them fill the body exactly.
    DownloadHandlerBuffer* small = ORVEX_NEW(DownloadHandlerBuffer, kMemWebRequest)(30);
    EXPECT_EQ(25u, small->ReceiveData(bytes, 25));
    EXPECT_EQ(0u, small->ReceiveData(bytes, 6)) << "beyond the maximum body size";
    EXPECT_EQ(5u, small->ReceiveData(bytes, 5));
    EXPECT_EQ(30u, small->GetSize());
    small->Release();
}

namespace TransferHandlersTests
{
using testsupport::ProcessStatusBytes;
using testsupport::ResetPeakResident;
} // namespace TransferHandlersTests

// Bodies fed until refused (endless responses): the memory they hold at their peak stays within
// what they may keep together plus a small margin, and a finished body keeps only its bytes' room.
TEST(DownloadHandlerBuffer, BodiesGrowInPlaceAndHoldNoMoreMemoryThanTheirCaps)
{
    using namespace TransferHandlersTests;
    const size_t kMiB = size_t(1) << 20;
    // The single body is stopped by its own cap of 64 MiB, far below its total. The 16 bodies
    // could reach 256 MiB by their caps, so there the total of 96 MiB stops them.
    const struct
    {
        int bodies;
        UInt32 cap;
        UInt32 total;
    } cases[] = {
        {1, UInt32(64 * kMiB), UInt32(512 * kMiB)},
        {16, UInt32(16 * kMiB), UInt32(96 * kMiB)},
    };
    if (!ResetPeakResident())
        GTEST_SKIP() << "the peak resident memory cannot be reset here";
    const UInt32 previousTotal = GetWebRequestMaxTotalBodySize();
    // The odd 123 bytes keep chunks from lining up with pages or growth steps: 63 chunks fit into
    // 64 MiB and the 64th is refused whole.
    const std::vector<UInt8> chunk(kMiB + 123, 0x5A);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bodies);
        SetWebRequestMaxTotalBodySize(c.total);
        // Reset for each case, or the peak of the case before would still count in this one.
        ResetPeakResident();
        const size_t before = ProcessStatusBytes("VmRSS");
        std::vector<DownloadHandlerBuffer*> buffers;
        for (int i = 0; i < c.bodies; ++i)
            buffers.push_back(ORVEX_NEW(DownloadHandlerBuffer, kMemWebRequest)(c.cap));
        size_t kept = 0;
        std::vector<const UInt8*> places(buffers.size(), nullptr);
        // Each round offers every buffer one chunk, so the bodies grow side by side and compete
        // for the total. The loop ends after a round in which none took anything.
        for (bool progress = true; progress;)
        {
            progress = false;
            for (size_t i = 0; i < buffers.size(); ++i)
            {
                DownloadHandlerBuffer* buffer = buffers[i];
                const UInt32 taken = buffer->ReceiveData(chunk.data(), UInt32(chunk.size()));
                // The bytes never move: a growth that moved them would hold the old copy and the new.
                if (places[i] == nullptr)
                    places[i] = buffer->GetData();
                EXPECT_EQ(places[i], buffer->GetData());
                kept += taken;
                progress = progress || taken != 0;
                EXPECT_LE(GetWebRequestBodyBytesInUse(), size_t(c.total));
            }
        }
        const size_t allowed = std::min(size_t(c.bodies) * c.cap, size_t(c.total));
        EXPECT_LE(kept, allowed);
        // The lower bound catches a handler that refuses too early. A body can stop short by the
        // chunk it refused, and its last growth can hold up to a step of room that no byte fills,
        // so both are allowed for each body.
        EXPECT_GE(kept + size_t(c.bodies) * chunk.size(),
                  allowed - size_t(c.bodies) * DownloadHandlerBuffer::kGrowthStep);
#if !defined(ORVEX_SANITIZER_BUILD)
        // Sanitizers keep shadow memory beside what the program touches, so the process's peak says
        // nothing of the bodies there; the bytes' places above still show that none was copied.
        const size_t peak = ProcessStatusBytes("VmHWM");
        EXPECT_LE(peak - before, allowed + 16 * kMiB);
#else
        (void)before;
#endif
        for (DownloadHandlerBuffer* buffer : buffers)
        {
            buffer->CompleteContent();
            // In the first round each body counts 17 steps, 17 MiB for all 16, which is within the
            // total. So every body holds at least one chunk and the index does not wrap below 0.
            EXPECT_EQ(UInt8(0x5A), buffer->GetData()[buffer->GetSize() - 1]);
            // Rounding up adds less than a whole step, hence the strict comparison.
            EXPECT_LT(buffer->GetReserved(), size_t(buffer->GetSize()) + DownloadHandlerBuffer::kGrowthStep);
            buffer->Release();
        }
        EXPECT_EQ(0u, GetWebRequestBodyBytesInUse());
    }
    SetWebRequestMaxTotalBodySize(previousTotal);
}

TEST(HTTPHeaderFields, ParsesTheConnectionsTextAndWritesItBackInCaseInsensitiveOrder)
{
    // The rows cover lines ended by LF, by CRLF or by the end of the text; a repeated name, where
    // the first spelling and the last value stay; white space, dropped before a value but kept
    // after it; a split at the first colon only; and lines without a colon, which are dropped.
    const struct
    {
        const char* text;
        const char* expected; // ToText afterwards
    } cases[] = {
        {"Status: HTTP/1.1 200 OK\nContent-Type: text/plain\n",
         "Content-Type: text/plain\r\nStatus: HTTP/1.1 200 OK\r\n"},
        {"Status: HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
         "Content-Type: text/plain\r\nStatus: HTTP/1.1 200 OK\r\n"},
        {"a: 1\nB: 2\nc: 3", "a: 1\r\nB: 2\r\nc: 3\r\n"},
        {"x-thing: one\nX-Thing: two\n", "x-thing: two\r\n"},
        {"Empty:\nSpaced:   value  \n", "Empty: \r\nSpaced: value  \r\n"},
        {"Url: http://host:80/p\n", "Url: http://host:80/p\r\n"},
        {"no colon here\nName: v\ntrailing text", "Name: v\r\n"},
        {" \t\r\n", ""},
        {"", ""},
        {"ab: 1\na: 2\nAb: 3\n", "a: 2\r\nab: 3\r\n"},
    };
    for (const auto& c : cases)
    {
        HTTPHeaderFields headers;
        headers.Parse(c.text);
        EXPECT_EQ(c.expected, headers.ToText()) << c.text;
    }

    HTTPHeaderFields headers;
    headers.Set("content-type", "a");
    headers.Set("Content-Type", "b");
    ASSERT_EQ(1u, headers.Size());
    EXPECT_EQ("content-type", headers.begin()->first);
    EXPECT_EQ("b", *headers.Find("CONTENT-TYPE"));
    EXPECT_EQ(nullptr, headers.Find("Content"));
    // Only A-Z fold: bytes above 127 compare as they are.
    headers.Set("\xc3\x84", "upper");
    headers.Set("\xc3\xa4", "lower");
    // The two names differ in their second byte, so they stay separate and make 3 with
    // content-type.
    EXPECT_EQ(3u, headers.Size());
}

// A server's CR or NUL inside a header line (the line ends at its LF) would end the line in the
// text the web request reads back: a header it never sent, or every later header lost.
TEST(HTTPHeaderFields, LineEndsAndNullsInsideAFieldAreKeptAsSpaces)
{
    using namespace std::string_literals;
    HTTPHeaderFields headers;
    headers.Add("X-Injected", "a\rSet-Cookie: evil");
    // The s suffix gives the string its full length; as a plain literal it would end at the NUL.
    headers.Add("Nul\0led"s, "v\0w"s);
    headers.Add("Folded", "one");
    // Continues the field added last. CR and LF become one space each, which is why two spaces
    // stand before Location in the expected text.
    headers.AppendToLast(" two\r\nLocation: elsewhere");
    headers.Set("Set", "x\ny");
    const std::string text = headers.ToText();
    EXPECT_EQ("Folded: one two  Location: elsewhere\r\nNul led: v w\r\nSet: x y\r\nX-Injected: a Set-Cookie: evil\r\n",
              text);
    const std::map<std::string, std::string> read = ParseHeaderText(text);
    // Four fields were written, so a fifth here would mean that a value had broken out into a line
    // of its own.
    EXPECT_EQ(4u, read.size());
    EXPECT_EQ(0u, read.count("SET-COOKIE"));
    EXPECT_EQ(0u, read.count("LOCATION"));

    // Parsed text: a NUL before the value is skipped with the white space there, and what is
    // written parses back the same.
    HTTPHeaderFields parsed;
    parsed.Parse("E: \0\0 v\0w \nF\0G: x"s);
    EXPECT_EQ("E: v w \r\nF G: x\r\n", parsed.ToText());
    HTTPHeaderFields again;
    again.Parse(parsed.ToText());
    EXPECT_EQ(parsed.ToText(), again.ToText());
}
