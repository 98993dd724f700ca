#include "Runtime/Platform/iPhone/WebRequest/WebForm.h"

#include <gtest/gtest.h>

#include <random>

TEST(WebEscaper, EscapesForURLsAndQuotedPrintableWords)
{
    const struct
    {
        std::string text;
        std::string url;
        std::string quotedPrintable;
    } cases[] = {
        {"", "", ""},
        {"hi there", "hi+there", "hi_there"},
        {"\xc3\xa9", "%c3%a9", "=C3=A9"},
        {"1.5", "1.5", "1.5"},
        {"a&b=c?d/e#f%g+h", "a%26b%3dc%3fd%2fe%23f%25g%2bh", "a&b=3Dc=3Fd/e#f%g+h"},
        {"tab\tline\n", "tab%09line%0a", "tab=09line=0A"},
        {"under_score", "under_score", "under=5Fscore"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.url, WebEscaper::EncodeForURL(c.text)) << c.text;
        EXPECT_EQ(c.quotedPrintable, WebEscaper::EncodeQuotedPrintable(c.text)) << c.text;
    }
    EXPECT_TRUE(WebEscaper::IsSevenBitClean("plain text ~"));
    EXPECT_FALSE(WebEscaper::IsSevenBitClean("caf\xc3\xa9"));
    EXPECT_FALSE(WebEscaper::IsSevenBitClean("line\n"));
}

TEST(WebForm, PostsItsFieldsURLEncodedWithARandomBoundary)
{
    std::mt19937 random(7);
    auto range = [&](int min, int max) { return min + int(random() % unsigned(max - min)); };
    WebForm form(range);
    form.AddTextField("lat", "1.5");
    form.AddTextField("msg", "hi there");
    EXPECT_EQ("lat=1.5&msg=hi+there", form.GetBody());
    EXPECT_EQ((std::map<std::string, std::string>{{"Content-Type", "application/x-www-form-urlencoded"}}),
              form.GetHeaders());

    WebForm other(range);
    for (const WebForm* f : {&form, &other})
    {
        ASSERT_EQ(40u, f->GetBoundary().size());
        for (char c : f->GetBoundary())
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
    }
    EXPECT_NE(form.GetBoundary(), other.GetBoundary());
    // The extremes of the draw map to the ends of the alphabet.
    EXPECT_EQ(std::string(40, '0'), WebForm([](int min, int) { return min; }).GetBoundary());
    EXPECT_EQ(std::string(40, 'z'), WebForm([](int, int max) { return max - 1; }).GetBoundary());
}

TEST(WebForm, HeaderTextBecomesAnUpperCasedDictionary)
{
    const std::map<std::string, std::string> headers =
        ParseHeaderText("HTTP/1.1 200 OK\r\nContent-Type: text/html\rx-custom: a: b\nno separator\ncontent-type: "
                        "text/plain\r\n\r\nStatus:1");
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"STATUS", "HTTP/1.1 200 OK"}, {"CONTENT-TYPE", "text/plain"}, {"X-CUSTOM", "a: b"}}),
              headers);
    // The engine's own text carries its status as a header line; letters fold by ASCII rules only.
    EXPECT_EQ((std::map<std::string, std::string>{{"STATUS", "HTTP/1.1 404 Not Found"}, {"I-\xc3\xa9", "x"}}),
              ParseHeaderText("Status: HTTP/1.1 404 Not Found\r\ni-\xc3\xa9: x\r\n"));
}

TEST(WebForm, ResponseTextIsDecodedByItsCharset)
{
    const struct
    {
        const char* contentType;
        std::string bytes;
        std::u16string text;
        const char* unsupported;
    } cases[] = {
        {nullptr, "caf\xc3\xa9", u"caf\u00e9", ""},
        {"text/html; charset='ISO-8859-1'", "caf\xe9", u"caf\u00e9", ""},
        {"text/html; Charset = \" utf-8 \" ; x=y", "caf\xc3\xa9", u"caf\u00e9", ""},
        {"text/plain; charset=us-ascii", "caf\xe9", u"caf?", ""},
        {"text/plain; charset=UTF-16BE", std::string("\0a\0b", 4), u"ab", ""},
        {"text/plain; charset=utf-16", std::string("a\0b\0", 4), u"ab", ""},
        {"text/plain; charset=klingon", "caf\xc3\xa9", u"caf\u00e9", "klingon"},
        {"text/plain", "bad \xff\xc3 end \xf0\x9f\x98\x80", u"bad \ufffd\ufffd end \U0001F600", ""},
        {"text/plain", "\xed\xa0\x80\xc0\xaf", u"\ufffd\ufffd", ""},
    };
    for (const auto& c : cases)
    {
        std::map<std::string, std::string> headers;
        if (c.contentType != nullptr)
            headers["CONTENT-TYPE"] = c.contentType;
        std::string unsupported;
        EXPECT_EQ(c.text, DecodeResponseText(c.bytes, headers, &unsupported))
            << (c.contentType ? c.contentType : "none");
        EXPECT_EQ(c.unsupported, unsupported);
    }
    EXPECT_EQ("ISO-8859-1", CharsetFromContentType("text/html; charset='ISO-8859-1'"));
    EXPECT_EQ("", CharsetFromContentType("text/html"));
    EXPECT_EQ("iso-8859-1", CharsetFromContentType("text/plain; charset=\"iso-8859-1\"; format=flowed"));
}
