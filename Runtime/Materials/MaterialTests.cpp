/*
 * Checks a material's two copies of its values, the saved maps and the shared sheet, and when each
 * is set, rebuilt, copied or stored. Shaders are loaded on the device that the base fixture's
 * SetUp makes, and materials are built from them and compared through getters, the saved maps or
 * the raw sheet. The fixture's helpers pass new objects to Track, whose instance IDs TearDown uses
 * to destroy them in reverse order. References from AcquireSharedDataForRender are not tracked, so
 * a test that takes one releases it itself.
 */
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace MaterialTestsDetail
{
// Initialized at namespace scope so that the environment is registered before the tests run; gtest
// would not call its SetUp otherwise. AddOnce keeps a function static, so further calls add no
// second environment.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Registers the name if it is new, so a test can also use a property that no shader declares. New
// names get rising ids, which the write-order test depends on.
int ID(const char* name)
{
    return FastPropertyName::AssignID(name);
}

// The project renders in linear space for the scope.
class ScopedLinearColorSpace
{
public:
    // Replaces both the capability reader and the settings reader, so the linear choice does not
    // hang on the device or on project settings. Create the scope before the material, so that its
    // colours are built and set under one colour space.
    ScopedLinearColorSpace()
    {
        SetGraphicsColorSpaceCapabilityReader([] { return true; });
        SetPlayerSettingsColorSpaceReader([](SInt32* space) {
            *space = kLinearColorSpace;
            return true;
        });
    }
    // The readers outlive the object that set them, so left in place they would report linear
    // space to later tests. They are cleared, not put back to earlier ones, so these scopes must
    // not be nested.
    ~ScopedLinearColorSpace()
    {
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
};

// Reads the four floats as they lie in the sheet, past GetColor, which converts back to gamma
// space. A missing property gives (0, 0, 0, 0), just like a stored zero vector, so use it for
// names known to be in the sheet.
Vector4f StoredVector(const ShaderPropertySheet& sheet, int nameID)
{
    Vector4f value(0, 0, 0, 0);
    const int offset = sheet.FindProperty(nameID, kPropertyGroupVector);
    // The result is an offset into the value data, where 0 is a valid place; only a negative one
    // means not found.
    if (offset >= 0)
        std::memcpy(&value, sheet.GetValueData(offset), sizeof(value));
    return value;
}

// A shader declaring a float, a colour and a texture, with a render state read from the float.
const char* const kDeclaringShader = R"(Shader "Test/Declaring" {
Properties {
    _Cutoff ("Cutoff", Float) = 0.25
    _Tint ("Tint", Color) = (1, 0.5, 0.25, 1)
    _Detail ("Detail", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Geometry+10" }
    Pass {
        Program "vp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Tint;
out lowp vec4 fragColor;
void main() { fragColor = _Tint; }
#endif
" } }
        Program "fp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Tint;
out lowp vec4 fragColor;
void main() { fragColor = _Tint; }
#endif
" } }
    }
}
})";

class MaterialTest : public MaterialDeviceTest
{
protected:
    // Tracked by instance ID rather than by pointer, so TearDown skips a material that is already
    // gone.
    Orvex::Material* NewMaterial(Shader* shader) { return Track(Orvex::Material::NewForShader(shader, 0)); }

    Texture2D* NewTexture()
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults go in before the size and format, so that they cannot reset them.
        texture->InitializeDefaults();
        texture->Reinitialize(4, 4, kTexFormatRGBA32, 0, 1, 1, 0);
        return Track(texture);
    }

    // The material written and read back into a new one, as a file would carry it.
    Orvex::Material* RoundTrip(Orvex::Material& material, dynamic_array<UInt8>* outBytes = nullptr)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        // Writing also changes the source: Transfer calls PrepareForWrite, which adds declared
        // properties that the saved maps lack.
        WriteObjectToVector(material, bytes, 0);
        Orvex::Material* read = Track(
            static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault)));
        ReadObjectFromVector(*read, bytes, 0);
        // Must follow the read, since the sheet is built from the shader and the saved values, and
        // both arrive with the bytes.
        read->PostLoad(kPostLoadFromFile);
        if (outBytes != nullptr)
            *outBytes = bytes;
        return read;
    }
};
} // namespace MaterialTestsDetail
using MaterialTestsDetail::MaterialTest;

