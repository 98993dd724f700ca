/*
 * Feeds short shader texts to ParseShaderText and checks the parse objects and the error list that
 * come back. Parse keeps both results together in one Parsed, and ParsePass puts a minimal shader
 * around a pass body, so a test of pass contents states just that body. A null shader means the
 * text was refused, but a shader can also arrive together with errors, so the two are checked
 * separately. Expected property, tag and keyword ids are looked up by name rather than written as
 * numbers.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FragmaticParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FragmaticParserTestsDetail
{
// Owns the result of one parse. References and entry pointers taken from it are good only while it
// lives, so tests keep it in a local variable when they look at details.
struct Parsed
{
    std::unique_ptr<Fragmatic::ParserShader> shader;
    ShaderErrors errors;

    bool HasMessage(const std::string& message) const { return errors.Find(message) != nullptr; }
    // A message that was not reported gives -100, which matches none of the lines the tests
    // expect, so a missing error fails the comparison instead of crashing.
    int LineOf(const std::string& message) const
    {
        const ShaderErrors::Entry* entry = errors.Find(message);
        return entry != nullptr ? entry->line : -100;
    }
    // The state of the first pass of the first sub-shader.
    const Fragmatic::ParserState& PassState() const
    {
        // The cast is unchecked: the first entry must come from a Pass block, not from UsePass or
        // GrabPass. The shader must be non-null too, while an empty list makes at() throw.
        return static_cast<const Fragmatic::ParserPass&>(*shader->subShaders.at(0)->passes.at(0)).state;
    }
};

// Uses kKeepAllSubPrograms so that a sub-program with a platform string such as "gles3" survives
// whichever renderer the tests run on.
std::unique_ptr<Parsed> Parse(const std::string& text)
{
    auto parsed = std::make_unique<Parsed>();
    parsed->shader =
        Fragmatic::ParseShaderText(text.data(), text.size(), Fragmatic::kKeepAllSubPrograms, parsed->errors);
    return parsed;
}

// A shader with one pass whose body is the text.
std::unique_ptr<Parsed> ParsePass(const std::string& passBody)
{
    // The wrapper adds no line breaks, so line numbers in the errors depend on the body alone.
    return Parse("Shader \"T\" { SubShader { Pass { " + passBody + " } } }");
}

// The exact text the parser reports; HasMessage and LineOf find nothing if the wording here and in
// the parser drift apart.
const char* const kSyntaxError = "Parse error: syntax error";
} // namespace FragmaticParserTestsDetail

TEST(FragmaticParser, ReadsTheNameAfterAByteOrderMarkAndKeywordsInAnyCase)
{
    using namespace FragmaticParserTestsDetail;
    // The hex escape for the last mark byte ends at the "s" because that is no hex digit. A
    // keyword starting with a letter from a to f would be swallowed into the escape.
    auto withMark = Parse("\xEF\xBB\xBFsHaDeR \"Marked\" { SUBSHADER { pass { } } }");
    ASSERT_NE(nullptr, withMark->shader);
    EXPECT_EQ("Marked", withMark->shader->name);
    // Checked before the next parse, since the current shader name is shared and another parse may
    // replace it.
    EXPECT_STREQ("Marked", GetCurrentShaderName());
    // Two bytes are never a byte order mark, and a word that only begins with a keyword is an
    // identifier.
    EXPECT_EQ(nullptr, Parse("\xEF\xBB")->shader);
    // "Passes" must be read as one identifier. If the scanner took the keyword and left "es"
    // behind, the failure would have a different cause.
    auto passes = Parse("Shader \"P\" { SubShader { Passes { } } }");
    EXPECT_EQ(nullptr, passes->shader);
    EXPECT_TRUE(passes->HasMessage(kSyntaxError));
}

// Runs a table of single commands through ParsePass and compares the resulting state fields with
// their numeric codes, then covers what the integer table cannot hold.
TEST(FragmaticParser, RenderStateCommandsGiveTheirCodes)
{
    using namespace FragmaticParserTestsDetail;
    struct Case
    {
        const char* command;
        int expected[4];
        // Pointers to members of ParserState, paired by position with the expected values. Unused
        // trailing entries are null and end the comparison loop early.
        Fragmatic::ParserValue Fragmatic::ParserState::*fields[4];
    };
    using S = Fragmatic::ParserState;
    // Colour letters combine as bits in any order and case: gbRR gives 14 like RGB, so the
    // repeated R adds nothing. One blend pair serves colour and alpha alike (5, 10, 5, 10), while
    // a pair after the comma sets alpha by itself (0, 7). Blend Off is stored as One Zero, that is
    // 1, 0.
    const Case cases[] = {
        {"ColorMask RGB", {14}, {&S::colorMask}},
        {"ColorMask 0", {0}, {&S::colorMask}},
        {"ColorMask A", {1}, {&S::colorMask}},
        {"ColorMask Off", {0}, {&S::colorMask}},
        {"ColorMask gbRR", {14}, {&S::colorMask}},
        {"Blend SrcAlpha OneMinusSrcAlpha",
         {5, 10, 5, 10},
         {&S::blendSource, &S::blendDestination, &S::blendSourceAlpha, &S::blendDestinationAlpha}},
        {"Blend One One, Zero DstAlpha",
         {1, 1, 0, 7},
         {&S::blendSource, &S::blendDestination, &S::blendSourceAlpha, &S::blendDestinationAlpha}},
        {"Blend Off",
         {1, 0, 1, 0},
         {&S::blendSource, &S::blendDestination, &S::blendSourceAlpha, &S::blendDestinationAlpha}},
        {"Blend ConstantColor Zero", {1, 0}, {&S::blendSource, &S::blendDestination}},
        {"BlendOp RevSub", {2, 2}, {&S::blendOperation, &S::blendOperationAlpha}},
        {"ZTest On", {4}, {&S::depthTest}},
        {"ZTest Off", {0}, {&S::depthTest}},
        {"ZTest Greater", {5}, {&S::depthTest}},
        {"Cull Off", {0}, {&S::cull}},
        {"Cull Front", {1}, {&S::cull}},
        {"ZWrite Off", {0}, {&S::depthWrite}},
        {"Offset -1, -0.5", {-1, 0}, {&S::offsetFactor}},
        {"Stencil { Ref 3 ReadMask 7 }", {3, 7}, {&S::stencilReference, &S::stencilReadMask}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        auto parsed = ParsePass(c.command);
        ASSERT_NE(nullptr, parsed->shader);
        // Stops at the first null field, so the Offset row compares just the factor and its second
        // expected number is never used.
        for (int i = 0; i < 4 && c.fields[i] != nullptr; ++i)
        {
            const Fragmatic::ParserValue& value = parsed->PassState().*(c.fields[i]);
            EXPECT_TRUE(value.IsLiteral());
            // Exact float comparison is fine here because small whole numbers have exact float
            // forms.
            EXPECT_EQ(float(c.expected[i]), value.value) << "field " << i;
        }
    }
    // The units value is a fraction, which the int array of the table could not express.
    EXPECT_EQ(-0.5F, ParsePass("Offset -1, -0.5")->PassState().offsetUnits.value);
    // A bracketed name stands for a property; stencil groups and alpha test.
    auto named = ParsePass("Cull [_CullMode] Stencil { Comp Equal Pass [_Op] } AlphaTest Greater 0.25");
    ASSERT_NE(nullptr, named->shader);
    const Fragmatic::ParserState& state = named->PassState();
    // AssignID gives the same id for the same name, so this shows that the bracketed name was
    // stored as a property reference.
    EXPECT_EQ(FastPropertyName::AssignID("_CullMode"), state.cull.nameID);
    EXPECT_EQ(3.0F, state.stencil.comparison.value);
    EXPECT_EQ(FastPropertyName::AssignID("_Op"), state.stencil.pass.nameID);
    // The alpha test shares its comparison codes with the depth test: Greater is 5 in both.
    EXPECT_EQ(5, state.alphaTestFunction);
    EXPECT_EQ(0.25F, state.alphaTestReference.value);
}

// Parses the same text with and without the "{}" after a texture default; that pair of braces is
// the sole difference, so it alone decides between success and a syntax error.
TEST(FragmaticParser, ATextureNeedsItsOptionBlockBeforeAColourProperty)
{
    using namespace FragmaticParserTestsDetail;
    // Ends right after the texture's default name, which is where the option block belongs.
    const std::string head = "Shader \"T\" { Properties { _MainTex (\"Base\", 2D) = \"white\" ";
    const std::string tail = " _Color (\"Tint\", Color) = (1, 0.5, 0, 1) } SubShader { Pass { } } }";
    auto withBlock = Parse(head + "{}" + tail);
    ASSERT_NE(nullptr, withBlock->shader);
    ASSERT_EQ(2u, withBlock->shader->properties.size());
    EXPECT_EQ(Fragmatic::kParserPropertyTexture, withBlock->shader->properties[0].kind);
    EXPECT_EQ(2, withBlock->shader->properties[0].textureDimension);
    EXPECT_EQ("white", withBlock->shader->properties[0].defaultTextureName);
    // Index 1 is the second number of (1, 0.5, 0, 1).
    EXPECT_EQ(0.5F, withBlock->shader->properties[1].values[1]);

    auto withoutBlock = Parse(head + tail);
    EXPECT_EQ(nullptr, withoutBlock->shader);
    EXPECT_TRUE(withoutBlock->HasMessage(kSyntaxError));
}

// Checks how the declared type, the form of the default and the bracketed attributes together
// decide what is stored for a property.
TEST(FragmaticParser, PropertiesTakeTheirKindsDefaultsAndFlags)
{
    using namespace FragmaticParserTestsDetail;
    auto parsed = Parse("Shader \"T\" { Properties {"
                        " [HDR] [gamma] [Toggle] _V (\"v\", Vector) = (1, 2, 3)"
                        " _F (\"f\", Float) = -1"
                        " _FV (\"fv\", Int) = (1, 2, 3, 4)"
                        " _R (\"r\", Range(-1, 2)) = 0.5"
                        " _Cube (\"c\", Cube) = \"\" { TexGen CubeNormal }"
                        " } SubShader { Pass { } } }");
    ASSERT_NE(nullptr, parsed->shader);
    const auto& properties = parsed->shader->properties;
    ASSERT_EQ(5u, properties.size());
    // HDR and gamma turn into flag bits, whatever their case, and do not appear among the
    // attributes; Toggle is kept as text.
    EXPECT_EQ(Fragmatic::kParserPropertyHDR | Fragmatic::kParserPropertyGamma, properties[0].flags);
    EXPECT_EQ(std::vector<std::string>{"Toggle"}, properties[0].attributes);
    // The default was written with three numbers, (1, 2, 3), and the missing fourth is filled with
    // 1.
    EXPECT_EQ(1.0F, properties[0].values[3]);
    EXPECT_EQ(Fragmatic::kParserPropertyFloat, properties[1].kind);
    EXPECT_EQ(-1.0F, properties[1].values[0]);
    // Declared as Int, yet the four-number default makes it a vector: the form of the default
    // decides the kind.
    EXPECT_EQ(Fragmatic::kParserPropertyVector, properties[2].kind);
    EXPECT_EQ(Fragmatic::kParserPropertyRange, properties[3].kind);
    // A range stores its default first and then its limits, so Range(-1, 2) = 0.5 becomes 0.5, -1,
    // 2.
    EXPECT_EQ((std::vector<float>{0.5F, -1, 2}),
              (std::vector<float>{properties[3].values[0], properties[3].values[1], properties[3].values[2]}));
    // Cube textures have dimension code 4, where 2D has 2. The TexGen option is accepted and
    // leaves just a message.
    EXPECT_EQ(4, properties[4].textureDimension);
    EXPECT_TRUE(parsed->HasMessage("Fixed function TexGen used; it doesn't do anything now"));
    // No property block and an empty one both give no properties.
    EXPECT_TRUE(Parse("Shader \"T\" { Properties { } SubShader { Pass { } } }")->shader->properties.empty());
}

// Puts a refused "!" after comments, directives and strings, and uses the line of the syntax error
// to see how far the line counter has moved.
TEST(FragmaticParser, CommentsAndDirectivesMoveTheLineCounter)
{
    using namespace FragmaticParserTestsDetail;
    struct Case
    {
        const char* text;
        int syntaxErrorLine;
    };
    // Each text ends in a token the grammar refuses, so the error names the line the scanner is on.
    const Case cases[] = {
        {"Shader \"T\" {\n/* a\n b *\n c */ !", 4},
        {"Shader \"T\" { /* outer /* inner */ still a comment */ !", 1},
        {"Shader \"T\" {\n#line 40\n!", 40},
        {"Shader \"T\" {\r\n\r\n!", 3},
        {"Shader \"T\" { // a comment !\n!", 2},
        {"Shader \"T\" { \"a\nb\" !", 2},
        // A line number beyond the int range is kept at the largest line there is, 2^30.
        {"Shader \"T\" {\n#line 44444444444444444444\n\n!", (1 << 30) + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto parsed = Parse(c.text);
        EXPECT_EQ(nullptr, parsed->shader);
        EXPECT_EQ(c.syntaxErrorLine, parsed->LineOf(kSyntaxError));
    }
}

