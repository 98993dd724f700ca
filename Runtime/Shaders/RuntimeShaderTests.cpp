/*
 * Builds small shaders in memory on a test device and checks which passes and sub-shaders survive,
 * which one each rendering path gets, and what is read from tags, programs, blend states and
 * fallbacks. Most tests follow one course: make passes, hand them to a sub-shader, run an analysis
 * such as ComputePassInfo or UpdateSubShaderSelection, then compare the stored results. The
 * analysis has to be run again after a change to tags or programs before its getters are read.
 * Device capabilities, the current shader name and the global level-of-detail limit are shared
 * state, so tests change them through scoped objects or set them back by hand. Log text is
 * compared exactly, which makes the order of calls part of several expectations.
 */
#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderMessages.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RuntimeShaderTestsDetail
{
// Light modes of a sub-shader's passes, "-" for a pass without the tag.
std::vector<std::string> LightModes(const Fragmatic::SubShader& subShader)
{
    // The result has one entry per pass in pass order, so comparing it with a list checks both
    // which passes are left and how they are ordered.
    std::vector<std::string> modes;
    for (int i = 0; i < subShader.GetPassCount(); ++i)
    {
        const ShaderTagID value = FindTagValue(subShader.GetPass(i)->GetTags(), kShaderTagLightMode);
        std::string mode = value == kShaderTagNone ? "-" : ShaderTagIDToString(value);
        for (char& c : mode)
            c = ToUpperASCII(c); // tag strings keep the spelling they were first registered with
        modes.push_back(mode);
    }
    return modes;
}

// The test's device cannot use same-side colour blend factors; passes blending with the source
// colour are unsupported there.
class ScopedNoSameSideColorBlend
{
public:
    // m_Saved is constructed before this body runs, so it is in place by the time the flag is
    // cleared.
    ScopedNoSameSideColorBlend() { GetGraphicsCaps().hasBlendFlag1 = false; }

private:
    ScopedGraphicsCaps m_Saved;
};

// Resolves names from a map and keeps a record of what was asked. A name mapped to null counts as
// found, which lets a test tell a shader that is missing from one that exists but cannot be used.
class MapResolver : public Fragmatic::ShaderResolver
{
public:
    bool FindShader(const std::string& name, Fragmatic::RuntimeShader*& outShader) override
    {
        // Recorded before the lookup, so that names which are not found appear in the list too.
        requests.push_back(name);
        auto found = shaders.find(name);
        // On a miss outShader is left as the caller set it.
        if (found == shaders.end())
            return false;
        outShader = found->second;
        return true;
    }

    // The pointers are not owned; the shaders put here must outlive the resolver's use.
    std::map<std::string, Fragmatic::RuntimeShader*> shaders;
    std::vector<std::string> requests;
};
}

