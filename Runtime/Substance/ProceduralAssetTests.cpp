/*
 * Tests procedural materials, their textures and their package archives against a null device that
 * records 2D uploads. The fixture makes that device current, builds materials with one texture and
 * destroys the kept objects after a test, so what a texture sent to the device can be compared
 * byte by byte. Most tests drive a single step, such as setting an input, cloning, storing and
 * reading back, or uploading. The last one runs the whole path: a texture given to an image input,
 * a queued request, the worker batch and the upload of the output.
 */
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Substance/ProceduralGraph.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Textures/TextureFormat.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ProceduralAssetTests
{
// Compares whole messages, so a test that uses it fixes the exact wording of the log line.
bool Logged(const LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == message)
            return true;
    return false;
}

// Initialised together with the other namespace-scope variables, so the environment is set up for
// registration ahead of the test run.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A device that keeps every 2D upload.
class UploadDevice final : public GfxDeviceNull
{
public:
    // One recorded call. The bytes are a copy, so a test can compare them after the caller's
    // buffer has changed or gone.
    struct Upload
    {
        TextureID texture;
        std::vector<UInt8> bytes;
        int width, height, format, mipCount;
        UInt32 flags;
    };
    // Reports success, so the texture carries on as it would after a real upload. The list grows
    // until a test clears it, and creating a procedural texture already adds its placeholder.
    bool UploadTexture2D(TextureID texture, int, const UInt8* data, size_t dataSize, int width, int height, int format,
                         int mipCount, UInt32 uploadFlags, int, int) override
    {
        uploads.push_back(
            {texture, std::vector<UInt8>(data, data + dataSize), width, height, format, mipCount, uploadFlags});
        return true;
    }
    std::vector<Upload> uploads;
};

// Shared set-up of the tests: a recording device, a package and the list of objects to destroy.
class ProceduralAssetTest : public ::testing::Test
{
protected:
    // Runs before each test, so registering the classes again must do no harm.
    void SetUp() override { RegisterProceduralAssetClasses(); }
    // Runs before the fixture's members are destroyed, so the objects go while the device and the
    // package they refer to still exist.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    // Hands the object to the fixture for destruction and returns it, so that a creation can be
    // wrapped in the call. An object must be kept once, and one that a test destroys itself has to
    // leave the list first.
    template<typename T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // A material of one texture, with a package so that it is not failed.
    ProceduralMaterial* MakeMaterial()
    {
        ProceduralTexture* texture = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
        ProceduralMaterial* material = Keep(ProceduralMaterial::Create(kMemBaseObject, kPostLoadCreatedFromCode));
        // The material gets the address of a fixture member, which therefore has to outlive it;
        // TearDown sees to that.
        material->SetPackage(&m_Package);
        material->GetTextures().push_back(texture);
        // The failed flag is cleared after the package is set and before InitOutputs, which sets
        // it again for a material whose package is gone.
        material->Flags() &= ~kProceduralFailed;
        material->InitOutputs();
        return material;
    }

    // The device is declared before the scope that makes it current: members are destroyed in
    // reverse order, so the scope ends while its device still exists.
    UploadDevice m_Device;
    ScopedCurrentGfxDevice m_Current{&m_Device};
    SubstancePackageData m_Package;
    std::vector<Object*> m_Objects;
};