TEST_F(MaterialTest, AFreshMaterialHoldsTheShadersDefaultsInBothForms)
{
    using namespace MaterialTestsDetail;
    Shader* tile = LoadProjectShader("Map-Tile.shader");
    ASSERT_TRUE(tile->IsSupported());
    Orvex::Material* material = NewMaterial(tile);
    // The name comes from the shader's own declaration, not from its file name.
    EXPECT_STREQ("Map/Tile", material->GetName());
    // GetColor answers from the sheet; the lookups in the saved maps below check the other copy of
    // the same default.
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), material->GetColor(ID("_Color")));
    const Orvex::OrvexPropertySheet& saved = material->GetSavedProperties();
    ASSERT_EQ(1U, saved.colors.count(ID("_Color")));
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), saved.colors.at(ID("_Color")));
    // The texture's companion vector is not a colour; the texture has its scale and offset.
    EXPECT_EQ(0U, saved.colors.count(ID("_MainTex_ST")));
    ASSERT_EQ(1U, saved.texEnvs.count(ID("_MainTex")));
    EXPECT_EQ(Vector2f(1, 1), saved.texEnvs.at(ID("_MainTex")).scale);
    // A declared texture counts as a property even while no texture is assigned, so this is true
    // although GetTexture gives null.
    EXPECT_TRUE(material->HasProperty(ID("_MainTex")));
    EXPECT_EQ(nullptr, material->GetTexture(ID("_MainTex")));
    // The queue comes from the shader until one is set.
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    EXPECT_EQ(3000, material->GetRenderQueue());
}

TEST_F(MaterialTest, UndeclaredValuesReachTheSheetButNotTheSavedMapsAndGoWithTheNextRebuild)
{
    using namespace MaterialTestsDetail;
    Shader* shader = LoadShader(kDeclaringShader);
    Orvex::Material* material = NewMaterial(shader);
    const int undeclared = ID("_NotDeclaredByTheShader");
    EXPECT_FALSE(material->HasProperty(undeclared));
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0), material->GetColor(undeclared));

    // The undeclared colour goes to the sheet alone, while the declared _Cutoff also reaches the
    // saved floats. Only the second can therefore outlive a rebuild.
    material->SetColor(undeclared, ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    material->SetFloat(ID("_Cutoff"), 0.75F);
    EXPECT_TRUE(material->HasProperty(undeclared));
    EXPECT_EQ(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F), material->GetColor(undeclared));
    EXPECT_EQ(0U, material->GetSavedProperties().colors.count(undeclared));
    EXPECT_EQ(0.75F, material->GetSavedProperties().floats.at(ID("_Cutoff")));

    // The same shader again: the sheet is rebuilt from the shader and the saved values.
    material->SetShader(shader);
    EXPECT_FALSE(material->HasProperty(undeclared));
    // The rebuild starts from the shader's default of 0.25 and lays the saved 0.75 over it.
    EXPECT_EQ(0.75F, material->GetFloat(ID("_Cutoff")));
    // The queue is now the shader's own, no longer "the shader's".
    EXPECT_EQ(2010, material->GetCustomRenderQueue());
    material->SetShader(nullptr);
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
}

TEST_F(MaterialTest, ColoursAreStoredLinearInLinearSpaceAndReadBackAsSet)
{
    using namespace MaterialTestsDetail;
    ScopedLinearColorSpace linear;
    Orvex::Material* material = NewMaterial(LoadShader(kDeclaringShader));
    material->SetColor(ID("_Tint"), ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
    const Vector4f stored = StoredVector(material->GetProperties(), ID("_Tint"));
    // Gamma 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. Alpha is not converted, so it
    // is compared exactly.
    EXPECT_NEAR(0.214F, stored.x, 0.001F);
    EXPECT_NEAR(0.214F, stored.z, 0.001F);
    EXPECT_EQ(0.5F, stored.w);
    const ColorRGBA back = material->GetColor(ID("_Tint"));
    EXPECT_NEAR(0.5F, back.r, 1e-5F);
    EXPECT_EQ(0.5F, back.a);
    // The saved map keeps the gamma value as given, so what a file holds does not depend on the
    // colour space.
    EXPECT_EQ(ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F), material->GetSavedProperties().colors.at(ID("_Tint")));
}

