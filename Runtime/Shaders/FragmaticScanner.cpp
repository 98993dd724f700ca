/*
 * Turns shader text into tokens, one per call, with a current context deciding what the same word
 * means. Next tries its steps in order at the current position: blanks, comments and directives,
 * then a string or bracketed name, then the longest run, and last a single character.
 * SwitchContext runs once a token is made, so a token changes how later ones are read, not itself.
 * The steps share the position, line counter and context, and look ahead through Peek, whose NUL
 * past the end stops their loops. An unclosed block comment or message directive is reported and
 * yields an end token.
 */
#include "Runtime/Shaders/FragmaticScanner.h"

#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Shaders/FragmaticParseObjects.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <algorithm>
#include <cstring>

namespace Fragmatic
{
namespace FragmaticScannerDetail
{
// One bit per context, so that a table row can name several at once. kContextColorMaterial has no
// bit: Next reads that context through ScanColorMaterialMode and does not reach the keyword table
// there.
enum ContextBits : unsigned
{
    kMain = 1U << kContextMain,
    kTexture = 1U << kContextTexture,
    kFog = 1U << kContextFog,
    kStencil = 1U << kContextStencil,
    kTexGen = 1U << kContextTexGen,
    kChannels = 1U << kContextChannels,
    kCompare = 1U << kContextCompare,
    kColorMask = 1U << kContextColorMask,
    // Where the general keywords are recognised.
    kGeneral = kMain | kTexGen | kChannels | kCompare | kColorMask,
    // In a comparison context, for instance, "float" matches no row and comes out as an
    // identifier.
    kPrograms = kMain | kTexture,
};

// One row of kKeywords. A word may have several rows with different meanings, as "pass" has for
// general text and for stencil blocks, but their context bits do not overlap, so the order of the
// rows decides nothing. A new row must keep to this, since MatchKeyword takes the first match.
struct Keyword
{
    // Compared with text that is already lowered, so a capital letter here would make the row
    // unreachable.
    const char* word; // lower case
    TokenKind kind;
    // Copied to Token::code and meaningful only together with the kind: 1 is "front" under
    // kTokenCullMode and "sub" under kTokenBlendOperation. Words with the same kind and code, such
    // as "float" and "int", give equal results to the caller.
    int code;
    unsigned contexts;
};

// clang-format off
const Keyword kKeywords[] = {
    // General keywords.
    {"properties", kTokenProperties, 0, kGeneral},
    {"range", kTokenRange, 0, kGeneral | kFog},
    {"bind", kTokenBind, 0, kGeneral | kTexture},
    {"bindchannels", kTokenBindChannels, 0, kGeneral},
    {"tags", kTokenTags, 0, kGeneral},
    {"lod", kTokenLOD, 0, kGeneral},
    {"shader", kTokenShader, 0, kGeneral},
    {"subshader", kTokenSubShader, 0, kGeneral},
    {"category", kTokenCategory, 0, kGeneral},
    {"fallback", kTokenFallback, 0, kGeneral},
    {"dependency", kTokenDependency, 0, kGeneral},
    {"customeditor", kTokenCustomEditor, 0, kGeneral},
    {"on", kTokenOn, 0, kGeneral},
    {"true", kTokenOn, 0, kGeneral},
    {"off", kTokenOff, 0, kGeneral},
    {"false", kTokenOff, 0, kGeneral},
    {"separatespecular", kTokenSeparateSpecular, 0, kGeneral},
    {"offset", kTokenOffset, 0, kGeneral},
    {"name", kTokenName, 0, kGeneral},
    {"zwrite", kTokenZWrite, 0, kGeneral},
    {"ztest", kTokenZTest, 0, kGeneral},
    {"alphatest", kTokenAlphaTest, 0, kGeneral},
    {"fog", kTokenFog, 0, kGeneral},
    {"stencil", kTokenStencil, 0, kGeneral},
    {"colormask", kTokenColorMask, 0, kGeneral},
    {"alphatomask", kTokenAlphaToMask, 0, kGeneral},
    {"cull", kTokenCull, 0, kGeneral},
    {"front", kTokenCullMode, 1, kGeneral},
    {"back", kTokenCullMode, 2, kGeneral},
    {"material", kTokenMaterial, 0, kGeneral},
    {"ambient", kTokenAmbient, 0, kGeneral},
    {"diffuse", kTokenDiffuse, 0, kGeneral},
    {"specular", kTokenSpecular, 0, kGeneral},
    {"emission", kTokenEmission, 0, kGeneral},
    {"shininess", kTokenShininess, 0, kGeneral},
    {"blend", kTokenBlend, 0, kGeneral},
    {"blendop", kTokenBlendOp, 0, kGeneral},
    {"colormaterial", kTokenColorMaterial, 0, kGeneral},
    {"color", kTokenColor, 0, (kGeneral & ~kChannels) | kFog},
    {"lighting", kTokenLighting, 0, kGeneral},
    {"pass", kTokenPass, 0, kGeneral},
    {"grabpass", kTokenGrabPass, 0, kGeneral},
    {"usepass", kTokenUsePass, 0, kGeneral},
    {"program", kTokenProgram, 0, kGeneral},
    {"subprogram", kTokenSubProgram, 0, kGeneral},
    {"gpuprogramid", kTokenGpuProgramID, 0, kGeneral},
    // Blend factors.
    {"zero", kTokenBlendFactor, 0, kGeneral},
    {"one", kTokenBlendFactor, 1, kGeneral},
    {"dstcolor", kTokenBlendFactor, 2, kGeneral},
    {"srccolor", kTokenBlendFactor, 3, kGeneral},
    {"oneminusdstcolor", kTokenBlendFactor, 4, kGeneral},
    {"srcalpha", kTokenBlendFactor, 5, kGeneral},
    {"oneminussrccolor", kTokenBlendFactor, 6, kGeneral},
    {"dstalpha", kTokenBlendFactor, 7, kGeneral},
    {"oneminusdstalpha", kTokenBlendFactor, 8, kGeneral},
    {"srcalphasaturate", kTokenBlendFactor, 9, kGeneral},
    {"oneminussrcalpha", kTokenBlendFactor, 10, kGeneral},
    {"constantcolor", kTokenBlendFactor, 1, kGeneral},
    {"constantalpha", kTokenBlendFactor, 1, kGeneral},
    {"oneminusconstantcolor", kTokenBlendFactor, 0, kGeneral},
    {"oneminusconstantalpha", kTokenBlendFactor, 0, kGeneral},
    // Blend operations.
    {"add", kTokenBlendOperation, 0, kGeneral},
    {"sub", kTokenBlendOperation, 1, kGeneral},
    {"revsub", kTokenBlendOperation, 2, kGeneral},
    {"min", kTokenBlendOperation, 3, kGeneral},
    {"max", kTokenBlendOperation, 4, kGeneral},
    {"logicalclear", kTokenBlendOperation, 5, kGeneral},
    {"logicalset", kTokenBlendOperation, 6, kGeneral},
    {"logicalcopy", kTokenBlendOperation, 7, kGeneral},
    {"logicalcopyinverted", kTokenBlendOperation, 8, kGeneral},
    {"logicalnoop", kTokenBlendOperation, 9, kGeneral},
    {"logicalinvert", kTokenBlendOperation, 10, kGeneral},
    {"logicaland", kTokenBlendOperation, 11, kGeneral},
    {"logicalnand", kTokenBlendOperation, 12, kGeneral},
    {"logicalor", kTokenBlendOperation, 13, kGeneral},
    {"logicalnor", kTokenBlendOperation, 14, kGeneral},
    {"logicalxor", kTokenBlendOperation, 15, kGeneral},
    {"logicalequiv", kTokenBlendOperation, 16, kGeneral},
    {"logicalandreverse", kTokenBlendOperation, 17, kGeneral},
    {"logicalandinverted", kTokenBlendOperation, 18, kGeneral},
    {"logicalorreverse", kTokenBlendOperation, 19, kGeneral},
    {"logicalorinverted", kTokenBlendOperation, 20, kGeneral},
    {"multiply", kTokenBlendOperation, 21, kGeneral},
    {"screen", kTokenBlendOperation, 22, kGeneral},
    {"overlay", kTokenBlendOperation, 23, kGeneral},
    {"darken", kTokenBlendOperation, 24, kGeneral},
    {"lighten", kTokenBlendOperation, 25, kGeneral},
    {"colordodge", kTokenBlendOperation, 26, kGeneral},
    {"colorburn", kTokenBlendOperation, 27, kGeneral},
    {"hardlight", kTokenBlendOperation, 28, kGeneral},
    {"softlight", kTokenBlendOperation, 29, kGeneral},
    {"difference", kTokenBlendOperation, 30, kGeneral},
    {"exclusion", kTokenBlendOperation, 31, kGeneral},
    {"hslhue", kTokenBlendOperation, 32, kGeneral},
    {"hslsaturation", kTokenBlendOperation, 33, kGeneral},
    {"hslcolor", kTokenBlendOperation, 34, kGeneral},
    {"hslluminosity", kTokenBlendOperation, 35, kGeneral},
    // Texture dimensions ("2D" and "3D" are matched before numbers).
    {"cube", kTokenTextureDimension, 4, kPrograms},
    {"rect", kTokenTextureDimension, 2, kPrograms},
    {"any", kTokenTextureDimension, 5, kPrograms},
    {"settexture", kTokenSetTexture, 0, kPrograms},
    // Program parameters.
    {"float", kTokenFloat, 0, kPrograms},
    {"int", kTokenFloat, 0, kPrograms},
    {"vector", kTokenVector, 0, kPrograms},
    {"matrix", kTokenMatrix, 0, kPrograms},
    {"matrixhalf", kTokenMatrixHalf, 0, kPrograms},
    {"keywords", kTokenKeywords, 0, kPrograms},
    {"constbuffer", kTokenConstBuffer, 0, kPrograms},
    {"bindcb", kTokenBindCB, 0, kPrograms},
    {"setbuffer", kTokenSetBuffer, 0, kPrograms},
    {"gpuprogramindex", kTokenGpuProgramIndex, 0, kPrograms},
    {"vectorint", kTokenVectorInt, 0, kPrograms},
    {"scalarint", kTokenScalarInt, 0, kPrograms},
    {"vectorbool", kTokenVectorBool, 0, kPrograms},
    {"scalarbool", kTokenScalarBool, 0, kPrograms},
    {"vectorhalf", kTokenVectorHalf, 0, kPrograms},
    {"scalarhalf", kTokenScalarHalf, 0, kPrograms},
    {"vectorshort", kTokenVectorShort, 0, kPrograms},
    {"scalarshort", kTokenScalarShort, 0, kPrograms},
    // Texture stages.
    {"constantcolor", kTokenConstantColor, 0, kTexture},
    {"combine", kTokenCombine, 0, kTexture},
    {"previous", kTokenCombinerSource, 0, kTexture},
    {"texture", kTokenCombinerSource, 1, kTexture},
    {"constant", kTokenCombinerSource, 2, kTexture},
    {"primary", kTokenCombinerSource, 3, kTexture},
    {"one", kTokenOne, 0, kTexture},
    {"quad", kTokenQuad, 0, kTexture},
    {"double", kTokenDouble, 0, kTexture},
    {"lerp", kTokenLerp, 0, kTexture},
    {"dot3", kTokenDot3, 0, kTexture},
    {"dot3rgba", kTokenDot3rgba, 0, kTexture},
    {"lightmapmode", kTokenLightmapMode, 0, kTexture},
    {"texgen", kTokenTexGen, 0, kTexture},
    // Fog.
    {"mode", kTokenMode, 0, kFog},
    {"density", kTokenDensity, 0, kFog},
    {"off", kTokenFogMode, 0, kFog},
    {"linear", kTokenFogMode, 1, kFog},
    {"exp", kTokenFogMode, 2, kFog},
    {"exp2", kTokenFogMode, 3, kFog},
    {"global", kTokenFogMode, -1, kFog},
    // Stencil.
    {"ref", kTokenRef, 0, kStencil},
    {"readmask", kTokenReadMask, 0, kStencil},
    {"writemask", kTokenWriteMask, 0, kStencil},
    {"comp", kTokenComp, 0, kStencil},
    {"compfront", kTokenCompFront, 0, kStencil},
    {"compback", kTokenCompBack, 0, kStencil},
    {"pass", kTokenStencilPass, 0, kStencil},
    {"fail", kTokenFail, 0, kStencil},
    {"zfail", kTokenZFail, 0, kStencil},
    {"passfront", kTokenPassFront, 0, kStencil},
    {"failfront", kTokenFailFront, 0, kStencil},
    {"zfailfront", kTokenZFailFront, 0, kStencil},
    {"passback", kTokenPassBack, 0, kStencil},
    {"failback", kTokenFailBack, 0, kStencil},
    {"zfailback", kTokenZFailBack, 0, kStencil},
    {"keep", kTokenStencilOperation, 0, kStencil},
    {"zero", kTokenStencilOperation, 1, kStencil},
    {"replace", kTokenStencilOperation, 2, kStencil},
    {"incrsat", kTokenStencilOperation, 3, kStencil},
    {"decrsat", kTokenStencilOperation, 4, kStencil},
    {"invert", kTokenStencilOperation, 5, kStencil},
    {"incrwrap", kTokenStencilOperation, 6, kStencil},
    {"decrwrap", kTokenStencilOperation, 7, kStencil},
    // Comparisons.
    {"never", kTokenComparison, 1, kCompare | kStencil},
    {"less", kTokenComparison, 2, kCompare | kStencil},
    {"equal", kTokenComparison, 3, kCompare | kStencil},
    {"lequal", kTokenComparison, 4, kCompare | kStencil},
    {"greater", kTokenComparison, 5, kCompare | kStencil},
    {"notequal", kTokenComparison, 6, kCompare | kStencil},
    {"gequal", kTokenComparison, 7, kCompare | kStencil},
    {"always", kTokenComparison, 8, kCompare | kStencil},
    // Texture generation modes.
    {"spheremap", kTokenTexGenMode, 0, kTexGen},
    {"eyelinear", kTokenTexGenMode, 0, kTexGen},
    {"cubereflect", kTokenTexGenMode, 0, kTexGen},
    {"cubenormal", kTokenTexGenMode, 0, kTexGen},
    {"objectlinear", kTokenTexGenMode, 0, kTexGen},
    // Vertex input targets.
    {"vertex", kTokenChannelTarget, 0, kChannels},
    {"color", kTokenChannelTarget, 1, kChannels},
    {"color0", kTokenChannelTarget, 1, kChannels},
    {"normal", kTokenChannelTarget, 2, kChannels},
    {"texcoord", kTokenChannelTarget, 3, kChannels},
};
// clang-format on

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsColorMaskChar(char c)
{
    const char upper = ToUpperASCII(c);
    // '0' is part of a run so that an empty mask can be written; it sets no bit in ScanRun.
    return upper == 'R' || upper == 'G' || upper == 'B' || upper == 'A' || c == '0';
}

// The case-insensitive prefix test of a lower-case word at the text.
bool StartsWithLower(const char* text, size_t length, const char* word)
{
    const size_t wordLength = std::strlen(word);
    // Tested before the loop, so that no byte past the end of the text is read.
    if (length < wordLength)
        return false;
    for (size_t i = 0; i < wordLength; ++i)
    {
        // Only the text is lowered, so the word must be lower case already. What follows the
        // prefix is not looked at.
        if (ToLowerASCII(text[i]) != word[i])
            return false;
    }
    return true;
}

// "texcoord0".."texcoord7" and "attr0".."attr15": the target, or -1.
int NumberedTarget(const std::string& lower)
{
    // Accepts one or two digits without a leading zero, below count: with a count of 16, "15"
    // gives 15, while "07", "16" and "100" give -1. The name must be at least as long as the
    // prefix, which substr needs and the size tests below ensure.
    auto numberAfter = [&lower](size_t prefixLength, int count) {
        const std::string digits = lower.substr(prefixLength);
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
            return -1;
        int value = 0;
        for (char c : digits)
        {
            if (!IsDigit(c))
                return -1;
            value = value * 10 + (c - '0');
        }
        return value < count ? value : -1;
    };
    // The bare "texcoord" is a table row with code 3, so only longer names are handled here.
    if (lower.compare(0, 8, "texcoord") == 0 && lower.size() > 8)
    {
        const int index = numberAfter(8, 8);
        // The numbered sets follow the bare one: "texcoord3" gives 4 + 3 = 7, and the range is 4
        // to 11. "texcoord8" gives -1.
        return index < 0 ? -1 : 4 + index;
    }
    if (lower.compare(0, 4, "attr") == 0 && lower.size() > 4)
    {
        const int index = numberAfter(4, 16);
        return index < 0 ? -1 : kParserFirstAttributeTarget + index;
    }
    return -1;
}
// Line numbers stay positive: a "#line" beyond this, or lines after it, stop here.
constexpr int kMaxLine = 0x7FFFFFFF;

int NextLine(int line)
{
    // Staying at the limit avoids signed overflow, which is undefined.
    return line < kMaxLine ? line + 1 : line;
}
} // namespace FragmaticScannerDetail

// For "-12.5" the integer digits give 12, the fraction adds 5 * 0.1, and the sign is applied last.
// There is no exponent or plus sign; reading stops at the first other character, and text without
// digits gives 0. The point is '.' in every locale. The sum is kept in double and rounded to float
// once, at the end.
float ParseShaderNumber(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && text[i] == '-')
    {
        negative = true;
        ++i;
    }
    double value = 0.0;
    for (; i < length && FragmaticScannerDetail::IsDigit(text[i]); ++i)
        value = value * 10.0 + (text[i] - '0');
    if (i < length && text[i] == '.')
    {
        double scale = 0.1;
        for (++i; i < length && FragmaticScannerDetail::IsDigit(text[i]); ++i, scale *= 0.1)
            value += (text[i] - '0') * scale;
    }
    return float(negative ? -value : value);
}

