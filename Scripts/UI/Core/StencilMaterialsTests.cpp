// Stencil variants of materials of the project's UI shader ("UI/Default", loaded on the OpenGL ES
// device, Mesa, headless): the variants carry the stencil state of each mask level in the shader's
// own properties, are shared while their key is equal and go with their last use.
#include "Scripts/UI/Core/Masking.h"

#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace StencilMaterialsTests
{
const ::testing::Environment* const s_Bridge = BridgeTestEnvironment::AddOnce();
const ::testing::Environment* const s_Materials = MaterialTestEnvironment::AddOnce(false);

using OrvexEngine::UI::CompareFunction;
using OrvexEngine::UI::StencilMaterialCache;
using OrvexEngine::UI::StencilOp;
using ScriptMaterial = OrvexEngine::Material;

// The application's face is not in this program: variants are destroyed at once, as in the editor.
bool IsEditorStandIn()
{
    return true;
}

class StencilMaterials : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        static const bool s_Registered =
            (Kestro::RegisterInternalCall("OrvexEngine.Application::get_isEditor()", &IsEditorStandIn), true);
        (void)s_Registered;
    }

    // The variants are tracked as they are made and destroyed with the test; the cache forgets them.
    void TearDown() override
    {
        StencilMaterialCache::Entries().Clear();
        MaterialDeviceTest::TearDown();
    }

    ScriptMaterial* Acquire(ScriptMaterial* base, std::int32_t id, StencilOp operation, CompareFunction compare,
                            std::int32_t colorMask, std::int32_t readMask = 255, std::int32_t writeMask = 255)
    {
        ScriptMaterial* variant =
            StencilMaterialCache::Acquire(base, id, operation, compare, colorMask, readMask, writeMask);
        if (variant != nullptr && variant != base)
            Track(&Engine(variant));
        return variant;
    }

    ScriptMaterial* MaterialOf(const char* shaderFile)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(LoadProjectShader(shaderFile), 0));
        return static_cast<ScriptMaterial*>(GetScriptingWrapper(material));
    }

    static Orvex::Material& Engine(ScriptMaterial* material)
    {
        return *static_cast<Orvex::Material*>(ScriptingObjectGetCachedPtr(material));
    }

    // The six stencil values of the variant, in the shader's property order.
    static std::vector<float> StencilState(ScriptMaterial* material)
    {
        std::vector<float> values;
        for (const char* name : OrvexEngine::UI::StencilProperties::kNames)
            values.push_back(Engine(material).GetFloat(FastPropertyName::AssignID(name)));
        return values;
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};

// The UI frame fixture's set-up and tear-down (its services, managers and input), run around a
// test of this fixture.
struct UIFrames : UIFrameTest
{
    void TestBody() override {}
    void Begin() { UIFrameTest::SetUp(); }
    void End()
    {
        OrvexEngine::UI::CanvasRebuildScheduler* scheduler = OrvexEngine::UI::CanvasRebuildScheduler::get_instance();
        scheduler->m_LayoutQueue->Clear();
        scheduler->m_GraphicQueue->Clear();
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }
    using UIFrameTest::Add;
    using UIFrameTest::DestroyAllGameObjects;
    using UIFrameTest::Make;
};

// Masks and maskable graphics on a recording canvas, with materials of the UI shader.
class MaskMaterials : public StencilMaterials
{
protected:
    void SetUp() override
    {
        StencilMaterials::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Frames.Begin();
        m_Canvas = std::make_unique<UITestScripts::CanvasStandIn>();
    }
    void TearDown() override
    {
        if (m_Canvas != nullptr)
        {
            UIFrames::DestroyAllGameObjects();
            m_Canvas.reset();
            m_Frames.End();
        }
        StencilMaterials::TearDown();
    }

