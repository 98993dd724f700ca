/*
 * These tests drive the notification bridge from both ends: script objects are set and then read
 * through their native holder, and payload texts are parsed into records and then read back as
 * script objects. The fixture gives the bridge tests a script manager and empties the received
 * stores after each of them, so stores start empty in the next. The last test needs neither, since
 * it checks only the JSON reader. Script exceptions are compared as text through one helper, and
 * malformed payloads are checked row by row in tables.
 */
#include "Classes/NotificationsBridge.h"

#include "Platform/Kestro/Collections.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/Notifications/Notifications.h"

#include <gtest/gtest.h>

#include <string>

namespace NotificationsBridgeTests
{
// The pointer is kept so that the call runs during static initialization, ahead of the test run,
// when an environment can still be registered.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::iOS::CalendarIdentifier;
using OrvexEngine::iOS::LocalNotification;
using OrvexEngine::iOS::RemoteNotification;

// The script exception a call raised: "<class> <message>", or "none".
template<typename Function>
std::string Raised(Function&& function)
{
    // The callable runs inside the catcher, which hands a raised script exception back as an
    // object, so a test can go on and compare it as a string.
    Kestro::Exception* exception = Kestro::CatchExceptions(function);
    if (exception == nullptr)
        return "none";
    // The separating space is added even when the message is empty, so such an exception reads as
    // its class name followed by one space.
    return exception->GetClass()->GetName() + " " + exception->GetMessageUTF8();
}

// For well-formed texts only: a refusal fails the test with the text and the reader's sentence,
// but execution goes on with whatever the payload then holds. EXPECT is needed because the fatal
// ASSERT macros can't be used in a function that returns a value.
PropertyList ReadJSON(const std::string& text)
{
    PropertyList payload;
    std::string error;
    EXPECT_TRUE(ReadPropertyListJSON(text.data(), text.size(), payload, error)) << text << ": " << error;
    return payload;
}

class NotificationsBridgeTest : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so the stores are emptied while
    // the script manager still exists.
    void TearDown() override { ClearReceivedNotifications(); }

