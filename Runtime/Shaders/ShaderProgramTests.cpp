#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderMessages.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ShaderProgramTestsDetail
{
// Releases the programs a test made.
struct ProgramHolder
{
    ~ProgramHolder()
    {
        for (Fragmatic::Program* program : programs)
            program->Release();
    }
    Fragmatic::Program* Add(Fragmatic::Program* program)
    {
        programs.push_back(program);
        return program;
    }
    std::vector<Fragmatic::Program*> programs;
};

std::string KeywordsOf(const ShaderSubProgram* variant)
{
    return variant != nullptr ? variant->GetKeywords().ToString() : "<none>";
}
}

TEST(ShaderProgram, TheBestVariantMatchesMostAndMissesNothingItNeeds)
{
    using namespace ShaderProgramTestsDetail;
    struct Case
    {
        const char* requested;
        std::vector<const char*> variants;
        int expected;
    };
    const Case cases[] = {
        // Scores 0, 1 and 2 - 16: a keyword the variant needs but the request lacks costs 16.
        {"PROG_A PROG_B", {"", "PROG_A", "PROG_A PROG_B PROG_C"}, 1},
        {"", {"PROG_A", ""}, 1},
        {"PROG_A PROG_B", {"PROG_A PROG_B", "PROG_A"}, 0},
        // Equal sets or equal scores: the earlier variant.
        {"PROG_A", {"PROG_A", "PROG_A"}, 0},
        {"PROG_A PROG_B", {"PROG_B", "PROG_A"}, 0},
        // Nothing fits better than needing a missing keyword: still the best there is.
        {"", {"PROG_A", "PROG_A PROG_B"}, 0},
        {"PROG_A", {}, -1},
    };
    ProgramHolder holder;
    for (const Case& c : cases)
    {
        Fragmatic::Program* program = holder.Add(ORVEX_NEW(Fragmatic::Program, kMemShader)(0, kShaderVertex));
        for (const char* keywords : c.variants)
            program->AddVariant(ORVEX_NEW(ShaderSubProgram, kMemShader)(0, TestKeywords(keywords), "ok", 2, nullptr));
        EXPECT_EQ(c.expected, program->FindBestVariant(TestKeywords(c.requested), program->GetExcludedSets()))
            << "requested '" << c.requested << "'";
    }

    // Excluded keyword sets are never chosen.
    Fragmatic::Program* program = holder.Add(MakeTestProgram(kShaderVertex, {{"", "ok"}, {"PROG_A", "ok"}}));
    dynamic_array<ShaderKeywordSet> excluded;
    excluded.push_back(TestKeywords("PROG_A"));
    EXPECT_EQ(0, program->FindBestVariant(TestKeywords("PROG_A"), excluded));
    excluded.push_back(TestKeywords(""));
    EXPECT_EQ(-1, program->FindBestVariant(TestKeywords("PROG_A"), excluded));
}

TEST(ShaderProgram, VariantsGetTheirDeviceProgramsOnFirstUseAndFailingOnesAreNeverChosenAgain)
{
    using namespace ShaderProgramTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedCurrentShaderName name("Test/Variants");
    ProgramHolder holder;
    ShaderPropertyIDSet readProperties;
    Fragmatic::Program* program = holder.Add(MakeTestProgram(
        kShaderVertex, {{"", "ok param:_VariantColor"}, {"PROG_A", "fail"}, {"PROG_A PROG_B", "ok"}}, &readProperties));
    EXPECT_EQ(0, device.createdPrograms);

    ShaderKeywordSet actual;
    int status = -1;
    // {A} fits best but does not run: the failed variant is reported, and both sets excluded.
    ShaderSubProgram* chosen = program->GetVariant(TestKeywords("PROG_A"), actual, status);
    EXPECT_EQ(Fragmatic::kVariantFailed, status);
    EXPECT_EQ("PROG_A", KeywordsOf(chosen));
    EXPECT_EQ(1, device.createdPrograms);
    // Asked again, the next best: the variant without keywords, made now and named after the shader.
    chosen = program->GetVariant(TestKeywords("PROG_A"), actual, status);
    EXPECT_EQ(Fragmatic::kVariantFound, status);
    EXPECT_EQ("", KeywordsOf(chosen));
    EXPECT_EQ(TestKeywords(""), actual);
    ASSERT_TRUE(chosen->HasUsableDeviceProgram());
    EXPECT_EQ(std::vector<std::string>{"Test/Variants"}, device.programNames);
    EXPECT_EQ(0U, chosen->GetCodeSize()); // the code goes once the program exists
    EXPECT_EQ(1U, readProperties.count(FastPropertyName::AssignID("_VariantColor"))); // the pass reads it
    EXPECT_NE(nullptr, chosen->GetParameters());
    ASSERT_NE(nullptr, chosen->GetChannelBindings());

    // Repeated requests are served from the cache: no new device programs.
    const int created = device.createdPrograms;
    EXPECT_EQ(chosen, program->GetVariant(TestKeywords("PROG_A"), actual, status));
    EXPECT_EQ(created, device.createdPrograms);
    // {A, B} is not excluded and runs.
    EXPECT_EQ("PROG_A PROG_B", KeywordsOf(program->GetVariant(TestKeywords("PROG_A PROG_B"), actual, status)));
    // A request no variant fits without a missing keyword still gets the best; the failed {A}
    // never comes back, whatever the request.
    EXPECT_EQ("", KeywordsOf(program->GetVariant(TestKeywords("PROG_A PROG_C"), actual, status)));
    EXPECT_EQ(Fragmatic::kVariantFound, status);

    // Removing the failed keywords destroys the variant, and the device hears of it.
    dynamic_array<ShaderKeywordSet> failed;
    failed.push_back(TestKeywords("PROG_A"));
    program->RemoveVariantsIn(failed);
    EXPECT_EQ(2, program->GetVariantCount());
    EXPECT_EQ(1, device.destroyedSubPrograms);
    EXPECT_TRUE(program->IsUsable());
}