    // A raw image of the material with its recording renderer, under the parent.
    static OrvexEngine::UI::RawImage* Image(const char* name, OrvexEngine::GameObject* parent, ScriptMaterial* material)
    {
        OrvexEngine::GameObject* object = UIFrames::Make(name, parent);
        UIFrames::Add<UITestScripts::TestCanvasRenderer>(object);
        auto* image = UIFrames::Add<OrvexEngine::UI::RawImage>(object);
        image->set_material(material);
        return image;
    }
    static UITestScripts::TestCanvasRenderer* Renderer(OrvexEngine::Component* component)
    {
        return component->get_gameObject()->GetComponent<UITestScripts::TestCanvasRenderer>();
    }
    static std::int32_t CountOf(ScriptMaterial* variant)
    {
        Kestro::ListRef<OrvexEngine::UI::StencilMaterialEntry*> entries = StencilMaterialCache::Entries();
        for (std::int32_t i = 0; i < entries.Count(); ++i)
            if (entries.GetAt(i)->m_Variant == variant)
                return entries.GetAt(i)->m_RefCount;
        return 0;
    }

    UIFrames m_Frames;
    std::unique_ptr<UITestScripts::CanvasStandIn> m_Canvas;
};
} // namespace StencilMaterialsTests
using StencilMaterialsTests::MaskMaterials;
using StencilMaterialsTests::StencilMaterials;

