/*
 * These tests check the text that runtime objects and composite formats produce. A few small
 * script classes and an enum are registered in the test image, so that class lookup finds them the
 * way it finds other script types. The fixture boxes C++ values and packs arguments into a runtime
 * array, and the tests run tables of inputs through ToStringUTF8 and Format and compare the UTF-8
 * results. Failures are provoked inside CatchExceptions, which hands the raised exception back for
 * inspection.
 */
#include "Platform/Kestro/Formatting.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace FormattingTests
{
// The values leave gaps on purpose of the table below: 90 boxes to "East", while 7 matches no
// registered name and must come out as "7".
enum class Heading : std::int32_t
{
    North = 0,
    East = 90,
};

// A class with its own text, and one whose text operation throws.
struct Place : Kestro::Object
{
    std::int32_t m_Rank;
    Kestro::String* ToString() { return Kestro::String::New("place #" + std::to_string(m_Rank)); }
};
struct Broken : Kestro::Object
{
    Kestro::String* ToString() { Kestro::Raise<Kestro::InvalidOperationException>("no text"); }
};
// Has no ToString and is registered with an empty namespace, so its text is "Plain" with no
// leading dot.
struct Plain : Kestro::Object
{};

KESTRO_CLASS(Heading, void, KestroTest::kTestImage, "Formatting", "Heading")
{
    c.Value("North", Heading::North);
    c.Value("East", Heading::East);
}
KESTRO_CLASS(Place, Kestro::Object, KestroTest::kTestImage, "Formatting", "Place")
{
    // The C++ method is not virtual; this registration under the name "ToString" is what lets the
    // runtime find it as an override.
    c.Method<&Place::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
KESTRO_CLASS(Broken, Kestro::Object, KestroTest::kTestImage, "Formatting", "Broken")
{
    c.Method<&Broken::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
KESTRO_CLASS(Plain, Kestro::Object, KestroTest::kTestImage, "", "Plain") {}

class FormattingTest : public KestroTest::RuntimeTest
{
protected:
    template<typename T>
    static Kestro::Object* Boxed(T value)
    {
        // The static type of the argument picks the boxed class: 0.1f boxes as a float and 1.5 as
        // a double, which decides how many digits the shortest round-trip text needs.
        return Kestro::Box(Kestro::ClassOf<T>(), &value);
    }

    static std::string Format(const char* format, std::initializer_list<Kestro::Object*> arguments)
    {
        auto array = Kestro::ArrayRef<Kestro::Object*>::New(std::int32_t(arguments.size()));
        std::int32_t index = 0;
        // List order becomes item index, so the first argument answers {0}.
        for (Kestro::Object* argument : arguments)
            array.SetAt(index++, argument);
        return Kestro::Format(Kestro::String::New(format), array)->ToUTF8();
    }
};

TEST_F(FormattingTest, ObjectsGiveTheirTextOrTheirOverride)
{
    Place* place = static_cast<Place*>(Kestro::Object::New(Kestro::ClassOf<Place*>()));
    place->m_Rank = 3;
    auto* inner = Kestro::Exception::New(Kestro::ClassOf<Kestro::ArgumentException*>(), "bad tile");
    // The empty message makes the expected text run from the class name straight into " ---> ",
    // without ": ".
    auto* outer = Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "");
    outer->m_InnerException = inner;
    const struct
    {
        Kestro::Object* object;
        const char* text;
    } cases[] = {
        {nullptr, ""},
        {Kestro::String::New("Zürich"), "Zürich"},
        {Boxed(std::int32_t(-42)), "-42"},
        {Boxed(std::uint64_t(18446744073709551615ull)), "18446744073709551615"},
        {Boxed(true), "True"},
        {Boxed(0.1f), "0.1"},
        {Boxed(1.5), "1.5"},
        {Boxed(1e20f), "1E+20"},
        {Boxed(std::numeric_limits<float>::quiet_NaN()), "NaN"},
        {Boxed(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {Boxed(u'é'), "é"},
        {Boxed(Heading::East), "East"},
        {Boxed(static_cast<Heading>(7)), "7"},
        {place, "place #3"},
        {Kestro::Object::New(Kestro::ClassOf<Plain*>()), "Plain"},
        {inner, "System.ArgumentException: bad tile"},
        {outer, "System.InvalidOperationException ---> System.ArgumentException: bad tile"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.text, Kestro::ToStringUTF8(test.object)) << test.text;

    Kestro::Object* broken = Kestro::Object::New(Kestro::ClassOf<Broken*>());
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { Kestro::ToString(broken); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("no text", raised->GetMessageUTF8());
    // The built-in text skips the override, so the same object that just raised now gives its
    // class's full name.
    EXPECT_EQ("Formatting.Broken", Kestro::DefaultToStringUTF8(broken));
}

TEST_F(FormattingTest, CompositeFormattingReplacesItemsWithAlignmentAndNumberFormats)
{
    const struct
    {
        const char* format;
        // Each list's backing array lives as long as the table because the aggregate is
        // initialized directly; assigning a list in later would leave it dangling.
        std::initializer_list<Kestro::Object*> arguments;
        const char* text;
    } cases[] = {
        {"{0}", {Kestro::String::New("tile")}, "tile"},
        {"{1}/{0}/{1}", {Boxed(std::int32_t(4)), Boxed(std::int32_t(7))}, "7/4/7"},
        {"{{literal}} {0}", {Boxed(true)}, "{literal} True"},
        {"[{0,5}][{0,-5}]", {Boxed(std::int32_t(42))}, "[   42][42   ]"},
        {"[{0,3}]", {Kestro::String::New("Zürich")}, "[Zürich]"},
        {"{0:F6}", {Boxed(47.376887)}, "47.376887"},
        {"{0:F}", {Boxed(2.0f)}, "2.00"},
        {"{0:f0}", {Boxed(std::int32_t(12))}, "12"},
        {"{0:N1}", {Boxed(-1234567.26)}, "-1,234,567.3"},
        {"{0:D4}", {Boxed(std::int32_t(-7))}, "-0007"},
        {"{0:X}", {Boxed(std::int32_t(-1))}, "FFFFFFFF"},
        {"{0:x4}", {Boxed(std::uint8_t(10))}, "000a"},
        {"{0:F2}", {Kestro::String::New("text")}, "text"},
        {"{ 0 , 3 }", {Boxed(std::int32_t(1))}, "  1"},
        {"null: '{0}'", {nullptr}, "null: ''"},
    };
    // Alignment is a minimum width: 42 in width 5 gains three spaces, but "Zürich" in width 3 is
    // not cut. The sign is outside the digit count, so -7 with D4 gives "-0007".
    for (const auto& test : cases)
        EXPECT_EQ(test.text, Format(test.format, test.arguments)) << test.format;
}

TEST_F(FormattingTest, MalformedFormatsRaiseFormatErrors)
{
    // Some items are well formed but do not fit the argument: {1} exceeds the single argument, and
    // D refuses the double 1.5.
    const struct
    {
        const char* format;
        Kestro::Object* argument;
    } cases[] = {
        {"{", Boxed(1)},   {"}", Boxed(1)},     {"{0", Boxed(1)},      {"{x}", Boxed(1)},      {"{-1}", Boxed(1)},
        {"{1}", Boxed(1)}, {"{0:Q}", Boxed(1)}, {"{0:D}", Boxed(1.5)}, {"{0:F100}", Boxed(1)}, {"{0,}", Boxed(1)},
    };
    for (const auto& test : cases)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { Format(test.format, {test.argument}); });
        // Stops the test here, since the next check dereferences the pointer.
        ASSERT_NE(nullptr, raised) << test.format;
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::FormatException*>())) << test.format;
    }
    // Calls the runtime function directly because the fixture's helper builds a String from its
    // format first.
    Kestro::Exception* raised = Kestro::CatchExceptions([] { Kestro::Format(nullptr, {}); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentNullException*>()));
}
} // namespace FormattingTests
