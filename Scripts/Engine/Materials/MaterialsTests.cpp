/*
 * Tests the script-side materials against the engine objects behind them, on a real or test device
 * supplied by the base fixture. Values are set through the script wrapper and read back either the
 * same way or straight from the engine object, so a mistake made equally in a setter and its
 * getter still shows. Made and Track hand the engine objects to the fixture, and script errors are
 * caught and judged by class name.
 */
#include "Scripts/Engine/Materials/Materials.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace MaterialsTests
{
// Initialised at namespace scope, so both environments are registered before the tests start.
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
    // Compares the class name without its namespace; on a mismatch the failure text is the class
    // that was raised.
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
        // A wrapper without an engine object adds nothing. The instance ID is kept instead of the
        // pointer, so the entry does not dangle when a test destroys the object itself, as the
        // blit test does.
        if (Object* engine = ScriptingObjectGetCachedPtr(material))
            m_Objects.push_back(engine->GetInstanceID());
        return material;
    }

    static Orvex::Material& Engine(ScriptMaterial* material)
    {
        // Dereferences without a check, so the wrapper must be bound and its engine object alive.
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
    // The second material still has the shader's alpha of 1: setting the first one's colour
    // changed neither the shader nor its other materials.
    EXPECT_EQ(1.0F, b->get_color().a);

    // Vectors go in as colours, unclamped; ints as floats.
    a->SetVector(Text("_Offset"), OrvexEngine::Vector4{1, 2, 3, 4});
    // Written by name and read by ID, so both routes must reach the same property.
    const Color offset = a->GetColor(ScriptShader::PropertyToID(Text("_Offset")));
    EXPECT_EQ(4.0F, offset.a);
    EXPECT_EQ(2.0F, offset.g);
    a->SetInt(Text("_Steps"), 3);
    // Read from the engine as a float, which shows what SetInt really stored.
    EXPECT_EQ(3.0F, Engine(a).GetFloat(FastPropertyName::AssignID("_Steps")));
    EXPECT_TRUE(a->HasProperty(Text("_Steps")));
    EXPECT_FALSE(a->HasProperty(Text("_Missing")));
    EXPECT_EQ(0.0F, a->GetColor(Text("_Missing")).a);

    // Textures: none until set, cleared by null.
    EXPECT_EQ(nullptr, a->get_mainTexture());
    OrvexEngine::Texture2D* texture = NewTexture();
    a->set_mainTexture(texture);
    // The same wrapper comes back, not merely one for the same texture.
    EXPECT_EQ(texture, a->get_mainTexture());
    a->set_mainTexture(nullptr);
    EXPECT_EQ(nullptr, a->get_mainTexture());

    a->set_renderQueue(2450);
    EXPECT_EQ(2450, Engine(a).GetRenderQueue());
    a->EnableKeyword(Text("SCRIPT_KEYWORD"));
    a->EnableKeyword(Text("SCRIPT_KEYWORD"));
    // Enabled twice, listed once.
    EXPECT_STREQ("SCRIPT_KEYWORD", Engine(a).GetShaderKeywords().c_str());
    // Passes by returning: a null keyword must not raise.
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
    // The source changes from green to red and loses its texture after the copy was made; the copy
    // must still be green, with its g at 1, and still hold the texture.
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
    // Allocated without running a constructor, so there is no engine object yet.
    ScriptMaterial* unbound = static_cast<ScriptMaterial*>(Kestro::Object::New(Kestro::ClassOf<ScriptMaterial*>()));
    EXPECT_TRUE(RaisedNullReference([&] { unbound->Ctor(static_cast<ScriptShader*>(nullptr)); }));
    // The failed constructor leaves the wrapper unbound, which is why using it or copying from it
    // raises as well.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(unbound));
    EXPECT_TRUE(RaisedNullReference([&] { unbound->set_color(Color{}); }));
    EXPECT_TRUE(RaisedNullReference([&] { ScriptMaterial::NewCopy(unbound); }));

    EXPECT_EQ(-1, ScriptShader::PropertyToID(nullptr));
    // Empty text is a name like any other and gets the engine's own ID for it; only null gives -1.
    EXPECT_EQ(FastPropertyName::AssignID(""), ScriptShader::PropertyToID(Text("")));
    EXPECT_EQ(FastPropertyName::AssignID("_MainTex"), ScriptShader::PropertyToID(Text("_MainTex")));
    EXPECT_EQ(nullptr, ScriptShader::Find(Text("No/Such Shader")));
}