// The mask levels' materials: the mask's stencil writer and its pop material at depths 0 and 1,
// and the testing material of a graphic under one mask; writers clip alpha, testers do not.
TEST_F(StencilMaterials, VariantsOfTheUIShaderCarryEachMaskLevelsStencilState)
{
    using namespace StencilMaterialsTests;
    ScriptMaterial* base = MaterialOf("UI-Default.shader");
    struct Case
    {
        const char* what;
        std::int32_t id;
        StencilOp operation;
        CompareFunction compare;
        std::int32_t colorMask, readMask, writeMask;
        bool alphaClip;
    };
    const Case cases[] = {
        {"depth 0 writer", 1, StencilOp::Replace, CompareFunction::Always, 15, 255, 255, true},
        {"depth 0 unmask", 1, StencilOp::Zero, CompareFunction::Always, 0, 255, 255, true},
        {"depth 1 writer", 3, StencilOp::Replace, CompareFunction::Equal, 15, 1, 3, true},
        {"depth 1 unmask", 1, StencilOp::Replace, CompareFunction::Equal, 0, 1, 3, true},
        {"tester under one mask", 1, StencilOp::Keep, CompareFunction::Equal, 15, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptMaterial* variant = Acquire(base, c.id, c.operation, c.compare, c.colorMask, c.readMask, c.writeMask);
        ASSERT_NE(base, variant);
        EXPECT_EQ((std::vector<float>{float(c.id), float(c.operation), float(c.compare), float(c.readMask),
                                      float(c.writeMask), float(c.colorMask)}),
                  StencilState(variant));
        const std::string keywords = Engine(variant).GetShaderKeywords().c_str();
        EXPECT_EQ(c.alphaClip, keywords.find("ORVEX_UI_ALPHACLIP") != std::string::npos) << keywords;
        EXPECT_EQ(61u, Engine(variant).GetHideFlags());
    }
    EXPECT_EQ(5, StencilMaterialCache::Entries().Count());
}

// Equal keys share one variant with a count; the last release removes it. Stencil id 0 with every
// colour channel is the base itself, counted nowhere; a shader without the stencil properties is
// used unchanged with a warning.
TEST_F(StencilMaterials, EqualKeysShareOneCountedVariant)
{
    using namespace StencilMaterialsTests;
    ScriptMaterial* base = MaterialOf("UI-Default.shader");
    ScriptMaterial* first = Acquire(base, 1, StencilOp::Keep, CompareFunction::Equal, 15, 1, 0);
    ScriptMaterial* second = Acquire(base, 1, StencilOp::Keep, CompareFunction::Equal, 15, 1, 0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(1, StencilMaterialCache::Entries().Count());
    EXPECT_EQ(2, StencilMaterialCache::Entries().GetAt(0)->m_RefCount);
    // The five-argument form is the full one with read and write masks 255.
    ScriptMaterial* full = Acquire(base, 2, StencilOp::Replace, CompareFunction::Always, 15, 255, 255);
    EXPECT_EQ(full, StencilMaterialCache::Acquire(base, 2, StencilOp::Replace, CompareFunction::Always, 15));
    EXPECT_EQ(2, StencilMaterialCache::Entries().Count());

    StencilMaterialCache::Release(first);
    EXPECT_EQ(2, StencilMaterialCache::Entries().Count());
    StencilMaterialCache::Release(second);
    EXPECT_EQ(1, StencilMaterialCache::Entries().Count());
    EXPECT_EQ(full, StencilMaterialCache::Entries().GetAt(0)->m_Variant);

    EXPECT_EQ(base, Acquire(base, 0, StencilOp::Keep, CompareFunction::Always, 15, 255, 255));
    EXPECT_EQ(1, StencilMaterialCache::Entries().Count());

    ScriptMaterial* plain = MaterialOf("Sprites-Default.shader");
    LogCapture log;
    EXPECT_EQ(plain, StencilMaterialCache::Acquire(plain, 1, StencilOp::Replace, CompareFunction::Always, 15));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("has no stencil property _Stencil:")) << log.ConsoleText();
    EXPECT_EQ(1, StencilMaterialCache::Entries().Count());

    // Clearing empties the cache whatever the counts; a later request makes a new variant.
    Acquire(base, 2, StencilOp::Replace, CompareFunction::Always, 15);
    StencilMaterialCache::ClearAll();
    EXPECT_EQ(0, StencilMaterialCache::Entries().Count());
    EXPECT_NE(base, Acquire(base, 2, StencilOp::Replace, CompareFunction::Always, 15));
    EXPECT_EQ(1, StencilMaterialCache::Entries().Count());
}

// Two graphics under one mask draw with one shared stencil-testing variant (counted twice) that
// goes with the second one disabled; the mask draws with its writer and pops with its unmask
// material. A mask eight deep is refused with an error and leaves the material as it was.
TEST_F(MaskMaterials, GraphicsUnderOneMaskShareAVariantAndAMaskEightDeepIsRefused)
{
    using namespace StencilMaterialsTests;
    using OrvexEngine::UI::Mask;
    ScriptMaterial* base = MaterialOf("UI-Default.shader");
    OrvexEngine::GameObject* canvas = UIFrames::Make("canvas");
    UIFrames::Add<UITestScripts::TestCanvas>(canvas);
    OrvexEngine::UI::RawImage* maskImage = Image("mask", canvas, base);
    UIFrames::Add<Mask>(maskImage->get_gameObject());
    OrvexEngine::UI::RawImage* a = Image("a", maskImage->get_gameObject(), base);
    OrvexEngine::UI::RawImage* b = Image("b", maskImage->get_gameObject(), base);
    OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->RunRebuilds();

    ScriptMaterial* tester = Renderer(a)->m_Material;
    ASSERT_NE(base, tester);
    EXPECT_EQ(tester, Renderer(b)->m_Material);
    EXPECT_EQ(2, CountOf(tester));
    EXPECT_EQ((std::vector<float>{1, 0, 3, 1, 0, 15}), StencilState(tester));
    EXPECT_EQ((std::vector<float>{1, 2, 8, 255, 255, 15}), StencilState(Renderer(maskImage)->m_Material));
    EXPECT_EQ((std::vector<float>{1, 1, 8, 255, 255, 0}), StencilState(Renderer(maskImage)->m_PopMaterial));
    EXPECT_TRUE(Renderer(maskImage)->m_HasPopInstruction);

    a->set_enabled(false);
    EXPECT_EQ(1, CountOf(tester));
    b->set_enabled(false);
    EXPECT_EQ(0, CountOf(tester));

    // Nine nested masks: the ninth is eight deep.
    OrvexEngine::GameObject* parent = canvas;
    Mask* deepest = nullptr;
    for (int depth = 0; depth < 9; ++depth)
    {
        OrvexEngine::UI::RawImage* image = Image("nested", parent, base);
        deepest = UIFrames::Add<Mask>(image->get_gameObject());
        parent = image->get_gameObject();
    }
    LogCapture log;
    log.ExpectError(Mask::kTooDeep);
    EXPECT_EQ(base, deepest->AdjustMaterial(base));
}
