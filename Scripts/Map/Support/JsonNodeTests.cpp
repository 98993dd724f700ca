/*
 * Pins down how the JSON tree behaves at its edges: which loose texts parse and into what, what is
 * refused, and the exact text and bytes that come out. Several tests walk a table of cases, and
 * refusals are compared by the class name of the script exception, so raising another class fails
 * them. Expected trees are mostly given as compact text, which quotes numbers and booleans too;
 * the type of a leaf therefore has to be checked through its tag or the JSON form.
 */
#include "Scripts/Map/Support/JsonNode.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace JsonNodeTests
{
using OrvexSlippyMap::JsonArray;
using OrvexSlippyMap::JsonNode;
using OrvexSlippyMap::JsonObject;
using OrvexSlippyMap::JsonValue;

class JsonNodeTest : public KestroTest::RuntimeTest
{};

Kestro::String* Text(std::string_view utf8)
{
    return Kestro::String::New(utf8);
}

// Null turns into a visible marker, so a comparison tells it from an empty string and a failure
// message shows it.
std::string Utf8(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string("<null>");
}

// The class name of the script exception the call raises, or "" when it returns.
std::string RaisedBy(const std::function<void()>& call)
{
    // Catches script exceptions alone; anything else thrown passes through to the test framework.
    try
    {
        call();
    }
    catch (const Kestro::ScriptException& raised)
    {
        Kestro::Exception* exception = raised.GetException();
        return exception->GetClass()->GetName();
    }
    return "";
}

std::vector<std::uint8_t> Bytes(Kestro::ArrayRef<std::uint8_t> array)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t i = 0; i < array.Length(); ++i)
        bytes.push_back(array.GetAt(i));
    return bytes;
}

Kestro::ArrayRef<std::uint8_t> Array(const std::vector<std::uint8_t>& bytes)
{
    auto array = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        array.SetAt(static_cast<std::int32_t>(i), bytes[i]);
    return array;
}

