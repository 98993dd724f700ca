/*
 * Checks which program types a device creates, how shader source is split at ifdef blocks, how
 * array element names are told apart and how named parameters are filed. The creation tests run on
 * a recording device with one fake creator installed for both GLSL and Metal, so no shader is
 * compiled and a refused type is the device's own decision. They share the process-wide caps and
 * creator hooks, which a scope object sets up and which must stay alive around each creation. The
 * remaining tests call their functions directly and need no device.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GpuProgramTestsDetail
{
// Applying it consumes nothing: the record position comes back unchanged.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(int type) : type(type) {}
    const UInt8* ApplyGpuProgram(const UInt8* record) override { return record; }
    int type;
};

// Ignores the source and its length, which is why Creates can pass an empty string. The program is
// handed to the caller, which destroys it through the device.
GpuProgram* CreateFake(int type, const char*, size_t, GpuProgramOutput&)
{
    return ORVEX_NEW(FakeProgram, kMemGfxDevice)(type);
}

// Member order matters: current takes the address of device, so device must be declared first and
// is destroyed after it. The constructor body runs once all three members exist, so the API level
// is written last. The destructor body removes the creators while the device is still current.
struct ProgramScope
{
    explicit ProgramScope(GfxDeviceRenderer renderer, int apiLevel) : device(renderer), current(&device)
    {
        GetGraphicsCaps().gles.apiLevel = apiLevel;
        SetGlslGpuProgramCreator(&CreateFake);
        SetMetalGpuProgramCreator(&CreateFake);
    }
    ~ProgramScope()
    {
        SetGlslGpuProgramCreator(nullptr);
        SetMetalGpuProgramCreator(nullptr);
    }

    ScopedGraphicsCaps caps;
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current;
};

// Works on the current device, so a ProgramScope must be alive. The outcome is noted before the
// program is destroyed, and nothing leaks from one type to the next.
bool Creates(int type)
{
    GpuProgramOutput output;
    GpuProgram* program = GetGfxDevice()->CreateGpuProgram(type, "", 0, output);
    const bool created = program != nullptr;
    GetGfxDevice()->DestroyGpuProgram(program);
    return created;
}
}

TEST(GpuProgram, ProgramTypesByOpenGLApiLevel)
{
    using namespace GpuProgramTestsDetail;
    // Rows: API level; columns: program types 1 to 8 (1 = a program is created).
    struct Row
    {
        int level;
        int creates[8];
    };
    // Type n is read from creates[n - 1]: at level 2 the ones at positions 3 and 4 mean types 4
    // and 5. Levels 1 to 4 each add one lower type number. From level 6 a separate set starts at
    // type 6 and grows at 9 and 11. Level 14 lies past the last accepted level and admits none.
    const Row rows[] = {
        {1, {0, 0, 0, 0, 1, 0, 0, 0}},  {2, {0, 0, 0, 1, 1, 0, 0, 0}},  {3, {0, 0, 1, 1, 1, 0, 0, 0}},
        {4, {0, 1, 1, 1, 1, 0, 0, 0}},  {6, {0, 0, 0, 0, 0, 1, 0, 0}},  {9, {0, 0, 0, 0, 0, 1, 1, 0}},
        {11, {0, 0, 0, 0, 0, 1, 1, 1}}, {13, {0, 0, 0, 0, 0, 1, 1, 1}}, {14, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        // A new scope for each row, so every level starts with its own device and caps.
        ProgramScope scope(kGfxRendererOpenGLES3x, row.level);
        for (int type = 1; type <= 8; ++type)
        {
            EXPECT_EQ(row.creates[type - 1] != 0, Creates(type)) << "level " << row.level << " type " << type;
            // For types 1 to 8 the query is the exact opposite of creation. That does not hold for
            // unrecognised types, which are neither created nor reported as unsupported.
            EXPECT_EQ(row.creates[type - 1] == 0, IsGpuProgramTypeUnsupported(type))
                << "level " << row.level << " type " << type;
        }
        EXPECT_FALSE(Creates(12));
        EXPECT_FALSE(Creates(kShaderGpuProgramMetalFS)); // no message: a known type on the wrong device
    }
}

TEST(GpuProgram, CompatibilityFlagsAdmitNewerProgramsAndOtherRenderersTakeNone)
{
    using namespace GpuProgramTestsDetail;
    {
        ProgramScope scope(kGfxRendererOpenGLES3x, 2);
        // Set after the scope is built, so the flag has to be read when a program is created.
        // Level 2 by itself admits only types 4 and 5 in the table above.
        GetGraphicsCaps().gles.hasES31Compatibility = true;
        EXPECT_TRUE(Creates(kShaderGpuProgramGLES31));
        EXPECT_TRUE(Creates(kShaderGpuProgramGLES31AEP));
    }
    {
        // The API level is 4 here, yet the GLES program is refused: on Metal the renderer kind
        // decides.
        ProgramScope scope(kGfxRendererMetal, 4);
        EXPECT_FALSE(Creates(kShaderGpuProgramGLES));
        EXPECT_TRUE(Creates(kShaderGpuProgramMetalVS));
        EXPECT_TRUE(IsGpuProgramTypeUnsupported(kShaderGpuProgramGLES));
    }
    {
        // Only the query is checked: the null renderer calls neither kind unsupported.
        ProgramScope scope(kGfxRendererNull, 0);
        EXPECT_FALSE(IsGpuProgramTypeUnsupported(kShaderGpuProgramMetalVS));
        EXPECT_FALSE(IsGpuProgramTypeUnsupported(kShaderGpuProgramGLES));
    }
}

TEST(GpuProgram, UnrecognisedTypesAreReported)
{
    using namespace GpuProgramTestsDetail;
    ProgramScope scope(kGfxRendererOpenGLES3x, 2);
    for (int type : {0, 30})
    {
        // A fresh capture for each value, so 0 and 30 must each report the error themselves.
        LogCapture log;
        log.ExpectError("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                        "shader asset from an old Orvex version.");
        EXPECT_FALSE(Creates(type)) << type;
        EXPECT_FALSE(IsGpuProgramTypeUnsupported(type)) << type;
    }
}

TEST(GpuProgram, ExtractIfdefBlocksKeepsNestedBlocksAndTheRest)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* result;
        const char* remainder;
    };
    // In order: a nested block stays inside the extracted text, because its #endif does not close
    // the outer one; VERTEXLIT does not match VERTEX, so names are compared whole; several blocks
    // are joined in source order; a block without its #endif stays in the remainder; a final
    // #endif needs no newline. Extracted text begins with the newline that follows the name, while
    // the newline after #endif is dropped.
    const Case cases[] = {
        {"VERTEX", "common\n#ifdef VERTEX\nv();\n#ifdef FOG\nfog();\n#endif\n#endif\nafter\n",
         "\nv();\n#ifdef FOG\nfog();\n#endif\n", "common\nafter\n"},
        {"VERTEX", "#ifdef VERTEXLIT\nx\n#endif\n", "", "#ifdef VERTEXLIT\nx\n#endif\n"},
        {"FRAGMENT", "a\n#ifdef FRAGMENT\nf1\n#endif\nb\n#ifdef FRAGMENT\nf2\n#endif\n", "\nf1\n\nf2\n", "a\nb\n"},
        {"VERTEX", "a\n#ifdef VERTEX\nunterminated\n", "", "a\n#ifdef VERTEX\nunterminated\n"},
        {"VERTEX", "#ifdef VERTEX\nv\n#endif", "\nv\n", ""},
    };
    for (const Case& c : cases)
    {
        // Both strings start non-empty to show that they are replaced, not appended to, even when
        // nothing is extracted.
        std::string result = "stale";
        std::string remainder = "stale";
        ExtractIfdefBlocks(result, c.name, c.source, &remainder);
        EXPECT_EQ(c.result, result) << c.source;
        EXPECT_EQ(c.remainder, remainder) << c.source;
    }
}

TEST(GpuProgram, ArrayElementNames)
{
    bool isArray = false;
    EXPECT_TRUE(IsArrayElementName("_Color[0]", 9, 1, &isArray));
    EXPECT_TRUE(isArray);
    // A bare index has no name before the bracket and is refused. The flag is still true from the
    // call before, so this also shows that it gets written on refusal.
    EXPECT_FALSE(IsArrayElementName("[0]", 3, 1, &isArray));
    EXPECT_FALSE(isArray);
    // The return value and the flag are separate answers: a plain name passed with 4 is accepted,
    // but the flag stays false without an index suffix.
    EXPECT_TRUE(IsArrayElementName("_Color", 6, 4, &isArray));
    EXPECT_FALSE(isArray);
}

TEST(GpuProgramParameters, PerDrawMatricesFillTheirBindingInstead)
{
    GpuProgramParameters parameters;
    parameters.AddMatrixParam("glstate_matrix_mvp", 3, 0, 4, 4, -1, nullptr);
    EXPECT_TRUE(parameters.GetValueParams().empty());
    EXPECT_EQ(3, parameters.GetBuiltinMatrixBindings()[kShaderMatMVP].location);
    EXPECT_EQ(4, parameters.GetBuiltinMatrixBindings()[kShaderMatMVP].rows);
    // A binding that no parameter has filled keeps location -1, so 0 remains usable as a real
    // location.
    EXPECT_EQ(-1, parameters.GetBuiltinMatrixBindings()[kShaderMatMV].location);

    dynamic_array<int> names(kMemTempAlloc);
    parameters.AddValueParam("_ProjectionParams", 1, 0, 4, -1, &names);
    EXPECT_TRUE(names.empty()); // built-in names are not recorded
    ASSERT_EQ(1U, parameters.GetValueParams().size());
    // Table index 38 with 01 in the top two bits, 0x40000026 in all. The cast is needed because
    // the OR is unsigned and the id is an int.
    EXPECT_EQ(static_cast<int>(38 | 0x40000000U), parameters.GetValueParams()[0].nameID);
}