// Covers input that ends inside a comment or at an empty directive, and the messages that
// well-formed directives add.
TEST(FragmaticParser, UnterminatedCommentsAndDirectivesEndTheInput)
{
    using namespace FragmaticParserTestsDetail;
    // The comment opens after the last closing brace, so the error is reported although the shader
    // is already complete.
    auto open = Parse("Shader \"T\" { SubShader { Pass { } } } /* never closed");
    EXPECT_TRUE(open->HasMessage("Parse error: Block comment not closed (EOF in comment)"));
    EXPECT_NE(nullptr, open->shader); // the input was complete when the comment began

    // The directive has no text before its line break. Scanning ends there, so the grammar meets
    // the end of the input inside the shader and adds a syntax error as a second message.
    auto warning = Parse("Shader \"T\" { #warning\n SubShader { Pass { } } }");
    EXPECT_EQ(nullptr, warning->shader);
    EXPECT_TRUE(warning->HasMessage("Parse error: #warning not terminated"));
    EXPECT_TRUE(warning->HasMessage(kSyntaxError));

    auto messages = Parse("Shader \"T\" {\n#warning  mind this\n#error  and that\nSubShader { Pass { } } }");
    ASSERT_NE(nullptr, messages->shader);
    ASSERT_NE(nullptr, messages->errors.Find("mind this"));
    EXPECT_TRUE(messages->errors.Find("mind this")->warning);
    EXPECT_EQ(2, messages->LineOf("mind this"));
    EXPECT_FALSE(messages->errors.Find("and that")->warning);
    EXPECT_EQ(3, messages->LineOf("and that"));
}