    // OrvexException comes from the engine's script assembly.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};

TEST_F(NotificationsBridgeTest, FireDatesCountSecondsFromTheReferenceDateAndCalendarsStayInTheTable)
{
    LocalNotification* notification = LocalNotification::New();
    // The script object carries its holder as a raw pointer in the wrapper field. Reading through
    // it lets the test compare what a setter stored natively with what the getter gives back.
    auto* holder = static_cast<LocalNotificationHolder*>(notification->m_NotificationWrapper.m_Value);
    ASSERT_NE(nullptr, holder);
    const std::int64_t reference = 631139040000000000;
    EXPECT_EQ(reference, LocalNotification::s_ReferenceDateTicks);

    notification->set_fireDate(Kestro::DateTime{reference, Kestro::DateTimeKind::Utc});
    // An unset date would show as -1 here, which tells it apart from a true offset of zero.
    EXPECT_EQ(0.0, holder->notification->fireDate.value_or(-1));
    EXPECT_EQ(reference, notification->get_fireDate().m_Ticks);
    // A tick is 100 nanoseconds, so 10000000 ticks past the reference must be stored as 1.0
    // second.
    notification->set_fireDate(Kestro::DateTime{reference + 10000000, Kestro::DateTimeKind::Utc});
    EXPECT_EQ(1.0, holder->notification->fireDate.value_or(-1));
    EXPECT_EQ(reference + 10000000, notification->get_fireDate().m_Ticks);
    // The kind isn't stored with the seconds: a date set as Utc comes back Unspecified, although
    // its ticks are equal.
    EXPECT_EQ(Kestro::DateTimeKind::Unspecified, notification->get_fireDate().m_Kind);

    // No calendar: the device's (Gregorian); 11 and more leave the one set.
    EXPECT_EQ(CalendarIdentifier::GregorianCalendar, notification->get_repeatCalendar());
    notification->set_repeatCalendar(CalendarIdentifier::HebrewCalendar);
    notification->set_repeatCalendar(CalendarIdentifier(11));
    EXPECT_EQ(CalendarIdentifier::HebrewCalendar, notification->get_repeatCalendar());
    notification->set_repeatCalendar(CalendarIdentifier::ISO8601Calendar);
    EXPECT_EQ(CalendarIdentifier::ISO8601Calendar, notification->get_repeatCalendar());
    // The native side keeps the platform's identifier text rather than the engine's number.
    EXPECT_EQ(std::string("iso8601"), holder->notification->repeatCalendar.value_or(""));

    // Texts: null removes; an unknown zone gives none.
    notification->set_alertBody(Kestro::String::New("Tiles are ready"));
    EXPECT_EQ("Tiles are ready", notification->get_alertBody()->ToUTF8());
    notification->set_alertBody(nullptr);
    EXPECT_EQ(nullptr, notification->get_alertBody());
    notification->set_timeZone(Kestro::String::New("UTC"));
    EXPECT_EQ("UTC", notification->get_timeZone()->ToUTF8());
    // The zone set just before must not survive: a name that isn't a zone clears it, unlike a
    // calendar outside the table, which leaves the old one in place.
    notification->set_timeZone(Kestro::String::New("../../etc/passwd"));
    EXPECT_EQ(nullptr, notification->get_timeZone());
    EXPECT_TRUE(notification->get_hasAction());
    EXPECT_EQ("UILocalNotificationDefaultSoundName", LocalNotification::get_defaultSoundName()->ToUTF8());

    // The wrapper is null from here on, so nothing below reads through the holder pointer taken
    // earlier.
    notification->Finalize();
    EXPECT_EQ(nullptr, notification->m_NotificationWrapper.m_Value);
    // Without its holder every getter answers its zero value and every setter does nothing.
    notification->set_applicationIconBadgeNumber(4);
    EXPECT_EQ(0, notification->get_applicationIconBadgeNumber());
    // The zero value of a fire date is zero seconds, which reads as the reference date and not as
    // zero ticks.
    EXPECT_EQ(reference, notification->get_fireDate().m_Ticks);
}

TEST_F(NotificationsBridgeTest, UserInfoRoundTripsAndRefusesWhatHasNoPlatformForm)
{
    LocalNotification* notification = LocalNotification::New();
    Kestro::Hashtable* info = Kestro::Hashtable::New();
    // This is 2147483653, too large for an Int32, so narrowing anywhere on the way would change
    // the value.
    const std::int64_t big = (std::int64_t(1) << 31) + 5;
    info->Add(Kestro::String::New("text"), Kestro::String::New("caf\xC3\xA9"));
    info->Add(Kestro::String::New("big"), Kestro::Box(Kestro::ClassOf<std::int64_t>(), &big));
    info->Add(Kestro::String::New("small"), Kestro::BoxInt32(-7));
    info->Add(Kestro::String::New("flag"), Kestro::BoxBoolean(true));
    const double real = 2.5;
    info->Add(Kestro::String::New("real"), Kestro::Box(Kestro::ClassOf<double>(), &real));
    Kestro::ArrayList* bytes = Kestro::ArrayList::New();
    // The first element is a byte, so the list becomes data. 255 is included because a signed
    // reading would turn it into -1.
    for (std::uint8_t byte : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(255)})
        bytes->Add(Kestro::Box(Kestro::ClassOf<std::uint8_t>(), &byte));
    info->Add(Kestro::String::New("bytes"), bytes);
    const Kestro::DateTime date{631139040000000000, Kestro::DateTimeKind::Utc};
    info->Add(Kestro::String::New("when"), Kestro::Box(Kestro::ClassOf<Kestro::DateTime>(), &date));
    Kestro::Hashtable* nested = Kestro::Hashtable::New();
    // An empty list has no first element to decide between data and array, so the conversion must
    // cope with that case too.
    nested->Add(Kestro::String::New("list"), Kestro::ArrayList::New());
    info->Add(Kestro::String::New("nested"), nested);
    EXPECT_EQ("none", Raised([&] { notification->set_userInfo(info); }));