Scanner::Scanner(const char* text, size_t length, size_t start, ShaderErrors& errors)
    : m_Text(text), m_Length(length), m_Position(start), m_Line(1), m_Context(kContextMain), m_Errors(errors)
{
}

void Scanner::ReportParseError(const char* message)
{
    // Uses the line reached so far, so an unclosed comment is reported where the text ended, not
    // where the comment began.
    m_Errors.AddError(std::string("Parse error: ") + message, m_Line, false);
}

bool Scanner::SkipLineBreak()
{
    const char c = Peek();
    if (c != '\n' && c != '\r')
        return false;
    const char next = Peek(1);
    // Two different break characters make one break: CR LF moves by 2 and counts one line, while
    // LF LF takes two calls and counts two.
    m_Position += (next == '\n' || next == '\r') && next != c ? 2 : 1;
    m_Line = FragmaticScannerDetail::NextLine(m_Line);
    return true;
}

bool Scanner::SkipBlockComment()
{
    m_Position += 2;
    int depth = 1;
    while (!AtEnd())
    {
        const char c = Peek();
        if (c == '/' && Peek(1) == '*')
        {
            ++depth;
            m_Position += 2;
        }
        else if (c == '*' && Peek(1) == '/')
        {
            m_Position += 2;
            if (--depth == 0)
                return true;
        }
        else if (!SkipLineBreak())
            ++m_Position;
    }
    ReportParseError("Block comment not closed (EOF in comment)");
    return false;
}

