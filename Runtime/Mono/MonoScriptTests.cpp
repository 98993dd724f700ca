/*
 * Checks script assets from three sides: the exact bytes and type tree of the current layout, the
 * reading of version-1 data, and the way from stored class, namespace and assembly names to a
 * script class. Most scripts come from NewScript and are filled by Init or by reading data; one is
 * created straight from a class. Each test destroys the scripts it made. The last test depends on
 * its order of calls, because a script's kind changes only at a certain load step and the
 * manager's script set drops a destroyed script only during a lookup.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace MonoScriptTests
{
// The two names differ only in case, so a lookup that ignored case would take one class for the
// other.
struct MapView : OrvexEngine::MonoBehaviour
{};
struct mapview : OrvexEngine::MonoBehaviour
{};

KESTRO_CLASS(MapView, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ScriptAssetTests", "MapView") {}
KESTRO_CLASS(mapview, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ScriptAssetTests", "mapview") {}

// A script asset as version-1 data stores it: the assembly named by an identifier.
struct VersionOneScript
{
    CoreString name;
    SInt32 executionOrder = 0;
    CoreString className;
    CoreString identifier;

    // Gives the type tree the name of the real asset instead of this struct's own.
    static const char* GetTypeString() { return "MonoScript"; }
    // Both the type tree and the bytes are made from this one function, so they agree on the
    // fields and their order. There is no namespace or assembly name here; the reader has to work
    // both out from the identifier.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(executionOrder, "m_ExecutionOrder");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
};

// The cast holds because the class ID asked for is MonoScript's. The caller owns the object and
// ends it with DestroySingleObject.
MonoScript* NewScript()
{
    return static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
}

Hash128 SampleHash()
{
    Hash128 hash;
    // Gives 0, 17, 34 and so on up to 15 * 17 = 255: sixteen different values that just fit a
    // byte, so a swapped or shifted byte shows up.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = UInt8(i * 17);
    return hash;
}

class ScriptAsset : public ::testing::Test
{
protected:
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
};

TEST_F(ScriptAsset, VersionFourRoundTripsThroughEveryBackend)
{
    MonoScript* script = NewScript();
    script->SetName("MapView");
    // The first argument, the script text, stays in memory: the expected bytes below have no place
    // for it, and the script read back has an empty text.
    script->Init("ignored text", "MapView", "ScriptAssetTests", "MonoTests.dll", false);
    script->SetExecutionOrder(-100);
    script->SetPropertiesHash(SampleHash());
    EXPECT_EQ("ignored text", script->GetScriptText());

    const std::vector<UInt8> bytes = WriteObjectBytes(*script);
    // Spelled out field by field, so a changed field order fails here even if writing and reading
    // still agree with each other.
    const std::vector<UInt8> expected = StoredBytes()
                                            .String("MapView")
                                            .Int32(-100)
                                            .Raw(SampleHash().bytes, 16)
                                            .String("MapView")
                                            .String("ScriptAssetTests")
                                            .String("MonoTests.dll")
                                            .Value(UInt8(0))
                                            .Bytes();
    EXPECT_EQ(expected, bytes);

    MonoScript* read = NewScript();
    // The returned count equals the size when the reader has used up the data exactly, with
    // nothing left over.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    EXPECT_EQ(-100, read->GetExecutionOrder());
    EXPECT_EQ(SampleHash(), read->GetPropertiesHash());
    EXPECT_EQ("ScriptAssetTests.MapView", read->GetFullClassName());
    EXPECT_EQ("MonoTests.dll", read->GetAssemblyName());
    EXPECT_EQ("", read->GetScriptText());

    // Big-endian data: the integer swapped, the hash's bytes one by one.
    const std::vector<UInt8> bigEndian = StoredBytes(true)
                                             .String("Swapped")
                                             .Int32(7)
                                             .Raw(SampleHash().bytes, 16)
                                             .String("Marker")
                                             .String("")
                                             .String("Assembly - Game.dll")
                                             .Value(UInt8(1))
                                             .Bytes();
    // Reads into the script that already holds the first data, so each value checked next must
    // have been replaced. The empty namespace also shows that the full name is then "Marker", with
    // no leading dot.
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*read, bigEndian, kSwapEndianess, true));
    EXPECT_EQ(7, read->GetExecutionOrder());
    EXPECT_EQ(SampleHash(), read->GetPropertiesHash());
    EXPECT_EQ("Marker", read->GetFullClassName());
    EXPECT_TRUE(read->IsEditorScript());

    TypeTree tree;
    BuildObjectTypeTree(*script, tree);
    // The hash appears in the tree as sixteen single byte nodes and not as an array, so their
    // lines are generated.
    std::string hashNodes;
    for (int i = 0; i < 16; ++i)
        hashNodes += "  bytes[" + std::to_string(i) + "] UInt8 0x10\n";
    // Describes a string field one level below the root. The three strings after the hash share
    // these flags; m_Name has different ones and is written out in full.
    auto stringField = [](const char* name) {
        return std::string(" ") + name + " string 0x8010\n  Array Array 0x4011\n   size int 0x11\n   data char 0x11\n";
    };
    EXPECT_EQ("Base MonoScript v4 0x8000\n"
              " m_Name string 0x8001\n"
              "  Array Array 0x4001\n"
              "   size int 0x1\n"
              "   data char 0x1\n"
              " m_ExecutionOrder int 0x10\n"
              " m_PropertiesHash Hash128 0x10\n" +
                  hashNodes + stringField("m_ClassName") + stringField("m_Namespace") + stringField("m_AssemblyName") +
                  " m_IsEditorScript bool 0x1\n",
              DescribeTypeTree(tree));
    // The target still holds the big-endian values (7, "Marker", an editor script), so the old
    // values can only come back through this read by type tree.
    ReadObjectConverted(*read, tree, bytes);
    EXPECT_EQ("ScriptAssetTests.MapView", read->GetFullClassName());
    EXPECT_EQ(-100, read->GetExecutionOrder());
    EXPECT_FALSE(read->IsEditorScript());

    DestroySingleObject(read);
    DestroySingleObject(script);
}

TEST_F(ScriptAsset, VersionOneDataNamesItsAssemblyByIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* namespaceName;
    };
    // The two special identifiers also decide the namespace. "Game" is an ordinary one: it is
    // wrapped into "Assembly - Game.dll" and leaves the namespace empty.
    const Case cases[] = {
        {"Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine"},
        {"Orvex Editor Special", "OrvexEditor.dll", "OrvexEditor"},
        {"Game", "Assembly - Game.dll", ""},
    };
    for (const Case& test : cases)
    {
        VersionOneScript old;
        old.name = "Old";
        old.executionOrder = 5;
        old.className = "MapView";
        old.identifier = test.identifier;
        TypeTree tree;
        BuildValueTree(old, tree);
        const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) { old.Transfer(transfer); });

        MonoScript* script = NewScript();
        // Old bytes need the tree that describes them. Read directly in the current layout, the
        // class name that follows the execution order would be taken for the properties hash.
        ReadObjectConverted(*script, tree, bytes);
        EXPECT_STREQ("Old", script->GetName()) << test.identifier;
        EXPECT_EQ(5, script->GetExecutionOrder()) << test.identifier;
        EXPECT_EQ("MapView", script->GetScriptClassName()) << test.identifier;
        EXPECT_EQ(test.assembly, script->GetAssemblyName()) << test.identifier;
        EXPECT_EQ(test.namespaceName, script->GetNamespace()) << test.identifier;
        DestroySingleObject(script);
    }
}

TEST_F(ScriptAsset, ResolvesItsClassAndIsFoundInTheScriptSet)
{
    ScriptingClassPtr klass = Kestro::ClassOf<MapView*>();
    // Creating the script also resolves its class and enters it in the manager's set, with no load
    // step in between.
    MonoScript* created = CreateMonoScriptForClass(klass);
    ASSERT_NE(nullptr, created);
    EXPECT_NE(0, created->GetInstanceID());
    EXPECT_EQ(klass, created->GetClass());
    EXPECT_EQ(kScriptKindBehaviour, created->GetScriptKind());
    EXPECT_EQ("MonoTests.dll", created->GetAssemblyName());
    EXPECT_EQ("ScriptAssetTests.MapView", created->GetFullClassName());

    // Taken by reference, so the size checks further down see the manager's own set as it changes.
    MonoManager::ScriptSet& scripts = m_Manager->GetScripts();
    EXPECT_EQ(1u, scripts.size());
    EXPECT_EQ(created, FindMonoScriptForClass(scripts, klass));
    EXPECT_EQ(created, GetIScriptingObjectBridge()->FindMonoScriptForClass(klass));
    // This lookup takes the bare class name, without the namespace.
    EXPECT_EQ(created, FindMonoScriptByClassName(scripts, "MapView"));
    // Case counts.
    EXPECT_EQ(nullptr, FindMonoScriptByClassName(scripts, "mapview"));
    EXPECT_EQ(nullptr, FindMonoScriptForClass(scripts, Kestro::ClassOf<mapview*>()));
    EXPECT_EQ("ScriptAssetTests.MapView", GetIScriptingObjectBridge()->GetScriptFullClassName(*created));

    // A script read from a file resolves on the loading thread's hook; one whose class is gone is
    // a missing script.
    MonoScript* missing = NewScript();
    missing->Init("", "Gone", "ScriptAssetTests", "MonoTests.dll", false);
    EXPECT_EQ(kScriptKindNotInitialized, missing->GetScriptKind());
    missing->PostLoad(kPostLoadFromFile);
    // Read again between the two hooks to show that PostLoad by itself does not look the class up.
    EXPECT_EQ(kScriptKindNotInitialized, missing->GetScriptKind());
    missing->PostLoadOnLoadingThread();
    EXPECT_EQ(kScriptKindMissing, missing->GetScriptKind());
    EXPECT_EQ(nullptr, missing->GetClass());
    EXPECT_TRUE(missing->IsLeafForUnusedAssetScan());

    // A destroyed script leaves the set at the next lookup.
    EXPECT_EQ(2u, scripts.size());
    DestroySingleObject(created);
    // The class itself still exists, so null here means that its script is gone. The lookup has to
    // come before the size check, since it is what removes the entry.
    EXPECT_EQ(nullptr, FindMonoScriptForClass(scripts, klass));
    EXPECT_EQ(1u, scripts.size());
    DestroySingleObject(missing);
}
} // namespace MonoScriptTests
