#include "Runtime/GI/Enlighten/GIDebugVisualization.h"

#include "Runtime/GI/Testing/GISceneFixture.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GIDebugVisualizationTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// The fixture scene with three GI renderers (objects standing in for them): two on the floor's
// system, one on the wall's.
class GIDebugViewTest : public GISceneFixture::GISceneTest
{
protected:
    LogCapture log;
    Object* renderers[3] = {};

    GIDebugViewTest()
    {
        const int systemsOf[3] = {kFloor, kFloor, kWall};
        for (int i = 0; i < 3; ++i)
        {
            renderers[i] = &NewTexture2D("renderer");
            EnlightenRendererInformation entry;
            entry.renderer = PPtr<Object>(renderers[i]);
            entry.systemId = systemsOf[i];
            settings->GetEnlightenSceneMapping().GetRenderers().push_back(entry);
        }
        settings->GetEnlightenSceneMapping().RebuildRendererIndex();
    }
};
} // namespace GIDebugVisualizationTestsDetail
using GIDebugVisualizationTestsDetail::GIDebugViewTest;

TEST_F(GIDebugViewTest, CyclingFromTheLastCandidateSelectsTheFirst)
{
    GIDebugVisualization view;
    view.m_Index = 2;
    view.Cycle(1);
    EXPECT_EQ(0, view.m_Index);
    EXPECT_EQ(renderers[0]->GetInstanceID(), view.m_Renderer);
    EXPECT_EQ(systemGuids[kFloor], view.m_SystemGuid);
    view.Cycle(-1);
    EXPECT_EQ(2, view.m_Index);
    EXPECT_EQ(systemGuids[kWall], view.m_SystemGuid);
}

// Without the module nothing is drawn and the timer stays; with it the selected renderer's
// texture is built once, and drawing leaves the texture's filter mode as it was.
TEST_F(GIDebugViewTest, DrawingBuildsTheTextureOnceAndKeepsItsFilterMode)
{
    GIDebugVisualization view;
    view.m_Cycling = true;
    view.Draw();
    EXPECT_EQ(0.0, view.m_NextSwitchTime);
    EXPECT_EQ(nullptr, view.m_Texture);

    InitializeGIModule();
    GetEnlightenRuntimeManager()->SetProcessorCountForTests(2);
    GetEnlightenRuntimeManager()->UpdateFromLightmapSettings(folder.c_str());
    GetEnlightenRuntimeManager()->Update();
    view.m_Cycling = false;
    view.Draw(); // nothing selected
    EXPECT_EQ(nullptr, view.m_Texture);

    view.Cycle(1);
    view.m_FilterMode = kTexFilterNearest;
    view.Draw();
    ASSERT_NE(nullptr, view.m_Texture);
    Texture2D* first = view.m_Texture;
    EXPECT_EQ(int(kTexFilterBilinear), first->GetFilterMode());
    view.Draw();
    EXPECT_EQ(first, view.m_Texture);
    GetEnlightenRuntimeManager()->Update(); // new output: a new key
    view.Draw();
    EXPECT_NE(nullptr, view.m_Texture);
    if (view.m_Texture != nullptr)
        DestroySingleObject(view.m_Texture);
    view.m_Texture = nullptr;
    CleanupGIModule();
}