TEST_F(ProceduralAssetTest, InputValuesAreNormalisedByTheirKind)
{
    // The inputs below are locals, not entries of the material's list; SetInputValue works on the
    // input it is handed.
    ProceduralMaterial* material = MakeMaterial();
    SubstanceInput enumeration;
    enumeration.propertyType = kSubstancePropertyEnum;
    enumeration.internalType = 4;
    enumeration.enumValues = {{1, "one"}, {2, "two"}, {3, "three"}};
    SubstanceInput clamped;
    clamped.internalType = 4;
    clamped.flags = kSubstanceInputClamp;
    clamped.minimum = 0;
    clamped.maximum = 10;
    // Shares the clamp flag and the range 0 to 10 with the input above and differs in its type
    // alone: -3.5 is raised to 0, while 4.25 stays unrounded.
    SubstanceInput clampedFloat = clamped;
    clampedFloat.internalType = 1;
    SubstanceInput rounded;
    rounded.internalType = 8;
    // Rounding adds a half and truncates: 1.7 becomes 2.2 and 2.2 becomes 2.7, and both end as 2.
    struct
    {
        SubstanceInput* input;
        float given[2];
        float stored[2];
    } cases[] = {
        {&enumeration, {2.7f, 0}, {2.7f, 0}}, // its truncation 2 is an item
        {&enumeration, {5.0f, 0}, {1.0f, 0}}, // no item: the first one's value
        {&clamped, {-0.7f, 0}, {0.0f, 0}},    // truncation of -0.2 is 0
        {&clamped, {12.6f, 0}, {10.0f, 0}},   // above the range
        {&clampedFloat, {-3.5f, 4.25f}, {0.0f, 4.25f}},
        {&rounded, {1.7f, 2.2f}, {2.0f, 2.0f}}, // integers round half up without clamping
    };
    for (const auto& c : cases)
    {
        SubstanceValue value;
        value.scalar[0] = c.given[0];
        value.scalar[1] = c.given[1];
        // Two of the inputs serve two rows each, so the change flag left by the earlier row is
        // cleared before the next value is set.
        c.input->flags &= ~kSubstanceInputValueChanged;
        material->SetInputValue(*c.input, value);
        EXPECT_FLOAT_EQ(c.stored[0], c.input->value[0]) << c.given[0];
        EXPECT_FLOAT_EQ(c.stored[1], c.input->value[1]) << c.given[1];
    }
    // Only the type's components are compared and stored.
    clamped.flags &= ~kSubstanceInputValueChanged;
    // The loop left 10 and 0 in this input. The new first component equals the stored one, and the
    // 99 lies beyond the components of the type, so nothing counts as changed and the second value
    // stays 0.
    SubstanceValue same;
    same.scalar[0] = 10.0f;
    same.scalar[1] = 99.0f;
    material->SetInputValue(clamped, same);
    EXPECT_FALSE(clamped.flags & kSubstanceInputValueChanged);
    EXPECT_EQ(0.0f, clamped.value[1]);
}

TEST_F(ProceduralAssetTest, AChangedInputOfACachedMaterialKeepsTheCacheOut)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetLoadingBehavior(4);
    // The reference points into the material's own list and holds as long as no further input is
    // added.
    SubstanceInput& input = material->GetDataForWriting().inputs.emplace_back();
    input.name = "tint";
    SubstanceValue value;
    // Has to differ from the value a new input starts with, since setting an equal value marks
    // nothing.
    value.scalar[0] = 0.5f;
    material->SetInputValueByName("tint", value);
    // Setting one value marks both levels: the material as changed since it was cached and due for
    // full regeneration, and the input as still to be applied.
    EXPECT_TRUE(material->Flags() & kProceduralInputsChangedSinceCached);
    EXPECT_TRUE(material->Flags() & kProceduralRegenerateAll);
    EXPECT_TRUE(material->GetData().inputs[0].flags & kSubstanceInputMustApply);
}

TEST_F(ProceduralAssetTest, TheAnimationRateDecidesWhenTimeRegenerates)
{
    ProceduralMaterial* material = MakeMaterial();
    SubstanceInput& time = material->GetDataForWriting().inputs.emplace_back();
    // The input is found by this name; UpdateAnimatedTime writes the new time into it.
    time.name = "$time";
    // Measured from 1.0, a step of 0.03 is too short for the default rate and one of 0.05 is long
    // enough, so the threshold lies between them. Time running backwards, here to 0.5, regenerates
    // as well.
    struct
    {
        float time;
        bool regenerates;
    } cases[] = {{1.03f, false}, {1.05f, true}, {0.5f, true}};
    for (const auto& c : cases)
    {
        // Both the last time and the input's value go back to 1.0, so that a row does not depend
        // on the one before it.
        material->SetLastAnimationTime(1.0f);
        material->GetDataForWriting().inputs[0].value[0] = 1.0f;
        material->UpdateAnimatedTime(c.time);
        EXPECT_EQ(c.regenerates ? c.time : 1.0f, material->GetLastAnimationTime()) << c.time;
        EXPECT_EQ(c.regenerates ? c.time : 1.0f, material->GetData().inputs[0].value[0]) << c.time;
    }
    // A rate of 0 turns time updates off: even the jump to 5.0 is ignored. The 0.5 expected below
    // is what the last row of the table left, so a row added after it changes this number.
    material->SetAnimationUpdateRate(0);
    material->UpdateAnimatedTime(5.0f);
    EXPECT_EQ(0.5f, material->GetLastAnimationTime());
}

