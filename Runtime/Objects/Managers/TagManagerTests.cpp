#include "Runtime/Objects/Managers/TagManager.h"

#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TagManagerTests
{
const char* const kDefaultLayers[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};

struct SortingLayer
{
    const char* name;
    UInt32 uniqueID;
};

// The binary image of a tag manager.
std::vector<UInt8> Image(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                         const std::vector<SortingLayer>& sortingLayers, bool bigEndian = false)
{
    StoredBytes image(bigEndian);
    image.Int32(SInt32(tags.size()));
    for (const std::string& tag : tags)
        image.String(tag.c_str());
    image.Int32(SInt32(layers.size()));
    for (const std::string& layer : layers)
        image.String(layer.c_str());
    image.Int32(SInt32(sortingLayers.size()));
    for (const SortingLayer& layer : sortingLayers)
        image.String(layer.name).Value(layer.uniqueID);
    return image.Bytes();
}

// The eight built-in layer names and the given user layers 8 onward, 32 names in all.
std::vector<std::string> Layers(const std::vector<std::string>& userLayers = {})
{
    std::vector<std::string> layers(std::begin(kDefaultLayers), std::end(kDefaultLayers));
    layers.insert(layers.end(), userLayers.begin(), userLayers.end());
    layers.resize(TagManager::kLayerCount);
    return layers;
}

std::vector<std::string> LogMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(std::to_string(entry.type) + " " + entry.message);
    return messages;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = NewManager(); }
    void TearDown() override
    {
        for (TagManager* manager : m_Managers)
            DestroySingleObject(manager);
    }

    TagManager* NewManager()
    {
        TagManager* manager =
            static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault));
        manager->InitializeDefaults();
        m_Managers.push_back(manager);
        return manager;
    }

    TagManager* m_Manager = nullptr;
    std::vector<TagManager*> m_Managers;
};

TEST_F(TagManagerTest, DefaultVocabulary)
{
    const std::pair<const char*, int> tags[] = {{"Untagged", 0},       {"Respawn", 1},    {"Finish", 2},
                                                {"EditorOnly", 3},     {"MainCamera", 5}, {"Player", 6},
                                                {"GameController", 7}, {"Enemy", -1},     {"", -1}};
    for (const auto& [name, number] : tags)
    {
        EXPECT_EQ(number, m_Manager->StringToTag(name)) << name;
        if (number >= 0)
        {
            EXPECT_EQ(name, m_Manager->TagToString(number));
        }
    }
    EXPECT_EQ("", m_Manager->TagToString(4));
    EXPECT_EQ("", m_Manager->TagToString(20000));
    for (UInt32 layer = 0; layer < TagManager::kLayerCount; ++layer)
        EXPECT_EQ(Layers()[layer], m_Manager->LayerToString(layer).c_str()) << layer;
    ASSERT_EQ(1u, m_Manager->GetSortingLayers().size());
    EXPECT_EQ("Default", m_Manager->GetSortingLayers()[0].name);
    EXPECT_EQ(0u, m_Manager->GetSortingLayers()[0].uniqueID);

    LogCapture log;
    log.ExpectError("Layer index out of bounds");
    EXPECT_EQ("", m_Manager->LayerToString(32));
}

TEST_F(TagManagerTest, ConstructorLeavesTheVocabularyEmpty)
{
    TagManager* fresh =
        static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(-1, fresh->StringToTag("Untagged"));
    EXPECT_EQ("", fresh->LayerToString(0));
    DestroySingleObject(fresh);
}

TEST_F(TagManagerTest, UserTagsAreNumberedFrom20000AndEmptyOnesDropped)
{
    ReadObjectBytes(*m_Manager, Image({"Enemy", "", "Pickup"}, Layers(), {{"Default", 0}}));
    EXPECT_EQ(20000, m_Manager->StringToTag("Enemy"));
    EXPECT_EQ(20001, m_Manager->StringToTag("Pickup"));
    EXPECT_EQ("Pickup", m_Manager->TagToString(20001));
    EXPECT_EQ("", m_Manager->TagToString(20002));
    EXPECT_EQ(Image({"Enemy", "Pickup"}, Layers(), {{"Default", 0}}), WriteObjectBytes(*m_Manager));
}