// Checks how far the removal of one unsupported pass spreads. A pass of a rendering path takes
// that path's other passes along, a pass tied to no path takes the others of that kind, and an
// untagged or vertex-lit pass makes the whole sub-shader unusable.
TEST(RuntimeShader, UnsupportedPassesTakeTheirRenderingPathWithThemOrTheWholeSubShader)
{
    using namespace RuntimeShaderTestsDetail;
    // Declared before the object that makes it current, so it is destroyed after that object.
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedNoSameSideColorBlend caps;
    ScopedCurrentShaderName name("Test/Pruning");
    struct Case
    {
        const char* what;
        std::vector<const char*> lightModes; // nullptr: no tag
        // Index into lightModes of the one pass that gets the unsupported blend.
        int unsupportedPass;
        bool supported;
        std::vector<std::string> remaining;
        // Index after the removal, -1 when no shadow caster is left. In the first case the caster
        // moves from 2 to 0 because both forward passes before it go.
        int shadowCaster;
    };
    // In the second case pass 2, "Always", is unsupported: "ShadowCaster" and "Meta" belong to no
    // path either and go with it, which leaves just "ForwardBase" and no shadow caster.
    const Case cases[] = {
        {"forward add takes the forward base pass",
         {"ForwardBase", "ForwardAdd", "ShadowCaster"},
         1,
         true,
         {"SHADOWCASTER"},
         0},
        {"a pass tied to no path takes the others tied to none",
         {"ShadowCaster", "ForwardBase", "Always", "Meta"},
         2,
         true,
         {"FORWARDBASE"},
         -1},
        {"a pass without a light mode takes the sub-shader", {nullptr, "ForwardBase"}, 0, false, {}, -1},
        {"a vertex-lit pass takes the sub-shader", {"ForwardBase", "Vertex"}, 1, false, {}, -1},
        {"a vertex-lit pass spelled in another case too", {"VERTEXLM"}, 0, false, {}, -1},
        {"nothing left", {"ForwardBase", "ForwardAdd"}, 0, false, {}, -1},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the messages of one case out of the comparison of the
        // next.
        LogCapture log;
        Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
        for (size_t i = 0; i < c.lightModes.size(); ++i)
        {
            // The reference made here passes to the sub-shader with AddPass, so the loop does not
            // release it.
            Fragmatic::Pass* pass = MakeTestPass(c.lightModes[i]);
            if (static_cast<int>(i) == c.unsupportedPass)
                UseSourceColorBlend(*pass);
            subShader->AddPass(pass);
        }
        subShader->ComputePassInfo();
        EXPECT_EQ(c.supported, subShader->IsSupported()) << c.what;
        // For an unusable sub-shader the table's empty list and -1 are fillers, not expectations,
        // so nothing more is compared.
        if (c.supported)
        {
            EXPECT_EQ(c.remaining, LightModes(*subShader)) << c.what;
            EXPECT_EQ(c.shadowCaster, subShader->GetShadowCasterPass()) << c.what;
        }
        // The case is recognised by its text, so renaming it in the table means changing this line
        // too. The other three unusable cases are expected to log nothing.
        const bool allRemoved = std::string(c.what) == "nothing left";
        EXPECT_EQ(allRemoved ? "WARNING: Shader Unsupported: 'Test/Pruning' - All passes removed\n" : "",
                  log.ConsoleText())
            << c.what;
        ORVEX_DELETE(subShader, kMemShader);
    }
}

// The forward loop orders an object's passes by an 8-bit index: a sub-shader with more passes than
// that (loaded data, or passes used from other shaders) can never be drawn in its order.
TEST(RuntimeShader, ASubShaderOfMorePassesThanCanBeDrawnIsUnusable)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    // Tests both sides of the limit: exactly kMaxPassCount passes are still usable, one more is
    // not.
    for (const int count : {Fragmatic::SubShader::kMaxPassCount, Fragmatic::SubShader::kMaxPassCount + 1})
    {
        Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
        for (int i = 0; i < count; ++i)
            subShader->AddPass(MakeTestPass("ForwardBase"));
        subShader->ComputePassInfo();
        EXPECT_EQ(count <= Fragmatic::SubShader::kMaxPassCount, subShader->IsSupported()) << count << " passes";
        ORVEX_DELETE(subShader, kMemShader);
    }
}

// The unusable sub-shader sits between two good ones, so the test would notice both a wrong
// removal and a change of order.
TEST(RuntimeShader, UnusableSubShadersAreRemovedAndTheOthersKeepTheirOrder)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedNoSameSideColorBlend caps;
    Fragmatic::RuntimeShader shader;
    shader.AddSubShader(MakeTestSubShader({"ForwardBase"}));
    // The null light mode gives a pass without the tag. Once its blend is unsupported, the whole
    // sub-shader is unusable and not just the pass.
    Fragmatic::SubShader* unusable = MakeTestSubShader({nullptr});
    UseSourceColorBlend(*unusable->GetPass(0));
    shader.AddSubShader(unusable);
    shader.AddSubShader(MakeTestSubShader({"Vertex"}));
    // No ComputePassInfo call comes before this one, so the removal has to work from sub-shaders
    // that have just been added.
    shader.RemoveUnsupportedSubShaders();
    // An assertion that ends the test, because the lines below index the two remaining
    // sub-shaders.
    ASSERT_EQ(2, shader.GetSubShaderCount());
    // LightModes returns capitals, hence the spelling expected here.
    EXPECT_EQ(std::vector<std::string>{"FORWARDBASE"}, LightModes(shader.GetSubShader(0)));
    EXPECT_EQ(std::vector<std::string>{"VERTEX"}, LightModes(shader.GetSubShader(1)));
}