void Scanner::ScanLineDirective()
{
    m_Position += 5; // "#line"
    long long value = 0;
    int digits = 0;
    while (!AtEnd())
    {
        const char c = Peek();
        if (c == ' ' || c == '\t')
        {
            ++m_Position;
            continue;
        }
        if (FragmaticScannerDetail::IsDigit(c) && digits < 255)
        {
            value = std::min<long long>(value * 10 + (c - '0'), FragmaticScannerDetail::kMaxLine);
            ++digits;
            ++m_Position;
            continue;
        }
        // The character that ends the number is consumed: the number is the next line's.
        ++m_Position;
        break;
    }
    // Without a digit the counter keeps its value.
    if (digits > 0)
        m_Line = int(value);
}

bool Scanner::ScanMessageDirective(bool isError)
{
    m_Position += isError ? 6 : 8; // "#error", "#warning"
    while (Peek() == ' ' || Peek() == '\t')
        ++m_Position;
    const char* notTerminated = isError ? "#error not terminated" : "#warning not terminated";
    // An empty message counts as not terminated. The caller then hands out an end token even
    // though text may remain.
    if (AtEnd() || Peek() == '\n' || Peek() == '\r' || Peek() == '\0')
    {
        ReportParseError(notTerminated);
        return false;
    }
    const size_t start = m_Position;
    while (!AtEnd() && Peek() != '\n' && Peek() != '\r')
        ++m_Position;
    // The message has to be followed by a line break. On a last line without one, the message
    // itself is not added, just the parse error.
    if (AtEnd())
    {
        ReportParseError(notTerminated);
        return false;
    }
    // Added before the break is skipped, so that the entry carries the directive's own line. The
    // last argument is true for "#warning" and false for "#error".
    m_Errors.AddError(std::string(m_Text + start, m_Position - start), m_Line, !isError);
    SkipLineBreak();
    return true;
}