// Checks where program blocks end up: "vp" fills slot 1 and "fp" slot 2, and a block of an unknown
// kind leaves an error without failing the parse.
TEST(FragmaticParser, ProgramBlocksFillTheSlotsOfTheirPass)
{
    using namespace FragmaticParserTestsDetail;
    auto unknown = ParsePass("Program \"xx\" { SubProgram { \"a\" } }");
    ASSERT_NE(nullptr, unknown->shader);
    EXPECT_TRUE(unknown->HasMessage("Shader program had errors"));

    auto twice = ParsePass("Program \"vp\" { SubProgram { \"first\" } } Program \"vp\" { SubProgram { \"second\" } }");
    ASSERT_NE(nullptr, twice->shader);
    EXPECT_TRUE(twice->HasMessage("Shader program of type 'vp' already exists"));
    const auto& pass = static_cast<const Fragmatic::ParserPass&>(*twice->shader->subShaders[0]->passes[0]);
    ASSERT_NE(nullptr, pass.programs[1]);
    // The later block replaces the earlier one, even though the repetition is reported as an
    // error.
    EXPECT_EQ("second", pass.programs[1]->subPrograms.at(0)->programText);

    auto items = ParsePass("Program \"fp\" { SubProgram \"gles3\" { Keywords { \"FOG_LINEAR\" } "
                           "Vector 3 [_Color] Float 4 [_Cutoff] Matrix 0 [_M] 3 Bind \"normal\" Normal "
                           "SetTexture 0 [_MainTex] 2D 1 SetTexture [_Second] Cube GpuProgramIndex 7 } }");
    // On failure the first recorded message is printed, which names the item the parser stopped
    // at; an empty list prints nothing.
    ASSERT_NE(nullptr, items->shader) << (items->errors.GetEntries().empty()
                                              ? ""
                                              : items->errors.GetEntries().begin()->message);
    const auto& sub = *static_cast<const Fragmatic::ParserPass&>(*items->shader->subShaders[0]->passes[0])
                           .programs[2]
                           ->subPrograms.at(0);
    EXPECT_EQ("gles3", sub.platform);
    EXPECT_EQ(7, sub.gpuProgramIndex);
    EXPECT_TRUE(sub.keywords.IsEnabled(ShaderKeywordIndexFor("FOG_LINEAR")));
    ASSERT_EQ(2u, sub.vectors.size());
    // Vector and Float items share one list and differ in their columns, 4 against 1.
    EXPECT_EQ(4, sub.vectors[0].columns);
    EXPECT_EQ(1, sub.vectors[1].columns);
    EXPECT_EQ(3, sub.matrices.at(0).rows);
    // The index is the target and the value the source channel: the "normal" source, 1, feeds the
    // Normal target, 2.
    EXPECT_EQ(1, sub.channels.source[2]);
    ASSERT_EQ(2u, sub.textures.size());
    EXPECT_EQ(1, sub.textures[0].sampler);
    // The second SetTexture names no unit and gets 1, the one after the unit 0 given to the first.
    EXPECT_EQ(1, sub.textures[1].unit);
    EXPECT_EQ(4, sub.textures[1].dimension);
}