// Checks which sub-shader each path is given. Vertex lit comes before forward: with "Vertex" at 0
// and "ForwardBase" at 1, forward gets -1, since vertex lit already has an earlier one. In the
// opposite order both are served, vertex lit by 1 and forward by 0.
TEST(RuntimeShader, EachRenderingPathGetsTheFirstUsableSubShaderUnlessAnEarlierPathHasAnEarlierOne)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> subShaders; // light modes per sub-shader
        // May be shorter than subShaders; those beyond its end keep their default level.
        std::vector<int> lods;
        // -1 leaves the shader without a maximum of its own.
        int maximumLOD;
        // Expected sub-shader index for each path, -1 for none. The cases show vertex lit at 0,
        // lightmapped vertex lit at 1 and forward at 2.
        int paths[kRenderPathCount];
        // Stays 0 when no path is served, so 0 alone does not mean that sub-shader 0 can be drawn.
        int active;
    };
    // In the level-of-detail case the limit of 200 rules out the first sub-shader at 300 and
    // admits the second at 100, so forward and the active index both become 1. A sub-shader
    // without passes is skipped in the same way.
    const Case cases[] = {
        {"forward first, then vertex lit", {{"ForwardBase"}, {"Vertex"}}, {}, -1, {1, -1, 0, -1, -1}, 0},
        {"vertex lit first, then forward", {{"Vertex"}, {"ForwardBase"}}, {}, -1, {0, -1, -1, -1, -1}, 0},
        {"lightmapped vertex lit keeps its later sub-shader",
         {{"Vertex"}, {"VertexLM"}},
         {},
         -1,
         {0, 1, -1, -1, -1},
         0},
        {"passes for no path serve vertex lit and forward", {{"Always"}}, {}, -1, {0, -1, 0, -1, -1}, 0},
        {"a shadow caster alone serves no path", {{"ShadowCaster"}}, {}, -1, {-1, -1, -1, -1, -1}, 0},
        {"deferred and prepass", {{"Deferred", "PrepassBase"}}, {}, -1, {-1, -1, -1, 0, 0}, 0},
        {"above the maximum level of detail",
         {{"ForwardBase"}, {"ForwardBase"}},
         {300, 100},
         200,
         {-1, -1, 1, -1, -1},
         1},
        {"nothing usable", {{"ForwardBase"}}, {300}, 200, {-1, -1, -1, -1, -1}, 0},
        {"a sub-shader without passes", {{}, {"Vertex"}}, {}, -1, {1, -1, -1, -1, -1}, 1},
    };
    for (const Case& c : cases)
    {
        Fragmatic::RuntimeShader shader;
        for (size_t i = 0; i < c.subShaders.size(); ++i)
        {
            Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
            // An empty list adds no pass at all, unlike a null entry, which adds a pass without a
            // light mode.
            for (const char* lightMode : c.subShaders[i])
                subShader->AddPass(MakeTestPass(lightMode));
            if (i < c.lods.size())
                subShader->SetLOD(c.lods[i]);
            shader.AddSubShader(subShader);
        }
        // The limit and all sub-shaders must be in place before the selection, which stores what
        // the getters below return.
        shader.SetMaximumLOD(c.maximumLOD);
        shader.UpdateSubShaderSelection();
        for (int path = 0; path < kRenderPathCount; ++path)
            EXPECT_EQ(c.paths[path], shader.GetPathSubShader(path)) << c.what << ", path " << path;
        EXPECT_EQ(c.active, shader.GetActiveSubShaderIndex()) << c.what;
    }

    // The global maximum applies to shaders without their own.
    Fragmatic::RuntimeShader shader;
    Fragmatic::SubShader* detailed = MakeTestSubShader({"ForwardBase"});
    // Above the global limit of 300 set below, while the second sub-shader keeps its default level
    // and is expected to fit.
    detailed->SetLOD(600);
    shader.AddSubShader(detailed);
    shader.AddSubShader(MakeTestSubShader({"ForwardBase"}));
    Fragmatic::SetGlobalMaximumShaderLOD(300);
    shader.UpdateSubShaderSelection();
    // Put back right after the selection and before the check, so that later tests do not run with
    // this limit. The active index is already stored and does not change with it.
    Fragmatic::SetGlobalMaximumShaderLOD(INT_MAX);
    EXPECT_EQ(1, shader.GetActiveSubShaderIndex());
}