// Returns the length of the number at the position, or 0, and consumes nothing: "-12.5" gives 5,
// "5." gives 2, "-.5" gives 3, and "-" gives 0. An exponent is not part of it, so "1e5" is the
// number 1 followed by the word "e5".
size_t Scanner::MatchNumber() const
{
    using FragmaticScannerDetail::IsDigit;
    size_t i = 0;
    if (Peek(i) == '-')
        ++i;
    size_t digits = 0;
    while (IsDigit(Peek(i)))
    {
        ++i;
        ++digits;
    }
    if (digits > 0)
    {
        if (Peek(i) == '.')
        {
            ++i;
            while (IsDigit(Peek(i)))
                ++i;
        }
        return i;
    }
    // Without leading digits the point needs a digit after it, so a lone '.' or '-' is left to
    // become a character token.
    if (Peek(i) != '.' || !IsDigit(Peek(i + 1)))
        return 0;
    ++i;
    while (IsDigit(Peek(i)))
        ++i;
    return i;
}

// Expects the word in lower case. On a match it sets the kind and code; otherwise the token is
// left as it was, so ScanRun can make it an identifier.
bool Scanner::MatchKeyword(const std::string& lower, Token& token) const
{
    using namespace FragmaticScannerDetail;
    const unsigned bit = 1U << m_Context;
    for (const Keyword& keyword : kKeywords)
    {
        if ((keyword.contexts & bit) != 0 && lower == keyword.word)
        {
            token.kind = keyword.kind;
            token.code = keyword.code;
            return true;
        }
    }
    // The numbered names are not table rows. Outside this context "attr3" is an identifier.
    if (m_Context == kContextChannels)
    {
        const int target = NumberedTarget(lower);
        if (target >= 0)
        {
            token.kind = kTokenChannelTarget;
            token.code = target;
            return true;
        }
    }
    return false;
}

