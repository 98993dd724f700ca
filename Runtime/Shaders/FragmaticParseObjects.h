#pragma once
// What the shader-text parser builds: the state carried down through categories, sub-shaders and
// passes, the properties, sub-shaders, the three kinds of pass, the programs of a pass's stages
// with their sub-programs, and the fixed-function texture stages (kept, never rendered). The
// builder (FragmaticBuild.h) turns a parsed shader into a runtime shader; nothing here is shared
// with it.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace Fragmatic
{
// A render-state value: the number itself (nameID -1) or the float property nameID names.
struct ParserValue
{
    float value = 0.0F;
    int nameID = -1;

    static ParserValue Literal(float value) { return ParserValue{value, -1}; }
    static ParserValue Property(int nameID) { return ParserValue{0.0F, nameID}; }
    bool IsLiteral() const { return nameID == -1; }
};

// Four values, or (nameID != -1) the whole colour from one property.
struct ParserColor
{
    ParserValue rgba[4] = {ParserValue::Literal(0), ParserValue::Literal(0), ParserValue::Literal(0),
                           ParserValue::Literal(1)};
    int nameID = -1;
};

enum
{
    // Vertex input targets: 0 vertex, 1 color, 2 normal, 3 texcoord, 4 to 11 texcoord0 to 7,
    // 12 to 27 attribute 0 to 15.
    kParserChannelTargetCount = 28,
    kParserFirstAttributeTarget = 12,
};

// Which source channel (0 vertex, 1 normal, 2 color, 3 to 6 texcoord0 to 3, 7 tangent) feeds
// each vertex input target.
struct ParserChannels
{
    ParserChannels();
    // Stores the source at the target (when the target is not -1) and marks both as used.
    void Bind(int source, int target);
    bool IsEmpty() const { return targetMask == 0 && sourceMask == 0; }

    int source[kParserChannelTargetCount];
    UInt32 targetMask;
    UInt32 sourceMask;
};

// "VERTEX" 0, "NORMAL" 1, "COLOR" 2, "TEXCOORD" 3, "TEXCOORD1" to "TEXCOORD3" 4 to 6, "TANGENT" 7,
// compared after ASCII upper-casing; -1 for any other name.
int ParserSourceChannelFromName(const char* name);

// One group of stencil operations: comparison, then what passing, failing and failing the depth
// test do.
struct ParserStencilGroup
{
    ParserValue pass = ParserValue::Literal(0);
    ParserValue fail = ParserValue::Literal(0);
    ParserValue depthFail = ParserValue::Literal(0);
    ParserValue comparison = ParserValue::Literal(8);
};

// The state carried down through categories, sub-shaders and passes; every block that may change
// it works on a copy.
struct ParserState
{
    ParserState();

    std::string name;
    ParserValue depthTest = ParserValue::Literal(4);
    ParserValue depthWrite = ParserValue::Literal(1);
    int alphaTestFunction = 0;
    ParserValue alphaTestReference = ParserValue::Literal(0);
    ParserValue shininess = ParserValue::Literal(0);
    ParserValue cull = ParserValue::Literal(2);
    ParserValue offsetFactor = ParserValue::Literal(0);
    ParserValue offsetUnits = ParserValue::Literal(0);
    bool lighting = false;
    ParserValue alphaToMask = ParserValue::Literal(0);
    ParserValue blendSource = ParserValue::Literal(1);
    ParserValue blendDestination = ParserValue::Literal(0);
    ParserValue blendSourceAlpha = ParserValue::Literal(1);
    ParserValue blendDestinationAlpha = ParserValue::Literal(0);
    ParserValue blendOperation = ParserValue::Literal(0);
    ParserValue blendOperationAlpha = ParserValue::Literal(0);
    ParserValue colorMask = ParserValue::Literal(15);
    ParserColor constantColor;
    ParserColor materialDiffuse, materialAmbient, materialSpecular, materialEmission;
    bool separateSpecular = false;
    ParserStencilGroup stencil, stencilFront, stencilBack;
    ParserValue stencilReadMask = ParserValue::Literal(255);
    ParserValue stencilWriteMask = ParserValue::Literal(255);
    ParserValue stencilReference = ParserValue::Literal(0);
    ParserValue fogStart, fogEnd, fogDensity;
    ParserColor fogColor;
    int fogMode = -1;
    int gpuProgramID = -1;
    int colorMaterialMode = 0;
    ParserChannels channels;
    ShaderTagMap tags;
    int lod = 0;
};

enum ParserPropertyKind
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4,
};