TEST(RuntimeShader, TheActiveSubShaderGivesTheQueueAndTheTagsTheRendererReads)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    // Makes a shader of two forward sub-shaders, of which the first becomes the active one. The
    // maps are keyed by pointer and not by text, which is enough here because they are just
    // iterated.
    auto makeShader = [](std::map<const char*, const char*> activeTags, std::map<const char*, const char*> laterTags) {
        Fragmatic::RuntimeShader* shader = new Fragmatic::RuntimeShader();
        for (auto* tags : {&activeTags, &laterTags})
        {
            Fragmatic::SubShader* subShader = MakeTestSubShader({"ForwardBase"});
            // Names and values are both turned into tag IDs, so the sub-shader holds no pointer to
            // the strings given here.
            for (const auto& tag : *tags)
                subShader->GetTags()[LookupShaderTagID(tag.first)] = LookupShaderTagID(tag.second);
            shader->AddSubShader(subShader);
        }
        // Run once both sub-shaders are tagged and added, because the queues checked below come
        // out of this analysis.
        shader->UpdateSubShaderSelection();
        return std::unique_ptr<Fragmatic::RuntimeShader>(shader);
    };

    auto plain = makeShader({}, {{"Queue", "Transparent"}});
    // The active sub-shader has no queue tag, so the shader uses the default of 2000. The later
    // one's "Transparent" gives 3000 for that sub-shader alone.
    EXPECT_EQ(2000, plain->GetRenderQueue());
    EXPECT_EQ(2000, plain->GetSubShaderQueue(0));
    EXPECT_EQ(3000, plain->GetSubShaderQueue(1));
    // With false the search goes on to sub-shaders other than the active one and finds the later
    // tag; with true it stops at the active one.
    EXPECT_EQ(LookupShaderTagID("Transparent"), plain->GetTagValue(kShaderTagQueue, false));
    EXPECT_EQ(kShaderTagNone, plain->GetTagValue(kShaderTagQueue, true));
    EXPECT_FALSE(plain->IgnoresProjector());
    EXPECT_EQ(Fragmatic::kDisableBatchingNever, plain->GetDisableBatchingMode());

    // Spelled in mixed case on purpose: tag names and values are matched without regard to case.
    auto tagged = makeShader({{"QUEUE", "AlphaTest+5"}, {"IgnoreProjector", "True"}, {"DisableBatching", "true"}}, {});
    // "AlphaTest" stands for 2450 and the "+5" is added to it, giving 2455.
    EXPECT_EQ(2455, tagged->GetRenderQueue());
    EXPECT_EQ(2455, tagged->GetSubShaderQueue(0));
    EXPECT_TRUE(tagged->IgnoresProjector());
    EXPECT_EQ(Fragmatic::kDisableBatchingAlways, tagged->GetDisableBatchingMode());
    // The temporary shader lives until the end of the whole statement, long enough for the
    // getter's result to be compared.
    EXPECT_EQ(Fragmatic::kDisableBatchingWhenLODFading,
              makeShader({{"DisableBatching", "LodFading"}}, {})->GetDisableBatchingMode());
    EXPECT_EQ(Fragmatic::kDisableBatchingNever,
              makeShader({{"DisableBatching", "False"}}, {})->GetDisableBatchingMode());

    // An undefined queue is reported (by the sub-shader and by the shader) and leaves the defaults.
    LogCapture log;
    // The expectations come before the call that logs, one for each of the two reports.
    log.ExpectError("Undefined Queue: '2500'");
    log.ExpectError("Undefined Queue: '2500'");
    // A bare number is not accepted as a queue, even though queues are numbers once resolved.
    auto undefined = makeShader({{"Queue", "2500"}}, {});
    EXPECT_EQ(2000, undefined->GetRenderQueue());
    // The sub-shader keeps -1 for "no queue", and it is the shader that turns this into 2000.
    EXPECT_EQ(-1, undefined->GetSubShader(0).GetQueue());
}