TEST_F(MaterialTest, KeywordsAreKeptSortedAndAnUnchangedKeywordTouchesNothing)
{
    Orvex::Material* material = NewMaterial(LoadShader(MaterialTestsDetail::kDeclaringShader));
    material->EnableKeyword("MATERIAL_TEST_B");
    material->EnableKeyword("MATERIAL_TEST_A");
    EXPECT_STREQ("MATERIAL_TEST_A MATERIAL_TEST_B", material->GetShaderKeywords().c_str());

    // Acquiring computes the hashes and clears the stale flag that enabling the keywords had set.
    // The flag must be clear before the repeated enable, or finding it clear afterwards would
    // prove nothing.
    Orvex::Material::ReleaseSharedData(material->AcquireSharedDataForRender());
    // This reference plays the part of a render node's: while it is held the data is shared, so
    // the next real change must copy it first.
    SharedMaterialData* held = material->AcquireSharedDataForRender();
    EXPECT_EQ(0, held->flags & SharedMaterialData::kStateStale);
    material->EnableKeyword("MATERIAL_TEST_A");
    // Nothing changed: the keywords are as they were and no state is marked stale.
    EXPECT_STREQ("MATERIAL_TEST_A MATERIAL_TEST_B", material->GetShaderKeywords().c_str());
    EXPECT_EQ(0, material->GetSharedDataIfAny()->flags & SharedMaterialData::kStateStale);
    material->DisableKeyword("MATERIAL_TEST_B");
    EXPECT_STREQ("MATERIAL_TEST_A", material->GetShaderKeywords().c_str());
    // Shared with a render node: the change went to a copy, the node keeps what it took.
    EXPECT_NE(held, material->GetSharedDataIfAny());
    EXPECT_TRUE(held->keywords.IsEnabled(ShaderKeywordIndexFor("MATERIAL_TEST_B")));
    // The hashes derive from the keywords, so the new copy has to compute them again.
    EXPECT_NE(0, material->GetSharedDataIfAny()->flags & SharedMaterialData::kStateStale);
    // Released last, because the checks above still read the held data.
    Orvex::Material::ReleaseSharedData(held);
}

TEST_F(MaterialTest, ValuesSetWhileRenderNodesHoldTheDataGoToACopy)
{
    using namespace MaterialTestsDetail;
    Orvex::Material* material = NewMaterial(LoadShader(kDeclaringShader));
    material->SetFloat(ID("_Cutoff"), 0.5F);
    SharedMaterialData* held = material->AcquireSharedDataForRender();
    material->SetFloat(ID("_Cutoff"), 0.9F);
    const ShaderPropertySheet& taken = held->properties;
    // The index is looked up in the held sheet itself, because an index belongs to the sheet it
    // came from. The sheet's GetFloat takes an index, not a property id or the offset StoredVector
    // uses.
    EXPECT_EQ(0.5F, taken.GetFloat(taken.FindPropertyIndex(ID("_Cutoff"), kPropertyGroupFloat)));
    EXPECT_EQ(0.9F, material->GetFloat(ID("_Cutoff")));
    Orvex::Material::ReleaseSharedData(held);
}