TEST_F(JsonNodeTest, ParsesTheForgivingGrammar)
{
    JsonNode* root = JsonNode::Parse(Text(R"({"a":[1,2,{"b":true}]})"));
    ASSERT_NE(nullptr, root->get_AsObject());
    JsonNode* a = root->Get(u"a");
    ASSERT_NE(nullptr, a->get_AsArray());
    ASSERT_EQ(3, a->get_Count());
    // Tag 4 is IntValue: the parser types a bare number, although the value is held as text.
    EXPECT_EQ(4, a->GetAt(0)->m_Tag);
    EXPECT_EQ(2, a->GetAt(1)->get_AsInt());
    ASSERT_NE(nullptr, a->GetAt(2)->get_AsObject());
    EXPECT_EQ(6, a->GetAt(2)->Get(u"b")->m_Tag);
    EXPECT_TRUE(a->GetAt(2)->Get(u"b")->get_AsBool());

    struct Case
    {
        const char* text;
        // The compact text of the tree, or the exception class the text raises.
        const char* compact;
        // An empty string here means that the parse must return; otherwise the compact text is not
        // compared.
        const char* raises;
    };
    // Spaces outside quotes are dropped even inside a token, so [1 2] holds the single value 12,
    // and a raw line break inside quotes vanishes as well. A trailing comma adds no element. The
    // twenty nines do not fit an int and become the nearest double, 1E+20, while 1e999 does not
    // fit a double either and is refused.
    const Case cases[] = {
        // An empty token is never added.
        {R"({"a":""})", "{}", ""},
        {R"({a:1})", R"({"a":"1"})", ""},
        {"[1 2]", R"(["12"])", ""},
        {R"(["\u0041"])", R"(["A"])", ""},
        {"[\"a\nb\"]", R"(["ab"])", ""},
        {R"(["\t\"x\\"])", R"(["\t\"x\\"])", ""},
        {"[1,2,]", R"(["1","2"])", ""},
        {R"({"k" : { "n" : -3.5e2 } })", R"({"k":{"n":"-350"}})", ""},
        {"[+4, 99999999999999999999]", R"(["4","1E+20"])", ""},
        {"[TRUE]", R"(["true"])", ""},
        // A quoted name keeps its spaces wherever its member stands (last, first, or a container's).
        {R"({"b":2," a ":1})", R"({"b":"2"," a ":"1"})", ""},
        {R"({" a ":1,"b":2})", R"({" a ":"1","b":"2"})", ""},
        {R"({" a":{" b":[1]}})", R"({" a":{" b":["1"]}})", ""},
        // A negative zero keeps its sign (as a double), also through the JSON form.
        {"[-0, -0.0, 0]", R"(["-0","-0","0"])", ""},
        // A document with no container holds no tree.
        {"12", "<null>", ""},
        {R"({"a":null})", "", "FormatException"},
        {"[NaN]", "", "FormatException"},
        {"[Infinity]", "", "FormatException"},
        {"[1e999]", "", "FormatException"},
        {"]", "", "FormatException"},
        {"1,", "", "FormatException"},
        // Cut short: unclosed brackets, quotes and escapes.
        {R"({"a":[1,2)", "", "FormatException"},
        {R"(["abc)", "", "FormatException"},
        {R"(["\u00)", "", "FormatException"},
        {R"(["\uZZZZ"])", "", "FormatException"},
        {"[\"\\", "", "FormatException"},
    };
    for (const Case& c : cases)
    {
        std::string compact;
        const std::string raised = RaisedBy([&] {
            JsonNode* node = JsonNode::Parse(Text(c.text));
            compact = node != nullptr ? Utf8(node->ToString()) : "<null>";
        });
        EXPECT_EQ(c.raises, raised) << c.text;
        if (raised.empty())
        {
            EXPECT_EQ(c.compact, compact) << c.text;
            // What is read is read again the same from the JSON form it writes.
            JsonNode* node = JsonNode::Parse(Text(c.text));
            // The text "12" parses to null, which has nothing to write.
            if (node != nullptr)
            {
                // ToJson writes typed values bare, so this second parse also covers number and
                // boolean output, which the quoted compact text would hide.
                EXPECT_EQ(compact, Utf8(JsonNode::Parse(node->ToJson(0))->ToString())) << c.text;
            }
        }
    }
}

TEST_F(JsonNodeTest, RefusesHostileInput)
{
    // Far beyond the limit of 512. A parser that followed each bracket by recursion could exhaust
    // the stack here instead of raising.
    const std::string deep(100000, '[');
    EXPECT_EQ("FormatException", RaisedBy([&] { JsonNode::Parse(Text(deep)); }));
    // The limit is inclusive: exactly 512 nested arrays still parse.
    const std::string deepButClosed = std::string(JsonNode::kMaxDepth, '[') + std::string(JsonNode::kMaxDepth, ']');
    EXPECT_NE(nullptr, JsonNode::Parse(Text(deepButClosed)));

    // In order: a byte that UTF-8 does not use, an overlong form of the slash, an encoded
    // surrogate (U+D800), and a three-byte sequence cut off by the closing quote.
    for (const char* invalid : {"[\"\xff\"]", "[\"\xc0\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xe2\x82\"]"})
        EXPECT_EQ("FormatException", RaisedBy([&] { JsonNode::ParseUTF8(invalid); })) << invalid;
    // A two-byte and a four-byte character; the second becomes a surrogate pair in UTF-16 and must
    // come back as the same four bytes.
    EXPECT_EQ("\xc3\xa9\xf0\x9f\x97\xba", JsonNode::ParseUTF8("[\"\xc3\xa9\xf0\x9f\x97\xba\"]")->GetAt(0)->ValueUTF8());

    // Many members stay quick to look up and stay right after removals.
    std::string wide = "{";
    for (int i = 0; i < 20000; ++i)
        wide += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    JsonNode* object = JsonNode::Parse(Text(wide));
    ASSERT_EQ(20000, object->get_Count());
    EXPECT_EQ(19999, object->Get(u"k19999")->get_AsInt());
    // Removal moves the later members down by one, so k8 goes from position 8 to 7. The key index
    // stores positions, and the lookup of k8 below would find the wrong member if the index were
    // left as it was.
    EXPECT_EQ(7, object->Remove(Text("k7"))->get_AsInt());
    EXPECT_TRUE(JsonNode::IsNull(object->Get(u"k7")));
    EXPECT_EQ(8, object->Get(u"k8")->get_AsInt());
    EXPECT_EQ(19999, object->get_Count());
}