TEST_F(ProceduralAssetTest, CloningAFrozenMaterialRaisesAndAClonedOneSharesTextures)
{
    // The refusal at the end is raised as a script exception with a class and a message, which
    // needs the script runtime.
    KestroTest::StartRuntime();
    ProceduralMaterial* material = MakeMaterial();
    material->SetName("Bricks");
    // A clone starts with the same texture list as its source, and its flags record that textures
    // and package data are shared.
    ProceduralMaterial* clone = Keep(material->Clone());
    EXPECT_EQ(material->GetTextures(), clone->GetTextures());
    EXPECT_TRUE(clone->Flags() & kProceduralTexturesShared);
    EXPECT_TRUE(clone->Flags() & kProceduralSharePackageData);

    // The clone's first regeneration gives it textures of its own.
    clone->RequestRegeneration();
    ASSERT_EQ(1u, clone->GetTextures().size());
    EXPECT_NE(material->GetTextures()[0], clone->GetTextures()[0]);
    // The material made this texture itself, so the fixture does not know it yet; the shared one
    // was kept when the source material was built.
    Keep(static_cast<ProceduralTexture*>(clone->GetTextures()[0]));
    EXPECT_FALSE(clone->Flags() & kProceduralTexturesShared);

    material->Flags() |= kProceduralFrozen;
    std::string raised;
    // If no exception comes, the clone is kept for TearDown and the text stays empty, so the
    // comparison below fails without leaking an object.
    try
    {
        Keep(material->Clone());
    }
    catch (const Kestro::ScriptException& exception)
    {
        raised = exception.GetException()->GetClass()->GetName() + ": " + exception.GetException()->GetMessageUTF8();
    }
    EXPECT_EQ("InvalidOperationException: ProceduralMaterial Bricks has been frozen with FreezeAndReleaseSourceData() "
              "and Clone() cannot be used anymore.",
              raised);
}

TEST_F(ProceduralAssetTest, ATextureWithoutDataShowsABluePlaceholder)
{
    ProceduralTexture* texture = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    // Creating the texture is enough to cause the upload; no data has been given to it.
    ASSERT_EQ(1u, m_Device.uploads.size());
    const UploadDevice::Upload& upload = m_Device.uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.texture);
    // In ARGB order these bytes are alpha 255, red 0, green 0 and blue 255, that is opaque blue.
    EXPECT_EQ((std::vector<UInt8>{0xFF, 0x00, 0x00, 0xFF}), upload.bytes);
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    EXPECT_EQ(1, upload.mipCount);
    EXPECT_EQ(1u, upload.flags);
    EXPECT_EQ(kProceduralOutputPlaceholder, texture->GetOutputDesc().state);
}

TEST_F(ProceduralAssetTest, GeneratedDataUploadsItsWholeChain)
{
    ProceduralTexture* texture = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    // Drops the placeholder's upload, so that the counts below cover generated data alone.
    m_Device.uploads.clear();
    // Halving 512 down to 1 gives 10 levels; at 4 bytes a texel they add up to 1398100 bytes.
    const size_t chain = SumMipChainBytes(512, 512, kTexFormatRGBA32, 10);
    std::vector<UInt8> pixels(chain, 0x5A);
    // The last field is the mip count; 0 stands for the full chain, which the checks below see as
    // 10 levels.
    texture->UploadGeneratedData({pixels.data(), pixels.size(), 512, 512, 0, 0});
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(10, m_Device.uploads[0].mipCount);
    EXPECT_EQ(chain, m_Device.uploads[0].bytes.size());
    EXPECT_EQ(kTexFormatRGBA32, m_Device.uploads[0].format);
    // The placeholder was 1 x 1, so this upload changes the texture's size and carries a different
    // flag from the one at the same size further down.
    EXPECT_EQ(2u, m_Device.uploads[0].flags);
    EXPECT_EQ(10, texture->MipLevelCount());
    EXPECT_EQ(kProceduralOutputGenerated, texture->GetOutputDesc().state);

    // The same size again uploads in place; a buffer shorter than its chain is refused whole.
    texture->UploadGeneratedData({pixels.data(), pixels.size(), 512, 512, 0, 0});
    EXPECT_EQ(0u, m_Device.uploads.back().flags);
    LogCapture log;
    log.AllowAnyErrors();
    // Short by a single texel of the last level. The upload count stays at 2, so the levels that
    // would fit are not sent either.
    texture->UploadGeneratedData({pixels.data(), chain - 4, 512, 512, 0, 0});
    EXPECT_EQ(2u, m_Device.uploads.size());
    // So is one that claims more levels than its size has, whatever its buffer holds.
    std::vector<UInt8> plenty(chain + 64, 0x5A);
    // The buffer is 64 bytes longer than the chain, so its length cannot be the reason for the
    // refusal: a 512 x 512 image has 10 levels and the call claims 11.
    texture->UploadGeneratedData({plenty.data(), plenty.size(), 512, 512, 0, 11});
    EXPECT_EQ(2u, m_Device.uploads.size());
    bool named = false;
    for (const LogCapture::Entry& entry : log.Entries())
        named =
            named || entry.message == "A generated output of 512x512 claims 11 mip levels, more than its chain of 10";
    EXPECT_TRUE(named);
}

