/*
 * Feeds GLSL sources to the device's program factory and checks what comes back: the support flag,
 * the reflected parameters and channel bindings, the texts and attribute bindings handed to GL,
 * and the console reports. The GL tests share a fixture whose build helper keeps the latest output
 * and a list of programs to destroy at the end. They make the device first, then adjust the global
 * graphics caps or swap a GL entry point, and build last, because the build reads that state.
 * Recorders put in place of entry points append to file-level vectors and forward to the real
 * function, so compiling and linking still happen. The text-splitting test needs no device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace GlslGpuProgramTestsDetail
{
// States its own precision, so the default-precision patch has nothing to add to it. It has no
// "#version" line: callers put one in front, as "out vec4" needs GLSL ES 3.00.
const char* const kFragmentOnlyColour = "#ifdef FRAGMENT\n"
                                        "precision mediump float;\n"
                                        "out vec4 fragColor;\n"
                                        "void main() { fragColor = vec4(1.0); }\n"
                                        "#endif\n";

// A vertex block that reads position alone, for tests whose interest lies in the fragment stage.
// Like the fragment text above, it relies on the caller for the "#version" line.
std::string PositionOnlyVertex()
{
    return "#ifdef VERTEX\n"
           "in vec4 in_POSITION0;\n"
           "void main() { gl_Position = in_POSITION0; }\n"
           "#endif\n";
}

// Keeps one output but many programs: a second Build replaces m_Output, so parameters and bindings
// must be checked before the next Build, while earlier programs stay listed until TearDown.
class GlslProgramOnDriver : public GfxDeviceGLESTest
{
protected:
    // Builds through the device's program factory, as the shader system does.
    GpuProgram* Build(const std::string& source, const char* shaderName = "Test/Program")
    {
        m_Output = std::make_unique<GpuProgramOutput>();
        // Set before the program is created, because build reports quote it, as in "shader
        // 'Test/VertexOnly' failed".
        m_Output->m_ShaderName = shaderName;
        // Usable at every OpenGL ES level; what the program is built from does not depend on it.
        GpuProgram* program =
            m_Device->CreateGpuProgram(kShaderGpuProgramGLES, source.data(), source.size(), *m_Output);
        // Recorded before the caller's assertions run, so a test that stops early still has its
        // program destroyed in TearDown.
        m_Programs.push_back(program);
        return program;
    }

    // The cast is unchecked. It holds because Build asks the factory for a GLES program type; call
    // it after the test has ruled out null.
    GlslGpuProgramGLES& Glsl(GpuProgram* program) { return *static_cast<GlslGpuProgramGLES*>(program); }

    // Value parameters of the global list by property name.
    std::map<std::string, ValueParameter> ValuesByName()
    {
        // Covers value parameters only; samplers are in GetTextureParams. If two entries shared a
        // name, the later one would replace the earlier in the map.
        std::map<std::string, ValueParameter> values;
        for (const ValueParameter& parameter : m_Output->GetParameters().GetValueParams())
            values[ShaderPropertyNameOf(parameter.nameID)] = parameter;
        return values;
    }

    void TearDown() override
    {
        // Destroying programs goes through m_Device, so this must come before the base class's
        // TearDown. The output is released after the programs built with it.
        for (GpuProgram* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        m_Programs.clear();
        m_Output.reset();
        GfxDeviceGLESTest::TearDown();
    }

    std::unique_ptr<GpuProgramOutput> m_Output;
    std::vector<GpuProgram*> m_Programs;
};

// Goes in front of the stage blocks as common text, so that every stage begins with it; GLSL ES
// accepts nothing but white space and comments before "#version".
std::string GlslTestVersionLine()
{
    return "#version 300 es\n";
}

// File-level state, because a GL entry point is a plain function pointer and cannot carry a test
// object. Entries stay until a test clears them, so clear before building.
std::vector<std::pair<std::string, GLuint>> s_AttributeBindings;
// Must hold the real function before the first build that runs with the recorder installed, since
// the recorder calls through it.
PFNGLBINDATTRIBLOCATIONPROC s_RealBindAttribLocation = nullptr;
void GL_APIENTRY RecordAttributeBinding(GLuint program, GLuint index, const GLchar* name)
{
    s_AttributeBindings.emplace_back(name, index);
    s_RealBindAttribLocation(program, index, name);
}
std::vector<std::string> s_Sources;
PFNGLSHADERSOURCEPROC s_RealShaderSourceOfPatches = nullptr;
void GL_APIENTRY RecordPatchedShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                           const GLint* lengths)
{
    // Keeps the first string alone, copied up to its terminating NUL. The copy is needed because
    // GL callers may free their text once glShaderSource returns.
    s_Sources.emplace_back(strings[0]);
    s_RealShaderSourceOfPatches(shader, count, strings, lengths);
}
} // namespace GlslGpuProgramTestsDetail
using GlslGpuProgramTestsDetail::GlslProgramOnDriver;
using GlslGpuProgramTestsDetail::GlslTestVersionLine;
using GlslGpuProgramTestsDetail::kFragmentOnlyColour;
using GlslGpuProgramTestsDetail::PositionOnlyVertex;

TEST_F(GlslProgramOnDriver, ASourceWithoutAFragmentStageFailsToLinkAndIsNotSupported)
{
    MakeGLESDevice();
    // Created before the build so that it captures the messages the build writes.
    LogCapture log;
    // No common text: the fragment stage has no text at all.
    GpuProgram* program = Build("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\n"
                                "void main() { gl_Position = in_POSITION0; }\n#endif\n",
                                "Test/VertexOnly");
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    // A failed link leaves no GL program name behind, although the factory still returned an
    // object.
    EXPECT_EQ(0U, Glsl(program).GetGLProgram());
    EXPECT_FALSE(Glsl(program).HasStage(kShaderFragment));
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("Note: Creation of internal variant of shader 'Test/VertexOnly' failed.\n"));
    // The link report is matched by its opening words, since the rest may hold driver text. rfind
    // with position 0 tests for a prefix. Exactly one report is required: none would hide the
    // failure, two would mean it was reported twice.
    int linkErrors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.rfind("-------- GLSL link", 0) == 0)
        {
            ++linkErrors;
            log.ExpectError(entry.message);
        }
    }
    EXPECT_EQ(1, linkErrors);
}

TEST_F(GlslProgramOnDriver, ProgramsWithMoreSamplersThanTextureUnitsAreLinkedButNotSupported)
{
    MakeGLESDevice();
    // Two samplers against one unit: 2 > 1 trips the limit. The cap has to change before Build,
    // which does the check.
    GetGraphicsCaps().maxTextureUnits = 1;
    LogCapture log;
    GpuProgram* program =
        Build(GlslTestVersionLine() + PositionOnlyVertex() +
                  "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _First;\nuniform sampler2D _Second;\n"
                  "out vec4 fragColor;\n"
                  "void main() { fragColor = texture(_First, vec2(0.5)) + texture(_Second, vec2(0.5)); }\n#endif\n",
              "Test/TwoSamplers");
    ASSERT_NE(nullptr, program);
    // Exceeding the unit limit differs from a link failure: the GL program exists and both
    // samplers are reflected, yet IsSupported is false.
    EXPECT_NE(0U, Glsl(program).GetGLProgram());
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ("Warning: Shader 'Test/TwoSamplers' exceeds the number of texture image units, marking as unsupported.\n",
              log.ConsoleText());
    EXPECT_EQ(2U, m_Output->GetParameters().GetTextureParams().size());
}

TEST_F(GlslProgramOnDriver, ReflectionRegistersArraysByElementRenamedUniformsAndSamplerUnitsInOrder)
{
    MakeGLESDevice();
    GpuProgram* program =
        Build(GlslTestVersionLine() + PositionOnlyVertex() +
              "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 B[3];\nuniform vec4 C[1];\n"
              "uniform vec4 hlslcc_zcmpShadowCoord;\nuniform sampler2D _MainTex;\nuniform sampler2D _Detail;\n"
              "out vec4 fragColor;\n"
              "void main() { fragColor = B[0] + B[1] + B[2] + C[0] + hlslcc_zcmpShadowCoord + "
              "texture(_MainTex, vec2(0.5)) + texture(_Detail, vec2(0.5)); }\n#endif\n");
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    const GLuint glProgram = Glsl(program).GetGLProgram();
    GLEntryPointsGLES& api = m_Device->GetGL().gl;

    const std::map<std::string, ValueParameter> values = ValuesByName();
    // B[3] yields four entries. "B" stands for the whole array, with columns 0 and the location of
    // B[0]; "B0", "B1" and "B2" are single vectors with 4 columns, each at its own element's
    // location.
    ASSERT_EQ(1U, values.count("B"));
    EXPECT_EQ(0, values.at("B").columns);
    EXPECT_EQ(api.glGetUniformLocation(glProgram, "B[0]"), values.at("B").index);
    for (int i = 0; i < 3; ++i)
    {
        const std::string element = "B" + std::to_string(i);
        ASSERT_EQ(1U, values.count(element)) << element;
        EXPECT_EQ(4, values.at(element).columns);
        EXPECT_EQ(api.glGetUniformLocation(glProgram, ("B[" + std::to_string(i) + "]").c_str()),
                  values.at(element).index);
    }
    // An array of one gets its element entry "C0" but no whole-array entry "C". The "hlslcc_zcmp"
    // prefix is dropped, so the engine finds that uniform as "ShadowCoord".
    EXPECT_EQ(1U, values.count("C0"));
    EXPECT_EQ(0U, values.count("C"));
    EXPECT_EQ(1U, values.count("ShadowCoord"));
    EXPECT_EQ(0U, values.count("hlslcc_zcmpShadowCoord"));

    // Units follow GL's order of active uniforms, from 0, and are what the samplers read.
    const dynamic_array<TextureParameter>& textures = m_Output->GetParameters().GetTextureParams();
    ASSERT_EQ(2U, textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
    {
        EXPECT_EQ(int(i), textures[i].textureUnit);
        EXPECT_EQ(2, textures[i].dimension);
        // Starts at -1 so that a failed query, which leaves the variable untouched, cannot pass
        // for unit 0.
        GLint unit = -1;
        api.glGetUniformiv(glProgram, api.glGetUniformLocation(glProgram, ShaderPropertyNameOf(textures[i].nameID)),
                           &unit);
        EXPECT_EQ(int(i), unit);
    }
}

TEST_F(GlslProgramOnDriver, AttributeNamesBindTheirFixedLocationsAndChannels)
{
    MakeGLESDevice();
    GLWrapperGLES& gl = m_Device->GetGL();
    GlslGpuProgramTestsDetail::s_AttributeBindings.clear();
    ScopedGLEntryPoint<PFNGLBINDATTRIBLOCATIONPROC> record(gl.gl.glBindAttribLocation,
                                                           &GlslGpuProgramTestsDetail::RecordAttributeBinding);
    // Has to be set before Build, as the recorder forwards each binding through this pointer.
    GlslGpuProgramTestsDetail::s_RealBindAttribLocation = record.Saved();
    // The old name appears only in a comment: names are found by plain text search, and binding a
    // name the program does not have is harmless.
    GpuProgram* program =
        Build(GlslTestVersionLine() + "#ifdef VERTEX\n// was _glesVertex\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\n"
                                      "in vec4 in_TEXCOORD1;\nin vec4 in_TANGENT0;\nout vec4 v;\n"
                                      "void main() { gl_Position = in_POSITION0; "
                                      "v = in_COLOR0 + in_TEXCOORD1 + in_TANGENT0; }\n#endif\n"
                                      "#ifdef FRAGMENT\nprecision mediump float;\nin vec4 v;\nout vec4 o;\n"
                                      "void main() { o = v; }\n#endif\n");
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    // Comparing vectors checks the order of the calls as well as the locations. Attribute
    // locations take effect at link time, so the queries below show that the bindings were made
    // early enough.
    const std::vector<std::pair<std::string, GLuint>> expected = {
        {"_glesVertex", 0}, {"in_POSITION0", 0}, {"in_COLOR0", 1}, {"in_TEXCOORD1", 4}, {"in_TANGENT0", 5}};
    EXPECT_EQ(expected, GlslGpuProgramTestsDetail::s_AttributeBindings);
    GLEntryPointsGLES& api = gl.gl;
    const GLuint glProgram = Glsl(program).GetGLProgram();
    EXPECT_EQ(0, api.glGetAttribLocation(glProgram, "in_POSITION0"));
    EXPECT_EQ(1, api.glGetAttribLocation(glProgram, "in_COLOR0"));
    EXPECT_EQ(4, api.glGetAttribLocation(glProgram, "in_TEXCOORD1"));
    // The tangent takes the first free slot from 6 (texture coordinate 2's), location 5.
    EXPECT_EQ(5, api.glGetAttribLocation(glProgram, "in_TANGENT0"));

    // Channel slots and GL locations are numbered differently: texture coordinate 1 is slot 5 at
    // location 4, and the tangent is slot 6 at location 5. The mask is by slot: 1 + 2 + 32 + 64 =
    // 99.
    const VertexInputBindings& bindings = *m_Output->m_ChannelBindings;
    EXPECT_EQ(kShaderChannelVertex, bindings.inputChannel[0]);
    EXPECT_EQ(kShaderChannelColor, bindings.inputChannel[1]);
    EXPECT_EQ(kShaderChannelTexCoord1, bindings.inputChannel[5]);
    EXPECT_EQ(kShaderChannelTangent, bindings.inputChannel[6]);
    EXPECT_EQ((1U << 0) | (1U << 1) | (1U << 5) | (1U << 6), bindings.inputMask);
}

TEST_F(GlslProgramOnDriver, AVectorValueIsSentOnceUntilItChangesAndTheFirstValueAlways)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    GpuProgram* program = Build(GlslTestVersionLine() + PositionOnlyVertex() +
                                "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Tint;\nout vec4 o;\n"
                                "void main() { o = _Tint; }\n#endif\n");
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters& parameters = m_Output->GetParameters();
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int tint = AssignShaderPropertyNameID("_Tint");

    ShaderPassPrograms programs;
    // One GL program holds all stages, so it is set under the vertex stage alone, and its single
    // parameter list also covers _Tint, which the fragment stage reads.
    programs.programs[kShaderVertex] = program;
    const GpuProgramParameters* stageParameters[kShaderTypeCount] = {};
    stageParameters[kShaderVertex] = &parameters;
    GLCallCounter calls(device.GetGL().gl);
    struct Step
    {
        Vector4f value;
        int uploads;
    };
    // The cache starts unlike any value, even zero.
    const Step steps[] = {{Vector4f(0, 0, 0, 0), 1},
                          {Vector4f(0, 0, 0, 0), 0},
                          {Vector4f(1, 0.5F, 0, 1), 1},
                          {Vector4f(1, 0.5F, 0, 1), 0}};
    for (const Step& step : steps)
    {
        sheet.SetVector(tint, step.value);
        // Resetting here makes the count belong to one step, so a skipped upload shows as 0 and
        // not as the running total.
        calls.Reset();
        device.SetShadersThreadable(programs, stageParameters, sheet);
        EXPECT_EQ(step.uploads, calls.Count(kGLSlot_glUniform4fv));
    }
}

TEST_F(GlslProgramOnDriver, VertexTexturesWithoutSupportLeaveTheVertexStageOutAndFailTheBuild)
{
    MakeGLESDevice();
    GetGraphicsCaps().gles.hasVertexTextures = 0;
    LogCapture log;
    // This text is known in advance and can be declared before the build; link reports are picked
    // out by prefix afterwards.
    log.ExpectError("GLES20: vprog textures are used, but not supported.");
    // The sampler is declared but not sampled, so the failure comes from its mere presence in the
    // vertex text.
    GpuProgram* program = Build(GlslTestVersionLine() +
                                    "#ifdef VERTEX\nuniform sampler2D tex2D_unused;\nin vec4 in_POSITION0;\n"
                                    "void main() { gl_Position = in_POSITION0; }\n#endif\n" +
                                    kFragmentOnlyColour,
                                "Test/VertexTextures");
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    // A link error is accepted here but not demanded; the test relies on the support flag and the
    // console note.
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.rfind("-------- GLSL link", 0) == 0)
            log.ExpectError(entry.message);
    }
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Note: Creation of internal variant of shader"));
}

TEST(GlslProgramText, TheLeadingDirectiveBlockEndsBeforeTheFirstOtherLine)
{
    struct Case
    {
        const char* text;
        const char* directives;
    };
    // White-space lines and "\r\n" endings stay in the block unchanged, and a last directive
    // without a newline still belongs to it. Text that opens with code gives an empty block.
    const Case cases[] = {
        {"#version 300 es\n#define A 1\nvoid main() {}\n", "#version 300 es\n#define A 1\n"},
        {"  \n#version 100\r\nprecision mediump float;\n", "  \n#version 100\r\n"},
        {"void main() {}\n", ""},
        {"#version 300 es", "#version 300 es"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        std::string directives, rest;
        SplitLeadingDirectives(c.text, directives, rest);
        EXPECT_EQ(c.directives, directives) << c.text;
        // Joining both parts must give the input back, so no character is lost or altered by the
        // split.
        EXPECT_EQ(std::string(c.text), directives + rest) << c.text;
    }
}

TEST_F(GlslProgramOnDriver, StageTextsGetTheirDriverPatchesAfterTheLeadingDirectives)
{
    MakeGLESDevice();
    GLWrapperGLES& gl = m_Device->GetGL();
    ScopedGLEntryPoint<PFNGLSHADERSOURCEPROC> record(gl.gl.glShaderSource,
                                                     &GlslGpuProgramTestsDetail::RecordPatchedShaderSource);
    GlslGpuProgramTestsDetail::s_RealShaderSourceOfPatches = record.Saved();
    const std::string source = GlslTestVersionLine() + PositionOnlyVertex() + kFragmentOnlyColour;

    struct Case
    {
        int apiLevel;
        bool adreno;
        bool highpDefault;
        std::string vertexStart;
        std::string fragmentStart;
    };
    // A block's text starts on the line of its "#ifdef": the common "#version" line is followed by
    // an empty one, which still belongs to the leading directives.
    const Case cases[] = {
        {2, false, false, "#version 300 es\n\nin vec4", "#version 300 es\n\nprecision mediump float;\nout"},
        {2, true, false, "#version 300 es\n\n#define ORVEX_ADRENO_ES3 1\nin vec4",
         "#version 300 es\n\n#define ORVEX_ADRENO_ES3 1\nprecision"},
        {3, true, false, "#version 300 es\n\nin vec4", "#version 300 es\n\nprecision mediump float;\nout"},
        // A text that states its precision is compiled as it is, at ES 2.0 too.
        {1, false, true, "#version 300 es\n\nin vec4", "#version 300 es\n\nprecision mediump float;\nout"},
    };
    for (const Case& c : cases)
    {
        // The caps are global and carry over from case to case, so every field the case depends on
        // is set anew before its build.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.apiLevel = c.apiLevel;
        caps.gles.isAdreno = c.adreno;
        caps.gles.highpFragmentDefault = c.highpDefault;
        // Without this, indices 0 and 1 would still show the first case's vertex and fragment
        // texts.
        GlslGpuProgramTestsDetail::s_Sources.clear();
        LogCapture quiet; // ES 2.0 rules on an ES 3 text may not link; only the texts matter here
        Build(source);
        ASSERT_EQ(2U, GlslGpuProgramTestsDetail::s_Sources.size());
        // Compares the start of the text only, enough to place a patch between the directives and
        // the first line of code.
        EXPECT_EQ(0U, GlslGpuProgramTestsDetail::s_Sources[0].rfind(c.vertexStart, 0))
            << c.apiLevel << " " << c.adreno << ": " << GlslGpuProgramTestsDetail::s_Sources[0];
        EXPECT_EQ(0U, GlslGpuProgramTestsDetail::s_Sources[1].rfind(c.fragmentStart, 0))
            << c.apiLevel << " " << c.adreno << ": " << GlslGpuProgramTestsDetail::s_Sources[1];
        for (const LogCapture::Entry& entry : quiet.Entries())
            quiet.ExpectError(entry.message);
    }

    GetGraphicsCaps().gles.apiLevel = 1;
    GetGraphicsCaps().gles.highpFragmentDefault = true;
    GlslGpuProgramTestsDetail::s_Sources.clear();
    LogCapture quiet;
    // The fragment text here states no precision, unlike the cases above, so the highp line is
    // inserted after the leading directives. The empty line is what remains of the "#ifdef
    // FRAGMENT" line.
    Build("#version 100\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
          "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    ASSERT_EQ(2U, GlslGpuProgramTestsDetail::s_Sources.size());
    EXPECT_EQ("#version 100\n\nprecision highp float;\nvoid main() { gl_FragColor = vec4(1.0); }",
              GlslGpuProgramTestsDetail::s_Sources[1]);
    for (const LogCapture::Entry& entry : quiet.Entries())
        quiet.ExpectError(entry.message);
}

TEST_F(GlslProgramOnDriver, BrokenSourcesGiveUnsupportedProgramsAndReportsOnly)
{
    MakeGLESDevice();
    // A single line of 200000 "#" characters with no newline, so the entire text counts as leading
    // directives.
    const std::string garbage(200000, '#');
    // Covers missing, unmatched, empty and oddly opened blocks. The explicit length 40 keeps the
    // embedded NUL, where a plain conversion would stop: 16 + 14 + 1 + 1 + 7 characters, plus the
    // literal's own terminator.
    const std::string sources[] = {
        "",
        "#ifdef VERTEX\nvoid main() {}\n",
        "#endif\n#endif\n#ifdef FRAGMENT",
        "#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n",
        std::string("#version 300 es\n#ifdef VERTEX\n\0\n#endif\n", 40),
        "#version 300 es\n#ifdef GEOMETRY x\n#endif\n#ifdef HULL\nzz\n#endif\n",
        garbage,
    };
    for (const std::string& source : sources)
    {
        // A fresh capture per source keeps reports of one source from mixing with the next.
        LogCapture log;
        GpuProgram* program = Build(source);
        ASSERT_NE(nullptr, program);
        // The message is cut to 60 characters so that a failure on the long source does not flood
        // the output.
        EXPECT_FALSE(program->IsSupported()) << source.substr(0, 60);
        for (const LogCapture::Entry& entry : log.Entries())
            log.ExpectError(entry.message);
    }
}