TEST_F(MaterialTest, SavedMapsAreWrittenByNameAndTheFirstOfTwoEqualNamesIsKept)
{
    using namespace MaterialTestsDetail;
    Orvex::Material* material = NewMaterial(LoadShader(kDeclaringShader));
    // T is registered before A, so it has the smaller id and comes first in memory.
    const int t = ID("_MaterialWriteOrderT");
    const int a = ID("_MaterialWriteOrderA");
    // Guards the premise: were A's id the smaller, id order and name order would agree and the
    // test could not tell them apart.
    ASSERT_LT(t, a);
    // Written straight into the saved map, since SetFloat would put an undeclared id in the sheet
    // only and it would never be stored.
    material->GetSavedProperties().floats[t] = 1.0F;
    material->GetSavedProperties().floats[a] = 2.0F;
    Texture2D* texture = NewTexture();
    material->SetTexture(ID("_Detail"), texture);
    material->SetTag("RenderType", "Opaque");
    material->EnableKeyword("MATERIAL_TEST_STORED");
    material->SetCustomRenderQueue(2450);

    dynamic_array<UInt8> bytes(kMemTempAlloc);
    Orvex::Material* read = RoundTrip(*material, &bytes);
    // Built with an explicit length because the stored bytes contain zeros, at which a plain C
    // string would end.
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_LT(text.find("_MaterialWriteOrderA"), text.find("_MaterialWriteOrderT"));
    EXPECT_EQ(1.0F, read->GetSavedProperties().floats.at(t));
    EXPECT_EQ(2.0F, read->GetSavedProperties().floats.at(a));
    EXPECT_EQ(texture, read->GetTexture(ID("_Detail")));
    EXPECT_EQ(0.25F, read->GetFloat(ID("_Cutoff")));
    EXPECT_EQ(2450, read->GetCustomRenderQueue());
    EXPECT_EQ(LookupShaderTagID("Opaque"), read->FindTagValue(LookupShaderTagID("RenderType")));
    // Queue is a tag of the sub-shader; the material's own tag map holds only what SetTag put
    // there.
    EXPECT_EQ(-1, read->FindTagValue(LookupShaderTagID("Queue")));
    // Only the keyword string is stored, so the set must have been parsed from it again after the
    // read.
    EXPECT_TRUE(read->GetKeywordSet().IsEnabled(ShaderKeywordIndexFor("MATERIAL_TEST_STORED")));

    // A stored file naming one float twice: the first entry stays.
    const size_t second = text.find("_MaterialWriteOrderT");
    // Both names are 20 characters long, so the patch leaves the stored length and everything
    // after it in place. No terminator is copied.
    std::memcpy(bytes.data() + second, "_MaterialWriteOrderA", 20);
    Orvex::Material* twice = Track(
        static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault)));
    ReadObjectFromVector(*twice, bytes, 0);
    // Sorted by name, the file holds A with 2 and then the patched entry with 1. The map's insert
    // ignores a key it already has, so 2 stays.
    EXPECT_EQ(2.0F, twice->GetSavedProperties().floats.at(a));
    EXPECT_EQ(0U, twice->GetSavedProperties().floats.count(t));
}

TEST_F(MaterialTest, ATypeTreeDescribesTheStoredForm)
{
    Orvex::Material* material = NewMaterial(LoadShader(MaterialTestsDetail::kDeclaringShader));
    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Material", root.GetType());
    EXPECT_EQ(6, root.GetNode().m_Version);
    // The paths follow the stored form, not the one in memory: a map is an array of first and
    // second pairs, and an int property id appears as a FastPropertyName with a name inside.
    const std::pair<const char*, const char*> fields[] = {
        {"m_Name", "string"},
        {"m_Shader", "PPtr<Shader>"},
        {"m_ShaderKeywords", "string"},
        {"m_LightmapFlags", "unsigned int"},
        {"m_CustomRenderQueue", "int"},
        {"stringTagMap", "map"},
        {"stringTagMap.Array.data.first", "string"},
        {"m_SavedProperties", "OrvexPropertySheet"},
        {"m_SavedProperties.m_TexEnvs", "map"},
        {"m_SavedProperties.m_TexEnvs.Array.data.first", "FastPropertyName"},
        {"m_SavedProperties.m_TexEnvs.Array.data.first.name", "string"},
        {"m_SavedProperties.m_TexEnvs.Array.data.second", "OrvexTexEnv"},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Texture", "PPtr<Texture>"},
        {"m_SavedProperties.m_TexEnvs.Array.data.second.m_Offset", "Vector2f"},
        {"m_SavedProperties.m_Floats.Array.data.second", "float"},
        {"m_SavedProperties.m_Colors.Array.data.second", "ColorRGBA"},
    };
    for (const auto& field : fields)
    {
        const TypeTreeIterator node = FindTypeTreeNodeByPath(root, field.first);
        // Stops here on a missing path, since the next check reads the node's type.
        ASSERT_FALSE(node.IsNull()) << field.first;
        EXPECT_STREQ(field.second, node.GetType()) << field.first;
    }
    EXPECT_EQ(2, FindTypeTreeNodeByPath(root, "m_SavedProperties").GetNode().m_Version);
    EXPECT_NE(
        0U, FindTypeTreeNodeByPath(root, "m_SavedProperties.m_TexEnvs.Array.data.second.m_Scale").GetNode().m_MetaFlag &
                kVectorValueMetaFlag);
}