TEST(ShaderProgram, AVariantThatAlreadyFailedIsNotKept)
{
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    Fragmatic::Program* program = ORVEX_NEW(Fragmatic::Program, kMemShader)(1, kShaderFragment);
    // The front end makes the first variant's program at once.
    const ShaderKeywordSet keywords = TestKeywords("SHADOWS_SCREEN");
    ShaderSubProgram* failing = ORVEX_NEW(ShaderSubProgram, kMemShader)(0, keywords, "fail", 4, nullptr);
    failing->EnsureDeviceProgram();
    program->AddVariant(failing);
    EXPECT_FALSE(program->IsUsable());
    EXPECT_TRUE(program->IsLoaded());
    EXPECT_EQ(1, device.destroyedSubPrograms);
    ASSERT_EQ(1U, program->GetExcludedSets().size());
    EXPECT_EQ(keywords, program->GetExcludedSets()[0]);

    // A program that cannot be used is not kept by a pass; the pass then has a program failure.
    Fragmatic::PassState state;
    state.SetProgram(kShaderFragment, program);
    EXPECT_EQ(nullptr, state.GetProgram(kShaderFragment));
    EXPECT_TRUE(state.HasProgramFailure());
    program->Release();

    // Shadow variants are what a forward-add pass receives shadows by.
    Fragmatic::Program* shadows = MakeTestProgram(kShaderVertex, {{"", "ok"}, {"SHADOWS_SCREEN", "ok"}});
    state.SetProgram(kShaderVertex, shadows);
    EXPECT_TRUE(shadows->HasShadowVariants());
    EXPECT_TRUE(state.HasShadowVariants());
    EXPECT_EQ(2, shadows->GetRefCount());
    shadows->Release();
}

namespace ShaderProgramTestsDetail
{
// An error shader whose one pass runs: what passes fall back to.
class ScopedErrorShader
{
public:
    ScopedErrorShader()
    {
        Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
        Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        SetTestProgram(*pass, kShaderVertex, {{"", "error-vertex"}});
        SetTestProgram(*pass, kShaderFragment, {{"", "error-fragment"}});
        subShader->AddPass(pass);
        shader.AddSubShader(subShader);
        shader.UpdateSubShaderSelection();
        Fragmatic::SetErrorRuntimeShader(&shader);
    }
    ~ScopedErrorShader() { Fragmatic::SetErrorRuntimeShader(nullptr); }

    ShaderSubProgram* Variant(int stage)
    {
        return shader.GetSubShader(0).GetPass(0)->GetState().GetProgram(stage)->GetVariantAt(0);
    }

    Fragmatic::RuntimeShader shader;
};

struct Selection
{
    ShaderSubProgram* programs[kShaderTypeCount] = {};
    bool stands = false;
};

Selection Select(Fragmatic::PassState& state, TestShaderOwner& owner, const char* keywords)
{
    ShaderPassContext context;
    context.keywords = TestKeywords(keywords);
    Selection selection;
    selection.stands = state.SelectStagePrograms(&owner, selection.programs, context);
    return selection;
}
}

TEST(ShaderProgram, SelectionRetriesFailedVariantsAcrossStagesAndNeverHandsOutARemovedOne)
{
    using namespace ShaderProgramTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestShaderOwner owner;
    Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    // The vertex stage runs for {A}; the fragment stage's {A} fails once it is made. The vertex
    // choice for {A} is cached before the fragment stage fails.
    SetTestProgram(*pass, kShaderVertex, {{"", "ok"}, {"PROG_A", "ok"}});
    SetTestProgram(*pass, kShaderFragment, {{"", "ok"}, {"PROG_A", "fail"}});
    Fragmatic::PassState& state = pass->GetState();

    Selection selection = Select(state, owner, "PROG_A");
    EXPECT_TRUE(selection.stands);
    // Both stages fall back to the variant without keywords: the vertex {A} variant was removed
    // with the fragment's failed keywords and is not what the selection hands out.
    EXPECT_EQ("", KeywordsOf(selection.programs[kShaderVertex]));
    EXPECT_EQ("", KeywordsOf(selection.programs[kShaderFragment]));
    EXPECT_EQ(1, state.GetProgram(kShaderVertex)->GetVariantCount());
    EXPECT_EQ(1, state.GetProgram(kShaderFragment)->GetVariantCount());
    EXPECT_EQ(selection.programs[kShaderVertex], state.GetProgram(kShaderVertex)->GetVariantAt(0));
    EXPECT_EQ(0, owner.supportRechecks + owner.errorShaderRequests);
    EXPECT_FALSE(state.HasProgramFailure());

    // Drawn again with the same keywords: the same choice, nothing new made.
    const int created = device.createdPrograms;
    Selection again = Select(state, owner, "PROG_A");
    EXPECT_EQ(selection.programs[kShaderVertex], again.programs[kShaderVertex]);
    EXPECT_EQ(selection.programs[kShaderFragment], again.programs[kShaderFragment]);
    EXPECT_EQ(created, device.createdPrograms);
    pass->Release();
}