void Scanner::SwitchContext(const Token& token)
{
    switch (token.kind)
    {
        case kTokenBind:
            // A "bind" inside a texture block stays in that context, so the block's other texture
            // words are still keywords after it.
            if (m_Context != kContextTexture)
                m_Context = kContextChannels;
            break;
        // In a line such as Bind "Vertex", vertex the string and the comma leave the channel
        // context in place; the target word ends it.
        case kTokenChannelTarget: m_Context = kContextMain; break;
        case kTokenZTest:
        case kTokenAlphaTest: m_Context = kContextCompare; break;
        case kTokenComparison:
            // Comparisons inside a stencil block arrive here too and must not end that context;
            // '}' does.
            if (m_Context == kContextCompare)
                m_Context = kContextMain;
            break;
        case kTokenFog: m_Context = kContextFog; break;
        case kTokenStencil: m_Context = kContextStencil; break;
        case kTokenChar:
            // No brace depth is kept: the first '}' leaves the context. In the other contexts
            // braces change nothing.
            if (token.code == '}' &&
                (m_Context == kContextTexture || m_Context == kContextFog || m_Context == kContextStencil))
                m_Context = kContextMain;
            break;
        case kTokenColorMask: m_Context = kContextColorMask; break;
        case kTokenColorMaskRun: m_Context = kContextMain; break;
        case kTokenColorMaterial: m_Context = kContextColorMaterial; break;
        case kTokenColorMaterialMode: m_Context = kContextMain; break;
        case kTokenSetTexture:
        case kTokenTextureDimension: m_Context = kContextTexture; break;
        case kTokenTexGen: m_Context = kContextTexGen; break;
        // "texgen" is a keyword in the texture context alone, so its mode leads back there and not
        // to the main context.
        case kTokenTexGenMode: m_Context = kContextTexture; break;
        // These also close a context that was left open. "ZTest [_Z]" has no comparison word, so
        // the comparison context lasts until, say, a Blend brings the main one back. Inside a
        // stencil block "pass" is kTokenStencilPass and does not come here.
        case kTokenBlend:
        case kTokenBlendOp:
        case kTokenPass:
        case kTokenGrabPass:
        case kTokenUsePass:
        case kTokenProgram:
        case kTokenSubProgram: m_Context = kContextMain; break;
        default: break;
    }
}

