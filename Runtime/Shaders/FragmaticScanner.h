#pragma once
// The shader-text scanner: tokens with their values from one of nine lexical contexts. Which
// keywords a word can be depends on the context, and some tokens switch the context (a texture
// dimension enters the texture context until its block closes, ZTest enters the comparison
// context until a comparison follows, ...). Keywords match without letter case; a longer word is
// an identifier. Blanks, line and (nested) block comments are skipped; "#line N" sets the line
// counter; "#warning" and "#error" lines go to the error list.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

class ShaderErrors;

namespace Fragmatic
{
enum TokenKind
{
    kTokenEnd = 0,
    kTokenChar,        // a single character (value: the character)
    kTokenNumber,      // value: the number
    kTokenString,      // text: without the quotes
    kTokenBracketName, // text: without the brackets
    kTokenIdentifier,  // text

    // General keywords.
    kTokenProperties,
    kTokenRange,
    kTokenBind,
    kTokenBindChannels,
    kTokenTags,
    kTokenLOD,
    kTokenShader,
    kTokenSubShader,
    kTokenCategory,
    kTokenFallback,
    kTokenDependency,
    kTokenCustomEditor,
    kTokenOn,
    kTokenOff,
    kTokenSeparateSpecular,
    kTokenOffset,
    kTokenName,
    kTokenZWrite,
    kTokenZTest,
    kTokenAlphaTest,
    kTokenFog,
    kTokenStencil,
    kTokenColorMask,
    kTokenAlphaToMask,
    kTokenCull,
    kTokenCullMode, // Front, Back (value)
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenBlend,
    kTokenBlendFactor, // value
    kTokenBlendOp,
    kTokenBlendOperation, // value
    kTokenColorMaterial,
    kTokenColor,
    kTokenLighting,
    kTokenPass,
    kTokenGrabPass,
    kTokenUsePass,
    kTokenProgram,
    kTokenSubProgram,
    kTokenGpuProgramID,
    kTokenSetTexture,
    kTokenTextureDimension, // value

    // Program parameters.
    kTokenFloat, // Float, Int
    kTokenVector,
    kTokenMatrix,
    kTokenMatrixHalf,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,
    kTokenSetBuffer,
    kTokenGpuProgramIndex,
    kTokenVectorInt,
    kTokenScalarInt,
    kTokenVectorBool,
    kTokenScalarBool,
    kTokenVectorHalf,
    kTokenScalarHalf,
    kTokenVectorShort,
    kTokenScalarShort,

    // Texture stages.
    kTokenConstantColor,
    kTokenCombine,
    kTokenCombinerSource, // value
    kTokenOne,
    kTokenQuad,
    kTokenDouble,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3rgba,
    kTokenLightmapMode,
    kTokenTexGen,
    kTokenTexGenMode,

    // Fog.
    kTokenMode,
    kTokenDensity,
    kTokenFogMode, // value

    // Stencil.
    kTokenRef,
    kTokenReadMask,
    kTokenWriteMask,
    kTokenComp,
    kTokenCompFront,
    kTokenCompBack,
    kTokenStencilPass,
    kTokenFail,
    kTokenZFail,
    kTokenPassFront,
    kTokenFailFront,
    kTokenZFailFront,
    kTokenPassBack,
    kTokenFailBack,
    kTokenZFailBack,
    kTokenStencilOperation, // value

    kTokenComparison,        // value
    kTokenColorMaskRun,      // value
    kTokenColorMaterialMode, // value
    kTokenChannelTarget,     // value
};

enum ScannerContext
{
    kContextMain = 0,
    kContextTexture,
    kContextFog,
    kContextColorMaterial,
    kContextStencil,
    kContextTexGen,
    kContextChannels,
    kContextCompare,
    kContextColorMask,
};

struct Token
{
    TokenKind kind = kTokenEnd;
    float number = 0.0F;
    int code = 0; // value keywords' codes, a single character's byte
    std::string text;
    size_t begin = 0; // byte range in the scanned text
    size_t end = 0;
    int line = 1;
};

class Scanner
{
public:
    // Scans the text from offset start; problems go to the error list.
    Scanner(const char* text, size_t length, size_t start, ShaderErrors& errors);

    Token Next();
    int GetLine() const { return m_Line; }
    ScannerContext GetContext() const { return m_Context; }

private:
    bool AtEnd() const { return m_Position >= m_Length; }
    char Peek(size_t ahead = 0) const { return m_Position + ahead < m_Length ? m_Text[m_Position + ahead] : '\0'; }
    // Consumes a line break (LF, CR, CR LF or LF CR) at the position, if any.
    bool SkipLineBreak();
    // False when the input ended inside the comment (reported).
    bool SkipBlockComment();
    // False when the directive hit the end of input (reported).
    bool ScanMessageDirective(bool isError);
    void ScanLineDirective();
    size_t MatchNumber() const;
    bool MatchKeyword(const std::string& word, Token& token) const;
    void SwitchContext(const Token& token);
    // The steps of Next: what a step made of the text at the position.
    enum Scan
    {
        kScanNone,    // nothing: the next step looks
        kScanSkipped, // skipped text: Next starts again after it
        kScanToken,   // the token is made (or the text ended)
    };
    Scan ScanColorMaterialMode(Token& token, const char* at, size_t remaining);
    Scan SkipTrivia(Token& token, char c, const char* at, size_t remaining);
    bool ScanQuotedOrBracketed(Token& token, char c, const char* at, size_t remaining);
    void ScanRun(Token& token, char c, const char* at, size_t remaining);
    void ReportParseError(const char* message);

    const char* m_Text;
    size_t m_Length;
    size_t m_Position;
    int m_Line;
    ScannerContext m_Context;
    ShaderErrors& m_Errors;
};

// The plain decimal reader: sign, integer digits, fraction digits.
float ParseShaderNumber(const char* text, size_t length);
}