TEST(ShaderProgram, AfterTenFailuresThePassDrawsWithTheErrorShaderAndItsShaderIsRechecked)
{
    using namespace ShaderProgramTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedErrorShader errorShader;
    TestShaderOwner owner;
    Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    SetTestProgram(*pass, kShaderVertex,
                   {{"TEN_0", "fail"},
                    {"TEN_1", "fail"},
                    {"TEN_2", "fail"},
                    {"TEN_3", "fail"},
                    {"TEN_4", "fail"},
                    {"TEN_5", "fail"},
                    {"TEN_6", "fail"},
                    {"TEN_7", "fail"},
                    {"TEN_8", "fail"},
                    {"TEN_9", "fail"},
                    {"TEN_10", "ok"},
                    {"TEN_11", "ok"}});
    SetTestProgram(*pass, kShaderFragment, {{"", "ok"}});

    // No vertex variant has the requested keyword: each costs 16 and the earliest is tried first.
    Selection selection = Select(pass->GetState(), owner, "TEN_REQUESTED");
    EXPECT_FALSE(selection.stands);
    EXPECT_EQ(errorShader.Variant(kShaderVertex), selection.programs[kShaderVertex]);
    EXPECT_EQ(errorShader.Variant(kShaderFragment), selection.programs[kShaderFragment]);
    EXPECT_TRUE(selection.programs[kShaderVertex]->HasUsableDeviceProgram());
    EXPECT_EQ(1, owner.supportRechecks);
    EXPECT_EQ(0, owner.errorShaderRequests);
    // The ten failed variants are gone; the next selection finds one that runs.
    EXPECT_EQ(2, pass->GetState().GetProgram(kShaderVertex)->GetVariantCount());
    Selection next = Select(pass->GetState(), owner, "TEN_REQUESTED");
    EXPECT_TRUE(next.stands);
    const std::string chosen = KeywordsOf(next.programs[kShaderVertex]);
    EXPECT_TRUE(chosen == "TEN_10" || chosen == "TEN_11") << chosen;
    pass->Release();
}

TEST(ShaderProgram, APassWithoutProgramsThatRunDrawsWithTheErrorShader)
{
    using namespace ShaderProgramTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedErrorShader errorShader;
    struct Case
    {
        const char* what;
        const char* vertexCode;   // null: no vertex program
        const char* fragmentCode; // null: no fragment program
        bool stands;
        bool asksForErrorShader;
    };
    const Case cases[] = {
        {"both stages run", "ok", "ok", true, false},
        {"a GLSL program holds both stages", nullptr, "glsl", true, false},
        {"a fragment program of another kind cannot stand alone", nullptr, "ok", false, true},
        {"a stage with no variant left", "ok", "fail-at-load", false, true},
    };
    for (const Case& c : cases)
    {
        TestShaderOwner owner;
        Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
        if (c.vertexCode != nullptr)
            SetTestProgram(*pass, kShaderVertex, {{"", c.vertexCode}});
        if (std::string(c.fragmentCode) == "fail-at-load")
        {
            Fragmatic::Program* failing = ORVEX_NEW(Fragmatic::Program, kMemShader)(1, kShaderFragment);
            ShaderSubProgram* variant =
                ORVEX_NEW(ShaderSubProgram, kMemShader)(0, TestKeywords(""), "fail", 4, nullptr);
            variant->EnsureDeviceProgram();
            failing->AddVariant(variant);
            pass->GetState().SetProgram(kShaderFragment, failing);
            failing->Release();
        }
        else
        {
            SetTestProgram(*pass, kShaderFragment, {{"", c.fragmentCode}});
        }
        Selection selection = Select(pass->GetState(), owner, "");
        EXPECT_EQ(c.stands, selection.stands) << c.what;
        if (!c.stands)
        {
            EXPECT_EQ(errorShader.Variant(kShaderVertex), selection.programs[kShaderVertex]) << c.what;
            EXPECT_EQ(errorShader.Variant(kShaderFragment), selection.programs[kShaderFragment]) << c.what;
        }
        EXPECT_EQ(c.asksForErrorShader ? 1 : 0, owner.errorShaderRequests) << c.what;
        EXPECT_EQ(0, owner.supportRechecks) << c.what;
        pass->Release();
    }
}