// The colour-material modes, the one kind of token in that context; anything else is skipped.
Scanner::Scan Scanner::ScanColorMaterialMode(Token& token, const char* at, size_t remaining)
{
    using namespace FragmaticScannerDetail;
    // Only the two modes are recognised; everything else is skipped.
    const char* modes[] = {"ambientanddiffuse", "emission"};
    // Paired with modes by index. In this context "emission" is a mode with code 1; in the general
    // ones it is kTokenEmission.
    const int codes[] = {2, 1};
    bool matched = false;
    for (int i = 0; i < 2 && !matched; ++i)
    {
        if (StartsWithLower(at, remaining, modes[i]))
        {
            token.kind = kTokenColorMaterialMode;
            token.code = codes[i];
            m_Position += std::strlen(modes[i]);
            matched = true;
        }
    }
    if (!matched)
    {
        // Moves one character and keeps the context, which lasts until a mode is found or the text
        // ends. Next tests for the end before each call.
        ++m_Position;
        return kScanSkipped;
    }
    return kScanToken;
}

// Blanks, line breaks, comments and directives: skipped, or the end of the text (a comment or a
// directive that does not end).
Scanner::Scan Scanner::SkipTrivia(Token& token, char c, const char* at, size_t remaining)
{
    using namespace FragmaticScannerDetail;
    if (c == ' ' || c == '\t')
    {
        ++m_Position;
        return kScanSkipped;
    }
    if (SkipLineBreak())
        return kScanSkipped;
    if (c == '/' && Peek(1) == '/')
    {
        // Stops before the line break, so that SkipLineBreak counts it on the next pass.
        while (!AtEnd() && Peek() != '\n' && Peek() != '\r')
            ++m_Position;
        return kScanSkipped;
    }
    if (c == '/' && Peek(1) == '*')
    {
        if (!SkipBlockComment())
        {
            // The error is already reported. The token's line is still the one where the comment
            // began, as Next set it before the skip.
            token.kind = kTokenEnd;
            return kScanToken;
        }
        return kScanSkipped;
    }
    if (c == '#')
    {
        // Directives match in exact case, unlike keywords: "#LINE" goes on to become an
        // identifier. The length is tested first, so that memcmp stays inside the text.
        if (remaining >= 5 && std::memcmp(at, "#line", 5) == 0)
        {
            ScanLineDirective();
            return kScanSkipped;
        }
        const bool isWarning = remaining >= 8 && std::memcmp(at, "#warning", 8) == 0;
        const bool isError = remaining >= 6 && std::memcmp(at, "#error", 6) == 0;
        if (isWarning || isError)
        {
            if (!ScanMessageDirective(isError))
            {
                token.kind = kTokenEnd;
                token.line = m_Line;
                return kScanToken;
            }
            return kScanSkipped;
        }
    }
    // Nothing was consumed, so the next step sees the same position.
    return kScanNone;
}