    auto* holder = static_cast<LocalNotificationHolder*>(notification->m_NotificationWrapper.m_Value);
    const PropertyList& stored = holder->notification->userInfo;
    EXPECT_EQ('q', stored.Find("big")->GetNumberType());
    EXPECT_EQ(big, stored.Find("big")->Int64Value());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 255}), stored.Find("bytes")->GetBytes());
    EXPECT_EQ(0.0, stored.Find("when")->GetSecondsSince2001());

    auto* back = static_cast<Kestro::Hashtable*>(notification->get_userInfo());
    ASSERT_NE(nullptr, back);
    // Eight keys were added above, so an entry lost in either direction shows here even if it
    // isn't read back below.
    EXPECT_EQ(8, back->get_Count());
    Kestro::Object* bigBack = back->get_Item(Kestro::String::New("big"));
    // The class is checked fatally before unboxing, so a number that came back as another type
    // ends the test here.
    ASSERT_EQ(Kestro::ClassOf<std::int64_t>(), bigBack->GetClass());
    EXPECT_EQ(big, Kestro::UnboxAs<std::int64_t>(bigBack));
    EXPECT_EQ(-7, Kestro::UnboxAs<std::int32_t>(back->get_Item(Kestro::String::New("small"))));
    EXPECT_TRUE(Kestro::UnboxAs<bool>(back->get_Item(Kestro::String::New("flag"))));
    EXPECT_EQ("caf\xC3\xA9", static_cast<Kestro::String*>(back->get_Item(Kestro::String::New("text")))->ToUTF8());
    auto* bytesBack = static_cast<Kestro::ArrayList*>(back->get_Item(Kestro::String::New("bytes")));
    ASSERT_EQ(3, bytesBack->get_Count());
    EXPECT_EQ(255, Kestro::UnboxAs<std::uint8_t>(bytesBack->get_Item(2)));
    EXPECT_EQ(631139040000000000,
              Kestro::UnboxAs<Kestro::DateTime>(back->get_Item(Kestro::String::New("when"))).m_Ticks);

    // Refused: a key that is not a string, a byte list with a string in it, a value of no
    // platform kind, and a dictionary that holds itself. The notification keeps what it had.
    Kestro::Hashtable* intKey = Kestro::Hashtable::New();
    intKey->Add(Kestro::BoxInt32(1), Kestro::String::New("one"));
    Kestro::Hashtable* mixedBytes = Kestro::Hashtable::New();
    Kestro::ArrayList* mixed = Kestro::ArrayList::New();
    // The leading byte commits the list to data, and the string after it then has no byte form.
    std::uint8_t first = 1;
    mixed->Add(Kestro::Box(Kestro::ClassOf<std::uint8_t>(), &first));
    mixed->Add(Kestro::String::New("two"));
    mixedBytes->Add(Kestro::String::New("data"), mixed);
    Kestro::Hashtable* strange = Kestro::Hashtable::New();
    // Int16 has none of the number type codes the conversion knows, so it is refused rather than
    // widened.
    const std::int16_t shortValue = 3;
    strange->Add(Kestro::String::New("short"), Kestro::Box(Kestro::ClassOf<std::int16_t>(), &shortValue));
    Kestro::Hashtable* cycle = Kestro::Hashtable::New();
    // Each level leads back to the same table, so only the depth limit of kMaxUserInfoDepth ends
    // the walk.
    cycle->Add(Kestro::String::New("self"), cycle);
    for (Kestro::Hashtable* refused : {intKey, mixedBytes, strange, cycle})
        EXPECT_EQ("OrvexException Invalid key/value type.", Raised([&] { notification->set_userInfo(refused); }));
    // After four refusals the first dictionary is still there, which requires a conversion to
    // finish before the stored value is replaced.
    EXPECT_EQ(big, holder->notification->userInfo.Find("big")->Int64Value());

    // Platform dictionaries with a key that is not a string raise too.
    PropertyList platform = PropertyList::Dictionary();
    // Property list keys are values themselves, so a number can be a key here, though the JSON
    // reader would refuse one.
    platform.Add(PropertyList::Int32(4), PropertyList::String("four"));
    EXPECT_EQ("OrvexException Invalid key/value type.", Raised([&] { PlatformDictionaryToScript(platform); }));
    notification->Finalize();
}

