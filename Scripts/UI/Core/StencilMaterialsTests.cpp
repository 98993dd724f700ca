// Stencil variants of materials of the project's UI shader ("UI/Default", loaded on the OpenGL ES
// device, Mesa, headless): the variants carry the stencil state of each mask level in the shader's
// own properties, are shared while their key is equal and go with their last use.
#include "Scripts/UI/Core/Masking.h"

#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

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
} // namespace StencilMaterialsTests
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
}