TEST_F(ScriptMaterials, BlitsCopyTheSourceThroughTheMaterialAndRefuseAMissingMaterial)
{
    using namespace MaterialsTests;
    constexpr int kSize = 4;
    Texture2D* source = Track(Texture2D::CreateFromCode(kSize, kSize, kTexFormatRGBA32, false, false, 0));
    std::vector<UInt8> expected;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Steps of 60 keep the four columns and rows apart and within a byte (0, 60, 120,
            // 180). Pixel x 2, y 1 is expected as 120, 60, 128, 255; the 128 is 0.5 of 255, or
            // 127.5, rounded up.
            source->SetPixel(0, x, y, ColorRGBAf(float(x * 60) / 255.0F, float(y * 60) / 255.0F, 0.5F, 1.0F));
            expected.insert(expected.end(), {UInt8(x * 60), UInt8(y * 60), 128, 255});
        }
    // Nearest filtering between images of equal size gives each target pixel one texel, with no
    // blending to allow for.
    source->SetFilterMode(kTexFilterNearest);
    source->Apply(false, false);
    RenderTexture* target = Track(
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    target->InitializeDefaults();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    // The size is set before this call, which completes the setup of a texture made from code.
    target->PostLoad(kPostLoadCreatedFromCode);
    auto* scriptSource = static_cast<OrvexEngine::Texture*>(GetScriptingWrapper(source));
    auto* scriptTarget = static_cast<OrvexEngine::RenderTexture*>(GetScriptingWrapper(target));
    ScriptMaterial* material = Made(ScriptMaterial::New(TileShader()));
    const auto read = [&] {
        EXPECT_TRUE(RenderTexture::BindTarget(target));
        // Four bytes a pixel, 64 for the 4 x 4 image.
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    };
    // Opaque black before each blit, so a picture left by an earlier one cannot pass for a new
    // result. A failed assertion leaves only this lambda, not the test.
    const auto clear = [&] {
        ASSERT_TRUE(RenderTexture::BindTarget(target));
        Device().Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        RenderTexture::BindTarget(nullptr);
    };

    clear();
    OrvexEngine::Graphics::Blit(scriptSource, scriptTarget, material);
    EXPECT_TRUE(ImagesMatch(read(), expected, kSize, kSize, ImageTolerance{1, 0.0}, "script-blit"));
    {
        // A pass the material lacks draws nothing.
        clear();
        LogCapture log;
        // Passes count from 0, so with one pass 1 is the first number out of range.
        log.ExpectError("Invalid pass number (1) for Graphics.Blit. Material=Map/Tile, npasses=1");
        OrvexEngine::Graphics::Blit(scriptSource, scriptTarget, material, 1);
        std::vector<UInt8> black;
        for (int i = 0; i < kSize * kSize; ++i)
            black.insert(black.end(), {0, 0, 0, 255});
        // No tolerance here: the target must be exactly as the clear left it.
        EXPECT_TRUE(ImagesMatch(read(), black, kSize, kSize, ImageTolerance{0, 0.0}, "script-blit-bad-pass"));
    }

    // No material, or a destroyed one: an argument error, whatever the textures.
    ScriptMaterial* destroyed = Made(ScriptMaterial::New(TileShader()));
    // The script wrapper remains and is not null itself; only the engine object behind it is gone.
    DestroySingleObject(&Engine(destroyed));
    // The null is cast so that both entries of the list have one type.
    for (ScriptMaterial* missing : {static_cast<ScriptMaterial*>(nullptr), destroyed})
    {
        Kestro::Exception* raised =
            Kestro::CatchExceptions([&] { OrvexEngine::Graphics::Blit(scriptSource, nullptr, missing, 0); });
        // Stops here when nothing was raised, as the lines below dereference the exception.
        ASSERT_NE(nullptr, raised);
        EXPECT_STREQ("ArgumentException", ScriptingClassGetName(raised->GetClass()));
        EXPECT_EQ("material is null", raised->GetMessage()->ToUTF8());
    }
}
