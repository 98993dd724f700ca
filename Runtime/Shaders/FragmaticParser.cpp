/*
 * Turns shader text into a ParserShader by recursive descent with one token of lookahead, and
 * gives null when the text does not parse. ParseShaderText skips a byte order mark and runs a
 * Parser, whose methods test m_Token, move on with Advance and return false as soon as something
 * does not fit. Render state lives on a stack: categories, sub-shaders and passes push a copy,
 * commands change the top entry, and a finished pass keeps a snapshot of it. Programs are gathered
 * in slots shared by the whole parser and moved into the pass when its block closes.
 */
#include "Runtime/Shaders/FragmaticParser.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FragmaticScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderMessages.h"

#include <cmath>
#include <cstring>

namespace Fragmatic
{
namespace FragmaticParserDetail
{
// Nested blocks the parser follows before it gives up with "memory exhausted"; each costs it a
// couple of stack entries of the 10000 it may use.
constexpr int kMaxNesting = 4000;

std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = ToUpperASCII(c);
    return text;
}

// The lengths are compared first, so the loop can index both strings with one counter.
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    }
    return true;
}

// Copies the tags of the block into the state's: a key already there keeps its value.
void MergeTags(ShaderTagMap& into, const ShaderTagMap& block)
{
    // insert leaves an existing key alone, so the first block to set a key decides. Since a block
    // starts from a copy of the outer state, a tag set in a Category wins over the same key in a
    // sub-shader inside it.
    for (const auto& tag : block)
        into.insert(tag);
}

// A method that succeeds leaves m_Token on the first token after its construct, which is where the
// next one starts. A failure leaves the state stack, the nesting count and the slots as they are,
// so a parser that has failed cannot go on. One object parses one text, as Run moves the result
// out.
class Parser
{
public:
    Parser(const char* text, size_t length, size_t start, int renderer, ShaderErrors& errors)
        : m_Scanner(text, length, start, errors), m_Renderer(renderer), m_Errors(errors),
          m_Shader(std::make_unique<ParserShader>())
    {
        // The bottom entry holds the default state. It has to exist before the first block,
        // because State() and PushState() read the last element.
        m_States.emplace_back();
    }

    std::unique_ptr<ParserShader> Run()
    {
        // Fills m_Token, which the parse methods look at before they read anything.
        Advance();
        if (!ParseFile())
        {
            // A null result must come with an error, so one is added here if no method has
            // reported yet.
            if (!m_Reported)
                SyntaxError();
            return nullptr;
        }
        // Problems added straight to m_Errors, such as a refused channel binding or an unknown
        // program kind, do not stop the parse. A shader returned from here can therefore still
        // have errors recorded against it.
        return std::move(m_Shader);
    }

private:
    // --- Tokens -----------------------------------------------------------------------------------
    void Advance() { m_Token = m_Scanner.Next(); }
    bool Is(TokenKind kind) const { return m_Token.kind == kind; }
    bool IsChar(char c) const { return m_Token.kind == kTokenChar && m_Token.code == static_cast<unsigned char>(c); }

    bool SyntaxError() { return Fail("syntax error"); }
    // Reports the first failure and stays silent afterwards, so callers may call SyntaxError again
    // on the way out without adding a second message. The line comes from the scanner, which has
    // already read m_Token.
    bool Fail(const char* message)
    {
        if (!m_Reported)
            m_Errors.AddError(std::string("Parse error: ") + message, m_Scanner.GetLine(), false);
        m_Reported = true;
        return false;
    }

    bool Expect(TokenKind kind)
    {
        if (!Is(kind))
            return SyntaxError();
        Advance();
        return true;
    }
    bool ExpectChar(char c)
    {
        if (!IsChar(c))
            return SyntaxError();
        Advance();
        return true;
    }
    bool TakeString(std::string& out)
    {
        if (!Is(kTokenString))
            return SyntaxError();
        out = m_Token.text;
        Advance();
        return true;
    }
    bool TakeNumber(float& out)
    {
        if (!Is(kTokenNumber))
            return SyntaxError();
        out = m_Token.number;
        Advance();
        return true;
    }
    // Numbers arrive as floats and the conversion cuts towards zero, so 2.9 gives 2. Whole numbers
    // above 16777216 may already have lost precision as floats.
    bool TakeInt(int& out)
    {
        float value = 0;
        if (!TakeNumber(value))
            return false;
        out = int(value);
        return true;
    }
    bool TakeBracketName(std::string& out)
    {
        if (!Is(kTokenBracketName))
            return SyntaxError();
        out = m_Token.text;
        Advance();
        return true;
    }

    // Entering a block; false ("memory exhausted") when blocks nest too deeply.
    bool Enter()
    {
        // Counts the open categories, sub-shaders and passes together. Categories may contain
        // categories, so this is what bounds the recursion: the 4000th open block is accepted and
        // the 4001st fails.
        if (++m_Nesting > kMaxNesting)
            return Fail("memory exhausted");
        return true;
    }
    void Leave() { --m_Nesting; }

    // --- State ------------------------------------------------------------------------------------
    ParserState& State() { return m_States.back(); }
    // The new block starts from everything the outer blocks have set so far. push_back may move
    // the vector's storage, so a reference taken from State() before a push must not be used after
    // it.
    void PushState()
    {
        ParserState copy = m_States.back();
        m_States.push_back(std::move(copy));
    }
    // Throws away what the block changed; whatever has to outlive the block must be copied out
    // first.
    void PopState() { m_States.pop_back(); }

    // A number (the value itself) or a bracketed property name.
    bool ParseValue(ParserValue& out)
    {
        if (Is(kTokenNumber))
        {
            out = ParserValue::Literal(m_Token.number);
            Advance();
            return true;
        }
        if (Is(kTokenBracketName))
        {
            out = ParserValue::Property(FastPropertyName::AssignID(m_Token.text.c_str()));
            Advance();
            return true;
        }
        return SyntaxError();
    }