enum ParserPropertyFlags
{
    kParserPropertyHideInInspector = 1 << 0,
    kParserPropertyPerRendererData = 1 << 1,
    kParserPropertyNoScaleOffset = 1 << 2,
    kParserPropertyNormal = 1 << 3,
    kParserPropertyHDR = 1 << 4,
    kParserPropertyGamma = 1 << 5,
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes; // the attributes that are not flags
    int kind = kParserPropertyColor;
    int flags = 0;
    // Colour or vector: the components; float: the default first; range: default, min, max.
    float values[4] = {0, 0, 0, 0};
    std::string defaultTextureName;
    int textureDimension = 5;
};

// A fixed-function combiner: up to three sources (-1 unused), its form and modifier.
struct ParserCombiner
{
    int sources[3] = {-1, -1, -1};
    int form = 0;     // which of the combiner forms (kept, never rendered)
    int modifier = 1; // 1, 2 (Double) or 4 (Quad)
};

struct ParserTextureStage
{
    int textureNameID = -1;
    ParserCombiner colorCombiner;
    ParserCombiner alphaCombiner;
    ParserColor constantColor;
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

// Parameters of a sub-program. Data types: 0 float, 1 int, 2 bool, 3 half, 4 short.
struct ParserVectorParam
{
    std::string name;
    int dataType;
    int location;
    int columns;
};

struct ParserMatrixParam
{
    std::string name;
    int dataType;
    int location;
    int rows;
};

struct ParserTextureBinding
{
    std::string name;
    int unit;
    int dimension;
    int sampler;
};

struct ParserConstantBuffer
{
    std::string name;
    int size = 0;
    std::vector<ParserVectorParam> vectors;
    std::vector<ParserMatrixParam> matrices;
};

struct ParserConstantBufferBinding
{
    std::string name;
    int bindPoint;
};

struct ParserBufferBinding
{
    std::string name;
    int index;
};

// One compiled variant of a stage, as the text or the binary sub-program data gives it.
struct ParserSubProgram
{
    int gpuProgramType = 0;
    std::string programText;  // bytes: code or text
    int gpuProgramIndex = -1; // -1: the program is inline
    ParserChannels channels;
    ShaderKeywordSet keywords;
    std::vector<ParserVectorParam> vectors;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserTextureBinding> textures;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;
    std::vector<ParserBufferBinding> bufferBindings;

    // Where the text had it, for tools that rewrite shader text: the platform string ("" without
    // one), the keyword names in order, and the byte range of the program text's string token
    // (quotes included; begin == end when the sub-program has no inline text).
    std::string platform;
    std::vector<std::string> keywordNames;
    size_t textBegin = 0;
    size_t textEnd = 0;
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

enum
{
    // Program slots by stage: 1 "vp", 2 "fp", 3 "gp", 4 "hp", 5 "dp"; the language never fills 0.
    kParserProgramSlotCount = 6,
};

class ParserBasePass
{
public:
    enum Kind
    {
        kNormal = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };

    explicit ParserBasePass(Kind kind) : m_Kind(kind) {}
    virtual ~ParserBasePass() = default;
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kNormal) {}

    ParserState state;
    std::vector<ParserTextureStage> textureStages;
    std::unique_ptr<ParserProgram> programs[kParserProgramSlotCount];
};

class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(const std::string& text) : ParserBasePass(kUsePass), reference(text) {}

    std::string reference; // shader name, '/', pass name
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}

    std::string name;
    std::string textureName;
    ShaderTagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ShaderTagMap tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies; // {dependency name, shader name}
    bool fallbackOff = false;
};

// Whether a BindChannels binding of the source channel to the input target is allowed; a refused
// one adds "Invalid channel binding (<source> to <target>)" at line 0. An allowed one is made in
// channels.
bool CheckChannelBinding(int source, int target, ShaderErrors& errors, ParserChannels& channels);

// Whether a sub-program with the platform string is kept for the renderer (GfxDeviceRenderer, or
// any other number for "keep all"): without a string always; otherwise when the string contains
// the renderer's platform name.
bool SubProgramWantedOnRenderer(int renderer, const char* platform);
}
