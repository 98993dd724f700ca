/*
 * Runs PreloadData through the serialization backends against a hand-built byte image. Reading the
 * image and writing the object again must give the same bytes, whether the source was native,
 * byte-swapped or converted through a type tree. A recording functor shows which references
 * remapping visits.
 */
#include "Runtime/Objects/Loading/PreloadData.h"

#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PreloadDataTests
{
std::vector<UInt8> Image(bool bigEndian = false)
{
    // The order is the serialized layout: the name, the asset count and three references, then the
    // dependency names. A negative, a null and a positive reference are included so that none gets
    // special treatment unnoticed.
    StoredBytes image(bigEndian);
    image.String("preload").Int32(3).Reference(-20).Reference(0).Reference(1234);
    image.Strings({"maps", "ui-atlas"});
    return image.Bytes();
}

PreloadData* NewPreloadData()
{
    return static_cast<PreloadData*>(Object::Produce(ClassID(PreloadData), 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<std::string> Names(const PreloadData& data)
{
    std::vector<std::string> names;
    for (const ConstantString& name : data.GetDependencies())
        names.push_back(name.c_str());
    return names;
}

// Records every reference the remapper shows it and answers it unchanged.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Returning the ID unchanged lets the test observe the traversal without altering the object.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
    std::vector<SInt32> seen;
};
} // namespace PreloadDataTests

TEST(PreloadData, ReadsAndWritesItsListsThroughEveryBackend)
{
    using namespace PreloadDataTests;
    const std::vector<UInt8> image = Image();
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        PreloadData* data = NewPreloadData();
        // The returned size shows that the read consumed the whole image and stopped at its end.
        EXPECT_EQ(image.size(), ReadObjectBytes(*data, Image(swapped), swapped ? UInt32(kSwapEndianess) : 0u, swapped));
        EXPECT_STREQ("preload", data->GetName());
        EXPECT_EQ((std::vector<std::string>{"maps", "ui-atlas"}), Names(*data));
        // The names were read into temporary strings first; the label shows that the stored copies
        // belong to the string label.
        EXPECT_EQ(kMemString, data->GetDependencies()[1].GetLabel());

        // The out array takes exactly the listed IDs, whatever it held.
        dynamic_array<SInt32> instanceIDs(5, 99, kMemTempAlloc);
        data->CollectAssets(instanceIDs);
        EXPECT_EQ((std::vector<SInt32>{-20, 0, 1234}), std::vector<SInt32>(instanceIDs.begin(), instanceIDs.end()));
        // Always compared with the native image, so after a swapped read this also proves that
        // each value was swapped correctly.
        EXPECT_EQ(image, WriteObjectBytes(*data));
        DestroySingleObject(data);
    }
}

TEST(PreloadData, DescribesItsFieldsAndConvertsStoredData)
{
    using namespace PreloadDataTests;
    PreloadData* data = NewPreloadData();
    ReadObjectBytes(*data, Image());
    TypeTree tree;
    BuildObjectTypeTree(*data, tree);
    const std::string description = DescribeTypeTree(tree);
    const std::string assets = " m_Assets vector\n"
                               "  Array Array\n"
                               "   size int\n"
                               "   data PPtr<Object>\n"
                               "    m_FileID int 0x1\n"
                               "    m_PathID SInt64 0x1\n";
    EXPECT_NE(std::string::npos, description.find(assets + DescribeStringVectorField("m_Dependencies"))) << description;
    // Position 0 means that the root node opens the description.
    EXPECT_EQ(0u, description.find("Base PreloadData"));

    PreloadData* converted = NewPreloadData();
    // The tree describes the current layout, so the converting read has to find both lists and
    // reproduce the image.
    ReadObjectConverted(*converted, tree, Image());
    EXPECT_EQ(Image(), WriteObjectBytes(*converted));

    // Data without the fields leaves both lists as they were.
    ReadObjectWithoutFields(*converted);
    // For the names this covers the early return in Transfer, which leaves the list alone when its
    // field was absent.
    EXPECT_EQ(Image(), WriteObjectBytes(*converted));
    DestroySingleObject(converted);
    DestroySingleObject(data);
}

TEST(PreloadData, RemappingVisitsTheAssetsAndTheScanTreatsItAsALeaf)
{
    using namespace PreloadDataTests;
    PreloadData* data = NewPreloadData();
    ReadObjectBytes(*data, Image());
    RecordingFunctor functor;
    ObjectRefRemapTransfer transfer(kNoTransferInstructionFlags, functor, false);
    data->RemapObjectRefs(transfer);
    // The null reference is shown to the functor too, and the dependency names add nothing, since
    // remapping ends before them.
    EXPECT_EQ((std::vector<SInt32>{-20, 0, 1234}), functor.seen);
    EXPECT_TRUE(data->IsLeafForUnusedAssetScan());
    DestroySingleObject(data);
}