    // A keyword of the kind (its code), or a bracketed property name.
    bool ParseCodeOrName(TokenKind kind, ParserValue& out)
    {
        // The keyword's code becomes the literal value, so keywords and property names fit in one
        // ParserValue. A plain number matches neither branch, which makes "Cull 2" a syntax error.
        if (Is(kind))
        {
            out = ParserValue::Literal(float(m_Token.code));
            Advance();
            return true;
        }
        if (Is(kTokenBracketName))
        {
            out = ParserValue::Property(FastPropertyName::AssignID(m_Token.text.c_str()));
            Advance();
            return true;
        }
        return SyntaxError();
    }

    bool ParseOnOffOrName(ParserValue& out)
    {
        if (Is(kTokenOn) || Is(kTokenOff))
        {
            out = ParserValue::Literal(Is(kTokenOn) ? 1.0F : 0.0F);
            Advance();
            return true;
        }
        // On and Off are dealt with above, so this call is there for its bracketed-name branch.
        return ParseCodeOrName(kTokenEnd, out);
    }

    bool ParseOnOff(bool& out)
    {
        if (!Is(kTokenOn) && !Is(kTokenOff))
            return SyntaxError();
        out = Is(kTokenOn);
        Advance();
        return true;
    }

    // "(" v, v, v [, v] ")" or one bracketed name for the whole colour.
    bool ParseColor(ParserColor& out)
    {
        // Starts from the defaults because out may hold a colour inherited from an outer block.
        // Otherwise an old nameID would still claim the whole colour, and an alpha left out would
        // keep its old value instead of 1.
        out = ParserColor();
        if (Is(kTokenBracketName))
        {
            out.nameID = FastPropertyName::AssignID(m_Token.text.c_str());
            Advance();
            return true;
        }
        if (!ExpectChar('('))
            return false;
        for (int i = 0; i < 3; ++i)
        {
            // Components are parsed one by one, so literals and properties can be mixed: (0.5,
            // [_Glow], 0) gives a literal, a property, a literal and the default alpha of 1.
            if ((i > 0 && !ExpectChar(',')) || !ParseValue(out.rgba[i]))
                return false;
        }
        if (IsChar(','))
        {
            Advance();
            if (!ParseValue(out.rgba[3]))
                return false;
        }
        return ExpectChar(')');
    }

    // "(" n, n, n [, n] ")": four numbers, the fourth 1 when left out.
    bool ParseNumberTuple(float values[4])
    {
        values[3] = 1.0F;
        if (!ExpectChar('('))
            return false;
        for (int i = 0; i < 3; ++i)
        {
            // Takes plain numbers where ParseColor takes values, so a default in the Properties
            // block cannot refer to another property.
            if ((i > 0 && !ExpectChar(',')) || !TakeNumber(values[i]))
                return false;
        }
        if (IsChar(','))
        {
            Advance();
            if (!TakeNumber(values[3]))
                return false;
        }
        return ExpectChar(')');
    }

    // --- File and body ----------------------------------------------------------------------------
    bool ParseFile()
    {
        if (!Expect(kTokenShader) || !Is(kTokenString))
            return SyntaxError();
        m_Shader->name = m_Token.text;
        SetCurrentShaderName(m_Shader->name.c_str());
        Advance();
        if (!ExpectChar('{'))
            return false;
        // Properties can come just once and before everything else: ParseBodyItems does not know
        // the keyword, so the block is a syntax error after a SubShader.
        if (Is(kTokenProperties) && !ParseProperties())
            return false;
        if (!ParseBodyItems() || !ExpectChar('}'))
            return false;
        // Text after the closing brace is refused, even when the shader itself was complete.
        return Is(kTokenEnd) || SyntaxError();
    }

    // Parses the body of the shader and of a Category alike, which is how categories nest. It
    // stops on the '}' and leaves it for the caller. The end of the text is not an item, so an
    // unclosed block fails in the default case and does not loop.
    bool ParseBodyItems()
    {
        while (!IsChar('}'))
        {
            bool ok = false;
            switch (m_Token.kind)
            {
                case kTokenSubShader: ok = ParseSubShader(); break;
                case kTokenCategory: ok = ParseCategory(); break;
                case kTokenFallback: ok = ParseFallback(); break;
                case kTokenDependency:
                {
                    Advance();
                    std::string dependency, shader;
                    ok = TakeString(dependency) && ExpectChar('=') && TakeString(shader);
                    if (ok)
                        m_Shader->dependencies.emplace_back(dependency, shader);
                    break;
                }
                case kTokenCustomEditor:
                    Advance();
                    // A second CustomEditor replaces the first, while dependencies add up in text
                    // order.
                    ok = TakeString(m_Shader->customEditor);
                    break;
                default: return SyntaxError();
            }
            if (!ok)
                return false;
        }
        return true;
    }

    bool ParseFallback()
    {
        Advance();
        if (Is(kTokenOff))
        {
            m_Shader->fallbackOff = true;
            Advance();
            return true;
        }
        if (!TakeString(m_Shader->fallback))
            return false;
        // A number after the fallback name is accepted and dropped.
        if (IsChar(','))
        {
            Advance();
            float ignored = 0;
            return TakeNumber(ignored);
        }
        return true;
    }

    bool ParseCategory()
    {
        Advance();
        if (!ExpectChar('{') || !Enter())
            return false;
        PushState();
        // State commands have to come before the first nested item. ParseBodyItems does not accept
        // them, so a Cull after a SubShader inside the Category is a syntax error.
        while (IsStateCommand())
        {
            if (!ParseStateCommand())
                return false;
        }
        if (!ParseBodyItems() || !ExpectChar('}'))
            return false;
        // The pop comes after the nested items, which have by now copied the category's state.
        PopState();
        Leave();
        return true;
    }

    bool ParseSubShader()
    {
        Advance();
        if (!ExpectChar('{') || !Enter())
            return false;
        PushState();
        auto subShader = std::make_unique<ParserSubShader>();
        bool lastWasPass = false;
        // Commands and passes may alternate. A pass copies the state as it stands when it begins,
        // so a Cull written between two passes affects the second and not the first.
        while (!IsChar('}'))
        {
            if (Is(kTokenPass) || Is(kTokenGrabPass) || Is(kTokenUsePass))
            {
                std::unique_ptr<ParserBasePass> pass;
                if (!ParseAnyPass(pass))
                    return false;
                subShader->passes.push_back(std::move(pass));
                lastWasPass = true;
                continue;
            }
            if (!IsStateCommand() || !ParseStateCommand())
                return m_Reported ? false : SyntaxError();
            lastWasPass = false;
        }
        // At least one pass, and no state command after the last one.
        if (!lastWasPass)
            return SyntaxError();
        Advance();
        // Read from the state after the last pass and before PopState, which would bring back the
        // outer values. Tags and LOD set in an enclosing Category therefore count too, unless the
        // LOD is set again here.
        subShader->tags = State().tags;
        subShader->lod = State().lod;
        m_Shader->subShaders.push_back(std::move(subShader));
        PopState();
        Leave();
        return true;
    }

