#include "Scripts/Engine/Materials/Materials.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace MaterialsTests
{
const ::testing::Environment* const s_Bridge = BridgeTestEnvironment::AddOnce();
const ::testing::Environment* const s_Materials = MaterialTestEnvironment::AddOnce(false);

using OrvexEngine::Color;
using ScriptMaterial = OrvexEngine::Material;
using ScriptShader = OrvexEngine::Shader;

Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}

::testing::AssertionResult RaisedNullReference(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return ::testing::AssertionFailure() << "nothing raised";
    if (std::string(ScriptingClassGetName(raised->GetClass())) != "NullReferenceException")
        return ::testing::AssertionFailure() << ScriptingClassGetName(raised->GetClass());
    return ::testing::AssertionSuccess();
}

class ScriptMaterials : public MaterialDeviceTest
{
protected:
    // The material a script makes; its engine object goes with the test.
    ScriptMaterial* Made(ScriptMaterial* material)
    {
        if (Object* engine = ScriptingObjectGetCachedPtr(material))
            m_Objects.push_back(engine->GetInstanceID());
        return material;
    }

    static Orvex::Material& Engine(ScriptMaterial* material)
    {
        return *static_cast<Orvex::Material*>(ScriptingObjectGetCachedPtr(material));
    }

    ScriptShader* TileShader()
    {
        return static_cast<ScriptShader*>(GetScriptingWrapper(LoadProjectShader("Map-Tile.shader")));
    }

    OrvexEngine::Texture2D* NewTexture()
    {
        Texture2D* texture = Track(Texture2D::CreateFromCode(4, 4, kTexFormatRGBA32, false, false, 0));
        return static_cast<OrvexEngine::Texture2D*>(GetScriptingWrapper(texture));
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};
} // namespace MaterialsTests
using MaterialsTests::ScriptMaterials;

TEST_F(ScriptMaterials, MaterialsOfOneShaderAreIndependentAndReadBackWhatIsSet)
{
    using namespace MaterialsTests;
    ScriptShader* shader = TileShader();
    ScriptMaterial* a = Made(ScriptMaterial::New(shader));
    ScriptMaterial* b = Made(ScriptMaterial::New(shader));
    EXPECT_STREQ("Map/Tile", Engine(a).GetName());
    a->set_color(Color{1, 1, 1, 0.25F});
    EXPECT_EQ(0.25F, a->get_color().a);
    EXPECT_EQ(1.0F, b->get_color().a);

    // Vectors go in as colours, unclamped; ints as floats.
    a->SetVector(Text("_Offset"), OrvexEngine::Vector4{1, 2, 3, 4});
    const Color offset = a->GetColor(ScriptShader::PropertyToID(Text("_Offset")));
    EXPECT_EQ(4.0F, offset.a);
    EXPECT_EQ(2.0F, offset.g);
    a->SetInt(Text("_Steps"), 3);
    EXPECT_EQ(3.0F, Engine(a).GetFloat(FastPropertyName::AssignID("_Steps")));
    EXPECT_TRUE(a->HasProperty(Text("_Steps")));
    EXPECT_FALSE(a->HasProperty(Text("_Missing")));
    EXPECT_EQ(0.0F, a->GetColor(Text("_Missing")).a);

    // Textures: none until set, cleared by null.
    EXPECT_EQ(nullptr, a->get_mainTexture());
    OrvexEngine::Texture2D* texture = NewTexture();
    a->set_mainTexture(texture);
    EXPECT_EQ(texture, a->get_mainTexture());
    a->set_mainTexture(nullptr);
    EXPECT_EQ(nullptr, a->get_mainTexture());

    a->set_renderQueue(2450);
    EXPECT_EQ(2450, Engine(a).GetRenderQueue());
    a->EnableKeyword(Text("SCRIPT_KEYWORD"));
    a->EnableKeyword(Text("SCRIPT_KEYWORD"));
    EXPECT_STREQ("SCRIPT_KEYWORD", Engine(a).GetShaderKeywords().c_str());
    a->DisableKeyword(nullptr);
}

TEST_F(ScriptMaterials, ACopyKeepsItsSourcesValuesAndNotItsLaterChanges)
{
    using namespace MaterialsTests;
    ScriptMaterial* source = Made(ScriptMaterial::New(TileShader()));
    OrvexEngine::Texture2D* texture = NewTexture();
    source->set_mainTexture(texture);
    source->set_color(Color{0, 1, 0, 1});
    source->EnableKeyword(Text("COPIED"));
    source->set_renderQueue(3100);
    ScriptMaterial* copy = Made(ScriptMaterial::NewCopy(source));
    source->set_color(Color{1, 0, 0, 1});
    source->set_mainTexture(nullptr);
    EXPECT_EQ(1.0F, copy->get_color().g);
    EXPECT_EQ(texture, copy->get_mainTexture());
    EXPECT_STREQ("COPIED", Engine(copy).GetShaderKeywords().c_str());
    EXPECT_EQ(3100, Engine(copy).GetRenderQueue());
}

TEST_F(ScriptMaterials, NullShadersMaterialsAndNamesAreRefusedAsTheScriptsExpect)
{
    using namespace MaterialsTests;
    ScriptMaterial* unbound = static_cast<ScriptMaterial*>(Kestro::Object::New(Kestro::ClassOf<ScriptMaterial*>()));
    EXPECT_TRUE(RaisedNullReference([&] { unbound->Ctor(static_cast<ScriptShader*>(nullptr)); }));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(unbound));
    EXPECT_TRUE(RaisedNullReference([&] { unbound->set_color(Color{}); }));
    EXPECT_TRUE(RaisedNullReference([&] { ScriptMaterial::NewCopy(unbound); }));

    EXPECT_EQ(-1, ScriptShader::PropertyToID(nullptr));
    EXPECT_EQ(FastPropertyName::AssignID(""), ScriptShader::PropertyToID(Text("")));
    EXPECT_EQ(FastPropertyName::AssignID("_MainTex"), ScriptShader::PropertyToID(Text("_MainTex")));
    EXPECT_EQ(nullptr, ScriptShader::Find(Text("No/Such Shader")));
}