// Gives a sub-shader and its pass conflicting tags and checks which value the pass ends up with.
TEST(FragmaticParser, TagsOfOuterBlocksKeepTheirValues)
{
    using namespace FragmaticParserTestsDetail;
    auto parsed = Parse("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" Key = A Key = B } "
                        "Pass { Tags { \"QUEUE\" = \"Geometry\" \"LightMode\" = \"Always\" } Name \"main\" } } }");
    ASSERT_NE(nullptr, parsed->shader);
    const ShaderTagMap& passTags = parsed->PassState().tags;
    // The outer Transparent wins over the pass's Geometry, and the match between "Queue" and
    // "QUEUE" shows that tag names ignore case.
    EXPECT_EQ(LookupShaderTagID("Transparent"), FindTagValue(passTags, kShaderTagQueue));
    // Within a single block the rule is the reverse: the last value given to a repeated key stays.
    EXPECT_EQ(LookupShaderTagID("B"), FindTagValue(passTags, LookupShaderTagID("Key")));
    EXPECT_EQ(LookupShaderTagID("Always"), FindTagValue(passTags, kShaderTagLightMode));
    // Pass names are stored in upper case.
    EXPECT_EQ("MAIN", parsed->PassState().name);
    // The sub-shader's own tags do not see the pass's.
    EXPECT_EQ(kShaderTagNone, FindTagValue(parsed->shader->subShaders[0]->tags, kShaderTagLightMode));
}