TEST_F(MaterialTest, InstancesBelongToOneRendererAndCopiesKeepTheirSourcesValues)
{
    using namespace MaterialTestsDetail;
    Orvex::Material* source = NewMaterial(LoadShader(kDeclaringShader));
    source->SetName("Tile");
    source->SetColor(ID("_Tint"), ColorRGBA(0, 1, 0, 1));
    source->EnableKeyword("MATERIAL_TEST_COPY");
    source->SetCustomRenderQueue(2100);
    Texture2D* rendererA = NewTexture(); // any object stands for the renderers
    Texture2D* rendererB = NewTexture();

    Orvex::Material* instance = Track(Orvex::Material::InstantiateForRenderer(source, *rendererA, true));
    EXPECT_NE(source, instance);
    EXPECT_STREQ("Tile (Instance)", instance->GetName());
    // The instance already belongs to this renderer, so the same pointer comes back and needs no
    // second Track.
    EXPECT_EQ(instance, Orvex::Material::InstantiateForRenderer(instance, *rendererA, true));
    // Another renderer may not share the instance, so it gets a copy, and the suffix is added to a
    // name that already has one.
    Orvex::Material* other = Track(Orvex::Material::InstantiateForRenderer(instance, *rendererB, true));
    EXPECT_STREQ("Tile (Instance) (Instance)", other->GetName());
    EXPECT_EQ(ColorRGBA(0, 1, 0, 1), other->GetColor(ID("_Tint")));
    EXPECT_EQ(2100, other->GetCustomRenderQueue());

    // Taken before the source changes, so that the checks below show the copy shares neither
    // values nor keywords with it.
    Orvex::Material* copy = Track(Orvex::Material::CreateCopy(*source, 0));
    source->SetColor(ID("_Tint"), ColorRGBA(1, 0, 0, 1));
    source->DisableKeyword("MATERIAL_TEST_COPY");
    EXPECT_STREQ("Tile", copy->GetName());
    EXPECT_EQ(ColorRGBA(0, 1, 0, 1), copy->GetColor(ID("_Tint")));
    EXPECT_STREQ("MATERIAL_TEST_COPY", copy->GetShaderKeywords().c_str());
    EXPECT_TRUE(copy->GetKeywordSet().IsEnabled(ShaderKeywordIndexFor("MATERIAL_TEST_COPY")));
    // A copy starts with its hashes out of date; the acquire below computes them and clears the
    // flag.
    EXPECT_NE(0, copy->GetSharedDataIfAny()->flags & SharedMaterialData::kStateStale);
    Orvex::Material::ReleaseSharedData(copy->AcquireSharedDataForRender());
    EXPECT_EQ(0, copy->GetSharedDataIfAny()->flags & SharedMaterialData::kStateStale);
}

TEST_F(MaterialTest, AMaterialWithoutAShaderDrawsWithTheErrorShader)
{
    // Not tracked: TearDown finds the default materials by their hide flags and destroys them
    // before the error shader.
    Orvex::Material* fallback = Orvex::Material::GetDefault();
    EXPECT_EQ(fallback, Orvex::Material::GetDefault());
    EXPECT_EQ(m_ErrorShader, fallback->GetShader());
    EXPECT_GT(fallback->CountPasses(), 0);
    EXPECT_NE(nullptr, fallback->ActivatePass(0, GetShaderPassContext(),
                                              m_ErrorShader->GetRuntimeShader()->GetActiveSubShaderIndex()));
    // Out-of-range passes and sub-shaders activate nothing.
    EXPECT_EQ(nullptr, fallback->ActivatePass(99, GetShaderPassContext(), 0));
    // Each of these two calls has one index far out of range, so the pass and the sub-shader
    // limits are tried separately.
    EXPECT_EQ(nullptr, fallback->ActivatePass(0, GetShaderPassContext(), 99));
}