// Checks that ValidateLightMode turns the tag into a number whatever its case, and that an unknown
// value is reported but still leaves a usable pass.
TEST(RuntimeShader, LightModesAndPassOptionsAreReadFromTags)
{
    LogCapture log;
    struct Case
    {
        const char* value;
        int lightMode;
    };
    // The three spellings of forward base all give 4, and a pass without the tag gives 0.
    const Case cases[] = {{"FORWARDBASE", 4}, {"forwardbase", 4}, {"ForwardBASE", 4}, {"PrepassBase", 6}, {nullptr, 0}};
    for (const Case& c : cases)
    {
        Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        if (c.value != nullptr)
            pass->GetTags()[kShaderTagLightMode] = LookupShaderTagID(c.value);
        pass->ValidateLightMode();
        EXPECT_EQ(c.lightMode, pass->GetLightMode()) << (c.value ? c.value : "no tag");
        // This pass never joined a sub-shader, so the test gives back the reference itself.
        pass->Release();
    }

    Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    pass->GetTags()[kShaderTagLightMode] = LookupShaderTagID("ForwardBasic");
    // Read by the same call as the light mode; the bad light mode must not keep this option from
    // being picked up.
    pass->GetTags()[kShaderTagRequireOptions] = LookupShaderTagID("SoftVegetation");
    log.ExpectError("Invalid lightMode: ForwardBasic");
    pass->ValidateLightMode();
    // An unknown light mode counts as "Always" rather than making the pass fail.
    EXPECT_EQ(kLightModeAlways, pass->GetLightMode());
    EXPECT_TRUE(pass->RequiresSoftVegetation());
    pass->Release();
}