    bool ParseAnyPass(std::unique_ptr<ParserBasePass>& out)
    {
        if (Is(kTokenUsePass))
        {
            Advance();
            std::string reference;
            if (!TakeString(reference))
                return false;
            out = std::make_unique<ParserUsePass>(reference);
            return true;
        }
        if (Is(kTokenGrabPass))
            return ParseGrabPass(out);
        return ParsePass(out);
    }

    bool ParseGrabPass(std::unique_ptr<ParserBasePass>& out)
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        auto grab = std::make_unique<ParserGrabPass>();
        // No state is pushed for a grab pass. Its tags go into the pass object, so tags from the
        // sub-shader or a Category do not reach it, and Name, Tags and a texture name are the
        // whole of what it accepts. An empty block is valid.
        while (!IsChar('}'))
        {
            if (Is(kTokenTags))
            {
                Advance();
                ShaderTagMap block;
                if (!ParseTagBlock(block))
                    return false;
                MergeTags(grab->tags, block);
            }
            else if (Is(kTokenName))
            {
                Advance();
                std::string name;
                if (!TakeString(name))
                    return false;
                grab->name = ToUpper(name);
            }
            else if (Is(kTokenString))
            {
                grab->textureName = m_Token.text;
                Advance();
            }
            else
                return SyntaxError();
        }
        Advance();
        out = std::move(grab);
        return true;
    }

    // Destroys the programs still held from before; ParsePass calls this so that a pass starts
    // with empty slots.
    void ClearProgramSlots()
    {
        for (auto& slot : m_Slots)
            slot.reset();
    }

    bool ParsePass(std::unique_ptr<ParserBasePass>& out)
    {
        Advance();
        if (!ExpectChar('{') || !Enter())
            return false;
        PushState();
        // Program counts as a state command and is therefore accepted outside a pass too. Without
        // this step a program left in a slot that way would be moved into the next pass.
        ClearProgramSlots();
        auto pass = std::make_unique<ParserPass>();
        // The order inside a pass is fixed: state commands, with programs among them, and then the
        // SetTexture stages. A command after the first SetTexture meets the check for '}' and
        // fails.
        while (IsStateCommand())
        {
            if (!ParseStateCommand())
                return false;
        }
        while (Is(kTokenSetTexture))
        {
            ParserTextureStage stage;
            if (!ParseTextureStage(stage))
                return false;
            pass->textureStages.push_back(stage);
        }
        if (!ExpectChar('}'))
            return false;
        // The snapshot has to be taken before PopState drops the pass's own changes. It holds the
        // inherited values as well, so the pass can be read without its parents.
        pass->state = State();
        // Moving leaves the parser's slots null again. A stage without a program stays null in the
        // pass, so users of the array must test for that.
        for (int i = 0; i < kParserProgramSlotCount; ++i)
            pass->programs[i] = std::move(m_Slots[i]);
        PopState();
        Leave();
        out = std::move(pass);
        return true;
    }

    // { key = value } with identifiers or strings on both sides; a later equal key wins.
    bool ParseTagBlock(ShaderTagMap& block)
    {
        if (!ExpectChar('{'))
            return false;
        while (!IsChar('}'))
        {
            const TokenKind kind = m_Token.kind;
            if (kind != kTokenIdentifier && kind != kTokenString)
                return SyntaxError();
            const std::string key = m_Token.text;
            Advance();
            // Both sides must be the same kind of token: two strings or two identifiers pass,
            // while a string key with an identifier value is a syntax error.
            if (!ExpectChar('=') || !Is(kind))
                return SyntaxError();
            // The block is collected on its own because two rules apply. Inside it the last equal
            // key wins, while MergeTags keeps what earlier blocks set: { "A" = "1" "A" = "2" }
            // followed by a second block with "A" = "3" ends with "2".
            block[LookupShaderTagID(key.c_str())] = LookupShaderTagID(m_Token.text.c_str());
            Advance();
        }
        Advance();
        return true;
    }

    // --- Properties -------------------------------------------------------------------------------
    bool ParseProperties()
    {
        Advance();
        if (!ExpectChar('{'))
            return false;
        while (!IsChar('}'))
        {
            if (!ParseProperty())
                return false;
        }
        Advance();
        return true;
    }

    bool ParseProperty()
    {
        ParserProperty property;
        while (Is(kTokenBracketName))
        {
            // The position is the bit number used in ParserPropertyFlags, so the two orders must
            // match: HDR is entry 4 and sets 1 << 4, which is 16. The comparison ignores case.
            static const char* const kFlagNames[] = {
                "HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma"};
            int flag = -1;
            for (int i = 0; i < 6; ++i)
            {
                if (EqualsIgnoringCase(m_Token.text, kFlagNames[i]))
                    flag = i;
            }
            // sRGB is a second spelling of Gamma and sets the same bit, 1 << 5.
            if (EqualsIgnoringCase(m_Token.text, "sRGB"))
                flag = 5;
            if (flag >= 0)
                property.flags |= 1 << flag;
            else
                property.attributes.push_back(m_Token.text);
            Advance();
        }
        if (!Is(kTokenIdentifier))
            return SyntaxError();
        property.name = m_Token.text;
        Advance();
        if (!ExpectChar('(') || !TakeString(property.description) || !ExpectChar(','))
            return false;

        // Kept in a local because Advance overwrites m_Token, while the form of the default after
        // '=' still depends on the type.
        const TokenKind kind = m_Token.kind;
        float rangeMin = 0, rangeMax = 0;
        switch (kind)
        {
            case kTokenColor: property.kind = kParserPropertyColor; break;
            case kTokenVector: property.kind = kParserPropertyVector; break;
            case kTokenFloat: property.kind = kParserPropertyFloat; break;
            case kTokenRange: property.kind = kParserPropertyRange; break;
            case kTokenTextureDimension:
                property.kind = kParserPropertyTexture;
                property.textureDimension = m_Token.code;
                break;
            default: return SyntaxError();
        }
        Advance();
        // Range is the one type with arguments of its own. The bounds wait in locals until the
        // default has been read, because the default comes first in values.
        if (kind == kTokenRange &&
            !(ExpectChar('(') && TakeNumber(rangeMin) && ExpectChar(',') && TakeNumber(rangeMax) && ExpectChar(')')))
            return false;
        if (!ExpectChar(')') || !ExpectChar('='))
            return false;

        switch (kind)
        {
            case kTokenColor:
            case kTokenVector:
                if (!ParseNumberTuple(property.values))
                    return false;
                break;
            case kTokenFloat:
                // A Float with its default in parentheses is turned into a vector here, overriding
                // the kind set from the type keyword: Float with (1, 2, 3) is stored as the vector
                // 1, 2, 3, 1.
                if (IsChar('('))
                {
                    property.kind = kParserPropertyVector;
                    if (!ParseNumberTuple(property.values))
                        return false;
                }
                else if (!TakeNumber(property.values[0]))
                    return false;
                break;
            case kTokenRange:
                if (!TakeNumber(property.values[0]))
                    return false;
                // Range(0, 2) with a default of 0.5 is stored as 0.5, 0, 2. The numbers are taken
                // as written, without clamping the default to the bounds.
                property.values[1] = rangeMin;
                property.values[2] = rangeMax;
                break;
            default:
                if (!TakeString(property.defaultTextureName))
                    return false;
                if (IsChar('{') && !ParseTextureOptions())
                    return false;
                break;
        }
        m_Shader->properties.push_back(std::move(property));
        return true;
    }

    // Nothing in this block is stored. Dimension and lightmap keywords are passed over silently,
    // TexGen and Matrix add a message, and anything else is a syntax error.
    bool ParseTextureOptions()
    {
        Advance();
        while (!IsChar('}'))
        {
            if (Is(kTokenTextureDimension) || Is(kTokenLightmapMode))
                Advance();
            else if (Is(kTokenTexGen))
            {
                Advance();
                if (!Expect(kTokenTexGenMode))
                    return false;
                m_Errors.AddError("Fixed function TexGen used; it doesn't do anything now", m_Scanner.GetLine(), true);
            }
            else if (Is(kTokenMatrix))
            {
                Advance();
                std::string name;
                if (!TakeBracketName(name))
                    return false;
                WarnTextureMatrix(name);
            }
            else
                return SyntaxError();
        }
        Advance();
        return true;
    }

    // Used for texture properties and for texture stages. It just adds a message, and the parse
    // goes on.
    void WarnTextureMatrix(const std::string& name)
    {
        m_Errors.AddError(
            FormatString("Fixed function texture matrix '%s' used; they don't do anything now", name.c_str()),
            m_Scanner.GetLine(), true);
    }

    // --- Texture stages ---------------------------------------------------------------------------
    bool ParseTextureStage(ParserTextureStage& stage)
    {
        Advance();
        std::string name;
        if (!TakeBracketName(name))
            return false;
        stage.textureNameID = FastPropertyName::AssignID(name.c_str());
        // The block is optional: a stage with nothing but a texture name keeps its default
        // combiners, whose sources are all -1.
        if (!IsChar('{'))
            return true;
        Advance();
        while (!IsChar('}'))
        {
            if (Is(kTokenConstantColor))
            {
                Advance();
                if (!ParseColor(stage.constantColor))
                    return false;
                stage.hasConstantColor = true;
            }
            else if (Is(kTokenCombine))
            {
                Advance();
                if (!ParseCombiner(stage.colorCombiner))
                    return false;
                // Alpha takes over the colour combiner, unless a comma and a second combiner
                // follow and replace it.
                stage.alphaCombiner = stage.colorCombiner;
                if (IsChar(','))
                {
                    Advance();
                    if (!ParseCombiner(stage.alphaCombiner))
                        return false;
                    // Source codes 0 to 3 in a separate alpha combiner move to 4 to 7, so 1
                    // becomes 5. The unused -1 and the codes from 8 up, made by "one -", stay as
                    // they are. The copy taken from the colour combiner is not shifted.
                    for (int& source : stage.alphaCombiner.sources)
                    {
                        if (source >= 0 && source < 4)
                            source += 4;
                    }
                }
            }
            else if (Is(kTokenMatrix))
            {
                Advance();
                std::string matrix;
                if (!TakeBracketName(matrix))
                    return false;
                // This name is the one matrix that leaves a mark on the stage; other names just
                // add the message.
                if (matrix == "orvex_LightmapMatrix")
                    stage.usesLightmapMatrix = true;
                else
                    WarnTextureMatrix(matrix);
            }
            else
                return SyntaxError();
        }
        Advance();
        return true;
    }

    bool ParseCombinerSource(int& source)
    {
        if (Is(kTokenOne))
        {
            Advance();
            // "one - source" is stored as the source's code plus 8, so code 2 becomes 10. This
            // keeps inverted sources apart from plain ones in a single int.
            if (!ExpectChar('-') || !Is(kTokenCombinerSource))
                return SyntaxError();
            source = 8 + m_Token.code; // one minus the source
            Advance();
            return true;
        }
        if (!Is(kTokenCombinerSource))
            return SyntaxError();
        source = m_Token.code;
        Advance();
        return true;
    }

    // The message does not end the parse: ParseCombiner still reads the remaining sources and
    // stores the form.
    void WarnRemovedCombiner(const char* form)
    {
        m_Errors.AddError(FormatString("Support for SetTexture combiner %s has been removed", form),
                          m_Scanner.GetLine(), true);
    }

    bool ParseCombiner(ParserCombiner& combiner)
    {
        combiner = ParserCombiner();
        if (!ParseCombinerSource(combiner.sources[0]))
            return false;
        // The form is 0 for a single source, 1 to 3 for '*', '+' and '-', 4 and 5 for the two dot3
        // operators and 6 for lerp. The tokens that follow can still change 2 into 7, and 1 into
        // 8, 9 or 10.
        int form = 0;
        if (IsChar('*'))
            form = 1;
        else if (IsChar('+'))
            form = 2;
        else if (IsChar('-'))
            form = 3;
        else if (Is(kTokenDot3))
            form = 4;
        else if (Is(kTokenDot3rgba))
            form = 5;
        else if (Is(kTokenLerp))
            form = 6;
        if (form != 0)
        {
            Advance();
            // The scanner's '+' and '-' are separate tokens here, so the two-sign operator shows
            // itself after the first sign has been taken.
            if (form == 2 && IsChar('-'))
            {
                Advance();
                form = 7;
                WarnRemovedCombiner("+-");
            }
            else if (form == 4)
                WarnRemovedCombiner("dot3");
            else if (form == 5)
                WarnRemovedCombiner("dot3rgba");
            else if (form == 6)
            {
                int lerpSource = 0;
                if (!ExpectChar('(') || !ParseCombinerSource(lerpSource) || !ExpectChar(')'))
                    return false;
                // The source in parentheses goes into the last place although it is written
                // second: a lerp (b) c gives the sources a, c, b.
                combiner.sources[2] = lerpSource;
            }
            if (!ParseCombinerSource(combiner.sources[1]))
                return false;
            // A product may take a third source: a * b + c is form 8, a * b - c is form 9 and a *
            // b +- c is form 10. Other forms stop at two sources, apart from lerp, whose third was
            // read above.
            if (form == 1 && (IsChar('+') || IsChar('-')))
            {
                const bool minus = IsChar('-');
                Advance();
                if (minus)
                {
                    form = 9;
                    WarnRemovedCombiner("*-");
                }
                else if (IsChar('-'))
                {
                    Advance();
                    form = 10;
                    WarnRemovedCombiner("*+-");
                }
                else
                    form = 8;
                if (!ParseCombinerSource(combiner.sources[2]))
                    return false;
            }
        }
        combiner.form = form;
        // The modifier comes after the whole expression and covers all of it; without one it stays
        // 1.
        if (Is(kTokenDouble) || Is(kTokenQuad))
        {
            combiner.modifier = Is(kTokenDouble) ? 2 : 4;
            Advance();
        }
        return true;
    }

    // --- State commands ---------------------------------------------------------------------------
    bool IsStateCommand() const
    {
        // This list and the switch in ParseStateCommand must agree. A keyword missing here is not
        // taken as a command and so does not reach the switch, and one missing there ends in a
        // syntax error.
        switch (m_Token.kind)
        {
            case kTokenLOD:
            case kTokenName:
            case kTokenTags:
            case kTokenBindChannels:
            case kTokenMaterial:
            case kTokenFog:
            case kTokenColor:
            case kTokenLighting:
            case kTokenSeparateSpecular:
            case kTokenAlphaToMask:
            case kTokenZWrite:
            case kTokenZTest:
            case kTokenAlphaTest:
            case kTokenColorMaterial:
            case kTokenColorMask:
            case kTokenCull:
            case kTokenBlend:
            case kTokenBlendOp:
            case kTokenStencil:
            case kTokenOffset:
            case kTokenGpuProgramID:
            case kTokenProgram: return true;
            default: return false;
        }
    }

    bool ParseStateCommand()
    {
        // The command is remembered before Advance replaces it, so the cases below start with
        // m_Token on the first argument.
        const TokenKind command = m_Token.kind;
        Advance();
        ParserState& state = State();
        switch (command)
        {
            case kTokenLOD: return TakeInt(state.lod);
            case kTokenName:
            {
                std::string name;
                if (!TakeString(name))
                    return false;
                // Stored in upper case, as grab pass names are, so two spellings that differ in
                // ASCII case become the same name.
                State().name = ToUpper(name);
                return true;
            }
            case kTokenTags:
            {
                ShaderTagMap block;
                if (!ParseTagBlock(block))
                    return false;
                // Adds to the tags inherited from the outer blocks and those set earlier in this
                // one; it does not replace the map.
                MergeTags(State().tags, block);
                return true;
            }
            case kTokenBindChannels: return ParseBindChannels();
            case kTokenMaterial: return ParseMaterialBlock();
            case kTokenFog: return ParseFogBlock();
            case kTokenStencil: return ParseStencilBlock();
            case kTokenColor: return ParseColor(state.constantColor);
            case kTokenLighting: return ParseOnOff(state.lighting);
            case kTokenSeparateSpecular: return ParseOnOff(state.separateSpecular);
            case kTokenAlphaToMask: return ParseOnOffOrName(state.alphaToMask);
            case kTokenZWrite: return ParseOnOffOrName(state.depthWrite);
            case kTokenZTest:
                // On is stored as 4, the value a fresh ParserState starts with, and Off as 0.
                if (Is(kTokenOn) || Is(kTokenOff))
                {
                    state.depthTest = ParserValue::Literal(Is(kTokenOn) ? 4.0F : 0.0F);
                    Advance();
                    return true;
                }
                return ParseCodeOrName(kTokenComparison, state.depthTest);
            case kTokenAlphaTest:
                if (Is(kTokenOff))
                {
                    state.alphaTestFunction = 0;
                    Advance();
                    return true;
                }
                if (Is(kTokenOn) || Is(kTokenComparison) || Is(kTokenBracketName))
                {
                    state.alphaTestFunction = Is(kTokenOn) ? 4 : Is(kTokenComparison) ? m_Token.code : 0;
                    Advance();
                    // Off stands alone, while the other forms need a reference after them, given
                    // as a number or a property name.
                    return ParseValue(State().alphaTestReference);
                }
                return SyntaxError();
            case kTokenColorMaterial:
                if (!Is(kTokenColorMaterialMode))
                    return SyntaxError();
                state.colorMaterialMode = m_Token.code;
                Advance();
                return true;
            case kTokenColorMask:
                // Off is tested first because it has a token kind of its own, which
                // ParseCodeOrName would refuse. Cull and Blend do the same.
                if (Is(kTokenOff))
                {
                    state.colorMask = ParserValue::Literal(0);
                    Advance();
                    return true;
                }
                return ParseCodeOrName(kTokenColorMaskRun, state.colorMask);
            case kTokenCull:
                if (Is(kTokenOff))
                {
                    state.cull = ParserValue::Literal(0);
                    Advance();
                    return true;
                }
                return ParseCodeOrName(kTokenCullMode, state.cull);
            case kTokenBlend:
                if (Is(kTokenOff))
                {
                    // Off writes the default factors, 1 and 0, and does so for colour and alpha,
                    // which undoes blending inherited from an outer block. The blend operations
                    // are left untouched.
                    state.blendSource = state.blendSourceAlpha = ParserValue::Literal(1);
                    state.blendDestination = state.blendDestinationAlpha = ParserValue::Literal(0);
                    Advance();
                    return true;
                }
                if (!ParseCodeOrName(kTokenBlendFactor, State().blendSource) ||
                    !ParseCodeOrName(kTokenBlendFactor, State().blendDestination))
                    return false;
                // With two factors alpha uses the same pair; with a comma it gets its own. The
                // copy is needed in the short form too, or alpha factors inherited from an outer
                // block would stay in force.
                if (!IsChar(','))
                {
                    State().blendSourceAlpha = State().blendSource;
                    State().blendDestinationAlpha = State().blendDestination;
                    return true;
                }
                Advance();
                return ParseCodeOrName(kTokenBlendFactor, State().blendSourceAlpha) &&
                       ParseCodeOrName(kTokenBlendFactor, State().blendDestinationAlpha);
            case kTokenBlendOp:
                if (!ParseCodeOrName(kTokenBlendOperation, state.blendOperation))
                    return false;
                if (!IsChar(','))
                {
                    // As with Blend, alpha follows the colour operation when it is not given, so
                    // that an inherited alpha operation does not linger.
                    State().blendOperationAlpha = State().blendOperation;
                    return true;
                }
                Advance();
                return ParseCodeOrName(kTokenBlendOperation, State().blendOperationAlpha);
            case kTokenOffset:
                // && runs from left to right and stops at the first failure, so the calls read
                // factor, comma and units in text order.
                return ParseValue(state.offsetFactor) && ExpectChar(',') && ParseValue(State().offsetUnits);
            case kTokenGpuProgramID: return TakeInt(state.gpuProgramID);
            // The program goes into m_Slots and not into the state, so it is not copied down to
            // nested blocks as the render state is.
            case kTokenProgram: return ParseProgram();
            default: return SyntaxError();
        }
    }

    bool ParseBindChannels()
    {
        if (!ExpectChar('{'))
            return false;
        // The test comes last, so the block needs at least one Bind; an empty one is a syntax
        // error.
        do
        {
            std::string source;
            if (!Expect(kTokenBind) || !TakeString(source) || !ExpectChar(',') || !Is(kTokenChannelTarget))
                return SyntaxError();
            // The result is not used: a refused pair adds its error and is left out, and the block
            // goes on. Accepted pairs add to the channels inherited from the outer state.
            CheckChannelBinding(ParserSourceChannelFromName(source.c_str()), m_Token.code, m_Errors, State().channels);
            Advance();
        } while (!IsChar('}'));
        Advance();
        return true;
    }

    bool ParseMaterialBlock()
    {
        if (!ExpectChar('{'))
            return false;
        // The items are read into a pushed copy of the current state. Those left out keep the
        // outer value there, so copying all five back after the '}' does not disturb them.
        PushState();
        while (!IsChar('}'))
        {
            const TokenKind item = m_Token.kind;
            Advance();
            ParserState& state = State();
            bool ok = false;
            switch (item)
            {
                case kTokenDiffuse: ok = ParseColor(state.materialDiffuse); break;
                case kTokenAmbient: ok = ParseColor(state.materialAmbient); break;
                case kTokenSpecular: ok = ParseColor(state.materialSpecular); break;
                case kTokenEmission: ok = ParseColor(state.materialEmission); break;
                case kTokenShininess: ok = ParseValue(state.shininess); break;
                default: return SyntaxError();
            }
            if (!ok)
                return false;
        }
        Advance();
        // A full copy and not a reference, because PopState destroys the state it is read from.
        const ParserState block = State();
        PopState();
        ParserState& state = State();
        // An item added to the switch above needs a line here as well, or its value is lost with
        // the popped state.
        state.materialDiffuse = block.materialDiffuse;
        state.materialAmbient = block.materialAmbient;
        state.materialSpecular = block.materialSpecular;
        state.materialEmission = block.materialEmission;
        state.shininess = block.shininess;
        return true;
    }

    bool ParseFogBlock()
    {
        if (!ExpectChar('{'))
            return false;
        // Works like the Material block: items go into a pushed copy, and the fog fields are
        // copied out after the closing brace.
        PushState();
        while (!IsChar('}'))
        {
            const TokenKind item = m_Token.kind;
            Advance();
            ParserState& state = State();
            bool ok = false;
            switch (item)
            {
                // Inside this block Color means the fog colour; as a state command the same
                // keyword sets constantColor.
                case kTokenColor: ok = ParseColor(state.fogColor); break;
                case kTokenMode:
                    ok = Is(kTokenFogMode);
                    if (ok)
                    {
                        state.fogMode = m_Token.code;
                        Advance();
                    }
                    break;
                case kTokenDensity: ok = ParseValue(state.fogDensity); break;
                case kTokenRange:
                    // State() is asked again for the end value, which gives the same top entry, as
                    // ParseValue pushes nothing.
                    ok = ParseValue(state.fogStart) && ExpectChar(',') && ParseValue(State().fogEnd);
                    break;
                default: return SyntaxError();
            }
            // A wrong token after Mode makes ok false without a message, unlike the other items,
            // so the error is raised here. If one of the parse methods has already reported, false
            // is enough.
            if (!ok)
                return m_Reported ? false : SyntaxError();
        }
        Advance();
        const ParserState block = State();
        PopState();
        ParserState& state = State();
        state.fogColor = block.fogColor;
        state.fogMode = block.fogMode;
        state.fogDensity = block.fogDensity;
        state.fogStart = block.fogStart;
        state.fogEnd = block.fogEnd;
        return true;
    }

    bool ParseStencilBlock()
    {
        if (!ExpectChar('{'))
            return false;
        // Same scheme as the Material block, with a copy that is read back field by field at the
        // end.
        PushState();
        while (!IsChar('}'))
        {
            const TokenKind item = m_Token.kind;
            Advance();
            ParserState& state = State();
            bool ok = false;
            switch (item)
            {
                case kTokenRef: ok = ParseValue(state.stencilReference); break;
                case kTokenReadMask: ok = ParseValue(state.stencilReadMask); break;
                case kTokenWriteMask: ok = ParseValue(state.stencilWriteMask); break;
                // The plain items write to the stencil group alone. The Front and Back items have
                // groups of their own, so setting Comp leaves stencilFront and stencilBack as they
                // were.
                case kTokenComp: ok = ParseCodeOrName(kTokenComparison, state.stencil.comparison); break;
                case kTokenStencilPass: ok = ParseCodeOrName(kTokenStencilOperation, state.stencil.pass); break;
                case kTokenFail: ok = ParseCodeOrName(kTokenStencilOperation, state.stencil.fail); break;
                case kTokenZFail: ok = ParseCodeOrName(kTokenStencilOperation, state.stencil.depthFail); break;
                case kTokenCompFront: ok = ParseCodeOrName(kTokenComparison, state.stencilFront.comparison); break;
                case kTokenPassFront: ok = ParseCodeOrName(kTokenStencilOperation, state.stencilFront.pass); break;
                case kTokenFailFront: ok = ParseCodeOrName(kTokenStencilOperation, state.stencilFront.fail); break;
                case kTokenZFailFront:
                    ok = ParseCodeOrName(kTokenStencilOperation, state.stencilFront.depthFail);
                    break;
                case kTokenCompBack: ok = ParseCodeOrName(kTokenComparison, state.stencilBack.comparison); break;
                case kTokenPassBack: ok = ParseCodeOrName(kTokenStencilOperation, state.stencilBack.pass); break;
                case kTokenFailBack: ok = ParseCodeOrName(kTokenStencilOperation, state.stencilBack.fail); break;
                case kTokenZFailBack: ok = ParseCodeOrName(kTokenStencilOperation, state.stencilBack.depthFail); break;
                default: return SyntaxError();
            }
            if (!ok)
                return false;
        }
        Advance();
        const ParserState block = State();
        PopState();
        ParserState& state = State();
        // The six fields are the ones this block can change, so nothing else has to be carried
        // over from the copy.
        state.stencilReference = block.stencilReference;
        state.stencilReadMask = block.stencilReadMask;
        state.stencilWriteMask = block.stencilWriteMask;
        state.stencil = block.stencil;
        state.stencilFront = block.stencilFront;
        state.stencilBack = block.stencilBack;
        return true;
    }

    // --- Programs ---------------------------------------------------------------------------------
    bool ParseProgram()
    {
        std::string kind;
        if (!TakeString(kind))
            return false;
        // The index is the program slot, as in ParserPass. The search starts at 1 and keeps 0 for
        // "not found".
        static const char* const kSlotNames[kParserProgramSlotCount] = {"", "vp", "fp", "gp", "hp", "dp"};
        int slot = 0;
        for (int i = 1; i < kParserProgramSlotCount; ++i)
        {
            if (kind == kSlotNames[i])
                slot = i;
        }
        // Neither problem ends the parse. The block is still read to its closing brace so that the
        // parser stays in step with the text.
        if (slot == 0)
            m_Errors.AddError("Shader program had errors", m_Scanner.GetLine(), false);
        else if (m_Slots[slot] != nullptr)
            m_Errors.AddError(FormatString("Shader program of type '%s' already exists", kind.c_str()),
                              m_Scanner.GetLine(), false);
        if (!ExpectChar('{'))
            return false;
        auto program = std::make_unique<ParserProgram>();
        while (Is(kTokenSubProgram))
        {
            if (!ParseSubProgram(*program))
                return false;
        }
        if (!ExpectChar('}'))
            return false;
        // A program of unknown kind is dropped here, and a repeated one replaces the earlier
        // program. A block without sub-programs still fills its slot, so a program that is not
        // null may have an empty list.
        if (slot != 0)
            m_Slots[slot] = std::move(program);
        return true;
    }

    bool ParseSubProgram(ParserProgram& program)
    {
        Advance();
        auto subProgram = std::make_unique<ParserSubProgram>();
        if (Is(kTokenString))
        {
            subProgram->platform = m_Token.text;
            Advance();
        }
        // The answer is known before the block, but the block must be parsed in any case to get
        // past it. Syntax errors in a sub-program for another renderer therefore fail the whole
        // shader too.
        const bool wanted = SubProgramWantedOnRenderer(m_Renderer, subProgram->platform.c_str());
        if (!ExpectChar('{'))
            return false;
        while (!IsChar('}'))
        {
            if (!ParseSubProgramItem(*subProgram))
                return false;
        }
        Advance();
        // An unwanted sub-program is simply not stored, and its object is destroyed on return.
        if (wanted)
            program.subPrograms.push_back(std::move(subProgram));
        return true;
    }

    enum ColumnsForm
    {
        kNoColumns,       // one column
        kOptionalColumns, // four when left out
        kRequiredColumns,
    };

    // location [name] (columns): a float or vector parameter.
    bool ParseParameter(std::vector<ParserVectorParam>& into, int dataType, ColumnsForm form)
    {
        // The column count starts at its default, 1 for scalars and 4 for vectors, and is
        // overwritten if the text gives one.
        ParserVectorParam param{std::string(), dataType, 0, form == kNoColumns ? 1 : 4};
        if (!TakeInt(param.location) || !TakeBracketName(param.name))
            return false;
        // No sub-program item starts with a number, so a number here must be the column count:
        // Vector 3 [_Tint] has 4 columns, Vector 3 [_Tint] 2 has 2.
        if ((form == kRequiredColumns || (form == kOptionalColumns && Is(kTokenNumber))) && !TakeInt(param.columns))
            return false;
        into.push_back(param);
        return true;
    }

    bool ParseSubProgramItem(ParserSubProgram& sub)
    {
        const TokenKind item = m_Token.kind;
        // Handled before Advance, because the text and its byte range are taken from the current
        // token. A second string in the same sub-program replaces the first, range included.
        if (item == kTokenString)
        {
            sub.programText = m_Token.text;
            sub.textBegin = m_Token.begin;
            sub.textEnd = m_Token.end;
            Advance();
            return true;
        }
        Advance();
        switch (item)
        {
            case kTokenGpuProgramIndex: return TakeInt(sub.gpuProgramIndex);
            case kTokenBind:
            {
                std::string source;
                if (!TakeString(source) || !Is(kTokenChannelTarget))
                    return SyntaxError();
                // Goes straight to Bind without CheckChannelBinding, so the pair is limited by
                // Bind's own range tests and no error is added. Unlike BindChannels, this form has
                // no comma between the two.
                sub.channels.Bind(ParserSourceChannelFromName(source.c_str()), m_Token.code);
                Advance();
                return true;
            }
            // The scalar and vector forms of a type share its data type number. Float vectors may
            // leave out the column count; the other types must give it.
            case kTokenFloat: return ParseParameter(sub.vectors, 0, kNoColumns);
            case kTokenVector: return ParseParameter(sub.vectors, 0, kOptionalColumns);
            case kTokenScalarInt: return ParseParameter(sub.vectors, 1, kNoColumns);
            case kTokenVectorInt: return ParseParameter(sub.vectors, 1, kRequiredColumns);
            case kTokenScalarBool: return ParseParameter(sub.vectors, 2, kNoColumns);
            case kTokenVectorBool: return ParseParameter(sub.vectors, 2, kRequiredColumns);
            case kTokenScalarHalf: return ParseParameter(sub.vectors, 3, kNoColumns);
            case kTokenVectorHalf: return ParseParameter(sub.vectors, 3, kRequiredColumns);
            case kTokenScalarShort: return ParseParameter(sub.vectors, 4, kNoColumns);
            case kTokenVectorShort: return ParseParameter(sub.vectors, 4, kRequiredColumns);
            case kTokenMatrix:
            case kTokenMatrixHalf:
            {
                // Starts with 4 rows, which a number after the name replaces. The data type is 0
                // for the float matrix and 3 for the half one.
                ParserMatrixParam param{std::string(), item == kTokenMatrix ? 0 : 3, 0, 4};
                if (!TakeInt(param.location) || !TakeBracketName(param.name))
                    return false;
                if (Is(kTokenNumber) && !TakeInt(param.rows))
                    return false;
                sub.matrices.push_back(param);
                return true;
            }
            case kTokenSetTexture:
            {
                // Without a unit in the text, unit and sampler are the count of textures so far,
                // so the third texture gets 2 for both.
                ParserTextureBinding binding{std::string(), int(sub.textures.size()), 5, int(sub.textures.size())};
                if (Is(kTokenNumber))
                {
                    if (!TakeInt(binding.unit) || !TakeBracketName(binding.name) || !Is(kTokenTextureDimension))
                        return SyntaxError();
                    binding.dimension = m_Token.code;
                    Advance();
                    // With an explicit unit the sampler defaults to that unit, not to the running
                    // count: unit 5 gives sampler 5 unless another number follows the dimension.
                    binding.sampler = binding.unit;
                    if (Is(kTokenNumber) && !TakeInt(binding.sampler))
                        return false;
                }
                else
                {
                    if (!TakeBracketName(binding.name) || !Is(kTokenTextureDimension))
                        return SyntaxError();
                    binding.dimension = m_Token.code;
                    Advance();
                }
                sub.textures.push_back(binding);
                return true;
            }
            case kTokenKeywords:
                if (!ExpectChar('{'))
                    return false;
                while (Is(kTokenString))
                {
                    // The name goes into the list to keep its spelling and order; the set records
                    // the keyword by its index. An empty list is valid.
                    sub.keywordNames.push_back(m_Token.text);
                    sub.keywords.Enable(ShaderKeywordIndexFor(m_Token.text.c_str()));
                    Advance();
                }
                return ExpectChar('}');
            case kTokenConstBuffer:
            {
                ParserConstantBuffer buffer;
                if (!TakeString(buffer.name) || !TakeInt(buffer.size))
                    return false;
                sub.constantBuffers.push_back(buffer);
                return true;
            }
            case kTokenBindCB:
            {
                ParserConstantBufferBinding binding{std::string(), 0};
                if (!TakeString(binding.name) || !TakeInt(binding.bindPoint))
                    return false;
                sub.constantBufferBindings.push_back(binding);
                return true;
            }
            case kTokenSetBuffer:
            {
                ParserBufferBinding binding{std::string(), 0};
                // The index comes first and the name is in brackets, the reverse of BindCB, which
                // has a string and then the number.
                if (!TakeInt(binding.index) || !TakeBracketName(binding.name))
                    return false;
                sub.bufferBindings.push_back(binding);
                return true;
            }
            default: return SyntaxError();
        }
    }

    Scanner m_Scanner;
    // The lookahead token: read from the scanner but not yet handled.
    Token m_Token;
    int m_Renderer;
    // A reference to the caller's object, which has to outlive the parser.
    ShaderErrors& m_Errors;
    std::unique_ptr<ParserShader> m_Shader;
    // The last entry is the current block's state. The pushes and pops of a successful parse
    // balance, so the default entry at the bottom remains.
    std::vector<ParserState> m_States;
    // Holds the programs between ParseProgram, which fills a slot, and the end of ParsePass, which
    // takes them over.
    std::unique_ptr<ParserProgram> m_Slots[kParserProgramSlotCount];
    int m_Nesting = 0;
    // Set by the first failure and not cleared again, which limits the parse to one "Parse error"
    // message.
    bool m_Reported = false;
};
} // namespace FragmaticParserDetail

std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    size_t start = 0;
    // Skips the three bytes of a UTF-8 byte order mark. The length is tested first so that a
    // shorter text is not read past its end. The casts are needed where char is signed, since 0xEF
    // would otherwise compare as a negative number.
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        start = 3;
    SetCurrentShaderName("");
    FragmaticParserDetail::Parser parser(text, length, start, renderer, errors);
    return parser.Run();
}
}