TEST_F(NotificationsBridgeTest, RemotePayloadsAreReadValueByValueAndMalformedEntriesAreSkipped)
{
    // A value of the wrong type falls back to its default alone, without spoiling its neighbours:
    // the badge "3" gives 0 and the show-view "no" leaves hasAction true. A fractional badge is
    // truncated, 2.9 to 2. The last column counts the top-level entries other than "aps", so "id"
    // and "tag" give 2.
    const struct
    {
        const char* payload;
        const char* body;
        bool hasAction;
        int badge;
        const char* sound;
        int userInfoCount;
    } kCases[] = {
        {R"({"aps":{"alert":"Tile ready"}})", "Tile ready", true, 0, "", 0},
        {R"({"aps":{"alert":{"body":"B","show-view":false},"badge":3,"sound":"chime"},"id":7,"tag":"t"})", "B", false,
         3, "chime", 2},
        {R"({"aps":"not a dictionary","id":1})", "", true, 0, "", 1},
        {R"({"aps":{"alert":{"body":4,"show-view":"no"},"badge":"3","sound":5}})", "", true, 0, "", 0},
        {R"({"aps":{"alert":["B"],"badge":2.9}})", "", true, 2, "", 0},
        {R"({"aps":{}})", "", true, 0, "", 0},
        {R"(["aps"])", "", true, 0, "", 0},
    };
    for (const auto& c : kCases)
    {
        const RemoteNotificationRecord record = ParseRemoteNotification(ReadJSON(c.payload));
        EXPECT_EQ(c.body, record.alertBody) << c.payload;
        EXPECT_EQ(c.hasAction, record.hasAction) << c.payload;
        EXPECT_EQ(c.badge, record.badge) << c.payload;
        EXPECT_EQ(c.sound, record.soundName) << c.payload;
        EXPECT_EQ(size_t(c.userInfoCount), record.userInfo.GetEntries().size()) << c.payload;
    }

    // What scripts read of one, and of one whose payload had only "aps" (an empty table).
    RecordRemoteNotification(ReadJSON(R"({"aps":{"alert":"Tile ready","badge":2},"big":4294967296})"));
    RecordRemoteNotification(ReadJSON(R"({"aps":{"alert":"Alone"}})"));
    // Fatal because both indexes are used below; records are kept in order of arrival.
    ASSERT_EQ(2U, GetReceivedRemoteNotifications().size());
    auto* remote = static_cast<RemoteNotification*>(NewRemoteNotificationObject(GetReceivedRemoteNotifications()[0]));
    EXPECT_EQ("Tile ready", remote->get_alertBody()->ToUTF8());
    EXPECT_TRUE(remote->get_hasAction());
    EXPECT_EQ(2, remote->get_applicationIconBadgeNumber());
    auto* info = static_cast<Kestro::Hashtable*>(remote->get_userInfo());
    // 4294967296 is 2 to the power 32, so the reader must pick a 64-bit number and the script must
    // receive a boxed Int64.
    EXPECT_EQ(4294967296, Kestro::UnboxAs<std::int64_t>(info->get_Item(Kestro::String::New("big"))));
    remote->Finalize();
    auto* alone = static_cast<RemoteNotification*>(NewRemoteNotificationObject(GetReceivedRemoteNotifications()[1]));
    EXPECT_EQ(0, static_cast<Kestro::Hashtable*>(alone->get_userInfo())->get_Count());
    alone->Finalize();
    // One made by its own constructor carries no record.
    RemoteNotification* empty =
        static_cast<RemoteNotification*>(Kestro::Object::New(Kestro::ClassOf<RemoteNotification*>()));
    // The expected text ends in a space because the exception has an empty message.
    EXPECT_EQ("NullReferenceException ", Raised([&] { empty->get_alertBody(); }));
    empty->Finalize();

    // An empty error text reads back as a fixed phrase.
    RecordRegistrationError("");
    EXPECT_EQ("unknown error", GetRemoteNotificationRegistrationError());
}