TEST_F(JsonNodeTest, MissingMembersReadAsEmptyAndBecomeRealWhenWritten)
{
    JsonNode* root = JsonObject::New();
    // Returns a placeholder that remembers the object and the name. Asking whether it is null, or
    // for its value or text, leaves the object empty, as the count below shows.
    JsonNode* missing = root->Get(u"m");
    EXPECT_TRUE(JsonNode::IsNull(missing));
    EXPECT_EQ("", Utf8(missing->get_Value()));
    EXPECT_EQ(nullptr, JsonNode::ToText(missing));
    EXPECT_EQ(0, root->get_Count());
    // Unlike the reads above, a numeric read attaches a value: it returns 0 and also stores it, so
    // the object then holds m. Code that must not change the tree should test IsNull first.
    EXPECT_EQ(0, missing->get_AsInt());
    EXPECT_EQ(R"({"m":"0"})", Utf8(root->ToString()));

    JsonNode* settings = JsonObject::New();
    settings->Get(u"x")->Set(u"y", JsonValue::FromInt(5));
    EXPECT_EQ(R"({"x":{"y":"5"}})", Utf8(settings->ToString()));
    // Nothing is attached until the final write, which then creates the whole chain. Get makes p
    // an object, GetAt makes q an array, and the index 3 is not kept: the value is appended and
    // lands at position 0.
    settings->Get(u"p")->Get(u"q")->GetAt(3)->set_AsBool(true);
    EXPECT_EQ(R"({"x":{"y":"5"},"p":{"q":["true"]}})", Utf8(settings->ToString()));

    // A written placeholder is spent; writing through it again is refused, not lost.
    JsonNode* once = settings->Get(u"z");
    once->set_AsInt(1);
    EXPECT_EQ("InvalidOperationException", RaisedBy([&] { once->set_AsInt(2); }));

    JsonNode* array = JsonArray::New();
    // An index past the end appends instead of leaving gaps, and the Set below ignores its key and
    // appends too, so the two values land at 0 and 1.
    array->SetAt(5, JsonValue::FromText(u"a"));
    array->Set(Text("ignored"), JsonValue::FromText(u"b"));
    EXPECT_EQ(R"(["a","b"])", Utf8(array->ToString()));
    // Reading past the end yields a placeholder and does not grow the array.
    EXPECT_TRUE(JsonNode::IsNull(array->GetAt(9)));
    EXPECT_EQ(2, array->get_Count());
}