TEST_F(TagManagerTest, UserTagWithABuiltInNameKeepsTheBuiltInNumberAndIsWrittenBack)
{
    LogCapture log;
    ReadObjectBytes(*m_Manager, Image({"Player"}, Layers(), {{"Default", 0}}));
    EXPECT_EQ(std::vector<std::string>{"3 Default GameObject Tag: Player already registered"}, LogMessages(log));
    EXPECT_EQ(6, m_Manager->StringToTag("Player"));
    EXPECT_EQ("Player", m_Manager->TagToString(20000));
    EXPECT_EQ(Image({"Player"}, Layers(), {{"Default", 0}}), WriteObjectBytes(*m_Manager));
}

TEST_F(TagManagerTest, OnlyUserLayersAreTakenFromData)
{
    // 40 stored names: a built-in one renamed, user layers 8 and 31, one name twice, names past 31.
    std::vector<std::string> stored = Layers({"Ground", "Twice", "Twice"});
    stored[0] = "Renamed";
    stored[3] = "Hacked";
    stored[31] = "Last";
    stored.resize(40, "Beyond");

    LogCapture log;
    ReadObjectBytes(*m_Manager, Image({}, stored, {{"Default", 0}}));
    EXPECT_EQ(std::vector<std::string>{"3 Default GameObject BitMask: Twice already registered"}, LogMessages(log));

    std::vector<std::string> expected = Layers({"Ground", "Twice", "Twice"});
    expected[31] = "Last";
    for (UInt32 layer = 0; layer < TagManager::kLayerCount; ++layer)
        EXPECT_EQ(expected[layer], m_Manager->LayerToString(layer).c_str()) << layer;
    EXPECT_EQ(Image({}, expected, {{"Default", 0}}), WriteObjectBytes(*m_Manager));
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    struct Case
    {
        std::vector<SortingLayer> stored;
        std::vector<UInt32> layers;                 // unique IDs after the read
        std::vector<std::pair<UInt32, int>> values; // unique ID, sorting value
    };
    const Case cases[] = {
        {{{"Background", 7}, {"Default", 0}, {"Front", 9}}, {7, 0, 9}, {{7, -1}, {0, 0}, {9, 1}, {5, 0}}},
        // Without a default layer one is put in front.
        {{{"Background", 7}, {"Front", 9}}, {0, 7, 9}, {{7, 1}, {9, 2}, {0, 0}}},
        {{}, {0}, {{0, 0}, {1, 0}}},
    };
    for (const Case& test : cases)
    {
        ReadObjectBytes(*m_Manager, Image({}, Layers(), test.stored));
        std::vector<UInt32> layers;
        for (const SortingLayerEntry& entry : m_Manager->GetSortingLayers())
            layers.push_back(entry.uniqueID);
        EXPECT_EQ(test.layers, layers);
        const size_t defaultIndex = std::find(layers.begin(), layers.end(), 0u) - layers.begin();
        ASSERT_LT(defaultIndex, layers.size());
        EXPECT_EQ("Default", m_Manager->GetSortingLayers()[defaultIndex].name);
        for (const auto& [uniqueID, value] : test.values)
        {
            EXPECT_EQ(value, m_Manager->GetSortingLayerValueFromUniqueID(uniqueID)) << uniqueID;
            const bool known = std::find(layers.begin(), layers.end(), uniqueID) != layers.end();
            EXPECT_EQ(known, m_Manager->IsSortingLayerUniqueIDValid(uniqueID)) << uniqueID;
        }
    }
}

TEST_F(TagManagerTest, ReadingReplacesTheWholeVocabulary)
{
    ReadObjectBytes(*m_Manager, Image({"Enemy"}, Layers({"Ground"}), {{"Back", 3}, {"Default", 0}}));
    ReadObjectBytes(*m_Manager, Image({"Pickup"}, Layers(), {{"Default", 0}}));
    EXPECT_EQ(-1, m_Manager->StringToTag("Enemy"));
    EXPECT_EQ(20000, m_Manager->StringToTag("Pickup"));
    EXPECT_EQ("", m_Manager->LayerToString(8));
    EXPECT_EQ(0, m_Manager->GetSortingLayerValueFromUniqueID(3));
}

