/*
 * Tests the manager with recording script methods, a manager placed in its slot and the real
 * global scene callbacks. The script methods append their names to one shared list, so a test
 * compares that list with the expected calls in their exact order. The fixture fills the manager's
 * tables by hand for the execution tests. The serialization tests use a hand-built byte stream
 * instead, read in both byte orders and through a type tree, and then check the tree's field
 * names, types and alignment.
 */
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RuntimeInitializeOnLoadTests
{
// Shared by all script methods here and by IntegrateScene. It outlives a single test, so SetUp
// empties it.
std::vector<std::string> s_Calls;

// One method for each way an entry can fare: four that run, one that throws, and three that must
// be refused and so would show up in the list only if a check failed.
struct Recorder : Kestro::Object
{
    static void EngineBefore() { s_Calls.push_back("EngineBefore"); }
    static void GameBefore() { s_Calls.push_back("GameBefore"); }
    static void EngineAfter() { s_Calls.push_back("EngineAfter"); }
    static void GameAfter() { s_Calls.push_back("GameAfter"); }
    static void Throws()
    {
        // Recorded before raising, so the list proves that the method was entered although it
        // never returns normally.
        s_Calls.push_back("Throws");
        Kestro::Raise<Kestro::InvalidOperationException>("initialiser failed");
    }
    void Instance() { s_Calls.push_back("Instance"); }
    static void WithParameter(std::int32_t) { s_Calls.push_back("WithParameter"); }
    static void Unmarked() { s_Calls.push_back("Unmarked"); }
};

struct Base : Kestro::Object
{
    static void FromBase() { s_Calls.push_back("FromBase"); }
};

// Declares no method itself, so listing FromBase under this class works only if the method lookup
// goes on to the base class.
struct Derived : Base
{};

// Shadows the core library's System.String: its initialiser is never found.
struct ShadowString : Kestro::Object
{
    static void Init() { s_Calls.push_back("ShadowString"); }
};

// Uses the same assembly, namespace and class name as the manager's own check, so a marked method
// carries the very class the manager looks for.
Kestro::Class* InitializeOnLoadAttribute()
{
    return Kestro::OpenAssembly("OrvexEngine.dll")->FindClass("OrvexEngine", "RuntimeInitializeOnLoadMethodAttribute");
}

KESTRO_CLASS(Recorder, Kestro::Object, MonoTest::kTestImage, "InitTests", "Recorder")
{
    c.Method<&Recorder::EngineBefore>("EngineBefore").AddAttribute(InitializeOnLoadAttribute());
    c.Method<&Recorder::GameBefore>("GameBefore").AddAttribute(InitializeOnLoadAttribute());
    c.Method<&Recorder::EngineAfter>("EngineAfter").AddAttribute(InitializeOnLoadAttribute());
    c.Method<&Recorder::GameAfter>("GameAfter").AddAttribute(InitializeOnLoadAttribute());
    c.Method<&Recorder::Throws>("Throws").AddAttribute(InitializeOnLoadAttribute());
    // Instance and WithParameter carry the attribute too: their refusal then rests on the static
    // and parameter checks alone.
    c.Method<&Recorder::Instance>("Instance").AddAttribute(InitializeOnLoadAttribute());
    c.Method<&Recorder::WithParameter>("WithParameter").AddAttribute(InitializeOnLoadAttribute());
    // Static and without parameters, so the absent attribute is the only reason to refuse it.
    c.Method<&Recorder::Unmarked>("Unmarked");
}
KESTRO_CLASS(Base, Kestro::Object, MonoTest::kTestImage, "InitTests", "Base")
{
    c.Method<&Base::FromBase>("FromBase").AddAttribute(InitializeOnLoadAttribute());
}
KESTRO_CLASS(Derived, Base, MonoTest::kTestImage, "InitTests", "Derived") {}
KESTRO_CLASS(ShadowString, Kestro::Object, MonoTest::kTestImage, "System", "String")
{
    c.Method<&ShadowString::Init>("Init").AddAttribute(InitializeOnLoadAttribute());
}

typedef RuntimeInitializeOnLoadManager Manager;

// A manager in slot 19 whose tables list methods of the test classes: each ("namespace", "class",
// "method") entry gets its own class and method entry, in the order given.
class InitializeOnLoad : public ::testing::Test
{
protected:
    struct Entry
    {
        const char* namespaceName;
        const char* className;
        const char* methodName;
    };

    void SetUp() override
    {
        // Calls left over from an earlier test would otherwise appear in this one's comparison.
        s_Calls.clear();
        m_Manager = static_cast<Manager*>(
            Object::Produce(ClassID(RuntimeInitializeOnLoadManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The scene callbacks find the manager through its slot, so a manager that was only
        // created would never be run by IntegrateScene.
        SetManagerInTable(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
    }
    // Runs before the fixture's members are destroyed, so the scripting runtime held by
    // m_MonoManager still exists while the manager goes.
    void TearDown() override { DestroySingleObject(m_Manager); }

    // Only fills the tables; the order lists stay empty, so nothing runs until the test adds
    // indices. The n-th entry, counted from 0, has method index n.
    void List(std::initializer_list<Entry> entries)
    {
        // Becomes assembly name 0, which is the default m_AssemblyNameIndex of each class entry
        // made below.
        m_Manager->m_AssemblyNames.emplace_back(MonoTest::kTestImage);
        for (const Entry& entry : entries)
        {
            Manager::ClassInfo classInfo;
            // The size before the append is the index the new name will get: the first entry gets
            // 0, the second 1. The class index below is taken the same way, so both must be read
            // before their push.
            classInfo.m_NamespaceIndex = SInt32(m_Manager->m_NamespaceNames.size());
            classInfo.m_ClassName = entry.className;
            m_Manager->m_NamespaceNames.emplace_back(entry.namespaceName);
            Manager::ClassMethodInfo methodInfo;
            methodInfo.m_ClassIndex = SInt32(m_Manager->m_ClassInfos.size());
            methodInfo.m_MethodName = entry.methodName;
            m_Manager->m_ClassInfos.push_back(classInfo);
            m_Manager->m_ClassMethodInfos.push_back(methodInfo);
        }
    }

    // Stands in for one scene integration: the "before" callbacks, a marker where the objects
    // would get PostLoad, then the "after" callbacks. The marker shows on which side of PostLoad a
    // method ran.
    static void IntegrateScene(int loadMode)
    {
        // The callbacks' signature asks for a queue; it stays empty, since the manager's callbacks
        // ignore it.
        PostLoadQueue queue(kMemTempAlloc);
        GetGlobalCallbacks().beforeScenePostLoad.Invoke(0, queue, loadMode);
        s_Calls.push_back("PostLoad");
        GetGlobalCallbacks().afterScenePostLoad.Invoke(0, queue, loadMode);
    }

    // A member, so the runtime with the engine and test assemblies is up before SetUp creates the
    // manager.
    MonoTest::ScopedMonoManager m_MonoManager{"OrvexEngine.dll", MonoTest::kTestImage};
    Manager* m_Manager = nullptr;
};

TEST_F(InitializeOnLoad, EngineListsRunBeforeGameListsAroundTheFirstScenesPostLoad)
{
    // Listed in an order unlike the expected one, so the result can come only from the four order
    // lists. The indices are 0 GameAfter, 1 EngineBefore, 2 EngineAfter and 3 GameBefore.
    List({{"InitTests", "Recorder", "GameAfter"},
          {"InitTests", "Recorder", "EngineBefore"},
          {"InitTests", "Recorder", "EngineAfter"},
          {"InitTests", "Recorder", "GameBefore"}});
    m_Manager->m_BeforeOrvexMethodExecutionOrders.push_back(1);
    m_Manager->m_BeforeMethodExecutionOrders.push_back(3);
    m_Manager->m_AfterOrvexMethodExecutionOrders.push_back(2);
    m_Manager->m_AfterMethodExecutionOrders.push_back(0);

    LogCapture log;
    // The neighbours of the accepted modes 2 and 4. Each of the four passes may leave only its
    // PostLoad marker.
    for (int mode : {0, 1, 3, 5})
        IntegrateScene(mode);
    EXPECT_EQ(std::vector<std::string>(4, "PostLoad"), s_Calls);

    // The same manager runs twice with the same result: running a list does not use it up.
    for (int mode : {2, 4})
    {
        s_Calls.clear();
        IntegrateScene(mode);
        EXPECT_EQ((std::vector<std::string>{"EngineBefore", "GameBefore", "PostLoad", "EngineAfter", "GameAfter"}),
                  s_Calls)
            << mode;
    }
}

TEST_F(InitializeOnLoad, ResolvesLikeTheRuntimeAndGoesOnAfterEveryFailure)
{
    // The entries get the indices 0 to 8, so 9 is the first index outside the method table.
    List({{"InitTests", "Recorder", "EngineBefore"},
          {"InitTests", "Recorder", "Throws"},
          {"InitTests", "Derived", "FromBase"},
          {"System", "String", "Init"},
          {"InitTests", "Missing", "Init"},
          {"InitTests", "Recorder", "Missing"},
          {"InitTests", "Recorder", "Instance"},
          {"InitTests", "Recorder", "WithParameter"},
          {"InitTests", "Recorder", "Unmarked"}});
    // Index 0 comes back after the exception and at the very end, which proves that the list went
    // on and that a repeated index runs again. Indices 3, 4 and 5 fail to resolve and are silent;
    // 6, 7 and 8 are refused with an error; 9 and -1 lie outside the table.
    const SInt32 order[] = {0, 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0};
    m_Manager->m_BeforeMethodExecutionOrders.assign(std::begin(order), std::end(order));

    LogCapture log;
    log.ExpectError("InvalidOperationException: initialiser failed");
    for (const char* refused : {"Recorder.Instance", "Recorder.WithParameter", "Recorder.Unmarked"})
    {
        log.ExpectError(std::string(refused) +
                        " is not run at load: only static methods without parameters marked with "
                        "RuntimeInitializeOnLoadMethodAttribute are.");
    }
    for (int index : {9, -1})
        log.ExpectError("RuntimeInitializeOnLoadManager: method entry " + std::to_string(index) +
                        " lies outside its tables and is skipped.");
    // Called directly, without a scene, so no PostLoad marker appears in the list.
    m_Manager->ExecuteMethods(true);
    // Of the 13 indices only five lead to a call: 0, 1, 0, 2 and the final 0.
    EXPECT_EQ((std::vector<std::string>{"EngineBefore", "Throws", "EngineBefore", "FromBase", "EngineBefore"}),
              s_Calls);
}

TEST_F(InitializeOnLoad, EmptyTablesOrNoManagerRunNothingAndLogNothing)
{
    LogCapture log;
    // The manager is in its slot but its lists are empty.
    IntegrateScene(2);
    DestroySingleObject(m_Manager);
    // TearDown destroys m_Manager as well; the null keeps it from destroying the same object
    // twice.
    m_Manager = nullptr;
    IntegrateScene(2);
    EXPECT_EQ((std::vector<std::string>{"PostLoad", "PostLoad"}), s_Calls);
    EXPECT_TRUE(log.Entries().empty());
}

// Serialized data written value by value, little- or big-endian.
struct Bytes
{
    bool bigEndian;
    std::vector<UInt8> data;

    Bytes& Int32(SInt32 value)
    {
        // The value 1 becomes 01 00 00 00 in little-endian and 00 00 00 01 in big-endian order.
        // The cast to unsigned gives a negative value such as -3 its two's complement bytes.
        for (int i = 0; i < 4; ++i)
            data.push_back(UInt8(UInt32(value) >> (8 * (bigEndian ? 3 - i : i))));
        return *this;
    }
    // A length, the characters without a terminator, then padding: "Map" takes 4 + 3 + 1 = 8
    // bytes, "Game.dll" 4 + 8 = 12.
    Bytes& String(const std::string& text)
    {
        Int32(SInt32(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return Align();
    }
    // One value byte and, from an aligned position, three bytes of padding, matching the Align
    // after the bool in ClassInfo::Transfer.
    Bytes& Byte(UInt8 value)
    {
        data.push_back(value);
        return Align();
    }
    // Pads with zeros to a multiple of 4 counted from the start of the data: 7 bytes become 8, and
    // 8 stay 8.
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
};

// Two assemblies, one namespace, one class with arbitrary carried values, two methods, orders.
std::vector<UInt8> StoredTables(bool bigEndian)
{
    Bytes bytes{bigEndian, {}};
    // Each table starts with its element count, and the tables must follow in the order of the
    // manager's Transfer. The whole stream is 36 + 12 + 36 + 40 + 32 = 156 bytes in either byte
    // order.
    bytes.Int32(2).String("OrvexEngine.dll").String("Game.dll");
    bytes.Int32(1).String("Map");
    // One class: assembly 1, namespace 0, the name, then the three carried values 7, -3 and true.
    bytes.Int32(1).Int32(1).Int32(0).String("Tiles").Int32(7).Int32(-3).Byte(1);
    // Two methods of class 0: "Prepare" with order number 11 and "Warm" with 12.
    bytes.Int32(2).Int32(0).String("Prepare").Int32(11).Int32(0).String("Warm").Int32(12);
    // The four order lists, each a count and its indices: {1}, an empty one, {0, 1} and {0}.
    bytes.Int32(1).Int32(1).Int32(0).Int32(2).Int32(0).Int32(1).Int32(1).Int32(0);
    return bytes.data;
}

void ExpectStoredTables(const Manager& manager)
{
    // The sizes are asserted, not merely expected, because the lines after them index into the
    // tables.
    ASSERT_EQ(2u, manager.m_AssemblyNames.size());
    EXPECT_EQ("Game.dll", manager.m_AssemblyNames[1]);
    ASSERT_EQ(1u, manager.m_NamespaceNames.size());
    EXPECT_EQ("Map", manager.m_NamespaceNames[0]);
    ASSERT_EQ(1u, manager.m_ClassInfos.size());
    const Manager::ClassInfo& classInfo = manager.m_ClassInfos[0];
    EXPECT_EQ(1, classInfo.m_AssemblyNameIndex);
    EXPECT_EQ(0, classInfo.m_NamespaceIndex);
    EXPECT_EQ("Tiles", classInfo.m_ClassName);
    EXPECT_EQ(7, classInfo.m_NumOfMethods);
    // Negative and different from its default, so a field that was skipped or read with the wrong
    // sign would show.
    EXPECT_EQ(-3, classInfo.m_MethodIndex);
    EXPECT_TRUE(classInfo.m_IsOrvexClass);
    ASSERT_EQ(2u, manager.m_ClassMethodInfos.size());
    EXPECT_EQ("Warm", manager.m_ClassMethodInfos[1].m_MethodName);
    EXPECT_EQ(12, manager.m_ClassMethodInfos[1].m_OrderNumber);
    EXPECT_EQ((std::vector<SInt32>{1}), std::vector<SInt32>(manager.m_BeforeOrvexMethodExecutionOrders.begin(),
                                                            manager.m_BeforeOrvexMethodExecutionOrders.end()));
    EXPECT_TRUE(manager.m_AfterOrvexMethodExecutionOrders.empty());
    EXPECT_EQ(2u, manager.m_BeforeMethodExecutionOrders.size());
    EXPECT_EQ(1u, manager.m_AfterMethodExecutionOrders.size());
}

TEST_F(InitializeOnLoad, ReadsAndWritesItsTablesInNativeAndSwappedByteOrder)
{
    const std::vector<UInt8> native = StoredTables(false);
    ReadBytes(native, 0, [&](auto& transfer) { m_Manager->Transfer(transfer); });
    ExpectStoredTables(*m_Manager);
    // Writing must give back the identical bytes, padding and carried values included.
    EXPECT_EQ(native, WriteBytes(0, [&](auto& transfer) { m_Manager->Transfer(transfer); }));

    // A fresh manager with empty tables, so that values left by the first read cannot pass for the
    // result of this one.
    Manager* swapped = static_cast<Manager*>(
        Object::Produce(ClassID(RuntimeInitializeOnLoadManager), 0, kMemBaseObject, kCreateObjectDefault));
    const UInt32 end = ReadBytes(
        StoredTables(true), kSwapEndianess, [&](auto& transfer) { swapped->Transfer(transfer); }, true);
    // The read must end exactly at the end of the stream; stopping earlier or later would mean a
    // field or an alignment out of step.
    EXPECT_EQ(UInt32(native.size()), end);
    ExpectStoredTables(*swapped);

    // The converting read finds every field by name in the stored tree.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The tree is built from the current layout, the same one the native bytes follow, so it can
    // serve as the stored description of those bytes.
    m_Manager->BuildTypeTree(builder);
    Manager* converted = static_cast<Manager*>(
        Object::Produce(ClassID(RuntimeInitializeOnLoadManager), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<UInt8> data(native.begin(), native.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(0, kMemTempAlloc, tree.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    converted->ReadConverting(transfer);
    EXPECT_EQ(UInt32(native.size()), transfer.GetCachedReader().EndReading());
    ExpectStoredTables(*converted);

    // Neither extra manager was put into the slot or into m_Manager, so TearDown does not reach
    // them.
    DestroySingleObject(converted);
    DestroySingleObject(swapped);
}

TEST_F(InitializeOnLoad, TypeTreeNamesEveryFieldWithItsAlignment)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    m_Manager->BuildTypeTree(builder);
    EXPECT_STREQ("RuntimeInitializeOnLoadManager", tree.Root().GetType());
    struct Case
    {
        const char* path;
        const char* type;
        // Whether padding to the alignment follows the field. It mirrors the Align calls:
        // m_AssemblyNames is followed directly by m_NamespaceNames and has none, while
        // m_NamespaceNames is followed by Align and has the flag.
        bool aligns;
    };
    const Case cases[] = {
        {"m_AssemblyNames", "vector", false},
        {"m_AssemblyNames.Array.data", "string", false},
        {"m_NamespaceNames", "vector", true},
        {"m_ClassInfos", "vector", true},
        {"m_ClassInfos.Array.data", "ClassInfo", false},
        {"m_ClassInfos.Array.data.m_AssemblyNameIndex", "int", false},
        {"m_ClassInfos.Array.data.m_NamespaceIndex", "int", true},
        {"m_ClassInfos.Array.data.m_ClassName", "string", true},
        {"m_ClassInfos.Array.data.m_NumOfMethods", "int", false},
        {"m_ClassInfos.Array.data.m_MethodIndex", "int", true},
        {"m_ClassInfos.Array.data.m_IsOrvexClass", "bool", true},
        {"m_ClassMethodInfos", "vector", true},
        {"m_ClassMethodInfos.Array.data", "ClassMethodInfo", false},
        {"m_ClassMethodInfos.Array.data.m_ClassIndex", "int", false},
        {"m_ClassMethodInfos.Array.data.m_MethodName", "string", true},
        {"m_ClassMethodInfos.Array.data.m_OrderNumber", "int", true},
        {"m_BeforeOrvexMethodExecutionOrders", "vector", false},
        {"m_AfterOrvexMethodExecutionOrders", "vector", false},
        {"m_BeforeMethodExecutionOrders", "vector", false},
        {"m_AfterMethodExecutionOrders", "vector", true},
        {"m_AfterMethodExecutionOrders.Array.data", "int", false},
    };
    for (const Case& c : cases)
    {
        TypeTreeIterator node = tree.Root().FindChild(c.path);
        // Stops the test here, since the checks below read the node; the path in the message tells
        // which case failed.
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(c.type, node.GetType()) << c.path;
        EXPECT_EQ(c.aligns, (node.GetNode().m_MetaFlag & kAlignAfterMetaFlag) != 0) << c.path;
    }
    // The size is that of the bool alone; the three bytes of padding after it show only in the
    // align flag.
    EXPECT_EQ(1, tree.Root().FindChild("m_ClassInfos.Array.data.m_IsOrvexClass").GetNode().m_ByteSize);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(child.GetName());
    // Compares the complete list of top-level fields in order, so an added, missing or moved field
    // fails even if the table above does not name it.
    EXPECT_EQ((std::vector<std::string>{"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                        "m_BeforeOrvexMethodExecutionOrders", "m_AfterOrvexMethodExecutionOrders",
                                        "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"}),
              fields);
}
} // namespace RuntimeInitializeOnLoadTests