TEST_F(JsonNodeTest, ObjectsKeepInsertionOrderAndRemoveByKeyPositionOrNode)
{
    JsonNode* object = JsonObject::New();
    object->Add(Text("a"), JsonValue::FromInt(1));
    object->Add(Text("b"), JsonValue::FromInt(2));
    // Adding an existing key replaces its value in place: the object ends with three members, not
    // four, and a keeps position 0 with the value 3.
    object->Add(Text("a"), JsonValue::FromInt(3));
    object->Add(JsonValue::FromInt(4));
    ASSERT_EQ(3, object->get_Count());
    EXPECT_EQ(3, object->GetAt(0)->get_AsInt());
    // An unnamed member gets a fresh GUID as its key.
    EXPECT_EQ(36u, static_cast<JsonObject*>(object)->GetKeyAt(2)->ToUTF8().size());

    JsonNode* b = object->GetAt(1);
    EXPECT_EQ(b, object->Remove(b));
    // The second removal finds nothing and returns null instead of raising, as do a missing key
    // and a position past the end below.
    EXPECT_EQ(nullptr, object->Remove(b));
    EXPECT_EQ(nullptr, object->Remove(Text("b")));
    // With b gone, the unnamed member has moved from position 2 to 1.
    EXPECT_EQ(4, object->RemoveAt(1)->get_AsInt());
    EXPECT_EQ(nullptr, object->RemoveAt(5));
    EXPECT_EQ(R"({"a":"3"})", Utf8(object->ToString()));

    JsonNode* tree = JsonNode::Parse(Text(R"({"a":[1,{"b":2}],"c":3})"));
    std::string deep;
    for (JsonNode* node : tree->get_DeepChildren())
        deep += (node->get_AsArray() ? "[]" : node->get_AsObject() ? "{}" : node->ValueUTF8()) + " ";
    // The root itself is not in the list, and the array's descendants come before its sibling c.
    EXPECT_EQ("[] 1 {} 2 3 ", deep);
}

TEST_F(JsonNodeTest, TextFormsStayValidJson)
{
    EXPECT_EQ(R"(q\"\\\n\t\b\f\r\u0001\u001f é)", Utf8(JsonNode::Escape(Text("q\"\\\n\t\b\f\r\x01\x1f é"))));

    JsonNode* root = JsonObject::New();
    root->Set(u"k\"\x01", JsonValue::FromText(u"v"));
    root->Set(u"n", JsonValue::FromDouble(45.76487));
    root->Set(u"b", JsonValue::FromBool(false));
    JsonNode* list = JsonArray::New();
    list->Add(JsonValue::FromInt(7));
    root->Set(u"l", list);
    EXPECT_EQ(R"({"k\"\u0001":"v","n":"45.76487","b":"false","l":["7"]})", Utf8(root->ToString()));
    // The JSON form leaves numbers and booleans bare, and its closing brackets line up with the
    // members, not with the container's own line.
    EXPECT_EQ("{\n  \"k\\\"\\u0001\": \"v\",\n  \"n\": 45.76487,\n  \"b\": false,\n  \"l\": [\n    7\n    ]\n  }",
              Utf8(root->ToJson(0)));
    // The indented form quotes each leaf, starts every line after the first with the prefix, and
    // lines closing brackets up with their container.
    EXPECT_EQ("{\n>  \"k\\\"\\u0001\": \"v\",\n>  \"n\": \"45.76487\",\n>  \"b\": \"false\",\n>  \"l\": [\n>  "
              "  \"7\"\n>  ]\n>}",
              Utf8(root->ToIndentedString(Text(">"))));
    // Every form reads back into the same tree.
    for (Kestro::String* text : {root->ToString(), root->ToJson(0), root->ToIndentedString(Text(""))})
        EXPECT_EQ(Utf8(root->ToString()), Utf8(JsonNode::Parse(text)->ToString()));

    // A typed value whose text is no JSON number is quoted rather than written bare.
    JsonValue* odd = JsonValue::FromInt(1);
    // Sets the field directly, so the tag still says IntValue while the text is no longer a
    // number.
    odd->m_Data = Text("1; drop");
    EXPECT_EQ(R"("1; drop")", Utf8(odd->ToJson(0)));
    // No JsonBinaryTag has the value 9, so ToJson has no way to write it.
    odd->m_Tag = 9;
    EXPECT_EQ("NotSupportedException", RaisedBy([&] { odd->ToJson(0); }));

    // A tree that holds itself is refused, not followed for ever.
    JsonNode* loop = JsonArray::New();
    // The nesting never ends, so the depth limit is what stops the writers. They raise
    // InvalidOperationException, where reading text or bytes too deep raises FormatException.
    loop->Add(loop);
    EXPECT_EQ("InvalidOperationException", RaisedBy([&] { loop->ToString(); }));
    EXPECT_EQ("InvalidOperationException", RaisedBy([&] { loop->SaveToBytes(); }));
}

