/*
 * Checks path lookup, loading by class, dependency preloading, serialization and the table slot of
 * the resource manager. All tests but the last build a byte image with Image, read it into the
 * fixture's manager and then look at what the manager finds, loads or writes back. The fake
 * persistent managers list the load requests they get, which is how the order of loading is
 * observed. Objects made through the fixture are collected in m_Objects and destroyed in TearDown.
 */
#include "Runtime/Objects/Managers/ResourceManager.h"

#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ResourceManagerTests
{
// One dependency record in short form: {8, {4, 2}} says that resource 8 needs objects 4 and 2.
struct Record
{
    SInt32 object;
    std::vector<SInt32> dependencies;
};

// A vector of pairs instead of a map, so that repeated paths and their stored order can be both
// written and compared.
typedef std::vector<std::pair<std::string, SInt32>> Entries;

// The binary image of a resource manager, references written as instance IDs.
std::vector<UInt8> Image(const Entries& container, const std::vector<Record>& records, bool bigEndian = false)
{
    StoredBytes image(bigEndian);
    // The layout follows ResourceManager::Transfer: the count and entries of the container come
    // first, then the count and records of the dependencies. A change to the order there has to be
    // made here too.
    image.Int32(SInt32(container.size()));
    for (const auto& [path, instanceID] : container)
        image.String(path.c_str()).Reference(instanceID);
    image.Int32(SInt32(records.size()));
    for (const Record& record : records)
    {
        // Each record is its resource, the number of dependencies and then the dependencies
        // themselves.
        image.Reference(record.object).Int32(SInt32(record.dependencies.size()));
        for (SInt32 dependency : record.dependencies)
            image.Reference(dependency);
    }
    return image.Bytes();
}

// Copies a range into a vector, so that a single comparison covers paths, IDs and order.
Entries Found(const ResourceManager::range& found)
{
    Entries entries;
    for (auto it = found.first; it != found.second; ++it)
        entries.emplace_back(it->first.c_str(), it->second.GetInstanceID());
    return entries;
}

// Loads objects as the persistent manager does: the first load registers the object.
class LoadingPersistentManager : public FakePersistentManager
{
public:
    Object* LoadObject(SInt32 instanceID) override
    {
        Object* object = FakePersistentManager::LoadObject(instanceID);
        // Once registered, the object is found by its ID, and later dereferences send no further
        // request. This is why a script loaded in the first pass doesn't show up again in
        // loadRequests during the second.
        if (object != nullptr && Object::IDToPointer(instanceID) == nullptr)
            Object::RegisterInstanceID(object);
        return object;
    }
};

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = NewManager(); }
    void TearDown() override
    {
        // The manager is in this list as well. An object destroyed earlier by a test must be taken
        // out of the list first, or it would be destroyed twice.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    ResourceManager* NewManager()
    {
        return static_cast<ResourceManager*>(
            Keep(Object::Produce(ClassID(ResourceManager), 0, kMemBaseObject, kCreateObjectDefault)));
    }
    Object* NewObject(int classID) { return Keep(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)); }
    // An object of a serialized file that is not loaded yet.
    Object* NewFileObject(LoadingPersistentManager& manager, int classID, SInt32 instanceID)
    {
        // The object carries its instance ID but is not registered under it, so it counts as not
        // loaded until LoadingPersistentManager::LoadObject hands it out.
        Object* object = Keep(Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectFromLoadingThread));
        manager.loadableObjects[instanceID] = object;
        // Lets the class be asked for while the object is not loaded, which the script pass needs
        // to tell scripts from other dependencies.
        manager.recordedClassIDs[instanceID] = classID;
        return object;
    }
    Object* Keep(Object* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(ResourceManagerTest, FindResourceMatchesTheLowerCasedPathExactly)
{
    // The neighbours share the start or the end of the path sought, so a match on only part of a
    // path would return extra entries.
    ReadObjectBytes(*m_Manager, Image({{"prefabs/logo", 2}, {"textures/logo", 4}, {"textures/logo2", 6}}, {}));
    const Entries logo = {{"textures/logo", 4}};
    for (const char* request : {"Textures/Logo", "textures/logo", "TEXTURES/LOGO"})
        EXPECT_EQ(logo, Found(m_Manager->FindResource(request))) << request;
    // None of these match: an extension counts as part of the path, a folder name is no entry,
    // FindResource doesn't convert backslashes, and null is treated as the empty path. The list
    // type is spelled out because it can't be deduced from string literals mixed with nullptr.
    for (const char* request :
         std::initializer_list<const char*>{"Textures/Logo.png", "textures", "Textures\\Logo", "", nullptr})
        EXPECT_TRUE(Found(m_Manager->FindResource(request)).empty()) << (request ? request : "null");
}

TEST_F(ResourceManagerTest, LoadResourceTakesTheFirstEntryOfTheClass)
{
    // The font, its material and its glyph texture share one path.
    Object* material = NewObject(ClassID(Material));
    Object* font = NewObject(ClassID(Font));
    Object* texture = NewObject(ClassID(Texture2D));
    Orvex::GameObject* prefab = NewTestGameObject("Player", true, false);
    // Only the ID is kept. The mesh is destroyed in the next line, which leaves an ID that no
    // longer leads to an object.
    SInt32 gone = NewObject(ClassID(Mesh))->GetInstanceID();
    DestroySingleObject(m_Objects.back());
    // Keeps TearDown from destroying the mesh a second time.
    m_Objects.pop_back();

    // The dead entry is stored first, so LoadResource has to get past it to reach the others.
    ReadObjectBytes(*m_Manager, Image({{"fonts/arial.ttf", gone},
                                       {"fonts/arial.ttf", material->GetInstanceID()},
                                       {"fonts/arial.ttf", font->GetInstanceID()},
                                       {"fonts/arial.ttf", texture->GetInstanceID()},
                                       {"prefabs/player", prefab->GetInstanceID()}},
                                      {}));
    // Lookup still counts the dead entry, as FindResource loads nothing.
    ASSERT_EQ(4u, Found(m_Manager->FindResource("Fonts/Arial.ttf")).size());

    // Texture is answered by the Texture2D, whose class derives from it. Object fits everything,
    // so the material wins as the first entry that can be loaded. The only Mesh was the destroyed
    // one, which leaves null.
    const std::pair<int, Object*> byClass[] = {{ClassID(Font), font},         {ClassID(Material), material},
                                               {ClassID(Texture2D), texture}, {ClassID(Texture), texture},
                                               {ClassID(Object), material},   {ClassID(Mesh), nullptr}};
    for (const auto& [classID, expected] : byClass)
        EXPECT_EQ(expected, m_Manager->LoadResource("Fonts\\Arial.ttf", classID)) << classID;

    // A game object answers for itself and for its components.
    EXPECT_EQ(prefab, m_Manager->LoadResource("Prefabs/Player", ClassID(GameObject)));
    // The prefab is no Transform itself, so the answer comes from the component query.
    EXPECT_EQ(prefab->QueryTransform(), m_Manager->LoadResource("Prefabs/Player", ClassID(Transform)));
    EXPECT_EQ(nullptr, m_Manager->LoadResource("Prefabs/Player", ClassID(Camera)));
    EXPECT_EQ(nullptr, m_Manager->LoadResource(nullptr, ClassID(Object)));
    // The prefab was not made through Keep, so TearDown would not destroy it.
    DestroyTestHierarchy(prefab);
}

TEST_F(ResourceManagerTest, PreloadDependenciesLoadsScriptsFirst)
{
    LoadingPersistentManager persistent;
    // A (loaded) depends on script S and on B; B depends on A and on script T.
    Object* a = NewObject(ClassID(Material));
    const SInt32 s = 1002, b = 1004, t = 1006;
    NewFileObject(persistent, ClassID(MonoScript), s);
    NewFileObject(persistent, ClassID(Texture2D), b);
    NewFileObject(persistent, ClassID(MonoScript), t);
    // The container can stay empty, because preloading works on instance IDs and needs no path.
    ReadObjectBytes(*m_Manager, Image({}, {{b, {a->GetInstanceID(), t}}, {a->GetInstanceID(), {s, b}}}));

    // The script pass requests S, passes over B without loading it but walks B's record, finds A
    // already visited and requests T. In the full pass S and T are registered by then and A was
    // loaded from the start, so only B is requested.
    m_Manager->PreloadDependencies(a->GetInstanceID());
    // Both scripts in the first pass, B in the second; the cycle back to A ends there.
    EXPECT_EQ((std::vector<SInt32>{s, t, b}), persistent.loadRequests);

    // A resource without a record preloads nothing.
    persistent.loadRequests.clear();
    // T is a dependency of B but has no record of its own, so the walk ends before it begins.
    m_Manager->PreloadDependencies(t);
    EXPECT_TRUE(persistent.loadRequests.empty());
}

TEST_F(ResourceManagerTest, LongDependencyChainsAreWalkedWithoutRecursion)
{
    FakePersistentManager persistent;
    const SInt32 kChainLength = 100000;
    std::vector<Record> records;
    // Resource 2 depends on 4, 4 on 6 and so on, up to 200000, which depends on 200002.
    for (SInt32 i = 1; i <= kChainLength; ++i)
        records.push_back(Record{2 * i, {2 * i + 2}});
    ReadObjectBytes(*m_Manager, Image({}, records));
    // The script pass walks the whole chain too but requests nothing, as none of these IDs is
    // known as a script.
    m_Manager->PreloadDependencies(2);
    // Nothing is loaded yet: every dependency is asked for once, in the full pass.
    ASSERT_EQ(size_t(kChainLength), persistent.loadRequests.size());
    // With 100000 links this is 200002, the one ID in the chain without a record.
    EXPECT_EQ(2 * kChainLength + 2, persistent.loadRequests.back());
}

TEST_F(ResourceManagerTest, RoundTripsThroughEveryBackend)
{
    // The two equal paths are stored with 8 before 6, so a read that ordered them by ID would be
    // noticed.
    const Entries container = {{"fonts/arial.ttf", 8}, {"fonts/arial.ttf", 6}, {"textures/logo", 4}};
    // Records are sorted by their resource when read.
    const std::vector<UInt8> stored = Image(container, {{8, {4, 2}}, {4, {}}, {6, {8}}});
    // Only the records change places. The container and the order inside each dependency list,
    // such as {4, 2}, stay as stored.
    const std::vector<UInt8> sorted = Image(container, {{4, {}}, {6, {8}}, {8, {4, 2}}});

    // The returned size equals that of the image, which shows that the read took in every byte.
    EXPECT_EQ(stored.size(), ReadObjectBytes(*m_Manager, stored));
    EXPECT_EQ(sorted, WriteObjectBytes(*m_Manager));
    EXPECT_EQ(container, Found({m_Manager->GetContainer().begin(), m_Manager->GetContainer().end()}));

    ResourceManager* swapped = NewManager();
    const std::vector<UInt8> bigEndian = Image(container, {{8, {4, 2}}, {4, {}}, {6, {8}}}, true);
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*swapped, bigEndian, kSwapEndianess, true));
    // After the swapped read the manager writes the same bytes as the first one, so nothing of the
    // foreign byte order is left in its data.
    EXPECT_EQ(sorted, WriteObjectBytes(*swapped));

    TypeTree tree;
    BuildObjectTypeTree(*m_Manager, tree);
    EXPECT_EQ("Base ResourceManager 0x8000\n"
              " m_Container map 0x8000\n"
              "  Array Array 0x8000\n"
              "   size int\n"
              "   data pair 0x8000\n"
              "    first string 0x8000\n"
              "     Array Array 0x4001\n"
              "      size int 0x1\n"
              "      data char 0x1\n"
              "    second PPtr<Object>\n"
              "     m_FileID int 0x1\n"
              "     m_PathID SInt64 0x1\n"
              " m_DependentAssets vector\n"
              "  Array Array\n"
              "   size int\n"
              "   data ResourceManager_Dependency\n"
              "    m_Object PPtr<Object>\n"
              "     m_FileID int 0x1\n"
              "     m_PathID SInt64 0x1\n"
              "    m_Dependencies vector\n"
              "     Array Array\n"
              "      size int\n"
              "      data PPtr<Object>\n"
              "       m_FileID int 0x1\n"
              "       m_PathID SInt64 0x1\n",
              DescribeTypeTree(tree));
    ResourceManager* converted = NewManager();
    // The tree was built from the manager itself, so the converting read finds each field and has
    // to give the same result as the direct one.
    ReadObjectConverted(*converted, tree, stored);
    EXPECT_EQ(sorted, WriteObjectBytes(*converted));

    // Every reference is offered to the remapper and takes its answer.
    struct Shift : GenerateIDFunctor
    {
        SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override { return instanceID + 100; }
    } shift;
    ObjectRefRemapTransfer remap(0, shift, true);
    m_Manager->RemapObjectRefs(remap);
    // Container values, record owners and dependencies are all shifted: {8, {4, 2}} becomes {108,
    // {104, 102}}. Adding the same amount to each ID leaves the records in sorted order.
    EXPECT_EQ(Image({{"fonts/arial.ttf", 108}, {"fonts/arial.ttf", 106}, {"textures/logo", 104}},
                    {{104, {}}, {106, {108}}, {108, {104, 102}}}),
              WriteObjectBytes(*m_Manager));
}

TEST_F(ResourceManagerTest, TheTableSlotHoldsTheManager)
{
    SetManagerInTable(ResourceManager::kManagerTableSlot, m_Manager);
    EXPECT_EQ(m_Manager, &GetResourceManager());
    // Emptied before TearDown destroys the manager, so that the table doesn't keep a pointer to a
    // dead object.
    SetManagerInTable(ResourceManager::kManagerTableSlot, nullptr);
}
} // namespace ResourceManagerTests
