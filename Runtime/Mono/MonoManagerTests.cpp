/*
 * Tests the MonoManager through its public methods: loading images by name, calling the exception
 * catcher, binding engine classes to script classes, and the serialized form. The load tests
 * create a ScopedMonoManager from a list of assembly names and then query the loaded manager. The
 * serialization test uses bare managers from NewMonoManager, feeds them hand-built bytes, and
 * compares what is written back byte for byte. LogCapture expectations have to be set before the
 * manager is created, since loading is what logs.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MonoManagerTests
{
// Little-endian serialized data, written value by value.
struct Bytes
{
    // Grows by appending only, so the chained calls in a test spell out the stored layout from
    // left to right.
    std::vector<UInt8> data;

    // Appends the lowest byte first: 44 becomes 2C 00 00 00. The conversion to unsigned keeps the
    // shifts well defined for negative values, so -1 becomes four FF bytes.
    Bytes& Int32(SInt32 value)
    {
        const UInt32 bits = UInt32(value);
        for (int i = 0; i < 4; ++i)
            data.push_back(UInt8(bits >> (8 * i)));
        return *this;
    }
    // The low half goes first, then the high half, which makes the eight bytes little-endian as a
    // whole.
    Bytes& Int64(SInt64 value) { return Int32(SInt32(value)).Int32(SInt32(UInt64(value) >> 32)); }
    // Writes the length, the characters without a terminator, then zero bytes up to a multiple of
    // four. "Game.dll" has 8 characters and needs no padding; a 5-character name would get 3 zero
    // bytes. The length counts the characters only, not the padding.
    Bytes& String(const std::string& text)
    {
        Int32(SInt32(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
};

// One line per node: indentation by level, type, name.
std::string DescribeTree(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        // Two spaces per level: a node at level 2 is indented by four. The expected text in the
        // serialization test depends on this exact layout, including the newline after the last
        // node.
        text += std::string(size_t(node.GetNode().m_Level) * 2, ' ') + node.GetType() + " " + node.GetName() + "\n";
    }
    return text;
}

// Reads the object's data stored with the tree through the converting reader.
void ReadConverting(Object& object, const TypeTree& stored, const std::vector<UInt8>& bytes)
{
    dynamic_array<UInt8> data(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(0, kMemTempAlloc, stored.Root(), 0, UInt32(data.size()));
    // The cached reader has to be opened over the whole buffer before the object reads from it,
    // and closed again afterwards. The local data and cache must live until EndReading.
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    object.ReadConverting(transfer);
    transfer.GetCachedReader().EndReading();
}

// Makes a manager without running PostLoad, so no assemblies are loaded and no classes are bound.
// The caller destroys it with DestroySingleObject.
MonoManager* NewMonoManager()
{
    return static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
}

// Covers each way an entry can end up without an image, and checks that such an entry keeps its
// place: the test image stays at index 2 behind the empty name at index 1.
TEST(MonoManager, LoadsOneImagePerNameAndLeavesNullWhereANameOpensNothing)
{
    LogCapture log;
    // Only the two names with a path are expected to log an error. The empty name and
    // "Missing.dll" give a null image without one.
    log.ExpectError("The script assembly \"../OrvexEngine.dll\" is not opened: only a file name is accepted.");
    log.ExpectError("The script assembly \"/opt/Managed/MonoTests.dll\" is not opened: only a file name is accepted.");
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll", "", MonoTest::kTestImage, "Missing.dll",
                                         "../OrvexEngine.dll", "/opt/Managed/MonoTests.dll"});
    ASSERT_EQ(6, manager->GetAssemblyCount());
    EXPECT_EQ(Kestro::OpenAssembly("OrvexEngine.dll"), manager->GetAssemblyImage(0));
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(1));
    EXPECT_EQ(Kestro::OpenAssembly(MonoTest::kTestImage), manager->GetAssemblyImage(2));
    // Index 3 names no assembly, 4 and 5 were refused, and 6 and -1 lie outside the six entries.
    // All answer null, so a caller can't tell these cases apart by the result.
    for (int index : {3, 4, 5, 6, -1})
        EXPECT_EQ(nullptr, manager->GetAssemblyImage(index)) << index;
    EXPECT_EQ(2, manager->GetAssemblyIndexFromImage(Kestro::OpenAssembly(MonoTest::kTestImage)));
    // Null is not found although the list holds null images at 1, 3, 4 and 5; a search that merely
    // compared pointers would answer 1.
    EXPECT_EQ(-1, manager->GetAssemblyIndexFromImage(nullptr));
    EXPECT_EQ(-1, manager->GetAssemblyIndexFromImage(Kestro::GetCoreLibrary()));
    EXPECT_EQ(&*manager, PeekMonoManager());
}

// The catcher registration of the test image, found before the engine assembly's when the test
// image loads first. Its form with a parameter comes first: loading calls without arguments.
struct CatcherProbe : Kestro::Object
{
    // The counters are static and outlive a test, and loading the test image elsewhere may change
    // them, so the test that reads them resets them first.
    static inline int s_Registered = 0;
    static inline int s_WrongFormCalls = 0;
    static void RegisterWithFlags(std::int32_t) { ++s_WrongFormCalls; }
    static void Register() { ++s_Registered; }
};

// Places the probe in the test image under the namespace and class name that loading looks up. The
// two methods share one name and differ only in their parameters.
KESTRO_CLASS(CatcherProbe, Kestro::Object, MonoTest::kTestImage, "OrvexEngine", "UnhandledExceptionHandler")
{
    c.Method<&CatcherProbe::RegisterWithFlags>("RegisterUECatcher");
    c.Method<&CatcherProbe::Register>("RegisterUECatcher");
}

TEST(MonoManager, RegistersTheUnhandledExceptionCatcherThroughItsParameterlessForm)
{
    LogCapture log;
    CatcherProbe::s_Registered = 0;
    CatcherProbe::s_WrongFormCalls = 0;
    // The test image stands before the engine assembly because the class lookup takes the first
    // match in list order; with the order reversed, the engine's own handler could be found
    // instead.
    MonoTest::ScopedMonoManager manager({MonoTest::kTestImage, "OrvexEngine.dll"});
    EXPECT_EQ(1, CatcherProbe::s_Registered);
    EXPECT_EQ(0, CatcherProbe::s_WrongFormCalls);
}

// Each case checks both directions. Animation has no script class of its own here and gets
// Behaviour, and asking for the ID of that class gives Behaviour's ID, not Animation's. That is
// why the table has a separate column for the ID expected on the way back.
TEST(MonoManager, BindsEachEngineClassToItsOwnScriptClassOrItsNearestBoundBase)
{
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    struct Case
    {
        int classID;
        const char* scriptClass;
        int classIDOfScriptClass;
    };
    const Case cases[] = {
        {ClassID(Object), "Object", ClassID(Object)},
        {ClassID(Transform), "Transform", ClassID(Transform)},
        {ClassID(RectTransform), "RectTransform", ClassID(RectTransform)},
        {ClassID(MonoBehaviour), "MonoBehaviour", ClassID(MonoBehaviour)},
        {ClassID(Animation), "Behaviour", ClassID(Behaviour)},
        {ClassID(GameObject), "GameObject", ClassID(GameObject)},
        {ClassID(MonoManager), "Object", ClassID(Object)},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = manager->GetClassForClassID(c.classID);
        // An assertion and not an expectation, since the next check reads the name of the class.
        ASSERT_NE(nullptr, klass) << c.classID;
        EXPECT_STREQ(c.scriptClass, ScriptingClassGetName(klass)) << c.classID;
        EXPECT_EQ(c.classIDOfScriptClass, manager->GetClassIDForClass(klass)) << c.classID;
    }
    // IDs below and above the table's range answer null instead of reading outside it.
    EXPECT_EQ(nullptr, manager->GetClassForClassID(-1));
    EXPECT_EQ(nullptr, manager->GetClassForClassID(100000));
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    EXPECT_EQ(kScriptingClassIDBoolean, manager->GetClassIDForClass(common.systemBoolean));
    EXPECT_EQ(kScriptingClassIDInt32, manager->GetClassIDForClass(common.systemInt32));
    EXPECT_EQ(kScriptingClassIDSingle, manager->GetClassIDForClass(common.systemSingle));
    // String has no ID among the basic types, so it gives -1, the answer for a class that is not
    // bound.
    EXPECT_EQ(-1, manager->GetClassIDForClass(common.systemString));
    EXPECT_EQ(Kestro::OpenAssembly("OrvexEngine.dll"), common.engineImage);
    EXPECT_EQ(common.systemSingle, ScriptingClassOrElementClassFromType(ScriptingClassGetType(common.floatArray)));
    EXPECT_NE(nullptr, common.iEnumeratorMoveNext);
    EXPECT_NE(nullptr, common.iDisposableDispose);
}

// Takes one manager through reading, writing and describing itself, then loads a second one from
// the written bytes and the described tree.
TEST(MonoManager, SerializesItsScriptsAndAssemblyNames)
{
    MonoManager* manager = NewMonoManager();
    MonoManager::AssemblyNames names(kMemTempAlloc);
    names.emplace_back("OrvexEngine.dll");
    names.emplace_back("");
    // Two names are set first so that the read has something to replace: one name must remain
    // afterwards, not three.
    manager->SetAssemblyNames(names);

    // Two scripts, stored as (file ID, path ID) and read back twice over: duplicates collapse.
    const std::vector<UInt8> stored =
        Bytes().Int32(3).Int32(44).Int64(0).Int32(42).Int64(0).Int32(44).Int64(0).Int32(1).String("Game.dll").data;
    // The data holds three entries, 44, 42 and 44. The set drops the repeated 44 and orders the
    // rest by instance ID, so the result is 42, 44.
    ReadBytes(stored, 0, [&](auto& transfer) { manager->Transfer(transfer); });
    std::vector<SInt32> scripts;
    for (const PPtr<MonoScript>& script : manager->GetScripts())
        scripts.push_back(script.GetInstanceID());
    EXPECT_EQ((std::vector<SInt32>{42, 44}), scripts);
    ASSERT_EQ(1u, manager->GetAssemblyNames().size());
    EXPECT_EQ("Game.dll", manager->GetAssemblyNames()[0]);

    const std::vector<UInt8> written = WriteBytes(0, [&](auto& transfer) { manager->WriteBinary(transfer); });
    // The written count is 2, not the 3 that was read, and the entries come out in set order.
    EXPECT_EQ(Bytes().Int32(2).Int32(42).Int64(0).Int32(44).Int64(0).Int32(1).String("Game.dll").data, written);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    manager->BuildTypeTree(builder);
    EXPECT_EQ("MonoManager Base\n"
              "  set m_Scripts\n"
              "    Array Array\n"
              "      int size\n"
              "      PPtr<MonoScript> data\n"
              "        int m_FileID\n"
              "        SInt64 m_PathID\n"
              "  vector m_AssemblyNames\n"
              "    Array Array\n"
              "      int size\n"
              "      string data\n"
              "        Array Array\n"
              "          int size\n"
              "          char data\n",
              DescribeTree(tree));
    EXPECT_EQ(2, tree.GetNode(0).m_Version);

    MonoManager* copy = NewMonoManager();
    // The stored tree is the manager's own, so this checks that the converting reader gives the
    // same result as the direct one when no field differs.
    ReadConverting(*copy, tree, written);
    EXPECT_EQ(2u, copy->GetScripts().size());
    ASSERT_EQ(1u, copy->GetAssemblyNames().size());
    EXPECT_EQ("Game.dll", copy->GetAssemblyNames()[0]);
    DestroySingleObject(copy);
    DestroySingleObject(manager);
}
} // namespace MonoManagerTests