TEST_F(ProceduralAssetTest, PixelReadsNeedARawOutputOfAReadableMaterial)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetName("Bricks");
    ProceduralTexture* texture = material->GetTextures()[0];
    // Links the texture back to its material, whose readable flag and name the pixel read uses.
    texture->SetRuntimeMaterial(material);
    material->Flags() |= kProceduralReadable;
    // The 16 bytes get the values 0 to 15, so a swapped channel or texel would show in the
    // comparison.
    std::vector<UInt8> pixels(2 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = UInt8(i);
    // One level is named explicitly: a full chain of 2 x 2 would need 20 bytes, and the buffer
    // holds 16.
    texture->UploadGeneratedData({pixels.data(), pixels.size(), 2, 2, 0, 1});
    std::vector<UInt8> read(pixels.size());
    {
        // The material is readable at this point, so the output's compression setting alone causes
        // the refusal. The capture sits in a block of its own and ends before the read that
        // succeeds.
        LogCapture log;
        EXPECT_FALSE(texture->ReadPixelsRGBA32(read.data()));
        EXPECT_TRUE(Logged(log, "Substance Bricks should be set to RAW in order to use GetPixels32 on its texture "
                                "outputs."));
    }
    texture->GetOutputDescForWriting().compression = 1;
    EXPECT_TRUE(texture->ReadPixelsRGBA32(read.data()));
    EXPECT_EQ(pixels, read);
    // The output remains raw, so this second refusal can come from the readable flag alone.
    material->Flags() &= ~kProceduralReadable;
    LogCapture log;
    EXPECT_FALSE(texture->ReadPixelsRGBA32(read.data()));
    EXPECT_TRUE(Logged(log, "The isReadable property of Substance Bricks should be set to true in order to use "
                            "GetPixels32 on its texture outputs."));
}

TEST_F(ProceduralAssetTest, StoredFieldsReadBackWithTheirRules)
{
    ProceduralTexture* texture = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    // This setting does not survive the round trip: 7 reads back as 0, while the two ids below,
    // which differ from each other, come back unchanged.
    texture->GetOutputDescForWriting().compression = 7;
    texture->GetOutputDescForWriting().declaredUid = 201;
    texture->GetOutputDescForWriting().uid = 7;
    ProceduralTexture* read = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    ReadObjectBytes(*read, WriteObjectBytes(*texture));
    EXPECT_EQ(0, read->GetOutputDesc().compression);
    EXPECT_EQ(201u, read->GetOutputDesc().declaredUid);
    EXPECT_EQ(7u, read->GetOutputDesc().uid);

    ProceduralMaterial* material = MakeMaterial();
    material->SetName("Stones");
    material->Flags() |= kProceduralInputsChangedSinceCached | 0x1;
    SubstanceInput& input = material->GetDataForWriting().inputs.emplace_back();
    input.name = "tint";
    input.flags = kSubstanceInputHintRequested | kSubstanceInputClamp;
    input.enumValues = {{3, "three"}};
    ProceduralMaterial* copy = Keep(ProceduralMaterial::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    // A name other than the stored one shows that the prototype name checked below comes from the
    // data that was read.
    copy->SetName("Copy");
    ReadObjectBytes(*copy, WriteObjectBytes(*material));
    // The writer drops "inputs changed since cached"; the reader takes bit 1 as the loading
    // behaviour and asks for a full regeneration.
    EXPECT_FALSE(copy->Flags() & 0x1);
    EXPECT_FALSE(copy->Flags() & kProceduralInputsChangedSinceCached);
    EXPECT_TRUE(copy->Flags() & kProceduralRegenerateAll);
    EXPECT_EQ("Stones", copy->GetData().prototypeName);
    ASSERT_EQ(1u, copy->GetData().inputs.size());
    // Of the two stored flags the clamp survives and the requested hint is dropped. The reader
    // adds the flag that makes the input be applied, as the regenerated outputs depend on its
    // value.
    EXPECT_EQ(UInt32(kSubstanceInputMustApply | kSubstanceInputClamp), copy->GetData().inputs[0].flags);
    EXPECT_EQ(3, copy->GetData().inputs[0].enumValues[0].value);
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
// A material as older data stores it: one size for both sides and no mip setting.
class StoredMaximumSizeMaterial final : public Orvex::Material
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(StoredMaximumSizeMaterial, Orvex::Material, 185)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit StoredMaximumSizeMaterial(MemoryLabel label) : Orvex::Material(label) {}
    // Serves both the type tree and the bytes of the older-data test, so the two agree on the
    // layout: the base class's fields, then the single size.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        // A local is enough, because the tests only write this class: 10 goes out under the old
        // field name.
        SInt32 maximumSize = 10;
        transfer.Transfer(maximumSize, "m_MaximumSize");
    }
};
} // namespace ProceduralAssetTests