TEST_F(JsonNodeTest, BinaryFormPicksTheNarrowestTagThatKeepsTheText)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::uint8_t> bytes;
    };
    // FromText gives tag 3 each time, so the writer chooses by the text itself: a narrower tag is
    // used when reading it back would reproduce the same characters. "True" would return as "true"
    // and "012" as "12", so both stay text, and the digits of 3.141592653589793 need a double. The
    // float 1.5 is 3FC00000, stored lowest byte first.
    const Case cases[] = {
        {u"1.5", {0x07, 0x00, 0x00, 0xC0, 0x3F}},
        {u"12", {0x04, 0x0C, 0x00, 0x00, 0x00}},
        {u"-1", {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {u"true", {0x06, 0x01}},
        {u"True", {0x03, 0x04, 'T', 'r', 'u', 'e'}},
        {u"012", {0x03, 0x03, '0', '1', '2'}},
        {u"3.141592653589793", {0x05, 0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40}},
        {u"\u00e9", {0x03, 0x02, 0xC3, 0xA9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, Bytes(JsonValue::FromText(c.text)->SaveToBytes())) << Kestro::UTF16ToUTF8(c.text);
    // The loaded node takes its tag from the bytes, not the text tag that the original had.
    EXPECT_EQ(7, JsonNode::LoadFromBytes(Array(cases[0].bytes))->m_Tag);

    // The 300 letters need a two-byte length, so one of the cuts below falls between those two
    // bytes.
    JsonNode* tree = JsonNode::Parse(
        Text(R"({"name":"x","list":[1,2.5,"s",false,{"": 45.76487}],"long":")" + std::string(300, 'z') + "\"}"));
    const std::vector<std::uint8_t> bytes = Bytes(tree->SaveToBytes());
    EXPECT_EQ(Utf8(tree->ToString()), Utf8(JsonNode::LoadFromBytes(Array(bytes))->ToString()));
    EXPECT_EQ(Utf8(tree->ToString()), Utf8(JsonNode::LoadFromBase64(tree->SaveToBase64())->ToString()));

    // Every cut of the data ends early; nothing reads past it.
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ("EndOfStreamException", RaisedBy([&] { JsonNode::LoadFromBytes(Array(cut)); })) << length;
    }

    struct Bad
    {
        std::vector<std::uint8_t> bytes;
        const char* raises;
    };
    std::vector<std::uint8_t> nested;
    // Builds 514 nested arrays of one element, five bytes per level. Following them to the end
    // would raise EndOfStreamException, so the expected FormatException shows that the depth limit
    // acts first.
    for (int i = 0; i <= JsonNode::kMaxDepth + 1; ++i)
        nested.insert(nested.end(), {0x01, 0x01, 0x00, 0x00, 0x00});
    // Among these, 28 cannot continue the character that C3 starts, FF FF FF FF as a count is -1,
    // and the double is infinity. A text length that runs past five bytes is malformed, whereas FF
    // FF FF FF 07 is a well-formed 2147483647 that the data cannot supply, hence the different
    // exception; the two array counts differ in the same way.
    const Bad bad[] = {
        {{0x09}, "FormatException"},
        {{0x03, 0x02, 0xC3, 0x28}, "FormatException"},
        {{0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "FormatException"},
        {{0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}, "EndOfStreamException"},
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF}, "FormatException"},
        {{0x01, 0xFF, 0xFF, 0xFF, 0x7F}, "EndOfStreamException"},
        {{0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F}, "FormatException"},
        {nested, "FormatException"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(b.raises, RaisedBy([&] { JsonNode::LoadFromBytes(Array(b.bytes)); })) << b.bytes.size();
    // RaisedBy reports the class name alone, so checking that the message names the unknown tag
    // needs a catch of its own. That the call raises is already covered by the first case above.
    try
    {
        JsonNode::LoadFromBytes(Array({0x09}));
    }
    catch (const Kestro::ScriptException& raised)
    {
        EXPECT_NE(std::string::npos, raised.GetException()->GetMessageUTF8().find('9'));
    }

    // In order: a length that is no multiple of four, a lone character that cannot make up a byte,
    // a character outside the alphabet, padding before data, and data after padding.
    for (const char* text : {"AAA", "A===", "!AAA", "BA=A", "Bw==Bw=="})
        EXPECT_EQ("FormatException", RaisedBy([&] { JsonNode::LoadFromBase64(Text(text)); })) << text;
    EXPECT_EQ("BwAAwD8=", Utf8(JsonValue::FromText(u"1.5")->SaveToBase64()));
    // The line break inside the text is skipped, so wrapped Base64 loads as well.
    EXPECT_EQ(1.5f, JsonNode::LoadFromBase64(Text("BwAA\nwD8="))->get_AsFloat());

    EXPECT_EQ("NotSupportedException", RaisedBy([&] { tree->SaveToCompressedBase64(); }));
    EXPECT_EQ("NotSupportedException", RaisedBy([&] { JsonNode::LoadFromCompressedBytes(Array(bytes)); }));
}

TEST_F(JsonNodeTest, FilesAreWrittenWholeAndReadBack)
{
    TestTemporaryFolder folder;
    // Neither made nor on exists yet; saving has to create both folders.
    const std::string path = folder.Path() + "/made/on/demand.bin";
    JsonNode* large = JsonNode::Parse(Text(R"({"a":[1,2,3,"four",{"five":5}]})"));
    large->SaveToFile(Text(path));
    JsonNode* small = JsonValue::FromText(u"s");
    small->SaveToFile(Text(path));
    // Overwriting a longer file must leave no tail behind. The size shows this directly, since
    // loading one node from the front could succeed in spite of leftover bytes.
    EXPECT_EQ(Bytes(small->SaveToBytes()).size(), std::filesystem::file_size(path));
    EXPECT_EQ("s", JsonNode::LoadFromFile(Text(path))->ValueUTF8());

    EXPECT_EQ("FileNotFoundException", RaisedBy([&] { JsonNode::LoadFromFile(Text(folder.Path() + "/missing.bin")); }));
    EXPECT_EQ("ArgumentNullException", RaisedBy([&] { JsonNode::LoadFromFile(nullptr); }));
}

TEST_F(JsonNodeTest, NumbersIgnoreTheLocaleAndConvertForgivingly)
{
    JsonNode* value = JsonValue::FromText(u"4.83527");
    EXPECT_DOUBLE_EQ(4.83527, value->get_AsDouble());
    // The text as a whole must be an integer: 4.83527 gives 0 and is not cut down to 4.
    EXPECT_EQ(0, value->get_AsInt());
    EXPECT_EQ("4.83527", Utf8(JsonValue::FromDouble(4.83527)->get_Value()));
    EXPECT_EQ("0.1", Utf8(JsonValue::FromFloat(0.1f)->get_Value()));

    struct Case
    {
        const char16_t* text;
        bool asBool;
        std::int32_t asInt;
    };
    // Empty text and "false" in any case read as false, and other text that is no boolean reads as
    // true. The integer is 0 whenever the text does not convert: 2147483648 is one past the
    // largest value and does not wrap, and "4,5" is not read as 4.
    const Case cases[] = {
        {u"", false, 0},
        {u"FALSE", false, 0},
        {u" true ", true, 0},
        {u"yes", true, 0},
        {u"2147483647", true, 2147483647},
        {u"2147483648", true, 0},
        {u"4,5", true, 0},
    };
    for (const Case& c : cases)
    {
        JsonNode* node = JsonValue::FromText(c.text);
        EXPECT_EQ(c.asBool, node->get_AsBool()) << Kestro::UTF16ToUTF8(c.text);
        EXPECT_EQ(c.asInt, node->get_AsInt()) << Kestro::UTF16ToUTF8(c.text);
    }
}
} // namespace JsonNodeTests
