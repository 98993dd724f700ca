// The scaler against a scripted canvas and screen: the canvas calls record what is written.

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <cmath>
#include <vector>

namespace CanvasScalerTests
{
using namespace OrvexEngine::UI;

// Stands for the canvas on the scaler's object.
struct FakeCanvas : OrvexEngine::EventSystems::UIElementBehaviour
{};

struct Screen
{
    std::int32_t width = 1600;
    std::int32_t height = 600;
    float dpi = 0.0F;
    bool root = true;
    std::int32_t renderMode = 0;
    std::vector<float> scaleFactors;
    std::vector<float> pixelsPerUnit;
};
Screen s_Screen;

bool IsRoot(Kestro::Object*)
{
    return s_Screen.root;
}
::OrvexEngine::RenderMode RenderMode(Kestro::Object*)
{
    return static_cast<::OrvexEngine::RenderMode>(s_Screen.renderMode);
}
void SetScaleFactor(Kestro::Object*, float value)
{
    s_Screen.scaleFactors.push_back(value);
}
void SetPixelsPerUnit(Kestro::Object*, float value)
{
    s_Screen.pixelsPerUnit.push_back(value);
}
std::int32_t Width()
{
    return s_Screen.width;
}
std::int32_t Height()
{
    return s_Screen.height;
}
float Dpi()
{
    return s_Screen.dpi;
}

class Scaler : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        s_Screen = Screen{};
        using UITestSupport::Replace;
        Replace(CanvasScalerCalls::kIsRootCanvas, &IsRoot);
        Replace(CanvasScalerCalls::kRenderMode, &RenderMode);
        Replace(CanvasScalerCalls::kSetScaleFactor, &SetScaleFactor);
        Replace(CanvasScalerCalls::kSetReferencePixelsPerUnit, &SetPixelsPerUnit);
        Replace(CanvasScalerCalls::kScreenWidth, &Width);
        Replace(CanvasScalerCalls::kScreenHeight, &Height);
        Replace(CanvasScalerCalls::kScreenDpi, &Dpi);
    }

    CanvasScaler* MakeScaler()
    {
        OrvexEngine::GameObject* gameObject = Make("canvas");
        FakeCanvas* canvas = Add<FakeCanvas>(gameObject);
        CanvasScaler* scaler = Add<CanvasScaler>(gameObject);
        scaler->m_Canvas = canvas;
        return scaler;
    }
};

TEST_F(Scaler, ScreenScaleBlendsFitsOrCoversTheReferenceResolution)
{
    struct Case
    {
        ScreenMatchMode mode;
        float blend;
        float scale;
    };
    const Case cases[] = {
        {ScreenMatchMode::BlendWidthHeight, 0.0F, 2.0F},
        {ScreenMatchMode::BlendWidthHeight, 1.0F, 1.0F},
        {ScreenMatchMode::BlendWidthHeight, 0.5F, std::sqrt(2.0F)},
        {ScreenMatchMode::BlendWidthHeight, 7.0F, 1.0F},
        {ScreenMatchMode::FitInside, 0.0F, 1.0F},
        {ScreenMatchMode::CoverScreen, 0.0F, 2.0F},
    };
    for (const Case& c : cases)
    {
        CanvasScaler* scaler = MakeScaler();
        scaler->set_scaleMode(CanvasScaleMode::ScaleWithScreen);
        scaler->set_screenMatchMode(c.mode);
        scaler->set_widthHeightBlend(c.blend);
        s_Screen.scaleFactors.clear();
        scaler->ApplyScaling();
        const float written = s_Screen.scaleFactors.empty() ? 1.0F : s_Screen.scaleFactors.back();
        EXPECT_NEAR(c.scale, written, 1e-5F) << static_cast<int>(c.mode) << " blend " << c.blend;
        DestroyAllGameObjects();
    }
}

TEST_F(Scaler, PhysicalSizeWorldSpaceAndDisableWriteOnlyChangedValues)
{
    CanvasScaler* scaler = MakeScaler();
    scaler->set_scaleMode(CanvasScaleMode::FixedPhysicalSize);
    s_Screen.dpi = 326.0F;
    scaler->ApplyScaling();
    ASSERT_EQ(1u, s_Screen.scaleFactors.size());
    EXPECT_FLOAT_EQ(326.0F / 72.0F, s_Screen.scaleFactors[0]);
    ASSERT_EQ(1u, s_Screen.pixelsPerUnit.size());
    EXPECT_FLOAT_EQ(75.0F, s_Screen.pixelsPerUnit[0]);
    scaler->ApplyScaling();
    EXPECT_EQ(1u, s_Screen.scaleFactors.size()) << "unchanged values are not written again";

    // Unknown density: the fallback; a world canvas takes the dynamic pixels per unit.
    s_Screen.dpi = 0.0F;
    scaler->set_physicalUnit(PhysicalUnit::Inches);
    scaler->ApplyScaling();
    EXPECT_FLOAT_EQ(96.0F, s_Screen.scaleFactors.back());
    s_Screen.renderMode = CanvasScaler::kWorldSpace;
    scaler->set_dynamicPixelsPerUnit(3.0F);
    scaler->ApplyScaling();
    EXPECT_FLOAT_EQ(3.0F, s_Screen.scaleFactors.back());
    EXPECT_FLOAT_EQ(100.0F, s_Screen.pixelsPerUnit.back());

    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(1.0F, s_Screen.scaleFactors.back());

    // A nested canvas is left alone.
    const size_t writes = s_Screen.scaleFactors.size();
    s_Screen.root = false;
    scaler->ApplyScaling();
    EXPECT_EQ(writes, s_Screen.scaleFactors.size());
}

TEST_F(Scaler, SettersKeepTheScaleAndTheReferenceResolutionAwayFromZero)
{
    CanvasScaler* scaler = MakeScaler();
    scaler->set_scaleFactor(0.0F);
    EXPECT_EQ(0.01F, scaler->get_scaleFactor());
    scaler->set_referenceResolution(OrvexEngine::Vector2{0.0F, -0.000001F});
    EXPECT_EQ(0.00001F, scaler->get_referenceResolution().x);
    EXPECT_EQ(-0.00001F, scaler->get_referenceResolution().y);
    scaler->set_referenceResolution(OrvexEngine::Vector2{1024.0F, -768.0F});
    EXPECT_EQ(-768.0F, scaler->get_referenceResolution().y);
}
} // namespace CanvasScalerTests

KESTRO_CLASS(CanvasScalerTests::FakeCanvas, OrvexEngine::EventSystems::UIElementBehaviour, MonoTest::kTestImage,
             "CanvasScalerTests", "FakeCanvas")
{
}