TEST(NotificationPayloadText, DamagedOrOversizedTextsAreRefusedWithASentence)
{
    const struct
    {
        // Rows of note: after the comma in {"a":1,} a key is expected and a brace found; 1e999
        // exceeds the range of a double; leading spaces count towards the length, so 70001 bytes
        // are refused although the value is one digit. A bare null is refused only as the whole
        // payload.
        std::string text;
        const char* error;
    } kCases[] = {
        {"", "The payload ends before a value."},
        {"{\"aps\":", "The payload ends before a value."},
        {"{\"a\":1,}", "A dictionary key of the payload is not a string."},
        {"{1:2}", "A dictionary key of the payload is not a string."},
        {"[1 2]", "An array of the payload is not closed."},
        {"\"\\ud800\"", "A string of the payload has a lone surrogate."},
        {"1e999", "A number of the payload is out of range."},
        {"{} x", "The payload has text after its value."},
        {"null", "The payload is null."},
        {std::string(20, '[') + std::string(20, ']'), "The payload is nested too deeply."},
        {std::string(70000, ' ') + "1", "The payload is longer than 65536 bytes."},
    };
    for (const auto& c : kCases)
    {
        PropertyList result;
        std::string error;
        // Only the first 40 characters are printed, which keeps a failure of the 70001-byte row
        // readable.
        EXPECT_FALSE(ReadPropertyListJSON(c.text.data(), c.text.size(), result, error)) << c.text.substr(0, 40);
        EXPECT_EQ(c.error, error) << c.text.substr(0, 40);
        // A refusal leaves no half-read value: the entry read before the bad comma in {"a":1,}
        // must not remain.
        EXPECT_TRUE(result.Is(PropertyList::kNull));
    }
    // This builds 5001 zeros in 10003 bytes at a depth of one, so neither the length nor the depth
    // limit can be what refuses it.
    std::string many = "[";
    for (int i = 0; i < 5000; ++i)
        many += "0,";
    many += "0]";
    PropertyList result;
    std::string error;
    EXPECT_FALSE(ReadPropertyListJSON(many.data(), many.size(), result, error));
    EXPECT_EQ("The payload has too many elements.", error);

    // The raw literal passes the backslashes to the reader. The pair d83d and de00 must join into
    // the single character U+1F600, four bytes in UTF-8.
    const std::string good = R"({"s":"a\u00e9\ud83d\ude00","n":[-2147483649,2147483647,1.5,true,null]})";
    ASSERT_TRUE(ReadPropertyListJSON(good.data(), good.size(), result, error)) << error;
    EXPECT_EQ("a\xC3\xA9\xF0\x9F\x98\x80", result.Find("s")->GetText());
    const auto& numbers = result.Find("n")->GetItems();
    // Five elements are written and four remain, because a null inside an array is dropped.
    ASSERT_EQ(4U, numbers.size());
    // -2147483649 is one below the smallest Int32 and so becomes 64-bit, while 2147483647 is the
    // largest and still fits.
    EXPECT_EQ('q', numbers[0].GetNumberType());
    EXPECT_EQ('i', numbers[1].GetNumberType());
    EXPECT_EQ('d', numbers[2].GetNumberType());
    EXPECT_EQ('c', numbers[3].GetNumberType());
}
} // namespace NotificationsBridgeTests
