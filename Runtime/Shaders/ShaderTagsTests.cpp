/*
 * Checks the shader tag registry, the list of light modes with their rendering paths, and the
 * parsing of render queue names. The registry is state shared by the process: the first test adds
 * strings to it and expects the built-in ids to be in place, though nothing here calls
 * RegisterBuiltinShaderTags. The other two tests run tables of cases and print the input text when
 * a check fails.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

TEST(ShaderTags, BuiltinTagsHaveFixedIDsAndStringsCompareIgnoringCase)
{
    // The position in this array is the expected id, so the order must follow BuiltinShaderTag;
    // the spelling counts too, because the string read back is compared exactly.
    const char* const builtins[] = {
        "LIGHTMODE",       "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
        "VertexLMRGBM",    "true",         "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
        "IGNOREPROJECTOR", "SHADOWSUPPORT"};
    for (int id = 0; id < kBuiltinShaderTagCount; ++id)
    {
        EXPECT_EQ(id, LookupShaderTagID(builtins[id]));
        EXPECT_STREQ(builtins[id], ShaderTagIDToString(id));
    }
    EXPECT_EQ(kShaderTagTrue, LookupShaderTagID("TRUE"));
    EXPECT_EQ(kShaderTagLightMode, LookupShaderTagID("LightMode"));

    const ShaderTagID opaque = LookupShaderTagID("ShaderTagsTests_Opaque");
    EXPECT_GE(opaque, kBuiltinShaderTagCount);
    EXPECT_EQ(opaque, LookupShaderTagID("shadertagstests_opaque"));
    // The string as first registered is kept.
    EXPECT_STREQ("ShaderTagsTests_Opaque", ShaderTagIDToString(opaque));
    // The lower-case lookup above must not have used up an id, or this string would get opaque +
    // 2.
    EXPECT_EQ(opaque + 1, LookupShaderTagID("ShaderTagsTests_Other"));

    EXPECT_STREQ("<unknown tag>", ShaderTagIDToString(-1));
    EXPECT_STREQ("<unknown tag>", ShaderTagIDToString(100000));
}

TEST(ShaderTags, LightModesMapToRenderingPaths)
{
    struct Case
    {
        const char* value;
        int lightMode;
        int path;
    };
    const Case cases[] = {
        {"ForwardBase", kLightModeForwardBase, kRenderPathForward},
        {"fOrWaRdAdD", kLightModeForwardAdd, kRenderPathForward},
        {"Vertex", kLightModeVertex, kRenderPathVertexLit},
        {"VERTEXLMRGBM", kLightModeVertexLMRGBM, kRenderPathVertexLitLightmaps},
        {"PrepassFinal", kLightModePrepassFinal, kRenderPathPrepass},
        {"Deferred", kLightModeDeferred, kRenderPathDeferred},
        {"ShadowCaster", kLightModeShadowCaster, kRenderPathNone},
        {"Always", kLightModeAlways, kRenderPathNone},
        {"Meta", kLightModeMeta, kRenderPathNone},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.lightMode, FindLightMode(c.value)) << c.value;
        EXPECT_EQ(c.path, GetRenderingPathOfLightMode(c.lightMode)) << c.value;
    }
    // A name has to match as a whole: "ForwardBasic" shares ten letters with "ForwardBase" and is
    // still no mode. Empty text gives -1, not mode 0.
    EXPECT_EQ(-1, FindLightMode("ForwardBasic"));
    EXPECT_EQ(-1, FindLightMode(""));
}

TEST(ShaderTags, RenderQueuesParseFromNamesWithOptionalOffsets)
{
    struct Case
    {
        const char* value;
        bool defined;
        int queue;
    };
    const Case cases[] = {
        {"geometry", true, 2000},
        {"Background", true, 1000},
        {"AlphaTest", true, 2450},
        {"GEOMETRY+1", true, 2001},
        {"OVERLAY-10", true, 3990},
        {"Transparent-100", true, 2900},
        {"Transparent +5 trailing", true, 3005}, // white space before the number; the rest is ignored
        {"GEOMETRYX", false, 0},
        {"Geometry+", false, 0},
        {"2000", false, 0},
        {"", false, 0},
        {"Opaque", false, 0},
    };
    for (const Case& c : cases)
    {
        // No case yields -7, so a failed parse that wrote to the result would show.
        int queue = -7;
        EXPECT_EQ(c.defined, ParseRenderQueue(c.value, queue)) << c.value;
        EXPECT_EQ(c.defined ? c.queue : -7, queue) << c.value;
    }
    // An offset beyond the int range saturates instead of wrapping.
    int queue = 0;
    // The base of 4000 is added to the offset, so the sum has to stop at the int maximum as well.
    EXPECT_TRUE(ParseRenderQueue("Overlay+99999999999999", queue));
    EXPECT_EQ(2147483647, queue);
}