TEST(RuntimeShader, PassInformationTellsLightingShadowsAndForwardAddSupport)
{
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    Fragmatic::SubShader* subShader = MakeTestSubShader({"ForwardBase", "ForwardAdd", "SHADOWCASTER"});
    subShader->ComputePassInfo();
    // One bit for each path that has a pass. The shadow caster belongs to no path and adds no bit.
    EXPECT_EQ(1 << kRenderPathForward, subShader->GetPathMask());
    EXPECT_TRUE(subShader->IsLit());
    EXPECT_TRUE(subShader->HasForwardAddPass());
    EXPECT_FALSE(subShader->ForwardAddReceivesShadows());
    // The index in the pass list, found although the tag is written in capitals.
    EXPECT_EQ(2, subShader->GetShadowCasterPass());
    EXPECT_TRUE(subShader->CastsShadows());

    // The forward-add pass receives shadows with shadow variants, or with the tag that says so.
    SetTestProgram(*subShader->GetPass(1), kShaderFragment, {{"", "ok"}, {"SHADOWS_DEPTH", "ok"}});
    // Set on the sub-shader after the first analysis, so it takes effect with the next
    // ComputePassInfo.
    subShader->GetTags()[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    subShader->ComputePassInfo();
    EXPECT_TRUE(subShader->ForwardAddReceivesShadows());
    // The shadow caster pass is still there; the tag alone turns casting off.
    EXPECT_FALSE(subShader->CastsShadows());
    ORVEX_DELETE(subShader, kMemShader);

    Fragmatic::SubShader* tagged = MakeTestSubShader({"ForwardAdd"});
    // This tag belongs to the pass, unlike the one above that stops the sub-shader from casting.
    tagged->GetPass(0)->GetTags()[kShaderTagShadowSupport] = kShaderTagTrue;
    tagged->ComputePassInfo();
    EXPECT_TRUE(tagged->ForwardAddReceivesShadows());
    ORVEX_DELETE(tagged, kMemShader);

    // Lightmapped vertex lit and deferred passes are not lit passes.
    Fragmatic::SubShader* unlit = MakeTestSubShader({"VertexLM", "Deferred"});
    unlit->ComputePassInfo();
    EXPECT_FALSE(unlit->IsLit());
    // Each of the two passes still serves its own path, so the mask has both bits although the
    // sub-shader is not lit.
    EXPECT_EQ((1 << kRenderPathVertexLitLightmaps) | (1 << kRenderPathDeferred), unlit->GetPathMask());
    ORVEX_DELETE(unlit, kMemShader);
}

// Checks the grounds on which a pass counts as unsupported: a missing program, a missing render
// texture feature or a blend mode the device lacks.
TEST(RuntimeShader, PassSupportFollowsItsProgramsAndTheDeviceBlendFeatures)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedGraphicsCaps savedCaps;
    // A reference to the shared capabilities, so each assignment below changes at once what
    // IsSupported sees.
    GraphicsCaps& caps = GetGraphicsCaps();
    ScopedCurrentShaderName name("Test/Support");

    {
        LogCapture log;
        Fragmatic::Pass* noVertex = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        noVertex->SetName("FIRST");
        // Just a fragment program, so the missing vertex program is what gets reported.
        SetTestProgram(*noVertex, kShaderFragment, {{"", "ok"}});
        EXPECT_FALSE(noVertex->IsSupported());
        Fragmatic::Pass* noFragment = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        noFragment->SetName("SECOND");
        SetTestProgram(*noFragment, kShaderVertex, {{"", "ok"}});
        EXPECT_FALSE(noFragment->IsSupported());
        // Each check logs one line with the pass name, in the order of the two calls above.
        EXPECT_EQ("WARNING: Shader Unsupported: 'Test/Support' - Pass 'FIRST' has no vertex shader\n"
                  "WARNING: Shader Unsupported: 'Test/Support' - Pass 'SECOND' has no fragment shader\n",
                  log.ConsoleText());
        noVertex->Release();
        noFragment->Release();
    }

    // Grab passes need render textures of any size.
    Fragmatic::Pass* grab = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    // A grab pass is judged by the device's texture features; having no programs does not make it
    // unsupported.
    grab->SetKind(Fragmatic::Pass::kGrabPass);
    caps.hasRenderToTexture = true;
    caps.npotSupportCopy = 1;
    EXPECT_TRUE(grab->IsSupported());
    caps.npotSupportCopy = 0;
    EXPECT_FALSE(grab->IsSupported());
    grab->Release();

    struct Case
    {
        const char* what;
        // Raw state numbers in the order of the blend array. Factor rows repeat the same pair for
        // colour and alpha unless the difference is what they test, so that each row depends on a
        // single feature.
        int values[6]; // source, destination, source alpha, destination alpha, colour op, alpha op
        // Names the one capability the row needs, as a pointer to member, so the loop can switch
        // it off without a branch for each case.
        bool GraphicsCaps::*feature;
    };
    // In the separate factor row colour uses 5 and 10 but alpha 1 and 0, and in the separate
    // operation row the operations are 0 and 4. That mismatch is what needs hasBlendFlag2.
    const Case cases[] = {
        {"source colour factor", {3, 0, 3, 0, 0, 0}, &GraphicsCaps::hasBlendFlag1},
        {"one minus destination colour factor", {1, 4, 1, 4, 0, 0}, &GraphicsCaps::hasBlendFlag1},
        {"separate alpha factors", {5, 10, 1, 0, 0, 0}, &GraphicsCaps::hasBlendFlag2},
        {"separate alpha operation", {1, 1, 1, 1, 0, 4}, &GraphicsCaps::hasBlendFlag2},
        {"reverse subtract", {1, 1, 1, 1, 2, 2}, &GraphicsCaps::hasBlendSubtract},
        {"min", {1, 1, 1, 1, 3, 3}, &GraphicsCaps::hasBlendMinMax},
        {"logical operation", {1, 1, 1, 1, 7, 7}, &GraphicsCaps::hasBlendFlag3},
        {"advanced equation", {1, 1, 1, 1, 25, 25}, &GraphicsCaps::hasAdvancedBlend},
    };
    for (const Case& c : cases)
    {
        Fragmatic::Pass* pass = MakeTestPass("ForwardBase");
        for (int i = 0; i < 6; ++i)
            pass->GetState().blend[i] = Fragmatic::ShaderStateValue::Literal(static_cast<float>(c.values[i]));
        // All features are switched on again for each case, because the previous one left its own
        // switched off.
        caps.hasBlendFlag1 = caps.hasBlendFlag2 = caps.hasBlendFlag3 = true;
        caps.hasBlendSubtract = caps.hasBlendMinMax = caps.hasAdvancedBlend = true;
        EXPECT_TRUE(pass->IsSupported()) << c.what;
        // With everything else still on, a failure after this can come from this feature alone.
        caps.*c.feature = false;
        EXPECT_FALSE(pass->IsSupported()) << c.what;
        pass->Release();
    }
    // An advanced equation must be the alpha operation too, whatever the device supports; a
    // value taken from a property is judged at draw time.
    Fragmatic::Pass* pass = MakeTestPass("ForwardBase");
    // The last case of the loop left hasAdvancedBlend off; it must be on here, or the pass would
    // fail for another reason than the one tested.
    caps.hasBlendFlag1 = caps.hasBlendFlag2 = caps.hasAdvancedBlend = true;
    // Sets the colour operation alone, so it differs from the alpha operation.
    pass->GetState().blend[Fragmatic::kBlendColorOp] = Fragmatic::ShaderStateValue::Literal(25);
    EXPECT_FALSE(pass->IsSupported());
    pass->GetState().blend[Fragmatic::kBlendAlphaOp] =
        Fragmatic::ShaderStateValue{0, FastPropertyName::AssignID("_BlendOp")};
    EXPECT_TRUE(pass->IsSupported());
    pass->Release();
}