// A quoted string or a bracketed property name; false when the text at the position is neither.
bool Scanner::ScanQuotedOrBracketed(Token& token, char c, const char* at, size_t remaining)
{
    using namespace FragmaticScannerDetail;
    if (c == '"')
    {
        // There are no escapes: the next quote closes the string, even after a backslash. A quote
        // without a partner is not reported; it falls through to ScanRun and becomes a character
        // token. With the quote as the last byte the search length is 0 and nothing is found.
        const char* close = static_cast<const char*>(std::memchr(at + 1, '"', remaining - 1));
        if (close != nullptr)
        {
            token.kind = kTokenString;
            token.text.assign(at + 1, close);
            for (const char* p = at + 1; p < close; ++p)
            {
                // A string may span lines. The token's own line was set before this and stays the
                // one where the string opens.
                if (*p == '\n')
                    m_Line = NextLine(m_Line);
            }
            // For "ab" in quotes, close - at is 3 and the position moves by 4, past the closing
            // quote.
            m_Position += size_t(close - at) + 1;
            return true;
        }
    }
    // Blanks, parentheses, commas and points let "[Toggle(A, B)]" through as one name. With
    // another character before the ']', such as '-', the '[' becomes a character token.
    if (c == '[' && IsNameStart(Peek(1)))
    {
        size_t i = 2;
        while (IsNameChar(Peek(i)) || Peek(i) == ' ' || Peek(i) == '(' || Peek(i) == ')' || Peek(i) == ',' ||
               Peek(i) == '.')
            ++i;
        if (Peek(i) == ']' && m_Position + i < m_Length)
        {
            token.kind = kTokenBracketName;
            // For "[_Cull]" i stops at 6: the text is the 5 characters after '[', and the position
            // moves by 7.
            token.text.assign(at + 1, i - 1);
            m_Position += i + 1;
            return true;
        }
    }
    return false;
}