// Lists texts that break the order or the required parts of the grammar, then parses one text that
// uses the optional parts in their allowed places.
TEST(FragmaticParser, TheGrammarRefusesWhatItDoesNotAllow)
{
    using namespace FragmaticParserTestsDetail;
    const char* const refused[] = {
        "Shader \"T\" { SubShader { } }",                  // a sub-shader needs a pass
        "Shader \"T\" { SubShader { Pass { } LOD 100 } }", // no state command after the last pass
        "Shader \"T\" { SubShader { Pass { } } } extra",   // nothing after the shader
        "Shader \"T\" { Category { SubShader { Pass { } } ZWrite Off } }",
        "Shader \"T\" { SubShader { Pass { SetTexture [_A] ZWrite Off } } }",
    };
    for (const char* text : refused)
    {
        SCOPED_TRACE(text);
        auto parsed = Parse(text);
        EXPECT_EQ(nullptr, parsed->shader);
        EXPECT_TRUE(parsed->HasMessage(kSyntaxError));
    }
    auto accepted = Parse("Shader \"T\" { Category { ZWrite Off SubShader { LOD 200 Pass { } UsePass \"A/B\" "
                          "GrabPass { \"_Grab\" Name \"g\" } } } Fallback \"Other\", 2 Dependency \"D\" = \"S\" }");
    ASSERT_NE(nullptr, accepted->shader);
    // Pass, UsePass and GrabPass each add an entry to the same list. The ordinary pass comes
    // first, as PassState needs.
    EXPECT_EQ(3u, accepted->shader->subShaders[0]->passes.size());
    EXPECT_EQ(200, accepted->shader->subShaders[0]->lod);
    // ZWrite Off was given in the category, so this value reached the pass by inheritance.
    EXPECT_EQ(0.0F, accepted->PassState().depthWrite.value);
    EXPECT_EQ("Other", accepted->shader->fallback);
    ASSERT_EQ(1u, accepted->shader->dependencies.size());
}

// Nests categories deeper than the parser's stack allows and expects an orderly error.
TEST(FragmaticParser, DeeplyNestedCategoriesExhaustTheParser)
{
    using namespace FragmaticParserTestsDetail;
    // The braces are never closed. A parser that got through all the levels would report a syntax
    // error at the end of the input, so the message tells the two outcomes apart.
    std::string text = "Shader \"T\" { ";
    for (int i = 0; i < 6000; ++i)
        text += "Category { ";
    auto parsed = Parse(text);
    EXPECT_EQ(nullptr, parsed->shader);
    EXPECT_TRUE(parsed->HasMessage("Parse error: memory exhausted"));
}