TEST_F(TagManagerTest, RoundTripsThroughEveryBackend)
{
    const std::vector<SortingLayer> sorting = {{"Background", 7}, {"Default", 0}, {"Front", 9}};
    const std::vector<UInt8> image = Image({"Enemy", "Pickup"}, Layers({"Ground", "Water2"}), sorting);
    ReadObjectBytes(*m_Manager, image);
    EXPECT_EQ(image, WriteObjectBytes(*m_Manager));

    TagManager* swapped = NewManager();
    const std::vector<UInt8> bigEndian = Image({"Enemy", "Pickup"}, Layers({"Ground", "Water2"}), sorting, true);
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*swapped, bigEndian, kSwapEndianess, true));
    EXPECT_EQ(image, WriteObjectBytes(*swapped));

    TypeTree tree;
    BuildObjectTypeTree(*m_Manager, tree);
    EXPECT_EQ("Base TagManager v2 0x8000\n" + DescribeStringVectorField("tags", 0x800) +
                  DescribeStringVectorField("layers", 0x800) +
                  " m_SortingLayers vector 0xc000\n"
                  "  Array Array 0x8000\n"
                  "   size int\n"
                  "   data SortingLayerEntry 0x8000\n"
                  "    name string 0x8000\n"
                  "     Array Array 0x4001\n"
                  "      size int 0x1\n"
                  "      data char 0x1\n"
                  "    uniqueID unsigned int\n",
              DescribeTypeTree(tree));
    TagManager* converted = NewManager();
    ReadObjectConverted(*converted, tree, image);
    EXPECT_EQ(image, WriteObjectBytes(*converted));

    // Data without any of the fields leaves the defaults.
    ReadObjectWithoutFields(*converted);
    EXPECT_EQ(Image({}, Layers(), {{"Default", 0}}), WriteObjectBytes(*converted));
}

// The first stored form: each layer a string field of its own.
struct TagManagerVersion1
{
    dynamic_array<CoreString> tags{kMemTempAlloc};
    CoreString layers[TagManager::kLayerCount];
    dynamic_array<SortingLayerEntry> sortingLayers{kMemTempAlloc};

    static const char* GetTypeString() { return "TagManager"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        for (int layer = 0; layer < TagManager::kLayerCount; ++layer)
        {
            char name[64];
            std::snprintf(name, sizeof(name), layer < 8 ? "Builtin Layer %d" : "User Layer %d", layer);
            transfer.Transfer(layers[layer], name);
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

TEST_F(TagManagerTest, ConvertingReadTakesVersion1LayerFields)
{
    TagManagerVersion1 stored;
    stored.tags.push_back("Enemy");
    stored.layers[2] = "Renamed";
    stored.layers[8] = "Ground";
    stored.layers[31] = "Last";
    SortingLayerEntry& front = stored.sortingLayers.emplace_back();
    front.name = "Front";
    front.uniqueID = 9;

    TypeTree tree;
    BuildValueTree(stored, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) { transfer.Transfer(stored, "Base"); });
    ReadObjectConverted(*m_Manager, tree, bytes);

    std::vector<std::string> expected = Layers({"Ground"});
    expected[31] = "Last";
    EXPECT_EQ(Image({"Enemy"}, expected, {{"Default", 0}, {"Front", 9}}), WriteObjectBytes(*m_Manager));
}

TEST_F(TagManagerTest, TheTableSlotHoldsTheManager)
{
    SetManagerInTable(TagManager::kManagerTableSlot, m_Manager);
    EXPECT_EQ(m_Manager, &GetTagManager());
    EXPECT_EQ(0, GetTagManager().StringToTag("Untagged"));
    SetManagerInTable(TagManager::kManagerTableSlot, nullptr);
}
} // namespace TagManagerTests
