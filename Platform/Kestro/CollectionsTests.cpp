#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Collections.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <ctime>
#include <limits>
#include <string>

namespace CollectionsTests
{
using Kestro::ClassOf;

struct Sample
{
    double time;
    float value;
    std::int16_t flags;
};

enum class Direction : std::int32_t
{
    North = 0,
    East = 90,
};

KESTRO_CLASS(Sample, void, KestroTest::kTestImage, "Collections", "Sample")
{
    c.Field("time", &Sample::time);
    c.Field("value", &Sample::value);
    c.Field("flags", &Sample::flags);
}
KESTRO_CLASS(Direction, void, KestroTest::kTestImage, "Collections", "Direction")
{
    c.Value("North", Direction::North);
    c.Value("East", Direction::East);
}

// Allocation that reuses memory freed by the collection before it.
void CollectAndChurn()
{
    Kestro::GCCollect();
    for (int i = 0; i < 1000; ++i)
        Kestro::String::New("churn churn churn");
}

class CollectionsTest : public KestroTest::RuntimeTest
{};

TEST_F(CollectionsTest, ArraysHoldTheirElementsAcrossCollections)
{
    auto numbers = Kestro::ArrayRef<std::int32_t>::New(1000);
    auto strings = Kestro::ArrayRef<Kestro::String*>::New(100);
    auto samples = Kestro::ArrayRef<Sample>::New(10);
    for (std::int32_t i = 0; i < 1000; ++i)
        numbers.SetAt(i, i * 3);
    for (std::int32_t i = 0; i < 100; ++i)
        strings.SetAt(i, Kestro::String::New("item " + std::to_string(i)));
    samples.SetAt(9, Sample{1.5, 2.5f, 7});

    CollectAndChurn();

    EXPECT_EQ(1000, numbers.Length());
    EXPECT_EQ(ClassOf<std::int32_t>(), numbers->GetElementClass());
    EXPECT_EQ(4, numbers->GetElementSize());
    for (std::int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(i * 3, numbers.GetAt(i));
    for (std::int32_t i = 0; i < 100; ++i)
        ASSERT_EQ("item " + std::to_string(i), strings.GetAt(i)->ToUTF8());
    EXPECT_EQ(static_cast<std::int32_t>(sizeof(Sample)), samples->GetElementSize());
    EXPECT_EQ(0.0, samples.GetAt(0).time); // new arrays are zeroed
    EXPECT_EQ(2.5f, samples.GetAt(9).value);
    EXPECT_EQ(samples.Data() + 9, samples->GetElementAddress(9));
    EXPECT_EQ(reinterpret_cast<char*>(samples.Get()) + Kestro::kArrayDataOffset, samples->GetElementAddress(0));
}

TEST_F(CollectionsTest, ArrayErrorsRaise)
{
    auto array = Kestro::ArrayRef<float>::New(0);
    EXPECT_EQ(0, array.Length());
    struct Case
    {
        const char* name;
        void (*run)();
        Kestro::Class* exceptionClass;
    };
    const Case cases[] = {
        {"negative length", [] { Kestro::ArrayRef<float>::New(-1); }, ClassOf<Kestro::OverflowException>()},
        {"index past the end", [] { Kestro::ArrayRef<float>::New(2).GetAt(2); },
         ClassOf<Kestro::IndexOutOfRangeException>()},
        {"negative index", [] { Kestro::ArrayRef<float>::New(2).SetAt(-1, 0); },
         ClassOf<Kestro::IndexOutOfRangeException>()},
        {"more than 2 GiB", [] { Kestro::ArrayRef<double>::New(std::numeric_limits<std::int32_t>::max()); },
         ClassOf<Kestro::OutOfMemoryException>()},
    };
    for (const Case& test : cases)
    {
        Kestro::Exception* exception = Kestro::CatchExceptions(test.run);
        ASSERT_NE(nullptr, exception) << test.name;
        EXPECT_EQ(test.exceptionClass, exception->GetClass()) << test.name;
    }
}

TEST_F(CollectionsTest, ListsGrowAndKeepTheirElementsAcrossCollections)
{
    auto list = Kestro::ListRef<Kestro::String*>::New();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(0, list->GetCapacity());
    std::int32_t version = list->GetVersion();
    for (int i = 0; i < 100; ++i)
    {
        list.Add(Kestro::String::New(std::to_string(i)));
        if (i % 25 == 0)
            CollectAndChurn();
    }
    EXPECT_EQ(100, list.Count());
    EXPECT_EQ(128, list->GetCapacity()); // 4, 8, ... doubling
    EXPECT_EQ(version + 100, list->GetVersion());
    CollectAndChurn();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(std::to_string(i), list.GetAt(i)->ToUTF8());

    list.RemoveAt(0);
    list.SetAt(0, Kestro::String::New("first"));
    EXPECT_EQ(99, list.Count());
    EXPECT_EQ("first", list.GetAt(0)->ToUTF8());
    EXPECT_EQ("2", list.GetAt(1)->ToUTF8());
    EXPECT_EQ(nullptr, *static_cast<Kestro::String**>(list->GetItems()->GetElementAddress(99))); // the freed slot
    Kestro::String* inserted = Kestro::String::New("inserted");
    list.Insert(1, inserted);
    EXPECT_EQ(1, list.IndexOf(inserted));
    EXPECT_EQ("2", list.GetAt(2)->ToUTF8());
    EXPECT_TRUE(list.Remove(inserted));
    EXPECT_FALSE(list.Remove(inserted));
    EXPECT_EQ(-1, list.IndexOf(inserted));
    int walked = 0;
    for (Kestro::String* item : list)
    {
        if (walked == 0)
        {
            EXPECT_EQ("first", item->ToUTF8());
        }
        ++walked;
    }
    EXPECT_EQ(99, walked);
    list.Clear();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(128, list->GetCapacity());
    for (Kestro::String* item : list)
        ADD_FAILURE() << "an empty list has no " << item->ToUTF8();

    for (auto outOfRange : {+[](Kestro::ListRef<Kestro::String*> l) { l.GetAt(0); },
                            +[](Kestro::ListRef<Kestro::String*> l) { l.Insert(1, nullptr); }})
    {
        Kestro::Exception* exception = Kestro::CatchExceptions([&] { outOfRange(list); });
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::ArgumentOutOfRangeException>(), exception->GetClass());
    }
}

TEST_F(CollectionsTest, ListsOfValuesAndTheirConstructor)
{
    auto samples = Kestro::ListRef<Sample>::New(2);
    EXPECT_EQ(2, samples->GetCapacity());
    for (int i = 0; i < 5; ++i)
        samples.Add(Sample{static_cast<double>(i), 0.5f * i, static_cast<std::int16_t>(i)});
    CollectAndChurn();
    EXPECT_EQ(5, samples.Count());
    EXPECT_EQ(3.0, samples.GetAt(3).time);
    EXPECT_EQ(ClassOf<Sample>(), samples->GetElementClass());
    EXPECT_EQ(ClassOf<Sample>()->GetArrayClass(), samples->GetItems()->GetClass());

    // A list made without its constructor has no backing array until the constructor runs.
    auto* raw = static_cast<Kestro::ListObject*>(Kestro::Object::New(ClassOf<Kestro::ListRef<Sample>>()));
    EXPECT_EQ(nullptr, raw->GetItems());
    Kestro::Exception* exception = nullptr;
    Kestro::RunDefaultConstructor(raw, &exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, raw->GetItems());
    EXPECT_EQ(0, raw->GetItems()->GetLength());
    EXPECT_EQ(0, raw->GetVersion());
}

TEST_F(CollectionsTest, ValueTypesBoxAndUnbox)
{
    struct Case
    {
        const char* name;
        Kestro::Object* box;
        Kestro::Class* klass;
    };
    std::int32_t number = -42;
    bool flag = true;
    double real = 2.25;
    Sample sample{4.0, 5.0f, 6};
    Direction direction = Direction::East;
    const Case cases[] = {
        {"int", Kestro::Box(ClassOf<std::int32_t>(), &number), ClassOf<std::int32_t>()},
        {"bool", Kestro::Box(ClassOf<bool>(), &flag), ClassOf<bool>()},
        {"double", Kestro::Box(ClassOf<double>(), &real), ClassOf<double>()},
        {"struct", Kestro::Box(ClassOf<Sample>(), &sample), ClassOf<Sample>()},
        {"enum", Kestro::Box(ClassOf<Direction>(), &direction), ClassOf<Direction>()},
    };
    CollectAndChurn();
    for (const Case& test : cases)
    {
        ASSERT_NE(nullptr, test.box) << test.name;
        EXPECT_EQ(test.klass, test.box->GetClass()) << test.name;
        EXPECT_EQ(reinterpret_cast<char*>(test.box) + Kestro::kBoxedValueOffset, Kestro::Unbox(test.box)) << test.name;
    }
    EXPECT_EQ(-42, Kestro::UnboxAs<std::int32_t>(cases[0].box));
    EXPECT_TRUE(Kestro::UnboxAs<bool>(cases[1].box));
    EXPECT_EQ(2.25, Kestro::UnboxAs<double>(cases[2].box));
    EXPECT_EQ(6, Kestro::UnboxAs<Sample>(cases[3].box).flags);
    EXPECT_EQ(Direction::East, Kestro::UnboxAs<Direction>(cases[4].box));
    EXPECT_EQ(90, *static_cast<std::int32_t*>(ClassOf<Direction>()->GetField("value__")->GetAddress(cases[4].box)));

    // Boxing a reference gives the reference itself; System.Void has no box.
    Kestro::String* text = Kestro::String::New("x");
    EXPECT_EQ(text, Kestro::Box(ClassOf<Kestro::String*>(), &text));
    EXPECT_EQ(nullptr, Kestro::Box(ClassOf<void>(), &number));
}
// Hashtable keys compare by value for strings and boxed values and by identity otherwise; the
// entries keep their order across collections.
TEST_F(CollectionsTest, HashtablesFindKeysByValueAndRefuseDuplicatesAndNull)
{
    Kestro::Hashtable* table = Kestro::Hashtable::New();
    table->Add(Kestro::String::New("name"), Kestro::String::New("map"));
    table->Add(Kestro::BoxInt32(7), Kestro::BoxBoolean(true));
    Kestro::ArrayList* list = Kestro::ArrayList::New();
    table->Add(list, nullptr);
    CollectAndChurn();
    EXPECT_EQ(3, table->get_Count());
    EXPECT_EQ("map", static_cast<Kestro::String*>(table->get_Item(Kestro::String::New("name")))->ToUTF8());
    EXPECT_TRUE(table->ContainsKey(Kestro::BoxInt32(7)));
    EXPECT_FALSE(table->ContainsKey(Kestro::BoxInt32(8)));
    // Same bytes, another class: another key.
    const std::uint32_t seven = 7;
    EXPECT_FALSE(table->ContainsKey(Kestro::Box(ClassOf<std::uint32_t>(), &seven)));
    EXPECT_TRUE(table->ContainsKey(list));
    EXPECT_FALSE(table->ContainsKey(Kestro::ArrayList::New()));
    EXPECT_EQ(list, table->KeyAt(2));

    Kestro::Exception* duplicate = Kestro::CatchExceptions([&] { table->Add(Kestro::String::New("name"), nullptr); });
    ASSERT_NE(nullptr, duplicate);
    EXPECT_TRUE(duplicate->IsInstanceOf(ClassOf<Kestro::ArgumentException*>()));
    Kestro::Exception* null = Kestro::CatchExceptions([&] { table->Add(nullptr, nullptr); });
    ASSERT_NE(nullptr, null);
    EXPECT_TRUE(null->IsInstanceOf(ClassOf<Kestro::ArgumentNullException*>()));
    EXPECT_EQ(3, table->get_Count());

    EXPECT_EQ(0, list->Add(Kestro::String::New("a")));
    EXPECT_EQ(1, list->Add(nullptr));
    EXPECT_EQ(2, list->get_Count());
    EXPECT_NE(nullptr, Kestro::CatchExceptions([&] { list->get_Item(2); }));
}

TEST_F(CollectionsTest, DateTimesInUniversalTimeStayAndOthersMoveByTheLocalOffset)
{
    const Kestro::DateTime utc{631139040000000000, Kestro::DateTimeKind::Utc};
    EXPECT_EQ(utc.m_Ticks, utc.ToUniversalTime().m_Ticks);
    const Kestro::DateTime local{631139040000000000, Kestro::DateTimeKind::Local};
    const std::time_t when = std::time_t((local.m_Ticks - Kestro::DateTime::kUnixEpochTicks) / 10000000);
    std::tm parts = {};
    ASSERT_NE(nullptr, localtime_r(&when, &parts));
    const Kestro::DateTime moved = local.ToUniversalTime();
    EXPECT_EQ(local.m_Ticks - std::int64_t(parts.tm_gmtoff) * 10000000, moved.m_Ticks);
    EXPECT_EQ(Kestro::DateTimeKind::Utc, moved.m_Kind);
}
} // namespace CollectionsTests