// Checks that a fallback adds the other shader's sub-shaders while sharing its passes, and that a
// failed lookup is logged and changes nothing else.
TEST(RuntimeShader, FallbacksShareThePassesOfTheShaderTheyNameAndMissingShadersAreReported)
{
    using namespace RuntimeShaderTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedCurrentShaderName name("Test/Main");
    Fragmatic::RuntimeShader fallback;
    Fragmatic::SubShader* fallbackSubShader = MakeTestSubShader({"ForwardBase", "ShadowCaster"});
    fallbackSubShader->SetLOD(150);
    fallbackSubShader->GetTags()[kShaderTagQueue] = LookupShaderTagID("Overlay");
    fallback.AddSubShader(fallbackSubShader);
    Fragmatic::RuntimeShader noRuntime;
    MapResolver resolver;
    resolver.shaders["Test/Fallback"] = &fallback;
    // Found but null, which leads to a different message from a name that is not in the map.
    resolver.shaders["Test/Broken"] = nullptr;

    Fragmatic::RuntimeShader shader;
    shader.AddSubShader(MakeTestSubShader({"Vertex"}));
    shader.SetFallback("Test/Fallback", resolver);
    ASSERT_EQ(2, shader.GetSubShaderCount());
    EXPECT_EQ("Test/Fallback", shader.GetFallbackName());
    const Fragmatic::SubShader& copy = shader.GetSubShader(1);
    // The same pass object and not a copy, so a change to the fallback's pass shows in this shader
    // too.
    EXPECT_EQ(fallbackSubShader->GetPass(0), copy.GetPass(0));
    // One reference for each of the two sub-shaders that hold the pass.
    EXPECT_EQ(2, copy.GetPass(0)->GetRefCount());
    EXPECT_EQ(150, copy.GetLOD());
    EXPECT_EQ(fallbackSubShader->GetTags(), copy.GetTags());
    // The tags are copied but the queue worked out from them is not; it stays -1 until
    // UpdateSubShaderSelection runs below.
    EXPECT_EQ(-1, copy.GetQueue()); // left for the analysis

    // UsePass takes passes by name, with a reference each.
    std::vector<Fragmatic::Pass*> named;
    // Named through the fallback's sub-shader and then found through the copy, which works because
    // the pass is shared.
    fallbackSubShader->GetPass(1)->SetName("SHADOWPASS");
    copy.CollectPassesNamed("SHADOWPASS", named);
    ASSERT_EQ(1U, named.size());
    // Two references from the sub-shaders and one for the caller's list, which the next line gives
    // back.
    EXPECT_EQ(3, named[0]->GetRefCount());
    named[0]->Release();

    shader.UpdateSubShaderSelection();
    // The copied "Overlay" tag has now been resolved to 4000.
    EXPECT_EQ(4000, shader.GetSubShaderQueue(1));

    LogCapture log;
    shader.SetFallback("Test/Missing", resolver);
    shader.SetFallback("Test/Broken", resolver);
    shader.GetDependencies().push_back({"OptionalPass", "Test/MissingDependency"});
    shader.GetDependencies().push_back({"BasePass", "Test/Fallback"});
    shader.ResolveDependencies(resolver);
    // The messages follow the order of the calls. The dependency on "Test/Fallback" is found and
    // adds no line.
    EXPECT_EQ("Shader 'Test/Main': fallback shader 'Test/Missing' not found\n"
              "Shader 'Test/Main': failed to set fallback shader 'Test/Broken'\n"
              "Shader 'Test/Main': dependency 'OptionalPass' shader 'Test/MissingDependency' not found\n",
              log.ConsoleText());
    // Neither failed fallback added a sub-shader or removed the one taken over earlier.
    EXPECT_EQ(2, shader.GetSubShaderCount());
    // "Test/Fallback" appears twice, once for the fallback and once for the dependency, so names
    // are looked up afresh on each use.
    EXPECT_EQ((std::vector<std::string>{"Test/Fallback", "Test/Missing", "Test/Broken", "Test/MissingDependency",
                                        "Test/Fallback"}),
              resolver.requests);
}

