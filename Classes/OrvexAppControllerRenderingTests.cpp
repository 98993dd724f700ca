/*
 * Feeds tables of cases to the choice of a rendering API and to the frame interval worked out from
 * a target rate. The choice takes two steps: the build list is narrowed to candidates, then the
 * candidates are probed in order. The probes here answer from s_ContextsCreate and s_MetalDevice
 * and append to s_Tried, so a row checks the winner and also the attempts made before it.
 */
#include "Classes/OrvexAppController.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OrvexAppControllerRenderingTests
{
std::vector<std::string> s_Tried;
bool s_ContextsCreate = true;
bool s_MetalDevice = false;

bool CreateContext(int api)
{
    s_Tried.push_back("context " + std::to_string(api));
    return s_ContextsCreate;
}

bool CreateMetal()
{
    s_Tried.push_back("metal");
    return s_MetalDevice;
}

TEST(RenderingAPISelection, TheFirstCandidateThatCanBeMadeIsSelected)
{
    struct Case
    {
        std::vector<SInt32> renderers; // the build settings' list
        bool system7, system8, contexts, metal;
        int expected;
        std::vector<std::string> tried;
    };
    // Entry 16 leads to the Metal probe, 11 to context 3 and 8 to context 2. With 16, 11 and no
    // Metal device, "metal" is tried and refused, then context 3 is made, so 3 is expected. 0
    // means that nothing could be made.
    const Case cases[] = {
        {{}, true, true, true, false, 2, {"context 2"}},
        {{16, 8}, true, false, true, true, 2, {"context 2"}},
        {{16, 11}, true, true, true, false, 3, {"metal", "context 3"}},
        {{11}, false, false, true, false, 0, {}},
        {{16}, true, true, true, false, 0, {"metal"}},
        {{16}, true, true, true, true, 4, {"metal"}},
        {{11, 8}, true, true, false, false, 0, {"context 3", "context 2"}},
        {{17, 8}, true, true, true, false, 2, {"context 2"}},
    };
    for (const Case& c : cases)
    {
        int candidates[3];
        const int count = SelectRenderingAPIsFromList(c.renderers.data(), int(c.renderers.size()), 3, candidates);
        s_Tried.clear();
        s_ContextsCreate = c.contexts;
        s_MetalDevice = c.metal;
        const RenderingAPIProbes probes = {c.system7, c.system8, &CreateContext, &CreateMetal};
        EXPECT_EQ(c.expected, SelectRenderingAPIFromCandidates(candidates, count, probes)) << c.renderers.size();
        EXPECT_EQ(c.tried, s_Tried);
    }
}

TEST(DisplayLinkInterval, TheTargetFrameRateGivesWholeRefreshesBetweenFrames)
{
    struct Case
    {
        int rate;
        int interval;
    };
    // The fraction is dropped: 60 / 25 is 2.4 and gives 2. Rates of 0 and below get 2, as 30 does,
    // and 240 still gets 1, not 0.
    const Case cases[] = {{-10, 2}, {0, 2}, {1, 60}, {25, 2}, {29, 2}, {30, 2}, {40, 1}, {45, 1}, {60, 1}, {240, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.interval, FrameIntervalForRate(c.rate)) << c.rate;
}
} // namespace OrvexAppControllerRenderingTests