// The longest of a colour-mask run, a texture dimension, a number and a word (a keyword or an
// identifier), else the one character.
void Scanner::ScanRun(Token& token, char c, const char* at, size_t remaining)
{
    using namespace FragmaticScannerDetail;
    // The lengths are all measured before anything is consumed, so that the candidates can be
    // compared.
    const size_t numberLength = MatchNumber();
    size_t colorMaskLength = 0;
    if (m_Context == kContextColorMask)
    {
        while (IsColorMaskChar(Peek(colorMaskLength)))
            ++colorMaskLength;
    }
    // In the other contexts "2D" is the number 2 followed by the word "D".
    const bool dimensionContext = m_Context == kContextMain || m_Context == kContextTexture;
    const bool dimension = dimensionContext && (c == '2' || c == '3') && ToLowerASCII(Peek(1)) == 'd';
    size_t wordLength = 0;
    if (IsNameStart(c))
    {
        while (IsNameChar(Peek(wordLength)))
            ++wordLength;
    }

    // A tie goes to the mask, since "RGBA" is 4 long both as a run and as a word. A longer reading
    // wins: "back" (4) over the run "ba" (2), and "0.5" (3) over "0" (1).
    if (colorMaskLength > 0 && colorMaskLength >= numberLength && colorMaskLength >= wordLength)
    {
        token.kind = kTokenColorMaskRun;
        // The bits are combined, so order and repeats do not matter: "RGB" gives 8 + 4 + 2 = 14,
        // and "0" gives 0.
        for (size_t i = 0; i < colorMaskLength; ++i)
        {
            switch (ToUpperASCII(at[i]))
            {
                case 'A': token.code |= 1; break;
                case 'B': token.code |= 2; break;
                case 'G': token.code |= 4; break;
                case 'R': token.code |= 8; break;
                default: break;
            }
        }
        m_Position += colorMaskLength;
        return;
    }
    // Has to come before the number test, which would take the digit alone. Two characters are
    // consumed, so "2DArray" gives a dimension and then the identifier "Array".
    if (dimension && numberLength <= 2)
    {
        token.kind = kTokenTextureDimension;
        token.code = c - '0';
        m_Position += 2;
        return;
    }
    if (numberLength > 0)
    {
        token.kind = kTokenNumber;
        token.number = ParseShaderNumber(at, numberLength);
        m_Position += numberLength;
        return;
    }
    if (wordLength > 0)
    {
        std::string lower(at, wordLength);
        for (char& ch : lower)
            ch = ToLowerASCII(ch);
        // The combiner sources' alpha forms are two words separated by one blank.
        if (m_Context == kContextTexture && remaining >= wordLength + 6 && at[wordLength] == ' ' &&
            StartsWithLower(at + wordLength + 1, remaining - wordLength - 1, "alpha") &&
            (lower == "previous" || lower == "texture" || lower == "constant" || lower == "primary"))
        {
            // The result needs no test: the four words are all rows of the texture context.
            MatchKeyword(lower, token);
            // The plain sources are 0 to 3 and their alpha forms 4 to 7: "texture alpha" gives 1 +
            // 4 = 5. The position moves by 7 + 6 = 13, the 6 being the blank and "alpha".
            token.code += 4;
            m_Position += wordLength + 6;
            return;
        }
        if (!MatchKeyword(lower, token))
        {
            // An identifier keeps the spelling of the source. For keywords the text stays empty.
            token.kind = kTokenIdentifier;
            token.text.assign(at, wordLength);
        }
        m_Position += wordLength;
        return;
    }
    token.kind = kTokenChar;
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 gives 233.
    token.code = static_cast<unsigned char>(c);
    // Whatever the character is, it is consumed, so Next cannot stall on it.
    ++m_Position;
    return;
}

Token Scanner::Next()
{
    using namespace FragmaticScannerDetail;
    Token token;
    for (;;)
    {
        // Made anew on each pass, so that begin and line belong to the token and not to the blanks
        // or comments skipped before it.
        token = Token();
        token.begin = m_Position;
        token.line = m_Line;
        if (AtEnd())
        {
            token.kind = kTokenEnd;
            return token;
        }
        const char c = Peek();
        const size_t remaining = m_Length - m_Position;
        const char* at = m_Text + m_Position;
        // Tested before the trivia step, because in this context blanks, quotes and the rest are
        // passed over by ScanColorMaterialMode itself.
        if (m_Context == kContextColorMaterial)
        {
            if (ScanColorMaterialMode(token, at, remaining) == kScanSkipped)
                continue;
            break;
        }
        const Scan trivia = SkipTrivia(token, c, at, remaining);
        if (trivia == kScanSkipped)
            continue;
        // End tokens return early, here and above: their end stays 0 and the context does not
        // change.
        if (trivia == kScanToken)
            return token;
        if (!ScanQuotedOrBracketed(token, c, at, remaining))
            ScanRun(token, c, at, remaining);
        break;
    }
    token.end = m_Position;
    SwitchContext(token);
    return token;
}
}
