#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ShaderPropertySheetTestsDetail
{
int ID(const char* name)
{
    return FastPropertyName::AssignID(name);
}

// The project renders in linear space for the scope.
class ScopedLinearColorSpace
{
public:
    ScopedLinearColorSpace()
    {
        SetGraphicsColorSpaceCapabilityReader([] { return true; });
        SetPlayerSettingsColorSpaceReader([](SInt32* space) {
            *space = kLinearColorSpace;
            return true;
        });
    }
    ~ScopedLinearColorSpace()
    {
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
};

float StoredFloat(const ShaderPropertySheet& sheet, int nameID)
{
    float value;
    std::memcpy(&value, sheet.GetValueData(sheet.FindProperty(nameID, kPropertyGroupFloat)), sizeof(value));
    return value;
}
}

TEST(ShaderPropertySheet, AddingAPropertyMovesIndicesButNeverValues)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetVector(ID("_Color"), Vector4f(1, 2, 3, 4));
    sheet.SetTextureID(ID("_MainTex"), 5, kTexDim2D);
    const int vectorOffset = sheet.FindProperty(ID("_Color"), kPropertyGroupVector);
    const int textureOffset = sheet.FindProperty(ID("_MainTex"), kPropertyGroupTexture);
    EXPECT_EQ(0, sheet.FindPropertyIndex(ID("_Color"), kPropertyGroupVector));
    const size_t valueBytes = sheet.GetValueBytes();

    sheet.SetFloat(ID("_Glossiness"), 0.5F);
    EXPECT_EQ(1, sheet.FindPropertyIndex(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(2, sheet.FindPropertyIndex(ID("_MainTex"), kPropertyGroupTexture));
    EXPECT_EQ(vectorOffset, sheet.FindProperty(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(textureOffset, sheet.FindProperty(ID("_MainTex"), kPropertyGroupTexture));
    EXPECT_EQ(static_cast<int>(valueBytes), sheet.FindProperty(ID("_Glossiness"), kPropertyGroupFloat));
    EXPECT_EQ(valueBytes + 4, sheet.GetValueBytes());
    EXPECT_EQ(-1, sheet.FindProperty(ID("_Color"), kPropertyGroupFloat)); // another group
    EXPECT_TRUE(sheet.HasProperty(ID("_MainTex")));
    EXPECT_EQ(5, sheet.GetTextureRecord(2)->textureID);
    EXPECT_EQ(kTexDimAny, sheet.GetTextureRecord(2)->acceptedDimension);

    // Cleared with its storage kept, the same additions land at the same offsets in the same memory.
    const UInt8* storage = sheet.GetValueData(0);
    sheet.Clear(true);
    EXPECT_EQ(0, sheet.GetPropertyCount());
    sheet.SetVector(ID("_Color"), Vector4f(1, 2, 3, 4));
    sheet.SetTextureID(ID("_MainTex"), 5, kTexDim2D);
    sheet.SetFloat(ID("_Glossiness"), 0.5F);
    EXPECT_EQ(vectorOffset, sheet.FindProperty(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(storage, sheet.GetValueData(0));

    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    EXPECT_EQ(sheet.GetPropertyCount(), copy.GetPropertyCount());
    EXPECT_EQ(0.5F, copy.GetFloat(copy.FindPropertyIndex(ID("_Glossiness"), kPropertyGroupFloat)));
}

TEST(ShaderPropertySheet, GammaColorsAreStoredLinearAndReadBackInGamma)
{
    using namespace ShaderPropertySheetTestsDetail;
    ScopedLinearColorSpace linear;
    ShaderPropertySheet sheet(kMemMaterial);
    struct Case
    {
        float given;
        float stored;
        float readBack;
    };
    const Case cases[] = {
        {0.5F, 0.21404114F, 0.5F},
        {2.0F, std::pow(2.0F, 2.2F), 2.0F},
        {-0.1F, -0.1F / 12.92F, 0.0F}, // negative values read back as 0
    };
    const int id = ID("_Intensity");
    for (const Case& c : cases)
    {
        sheet.SetFloat(id, c.given, kPropertyGammaColor);
        EXPECT_NEAR(c.stored, StoredFloat(sheet, id), 1e-6F) << c.given;
        EXPECT_NEAR(c.readBack, sheet.GetFloat(sheet.FindPropertyIndex(id, kPropertyGroupFloat)), 1e-5F) << c.given;
    }
    // The mark stays: a later plain value is converted too.
    sheet.SetFloat(id, 0.5F, kPropertyPlain);
    EXPECT_NEAR(0.21404114F, StoredFloat(sheet, id), 1e-6F);
    // A plain float is stored as given.
    sheet.SetFloat(ID("_Plain"), 0.5F);
    EXPECT_EQ(0.5F, StoredFloat(sheet, ID("_Plain")));

    // Components: alpha is never converted; a new vector starts from the converted default.
    const int color = ID("_TintColor");
    sheet.SetVectorComponent(color, 3, 0.5F, Vector4f(1, 1, 1, 1), kPropertyGammaColor);
    sheet.SetVectorComponent(color, 0, 0.5F, Vector4f(1, 1, 1, 1), kPropertyGammaColor);
    Vector4f stored;
    std::memcpy(&stored, sheet.GetValueData(sheet.FindProperty(color, kPropertyGroupVector)), sizeof(stored));
    EXPECT_NEAR(0.21404114F, stored.x, 1e-6F);
    EXPECT_EQ(1.0F, stored.y);
    EXPECT_EQ(0.5F, stored.w);
}

TEST(ShaderPropertySheet, BindingATextureOfAnotherDimensionIsReportedAndKept)
{
    using namespace ShaderPropertySheetTestsDetail;
    LogCapture log;
    ShaderPropertySheet sheet(kMemMaterial);
    TexturePropertyRecord declared = {0, kTexDimNone, kTexDim2D, -1, -1, -1, -1};
    sheet.SetTextureRecord(ID("_MainTex"), declared);
    sheet.SetTextureID(ID("_MainTex"), 0, kTexDimNone); // nothing bound: nothing to report
    log.ExpectError("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match");
    sheet.SetTextureID(ID("_MainTex"), 9, kTexDimCube);
    const TexturePropertyRecord* record =
        sheet.GetTextureRecord(sheet.FindPropertyIndex(ID("_MainTex"), kPropertyGroupTexture));
    EXPECT_EQ(9, record->textureID);
    EXPECT_EQ(kTexDimCube, record->boundDimension);
    sheet.SetTextureID(ID("_AnyTex"), 9, kTexDimCube); // a new property accepts any dimension
}

TEST(ShaderPropertySheet, TheHashFollowsContentAndOrder)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet a(kMemMaterial);
    EXPECT_EQ(0U, a.UpdateHash());
    a.SetFloat(ID("_A"), 1.0F);
    a.SetFloat(ID("_B"), 2.0F);
    ShaderPropertySheet b(kMemMaterial);
    b.SetFloat(ID("_B"), 2.0F);
    b.SetFloat(ID("_A"), 1.0F);
    ShaderPropertySheet copy(kMemMaterial, a);
    EXPECT_NE(0U, a.UpdateHash());
    EXPECT_NE(a.UpdateHash(), b.UpdateHash());
    EXPECT_EQ(a.UpdateHash(), copy.UpdateHash());
    copy.SetFloat(ID("_A"), 3.0F);
    EXPECT_EQ(a.GetHash(), copy.GetHash()); // setters leave the stored hash alone
    EXPECT_NE(a.GetHash(), copy.UpdateHash());
}