// Stands outside the namespace and names the class in full, which is why the namespace is closed
// above and opened again below.
ORVEX_IMPLEMENT_SERIALIZE(ProceduralAssetTests::StoredMaximumSizeMaterial)

namespace ProceduralAssetTests
{
// The package is stored between the loading behaviour and the inputs and remapped with the
// textures; a loaded material takes a reference to its package's shared data, and one whose
// package is gone loses the reference and fails.
TEST_F(ProceduralAssetTest, ThePackageIsStoredRemappedAndResolvedOnLoad)
{
    SubstanceArchive* archive = Keep(static_cast<SubstanceArchive*>(
        Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // A graph without nodes still makes a well-formed package, which is enough to follow the
    // reference and the shared data.
    archive->SetPackageBytes(procedural::WriteGraph(procedural::Graph()));
    ProceduralMaterial* material = MakeMaterial();
    material->SetSubstancePackage(archive);
    material->GetDataForWriting().inputs.emplace_back().textureInstanceID = material->GetTextures()[0].GetInstanceID();

    // The type tree lists the stored fields in order, so the neighbours of the package field show
    // its place in the data.
    TypeTree tree;
    BuildObjectTypeTree(*material, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.GetName());
    const auto at = std::find(names.begin(), names.end(), "m_SubstancePackage");
    // Stops the test when the field is absent, since the neighbours are read through this
    // iterator.
    ASSERT_NE(names.end(), at);
    EXPECT_EQ("m_LoadingBehavior", *(at - 1));
    EXPECT_EQ("m_Inputs", *(at + 1));
    EXPECT_STREQ("PPtr<SubstanceArchive>", tree.Root().FindChild("m_SubstancePackage").GetType());

    // Records the ids it is asked about and returns them unchanged, so the remapping leaves the
    // material as it was for the write further down.
    struct Visits : GenerateIDFunctor
    {
        std::vector<SInt32> seen;
        SInt32 GenerateInstanceID(SInt32 id, UInt32) override
        {
            seen.push_back(id);
            return id;
        }
    } visits;
    ObjectRefRemapTransfer remap(0, visits, false);
    material->RemapObjectRefs(remap);
    for (SInt32 id : {archive->GetInstanceID(), material->GetTextures()[0].GetInstanceID()})
        EXPECT_NE(visits.seen.end(), std::find(visits.seen.begin(), visits.seen.end(), id)) << id;

    ProceduralMaterial* copy = Keep(ProceduralMaterial::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    ReadObjectBytes(*copy, WriteObjectBytes(*material));
    EXPECT_EQ(archive->GetInstanceID(), copy->GetSubstancePackage().GetInstanceID());
    // Reading back restores the reference alone; InitOutputs then turns it into the archive's
    // shared package data, the same pointer and not a copy.
    copy->Flags() &= ~kProceduralFailed;
    copy->InitOutputs();
    EXPECT_EQ(archive->GetPackageData(), copy->GetData().package);
    EXPECT_FALSE(copy->Flags() & kProceduralFailed);

    SubstanceArchive* gone = Keep(static_cast<SubstanceArchive*>(
        Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    copy->SetSubstancePackage(gone);
    // The archive was the last object kept, so removing the last entry takes it off the list
    // before it is destroyed here; otherwise TearDown would destroy it a second time.
    m_Objects.pop_back();
    DestroySingleObject(gone);
    // The copy still holds the id of the destroyed archive. Resolving it again finds nothing, so
    // the reference becomes 0, the package pointer is dropped and the material fails.
    copy->InitOutputs();
    EXPECT_EQ(0, copy->GetSubstancePackage().GetInstanceID());
    EXPECT_EQ(nullptr, copy->GetData().package);
    EXPECT_TRUE(copy->Flags() & kProceduralFailed);
}

// Package bytes that do not read as a package are refused with the asset's name and leave it
// without an assembly.
TEST_F(ProceduralAssetTest, ADamagedPackageIsRefusedByName)
{
    SubstanceArchive* archive = Keep(static_cast<SubstanceArchive*>(
        Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    archive->SetName("Bricks");
    archive->SetPackageBytes(procedural::WriteGraph(procedural::Graph()));
    // The archive first has to hold a good assembly; otherwise the empty one at the end would
    // prove nothing.
    EXPECT_FALSE(archive->GetPackageData()->assembly.empty());
    LogCapture log;
    // The expected message is announced before the call, because the refusal is logged while the
    // bytes are being set.
    log.ExpectError("The procedural package Bricks is damaged: the data is not a procedural package");
    // The refused bytes also cost the archive its earlier assembly: it ends up empty instead of
    // keeping the good one.
    archive->SetPackageBytes({'N', 'O', 'P', 'E', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(archive->GetPackageData()->assembly.empty());
}

TEST_F(ProceduralAssetTest, OlderDataGivesItsMaximumSizeToBothSides)
{
    // The object is made and given its instance id by hand, and joins the fixture's list once it
    // has one.
    StoredMaximumSizeMaterial* stored = ORVEX_NEW(StoredMaximumSizeMaterial, kMemBaseObject)(kMemBaseObject);
    Object::AllocateInstanceID(stored);
    Keep(stored);
    TypeTree tree;
    BuildObjectTypeTree(*stored, tree);
    ProceduralMaterial* material = MakeMaterial();
    // The tree describes how the bytes were written, so the reader can match fields by name and
    // version and carry the single size over to width and height.
    ReadObjectConverted(*material, tree, WriteObjectBytes(*stored));
    EXPECT_EQ(10, material->GetWidth());
    EXPECT_EQ(10, material->GetHeight());
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
TEST_F(ProceduralAssetTest, AMipLimitChangeRegeneratesGeneratedOutputsInsteadOfReuploadingThem)
{
    ProceduralMaterial* material = MakeMaterial();
    ProceduralTexture* texture = material->GetTextures()[0];
    std::vector<UInt8> pixels(4 * 4 * 4, 0x33);
    texture->UploadGeneratedData({pixels.data(), pixels.size(), 4, 4, 0, 1});
    ASSERT_EQ(kProceduralOutputGenerated, texture->GetOutputDesc().state);
    // Cleared so that the flag seen at the end must come from the change of the mip limit.
    material->Flags() &= ~kProceduralRegenerateAll;
    const size_t uploads = m_Device.uploads.size();

    // The limit is global, so the second call puts it back and keeps the change from reaching
    // other tests.
    Texture::SetGlobalMipLimit(1, 1);
    Texture::SetGlobalMipLimit(0, 0);
    // The plain reload left the generated pixels alone (nothing to upload them from); the
    // material then dropped them and asked for all of them again.
    EXPECT_EQ(uploads, m_Device.uploads.size());
    // Dropping the pixels resets both the state and the data size, so the texture does not pass
    // for a generated one while it waits for its new output.
    EXPECT_EQ(kProceduralOutputNothing, texture->GetOutputDesc().state);
    EXPECT_EQ(0, texture->GetDataWidth());
    EXPECT_TRUE(material->Flags() & kProceduralTextureSettingsChanged);
    EXPECT_TRUE(material->Flags() & kProceduralRegenerateAll);
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
TEST_F(ProceduralAssetTest, InstancingAProceduralMaterialClonesIt)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetName("Bricks");
    // Stands in as the owner: the test needs an object with an instance id here, not something
    // that draws.
    ProceduralTexture* renderer = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    Orvex::Material* instance = Orvex::Material::InstantiateForRenderer(material, *renderer, true);
    // Checked before the object is kept, because TearDown destroys whatever is in the list.
    ASSERT_NE(nullptr, instance);
    Keep(instance);
    // The instance comes back as a plain material pointer; the cast shows that it really is a
    // procedural one.
    ProceduralMaterial* clone = CastObjectTo<ProceduralMaterial>(instance);
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("Bricks (Instance)", clone->GetName());
    // The clone remembers its owner by instance id and, like a direct clone, starts out with the
    // textures of its source.
    EXPECT_EQ(renderer->GetInstanceID(), clone->GetOwnerRendererID());
    EXPECT_EQ(material->GetTextures(), clone->GetTextures());
    EXPECT_TRUE(clone->Flags() & kProceduralTexturesShared);
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
TEST_F(ProceduralAssetTest, BakedPixelsUploadOnlyWhenTheyHoldWhatTheirDescriptionNames)
{
    ProceduralTexture* texture = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    // Describes 4 x 4 texels, one level and 4 bytes a texel: exactly 64 bytes. The loop tries 64
    // and then 63.
    texture->GetBakedParametersForWriting() = {4, 4, 1, kTexFormatRGBA32};
    for (size_t bytes : {size_t(4 * 4 * 4), size_t(4 * 4 * 4 - 1)})
    {
        // The first round drops the placeholder's upload and the second that of the good bytes, so
        // the checks count this round alone.
        m_Device.uploads.clear();
        texture->GetBakedDataForWriting().assign(bytes, 0x7F);
        LogCapture log;
        log.AllowAnyErrors();
        texture->UploadBakedData();
        if (bytes == 4 * 4 * 4)
        {
            ASSERT_EQ(1u, m_Device.uploads.size());
            EXPECT_EQ(bytes, m_Device.uploads[0].bytes.size());
            EXPECT_EQ(kProceduralOutputBaked, texture->GetOutputDesc().state);
            EXPECT_EQ(4, texture->GetDataWidth());
            // The bytes were consumed by the upload.
            EXPECT_TRUE(texture->GetBakedData().empty());
        }
        else
        {
            EXPECT_TRUE(m_Device.uploads.empty());
            EXPECT_TRUE(Logged(log, "The baked pixels of a procedural texture do not fit their description"));
        }
    }
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
TEST_F(ProceduralAssetTest, ChangingAConstantSeedRelinksTheMaterial)
{
    ProceduralAssetHost host;
    // The material is not handed this system, yet its link request arrives here, so the system
    // must exist before the value is set. It runs without a worker thread, and the request stays
    // pending for the count below.
    SubstanceSystem system(host, 0, false);
    ProceduralMaterial* material = MakeMaterial();
    material->Flags() |= kProceduralConstSizeAndSeed;
    SubstanceInput& seed = material->GetDataForWriting().inputs.emplace_back();
    seed.name = "$randomseed";
    seed.internalType = 4;
    // Taken after the material is set up, so that commands queued by the set-up do not count.
    const SInt32 pending = system.GetPendingCommands();
    SubstanceValue value;
    value.scalar[0] = 7.0f;
    material->SetInputValueByName("$randomseed", value);
    // With the seed changed, the package can no longer be treated as having a constant size and
    // seed: the flag goes and all outputs are due again.
    EXPECT_FALSE(material->Flags() & kProceduralConstSizeAndSeed);
    EXPECT_TRUE(material->Flags() & kProceduralRegenerateAll);
    // One link request queued for the worker.
    EXPECT_EQ(pending + 1, system.GetPendingCommands());
}
} // namespace ProceduralAssetTests

namespace ProceduralAssetTests
{
// A package whose one 4 x 4 output is the image its image input "picture" holds, read at 4 x 4.
std::vector<UInt8> PicturePackage()
{
    using namespace procedural;
    // The ids 101 and 201 tie this graph to the test below, whose input and output descriptions
    // carry the same numbers. The sizes are exponents of two: 2 means 4 texels a side.
    Graph graph;
    graph.inputs.push_back({101, kInputImage, "picture", {2, 2, 0, 0}});
    GraphNode image;
    image.kind = NodeKind::kImage;
    image.boundInput = 1;
    graph.nodes = {image};
    graph.outputs.push_back({201, 0, 2, 2});
    return WriteGraph(graph);
}

// A 4 x 4 texture of numbered texels, each channel offset by seed.
Texture2D* NumberedTexture(UInt8 seed)
{
    Texture2D* texture = Texture2D::CreateFromCode(4, 4, kTexFormatRGBA32, false, false, 0);
    Color32 texels[16];
    // Texel 15 with seed 0 is (120, 115, 155). The largest seed in use, 80, takes red to 200 and
    // green to 195, so no channel wraps.
    for (int i = 0; i < 16; ++i)
        texels[i] = Color32(UInt8(seed + i * 8), UInt8(seed + 100 + i), UInt8(200 - i * 3), 255);
    texture->SetPixelsRGBA32(0, texels, 16);
    // The second argument false keeps the pixels in memory, where TexelsOf and the image input
    // read them.
    texture->Apply(false, false);
    return texture;
}

std::vector<UInt8> TexelsOf(const Texture2D& texture)
{
    // Needs a texture that still has its pixel store. The 64 bytes are 16 texels of 4 bytes.
    const SharedTextureData& store = *texture.GetPixelStore();
    return std::vector<UInt8>(store.GetData(), store.GetData() + 64);
}

// The texture given to an image input reaches the outputs that read it, whether the batch runs on
// the worker thread (the main thread serves the request while it waits) or on the main thread
// itself: the output holds the texture's texels; another texture changes them; no texture, a
// texture without pixels in memory or one whose pixels cannot be read back gives opaque red, the
// last two with a message naming the material.
TEST_F(ProceduralAssetTest, ATextureGivenToAnImageInputChangesItsOutputs)
{
    // Set before the materials are made, because InitOutputs works from the package.
    m_Package.assembly = PicturePackage();
    Texture2D* first = Keep(NumberedTexture(0));
    Texture2D* second = Keep(NumberedTexture(40));
    Texture2D* released = Keep(NumberedTexture(80));
    // The second argument true gives up the copy in memory; the assertion confirms that the case
    // without pixels is really set up.
    released->Apply(false, true);
    ASSERT_EQ(nullptr, released->GetPixelStore());
    // Holds 64 baked bytes that are not uploaded or described, so there are no pixels that could
    // be read back.
    ProceduralTexture* compressed = Keep(ProceduralTexture::Create(kMemBaseObject, kPostLoadCreatedFromCode));
    compressed->GetBakedDataForWriting().assign(64, 7);
    const std::vector<UInt8> red = [] {
        std::vector<UInt8> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), {255, 0, 0, 255});
        return texels;
    }();
    const std::string notInRAM =
        "ProceduralMaterial(Pictures): Unexpected error (Texture input is not in RAM), try a reimport";
    const std::string undecompressable =
        "ProceduralMaterial(Pictures): Texture input is compressed in undecompressable "
        "format, you should switch it to RAW, then reimport the material";
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        ProceduralAssetHost host;
        // Built from the host, so it is declared after it and destroyed first. Each round gets a
        // system and a material of its own.
        SubstanceSystem system(host, 0, threaded);
        ProceduralMaterial* material = MakeMaterial();
        material->SetName("Pictures");
        ProceduralTexture* output = material->GetTextures()[0];
        // Raw compression and a single level make the uploaded bytes comparable with the source
        // texels one to one. The uid has to equal the output's id in the package.
        ProceduralOutputDesc& desc = output->GetOutputDescForWriting();
        desc.uid = desc.declaredUid = 201;
        desc.compression = 1;
        desc.mipmaps = 1;
        desc.alphaFromGrayscale = false;
        // Called after the description is changed, so that the texture's format follows the new
        // settings.
        output->UpdateFormat();
        SubstanceInput picture;
        picture.name = "picture";
        picture.propertyType = kSubstancePropertyTexture;
        picture.internalType = 5;
        picture.declaredUid = 101;
        // The first run below sets no value, so this flag is what gets the initial texture
        // applied.
        picture.flags = kSubstanceInputMustApply;
        picture.alteredTexturesUID = {201};
        picture.textureInstanceID = first->GetInstanceID();
        material->GetDataForWriting().inputs.push_back(picture);
        // MakeMaterial ran this when there were no inputs yet. It has to run again so that the
        // image input gets its slot, which the next check counts.
        material->InitOutputs();
        ASSERT_EQ(1u, material->GetData().inputImages.size());

        // Runs one regeneration and returns the bytes last uploaded for the output. An id of -1
        // leaves the input as it is, while 0 sets it to no texture.
        auto generate = [&](SInt32 textureID) {
            if (textureID != -1)
            {
                SubstanceValue value;
                value.textureInstanceID = textureID;
                material->SetInputValueByName("picture", value);
            }
            // The request is counted before it is queued, so the count is already up when a worker
            // picks the material.
            material->IncrementOutstandingRequests();
            system.QueueSubstance(*material, 0);
            // With a worker, waiting also serves its requests for texture pixels. Without one,
            // this thread alternates between its own update and the worker's batch, and the limit
            // of 50 rounds turns a stuck queue into a failed check instead of a hang.
            if (threaded)
                system.WaitForAll();
            else
                for (int frame = 0; frame < 50 && system.IsProcessing(); ++frame)
                {
                    system.Update(false);
                    system.RunWorkerBatch();
                }
            EXPECT_FALSE(system.IsProcessing());
            // Searches from the newest upload back, since the list also holds placeholders, other
            // textures and the results of earlier runs. When nothing was uploaded the empty result
            // matches none of the expected images.
            for (size_t i = m_Device.uploads.size(); i-- > 0;)
                if (m_Device.uploads[i].texture == output->GetTextureID())
                    return m_Device.uploads[i].bytes;
            return std::vector<UInt8>();
        };
        LogCapture log;
        EXPECT_EQ(TexelsOf(*first), generate(-1));
        EXPECT_EQ(TexelsOf(*second), generate(second->GetInstanceID()));
        EXPECT_EQ(red, generate(0));
        // Errors are announced just before the run that logs them, so the three runs above must
        // finish without these messages.
        log.ExpectError(notInRAM);
        EXPECT_EQ(red, generate(released->GetInstanceID()));
        log.ExpectError(undecompressable);
        log.ExpectError("Texture data not accessible.");
        EXPECT_EQ(red, generate(compressed->GetInstanceID()));
        // Going back to a good texture shows that the failed inputs leave nothing behind that
        // spoils a later run.
        EXPECT_EQ(TexelsOf(*first), generate(first->GetInstanceID()));
    }
}
} // namespace ProceduralAssetTests
