#include "Scripts/UI/EventSystems/IndexedList.h"
#include "Scripts/UI/EventSystems/Recyclers.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace CollectionsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::UI::IndexedList;
using OrvexEngine::UI::ListRecycler;
using OrvexEngine::UI::ObjectRecycler;

// Plain script objects to hold in the lists, in a script array the collector sees.
Kestro::ArrayRef<Kestro::Object*> MakeElements(int count)
{
    Kestro::ArrayRef<Kestro::Object*> elements = Kestro::ArrayRef<Kestro::Object*>::New(count);
    for (int i = 0; i < count; ++i)
        elements.SetAt(i, Kestro::String::New(std::to_string(i)));
    return elements;
}

// Every element's mapped position is its position, and the map holds nothing else.
void ExpectConsistent(IndexedList* list)
{
    for (std::int32_t i = 0; i < list->get_Count(); ++i)
        EXPECT_EQ(i, list->IndexOf(list->get_Item(i))) << "position " << i;
    EXPECT_EQ(list->get_Count(), list->m_Map->get_Count());
}

class Collections : public UIFrameTest
{};

TEST_F(Collections, RemovalsMoveTheLastElementIntoTheHole)
{
    Kestro::ArrayRef<Kestro::Object*> e = MakeElements(5);
    IndexedList* list = IndexedList::New();
    for (std::int32_t i = 0; i < e.Length(); ++i)
        list->Add(e.GetAt(i));
    EXPECT_FALSE(list->AddIfAbsent(e.GetAt(2)));

    // The last one goes: the others keep their order.
    EXPECT_TRUE(list->Remove(e.GetAt(4)));
    EXPECT_EQ(e.GetAt(3), list->get_Item(3));
    // Another one goes: the last one takes its place.
    EXPECT_TRUE(list->Remove(e.GetAt(1)));
    EXPECT_EQ(3, list->get_Count());
    EXPECT_EQ(e.GetAt(3), list->get_Item(1));
    EXPECT_EQ(1, list->IndexOf(e.GetAt(3)));
    EXPECT_EQ(-1, list->IndexOf(e.GetAt(1)));
    EXPECT_FALSE(list->Remove(e.GetAt(1)));
    ExpectConsistent(list);

    // Writing a position forgets the element held there.
    list->set_Item(0, e.GetAt(4));
    EXPECT_TRUE(list->Contains(e.GetAt(4)));
    EXPECT_FALSE(list->Contains(e.GetAt(0)));
    ExpectConsistent(list);

    list->Clear();
    EXPECT_EQ(0, list->get_Count());
    EXPECT_FALSE(list->Contains(e.GetAt(3)));
}

TEST_F(Collections, RefusalsRaiseTheirErrors)
{
    Kestro::ArrayRef<Kestro::Object*> e = MakeElements(2);
    IndexedList* list = IndexedList::New();
    list->Add(e.GetAt(0));
    auto raised = [](auto&& call) {
        Kestro::Exception* exception = Kestro::CatchExceptions(call);
        return exception != nullptr ? exception->GetClass() : nullptr;
    };
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), raised([&] { list->Add(e.GetAt(0)); }));
    EXPECT_EQ(Kestro::ClassOf<Kestro::NotSupportedException*>(), raised([&] { list->Insert(0, e.GetAt(1)); }));
    EXPECT_EQ(Kestro::ClassOf<Kestro::NotImplementedException*>(), raised([&] { list->GetEnumerator(); }));
    EXPECT_EQ(1, list->get_Count());
    ExpectConsistent(list);
}

TEST_F(Collections, RemoveWhereSortAndManyElementsKeepTheMapExact)
{
    // Enough elements to grow the map several times and to collide in it.
    Kestro::ArrayRef<Kestro::Object*> e = MakeElements(300);
    IndexedList* list = IndexedList::New();
    for (std::int32_t i = 0; i < e.Length(); ++i)
        list->Add(e.GetAt(i));
    // Every third one goes; the element moved into a freed position is examined in turn.
    list->RemoveWhere(IndexedList::Predicate::New(
        [](Kestro::Object* element) { return std::stoi(static_cast<Kestro::String*>(element)->ToUTF8()) % 3 == 0; }));
    EXPECT_EQ(200, list->get_Count());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(i % 3 != 0, list->Contains(e.GetAt(i))) << i;
    ExpectConsistent(list);

    list->SortBy(IndexedList::Comparison::New([](Kestro::Object* a, Kestro::Object* b) {
        return std::stoi(static_cast<Kestro::String*>(a)->ToUTF8()) -
               std::stoi(static_cast<Kestro::String*>(b)->ToUTF8());
    }));
    for (std::int32_t i = 1; i < list->get_Count(); ++i)
        EXPECT_LT(std::stoi(static_cast<Kestro::String*>(list->get_Item(i - 1))->ToUTF8()),
                  std::stoi(static_cast<Kestro::String*>(list->get_Item(i))->ToUTF8()));
    ExpectConsistent(list);

    // A predicate that takes everything empties it.
    list->RemoveWhere(IndexedList::Predicate::New([](Kestro::Object*) { return true; }));
    EXPECT_EQ(0, list->get_Count());
    EXPECT_EQ(0, list->m_Map->get_Count());
}

TEST_F(Collections, PoolsHandBackWhatTheyWereGivenAndRefuseADoubleGive)
{
    ObjectRecycler* pool = ObjectRecycler::Of<OrvexEngine::EventSystems::SystemEventInfo>(nullptr, nullptr);
    Kestro::Object* first = pool->Take();
    EXPECT_EQ(1, pool->get_totalCreated());
    EXPECT_EQ(1, pool->get_inUseCount());
    pool->Give(first);
    EXPECT_EQ(first, pool->Take());
    EXPECT_EQ(1, pool->get_totalCreated());

    // A second give of an idle object is refused, so no two takers get it.
    Kestro::Object* second = pool->Take();
    pool->Give(first);
    pool->Give(second);
    {
        LogCapture log;
        log.ExpectError(
            "Internal error. Trying to give an object back to its pool when it is already released to the pool.");
        pool->Give(first);
    }
    EXPECT_EQ(2, pool->get_idleCount());
    Kestro::Object* a = pool->Take();
    Kestro::Object* b = pool->Take();
    EXPECT_NE(a, b);
    EXPECT_EQ(0, pool->get_idleCount());

    // Lists come back empty.
    Kestro::ListRef<OrvexEngine::Component*> list = ListRecycler<OrvexEngine::Component*>::Take();
    list.Add(nullptr);
    ListRecycler<OrvexEngine::Component*>::Give(list);
    Kestro::ListRef<OrvexEngine::Component*> again = ListRecycler<OrvexEngine::Component*>::Take();
    EXPECT_EQ(list, again);
    EXPECT_EQ(0, again.Count());
    ListRecycler<OrvexEngine::Component*>::Give(again);
}
} // namespace CollectionsTests