// Checks which property IDs the pass states and the shader gather, that repeats are dropped, and
// how a pass is marked when it reads a property for which the shader has no default.
TEST(RuntimeShader, RenderStatesCollectThePropertiesTheyReadOnce)
{
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    const int srcBlend = FastPropertyName::AssignID("_CollectSrcBlend");
    const int zWrite = FastPropertyName::AssignID("_CollectZWrite");
    const int stencilRef = FastPropertyName::AssignID("_CollectStencilRef");
    Fragmatic::RuntimeShader shader;
    // This default makes _CollectSrcBlend one of the shader's own properties, so reading it does
    // not count as depending on an outside one.
    shader.GetDefaultProperties().SetFloat(srcBlend, 1.0F);
    Fragmatic::SubShader* subShader = MakeTestSubShader({"ForwardBase", "ForwardAdd"});
    Fragmatic::PassState& base = subShader->GetPass(0)->GetState();
    base.blend[Fragmatic::kBlendSrcFactor] = Fragmatic::ShaderStateValue{1, srcBlend};
    // Reads the property a second time within the same pass; it must still be listed once.
    base.blend[Fragmatic::kBlendSrcFactorAlpha] = Fragmatic::ShaderStateValue{1, srcBlend};
    // _Time is neither listed nor counted as an outside property, as the checks on base below
    // show.
    base.raster[Fragmatic::kRasterCull] = Fragmatic::ShaderStateValue{2, FastPropertyName::AssignID("_Time")};
    base.stencilRef = Fragmatic::ShaderStateValue{0, stencilRef}; // read by the pass, not by its states
    Fragmatic::PassState& add = subShader->GetPass(1)->GetState();
    add.depth[Fragmatic::kDepthWrite] = Fragmatic::ShaderStateValue{1, zWrite};
    // The other pass reads _CollectSrcBlend as well, so the shader's combined list has to drop a
    // repeat across passes.
    add.blend[Fragmatic::kBlendDstFactor] = Fragmatic::ShaderStateValue{0, srcBlend};
    shader.AddSubShader(subShader);
    // The collecting happens in this call, so the states must be filled in before it. The resolver
    // is a temporary that lives until the statement ends.
    shader.ResolveDependencies(*std::make_unique<RuntimeShaderTestsDetail::MapResolver>());

    EXPECT_EQ((std::vector<int>{srcBlend}),
              std::vector<int>(base.GetReferencedProperties().begin(), base.GetReferencedProperties().end()));
    EXPECT_FALSE(base.DependsOnOutsideProperties());
    EXPECT_TRUE(add.DependsOnOutsideProperties()); // _CollectZWrite is no default float
    // The shader's list joins those of both passes: two IDs from three listed reads of
    // _CollectSrcBlend and one of _CollectZWrite.
    EXPECT_EQ((std::vector<int>{srcBlend, zWrite}),
              std::vector<int>(shader.GetReferencedPropertyIDs().begin(), shader.GetReferencedPropertyIDs().end()));
}
