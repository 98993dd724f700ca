/*
 * Matches program types to the current renderer and passes their source to the creation function a
 * back end has installed. The two creator pointers are shared state, so a back end must install
 * its function before programs are requested or creation yields null. The support test applies the
 * same renderer and API-level conditions as creation, which lets sub-programs be filtered without
 * building them. Parameter lists and vertex bindings gather in an output object that makes them on
 * demand, and the text helpers split source by #ifdef and recognise array names.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"

#include <cstring>

namespace GpuProgramDetail
{
GpuProgramCreateFunc s_GlslCreator = nullptr;
GpuProgramCreateFunc s_MetalCreator = nullptr;

bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

int CurrentRenderer()
{
    GfxDevice* device = GetRealGfxDevice();
    // Without a device this is the null renderer: creation of types 1 to 24 then returns null,
    // while the support test rejects nothing.
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}

GpuProgramOutput::~GpuProgramOutput()
{
    // Both objects use the memory label they were allocated with in the getters below. References
    // those getters returned end with this object.
    ORVEX_DELETE(m_Parameters, kMemGfxDevice);
    ORVEX_DELETE(m_ChannelBindings, kMemGfxDevice);
}

// The first call allocates, so merely asking for the parameters makes HasParameters true from then
// on.
GpuProgramParameters& GpuProgramOutput::GetParameters()
{
    if (m_Parameters == nullptr)
        m_Parameters = ORVEX_NEW(GpuProgramParameters, kMemGfxDevice)();
    return *m_Parameters;
}

VertexInputBindings& GpuProgramOutput::GetChannelBindings()
{
    if (m_ChannelBindings == nullptr)
    {
        m_ChannelBindings = ORVEX_NEW(VertexInputBindings, kMemGfxDevice)();
        // Reset runs once, at creation, so later calls keep the bindings already recorded.
        m_ChannelBindings->Reset();
    }
    return *m_ChannelBindings;
}

void SetGlslGpuProgramCreator(GpuProgramCreateFunc create)
{
    GpuProgramDetail::s_GlslCreator = create;
}

void SetMetalGpuProgramCreator(GpuProgramCreateFunc create)
{
    GpuProgramDetail::s_MetalCreator = create;
}

// Works by ranges of API level, widened by the compatibility flags. At level 9, for example,
// GLCore32 and GLCore41 pass, GLCore43 does not, and the ES types depend on their flags.
bool IsGlslProgramTypeUsable(int programType)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const int level = gles.apiLevel;
    switch (programType)
    {
        case kShaderGpuProgramGLES31AEP: return level == 4 || gles.hasES31Compatibility;
        case kShaderGpuProgramGLES31: return (level >= 3 && level <= 4) || gles.hasES31Compatibility;
        case kShaderGpuProgramGLES3: return (level >= 2 && level <= 4) || gles.hasES3Compatibility;
        case kShaderGpuProgramGLES: return (level >= 1 && level <= 4) || gles.acceptsES20ProgramsOnDesktop;
        case kShaderGpuProgramGLCore32: return level >= 6 && level <= 13;
        case kShaderGpuProgramGLCore41: return level >= 9 && level <= 13;
        case kShaderGpuProgramGLCore43: return level >= 11 && level <= 13;
        default: return false; // 1 and 9 to 22 are never usable
    }
}

GpuProgram* CreateGpuProgramForType(int programType, const char* source, size_t sourceLength, GpuProgramOutput& output)
{
    using namespace GpuProgramDetail;
    const int renderer = CurrentRenderer();
    if (programType >= 1 && programType <= 22)
    {
        // A recognised type that cannot run here gives null without a log entry; the error below
        // is kept for types outside 1 to 24.
        if (!IsOpenGLRenderer(renderer) || !IsGlslProgramTypeUsable(programType) || s_GlslCreator == nullptr)
            return nullptr;
        return s_GlslCreator(programType, source, sourceLength, output);
    }
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
    {
        if (renderer != kGfxRendererMetal || s_MetalCreator == nullptr)
            return nullptr;
        return s_MetalCreator(programType, source, sourceLength, output);
    }
    ErrorString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
                "asset from an old Orvex version.");
    return nullptr;
}

bool IsGpuProgramTypeUnsupported(int programType)
{
    using namespace GpuProgramDetail;
    const int renderer = CurrentRenderer();
    if (renderer == kGfxRendererNull)
        return false;
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
        return renderer != kGfxRendererMetal;
    if (programType >= 1 && programType <= 22)
        return !IsOpenGLRenderer(renderer) || !IsGlslProgramTypeUsable(programType);
    // Unrecognised types are not reported as unsupported; it is creation that logs them.
    return false;
}

// For name X, "A\n#ifdef X\nB\n#endif\nC" gives the result "\nB\n" and the remainder "A\nC". Both
// outputs are cleared first, so neither may be the same string as source.
void ExtractIfdefBlocks(std::string& result, const char* name, const std::string& source, std::string* remainder)
{
    const std::string marker = std::string("#ifdef ") + name;
    static const char kEndMarker[] = "#endif";
    const size_t kEndLength = 6;
    result.clear();
    if (remainder != nullptr)
        remainder->clear();

    size_t searchFrom = 0;
    size_t previousEnd = std::string::npos; // position of the previous block's "#endif"
    while (true)
    {
        size_t markerPos = source.find(marker, searchFrom);
        if (markerPos == std::string::npos)
            break;
        const size_t bodyStart = markerPos + marker.size();
        // The match may be the start of a longer name: looking for X also finds "#ifdef XY".
        // Whitespace must follow the name for the block to count.
        if (bodyStart >= source.size() || !GpuProgramDetail::IsWhiteSpace(source[bodyStart]))
        {
            searchFrom = bodyStart;
            continue;
        }

        int depth = 1;
        size_t cursor = bodyStart;
        size_t endPos = std::string::npos;
        while (true)
        {
            const size_t nextEnd = source.find(kEndMarker, cursor);
            if (nextEnd == std::string::npos)
                break;
            // "#if" also matches #ifdef and #ifndef, so each conditional opened before the next
            // "#endif" raises the depth. Moving the cursor one character on keeps the same
            // directive from being counted twice.
            const size_t nextIf = source.find("#if", cursor);
            if (nextIf != std::string::npos && nextIf < nextEnd)
            {
                ++depth;
                cursor = nextIf + 1;
                continue;
            }
            --depth;
            cursor = nextEnd + 1;
            if (depth == 0)
            {
                endPos = nextEnd;
                break;
            }
        }
        if (endPos == std::string::npos)
            break; // unterminated: this block is not extracted

        result.append(source, bodyStart, endPos - bodyStart);
        if (remainder != nullptr)
        {
            // The text before the first block is copied whole. Later gaps start after the previous
            // "#endif" and one more character, normally its line break.
            if (previousEnd == std::string::npos)
                remainder->append(source, 0, markerPos);
            else if (previousEnd + kEndLength + 1 < markerPos)
                remainder->append(source, previousEnd + kEndLength + 1, markerPos - (previousEnd + kEndLength + 1));
        }
        previousEnd = endPos;
        searchFrom = endPos + 1;
    }

    if (remainder == nullptr)
        return;
    // An extracted body holds at least the whitespace after the name, so an empty result means
    // that no block was extracted.
    if (result.empty())
        *remainder = source;
    else if (previousEnd + kEndLength + 1 < source.size())
        remainder->append(source, previousEnd + kEndLength + 1, std::string::npos);
}

bool IsArrayElementName(const char* name, size_t nameLength, int arraySize, bool* outIsArray)
{
    // The length test comes first so that the comparison cannot start before the name; a bare
    // "[0]" is not an array.
    const bool isArray = nameLength >= 4 && std::strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (outIsArray != nullptr)
        *outIsArray = isArray;
    return arraySize > 1 || isArray;
}
