/*
 * Builds small shaders from text on a test device and checks what comes out: passes, state,
 * default properties, messages and console warnings. Compiled sub-programs are written byte by
 * byte with EntryWriter, packed by Blob into the indexed table the loader expects, and handed over
 * through TestOwner, which is both build owner and shader resolver. Shader text refers to them by
 * GpuProgramIndex, the position in that table. Tests that build programs first make a device
 * current, and it has to outlive the shaders built on it, so it is declared before them.
 */
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FragmaticBuild.h"
#include "Runtime/Shaders/FragmaticParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderMessages.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace FragmaticBuildTestsDetail
{
// A shader asset as the front end sees it: compiled data and other shaders by name.
class TestOwner : public Fragmatic::ShaderBuildOwner, public Fragmatic::ShaderResolver
{
public:
    // An index outside the table, or an empty blob, makes this answer false, which the build
    // reports as missing binary data.
    bool GetSubProgramData(int index, const UInt8*& data, size_t& size) const override
    {
        return Fragmatic::FindSubProgramEntry(blob.data(), blob.size(), index, data, size);
    }
    int GetInstanceID() const override { return 42; }
    bool IsPersistent() const override { return persistent; }
    Fragmatic::ShaderResolver& GetResolver() override { return *this; }
    // Clears outShader on a miss, so a caller never reads a stale pointer.
    bool FindShader(const std::string& name, Fragmatic::RuntimeShader*& outShader) override
    {
        auto found = shaders.find(name);
        outShader = found != shaders.end() ? found->second : nullptr;
        return found != shaders.end();
    }

    std::vector<UInt8> blob;
    // Chooses between the two \"not supported\" messages.
    bool persistent = true;
    // Plain pointers that are not owned: the Built each one comes from must outlive the lookups.
    std::map<std::string, Fragmatic::RuntimeShader*> shaders;
};

// Vertex and fragment programs that the test device makes and runs.
const char* const kPrograms = "Program \"vp\" { SubProgram { \"ok\" } } Program \"fp\" { SubProgram { \"ok\" } }";

// Everything one build leaves behind, kept together so that a test can look at the messages even
// when the shader is null.
struct Built
{
    std::unique_ptr<Fragmatic::ParserShader> parsed;
    ShaderErrors errors;
    // The shader comes from ORVEX_NEW with the kMemShader label, so it has to go back through
    // ORVEX_DELETE with the same label instead of plain delete.
    std::unique_ptr<Fragmatic::RuntimeShader, void (*)(Fragmatic::RuntimeShader*)> shader{
        nullptr, [](Fragmatic::RuntimeShader* s) { ORVEX_DELETE(s, kMemShader); }};

    bool HasMessage(const std::string& message) const { return errors.Find(message) != nullptr; }
};

// Without an owner no other shader is found by name and no compiled data is available, so such
// text must carry its programs inline.
std::unique_ptr<Built> Build(const std::string& text, TestOwner* owner = nullptr)
{
    auto built = std::make_unique<Built>();
    built->shader.reset(Fragmatic::CreateShaderFromSource(text.data(), text.size(), built->parsed, built->errors,
                                                          kGfxRendererNull, owner));
    return built;
}

// A little writer of compiled sub-program entries and the table around them.
class EntryWriter
{
public:
    // The writer appends to m_Bytes, so m_Bytes has to be declared, and thus constructed, before
    // m_Writer.
    EntryWriter() : m_Writer(m_Bytes, ByteOrder::kLittleEndian) {}
    EntryWriter& U32(UInt32 value)
    {
        m_Writer.WriteU32(value);
        return *this;
    }
    EntryWriter& String(const std::string& text)
    {
        // The length written is that of the text without its padding: \"ok\" takes 4 bytes for the
        // length and 4 for the text, and an empty string takes the length alone.
        m_Writer.WriteU32(UInt32(text.size()));
        m_Writer.WriteBytes(text.data(), text.size());
        m_Writer.Align(4);
        return *this;
    }
    // Magic, type, three unread words, keywords and program text.
    EntryWriter& Head(int type, const std::vector<std::string>& keywords, const std::string& text)
    {
        // Six words, 24 bytes, come before the first keyword; the type is the second of them, at
        // bytes 4 to 7.
        U32(Fragmatic::kSubProgramEntryMagic).U32(type).U32(0).U32(0).U32(0).U32(UInt32(keywords.size()));
        for (const std::string& keyword : keywords)
            String(keyword);
        return String(text);
    }
    // Returns a copy, so the bytes outlast a writer that was only a temporary.
    std::vector<UInt8> Bytes() const { return std::vector<UInt8>(m_Bytes.begin(), m_Bytes.end()); }

private:
    dynamic_array<UInt8> m_Bytes{kMemTempAlloc};
    ByteWriter m_Writer;
};

// Channel mask, no bindings, no buffers, no resources.
std::vector<UInt8> PlainEntry(int type, const std::vector<std::string>& keywords, const std::string& text)
{
    // With no keywords and a text of up to four characters, such as \"ok\", an entry has 48 bytes:
    // 24 for the head, 8 for the text and 16 for the four closing zeros.
    return EntryWriter().Head(type, keywords, text).U32(0).U32(0).U32(0).U32(0).Bytes();
}

// Lays out the count, then an offset and a size for each entry, then the entries without gaps.
// Offsets count from the start of the blob: two entries of 48 bytes lie at 20 and 68, and the blob
// has 116 bytes.
std::vector<UInt8> Blob(const std::vector<std::vector<UInt8>>& entries)
{
    std::vector<UInt8> blob;
    auto put = [&blob](UInt32 value) {
        // Low byte first, to match the little-endian entries.
        for (int i = 0; i < 4; ++i)
            blob.push_back(UInt8(value >> (8 * i)));
    };
    put(UInt32(entries.size()));
    UInt32 offset = 4 + 8 * UInt32(entries.size());
    for (const auto& entry : entries)
    {
        put(offset);
        put(UInt32(entry.size()));
        offset += UInt32(entry.size());
    }
    for (const auto& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}

// The shader's passes with their sub-programs by index.
std::string IndexedShader(const std::string& name, const std::vector<int>& vertexIndices)
{
    // Only the vertex program refers to compiled data; the fragment program is inline, so a test's
    // outcome hangs on the vertex entries alone.
    std::string text = "Shader \"" + name + "\" { SubShader { Pass { Program \"vp\" { ";
    for (int index : vertexIndices)
        text += "SubProgram { GpuProgramIndex " + std::to_string(index) + " } ";
    return text + "} Program \"fp\" { SubProgram { \"ok\" } } } } }";
}

// A device that renders (the device without rendering keeps every variant).
class RenderingDevice : public ShaderProgramTestDevice
{
public:
    RenderingDevice() { m_Renderer = kGfxRendererOpenGLES3x; }
};

// Keeps the size last registered for each constant buffer name, so a test can see what the loader
// told the device.
class RecordingDevice : public ShaderProgramTestDevice
{
public:
    void RegisterConstantBuffer(int nameID, int size) override { registered[nameID] = size; }
    std::map<int, int> registered;
};
} // namespace FragmaticBuildTestsDetail

TEST(FragmaticBuild, UsePassSplitsAtTheLastSlashAndComparesPassNamesExactly)
{
    using namespace FragmaticBuildTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    // Must stay alive through the whole test, since the owner holds only a pointer to its shader.
    auto other =
        Build("Shader \"Legacy/With/Slash\" { SubShader { Pass { Name \"base\" " + std::string(kPrograms) + " } } }");
    ASSERT_NE(nullptr, other->shader);
    TestOwner owner;
    owner.shaders["Legacy/With/Slash"] = other->shader.get();

    // The pass is written \"base\" but asked for as \"BASE\"; with \"Base\" failing below, this
    // shows that the name is stored in capitals.
    auto found = Build("Shader \"User\" { SubShader { UsePass \"Legacy/With/Slash/BASE\" } }", &owner);
    ASSERT_NE(nullptr, found->shader);
    EXPECT_EQ(1, found->shader->GetSubShader(0).GetPassCount());
    // The same object, not a copy: a used pass is shared between both shaders.
    EXPECT_EQ(other->shader->GetSubShader(0).GetPass(0), found->shader->GetSubShader(0).GetPass(0));

    struct Case
    {
        const char* reference;
        const char* error; // null: dropped without a message
    };
    const Case dropped[] = {
        {"Legacy/With/Slash/Base", nullptr}, // pass names compare with their case
        {"Missing/BASE", nullptr},
        {"NoSlash", "UsePass: unable to separate shader/passname part in 'NoSlash'"},
        {"/BASE", "UsePass: unable to separate shader/passname part in '/BASE'"},
    };
    for (const Case& c : dropped)
    {
        SCOPED_TRACE(c.reference);
        // An ordinary pass that builds stands before the UsePass, so a null shader shows that one
        // failed use-pass takes the whole sub-shader with it.
        auto built = Build("Shader \"User\" { SubShader { Pass { " + std::string(kPrograms) + " } UsePass \"" +
                               c.reference + "\" } }",
                           &owner);
        EXPECT_EQ(nullptr, built->shader);
        EXPECT_TRUE(
            built->HasMessage("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"));
        if (c.error != nullptr)
        {
            // The reason is reported in addition to the general message, not instead of it.
            EXPECT_TRUE(built->HasMessage(c.error));
        }
    }
    // A shader made at run time is told differently, and Fallback Off tells nothing.
    owner.persistent = false;
    auto runtime = Build("Shader \"User\" { SubShader { UsePass \"Missing/BASE\" } }", &owner);
    EXPECT_TRUE(runtime->HasMessage(
        "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?"));
    auto off = Build("Shader \"User\" { SubShader { UsePass \"Missing/BASE\" } Fallback Off }", &owner);
    EXPECT_EQ(nullptr, off->shader);
    // Empty altogether: a use-pass that finds nothing is silent, and Fallback Off suppresses the
    // closing message.
    EXPECT_TRUE(off->errors.GetEntries().empty());
}

TEST(FragmaticBuild, PassesConvertTheirStateTagsAndFallback)
{
    using namespace FragmaticBuildTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    LogCapture log; // the fallback is not found: a console line
    // Each pass tests one rule, and the checks below refer to them by position: implied light
    // mode, shadow caster offset with a stencil property, the same offset without the tag, and a
    // deferred pass.
    auto built = Build("Shader \"Self\" { SubShader {"
                       " Pass { Lighting On " +
                       std::string(kPrograms) +
                       " }"
                       " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 1 Stencil { Ref [_Ref] } " +
                       kPrograms +
                       " }"
                       " Pass { Offset 1, 1 " +
                       kPrograms +
                       " }"
                       " Pass { Tags { \"LightMode\" = \"Deferred\" } " +
                       kPrograms +
                       " }"
                       " } Fallback \"Self\" }");
    ASSERT_NE(nullptr, built->shader);
    EXPECT_TRUE(built->HasMessage("can't fallback to the same shader name 'Self'"));
    EXPECT_EQ(0, built->errors.Find("can't fallback to the same shader name 'Self'")->line);
    // The self-reference is dropped with a warning, so the shader still exists and simply has no
    // fallback.
    EXPECT_EQ("", built->shader->GetFallbackName());
    const Fragmatic::SubShader& subShader = built->shader->GetSubShader(0);
    ASSERT_EQ(4, subShader.GetPassCount());
    // The deferred pass is kept and holds its place as the last of the four.
    EXPECT_EQ(kLightModeDeferred, subShader.GetPass(3)->GetLightMode());
    // The pass has no LightMode tag of its own, so \"Lighting On\" supplied it.
    EXPECT_EQ(kShaderTagVertex, FindTagValue(subShader.GetPass(0)->GetTags(), kShaderTagLightMode));
    const Fragmatic::PassState& caster = subShader.GetPass(1)->GetState();
    // The literal offset of 1, 1 was cleared because of the ShadowCaster tag; the pass at index 2
    // has the same offset, no tag, and keeps its 1.
    EXPECT_EQ(0.0F, caster.raster[Fragmatic::kRasterDepthBias].value);
    EXPECT_EQ(0.0F, caster.raster[Fragmatic::kRasterSlopeDepthBias].value);
    // A stencil reference taken from a property counts as something the pass reads.
    EXPECT_EQ(1u, subShader.GetPass(1)->GetReadProperties().count(FastPropertyName::AssignID("_Ref")));
    EXPECT_EQ(1.0F, subShader.GetPass(2)->GetState().raster[Fragmatic::kRasterDepthBias].value);
}

// Works on the parse result alone, so no device is needed.
TEST(FragmaticBuild, ChannelBindingsAreChecked)
{
    using namespace FragmaticBuildTestsDetail;
    struct Case
    {
        const char* bind;
        bool allowed;
    };
    // A source may feed its own target, a texture coordinate may feed another one, and a generic
    // attribute takes an unknown source; a vertex position feeding a normal, or a tangent feeding
    // a position, is refused.
    const Case cases[] = {
        {"Bind \"normal\", Normal", true}, {"Bind \"vertex\", Normal", false}, {"Bind \"texcoord1\", TexCoord0", true},
        {"Bind \"unknown\", Attr3", true}, {"Bind \"color\", Color", true},    {"Bind \"tangent\", Vertex", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bind);
        std::unique_ptr<Fragmatic::ParserShader> parsed;
        ShaderErrors errors;
        const std::string text = "Shader \"T\" { SubShader { Pass { BindChannels { " + std::string(c.bind) + " } } } }";
        parsed = Fragmatic::ParseShaderText(text.data(), text.size(), Fragmatic::kKeepAllSubPrograms, errors);
        // Holds for the refused bindings too: they are recorded as errors and do not stop the
        // parse.
        ASSERT_NE(nullptr, parsed);
        const auto& channels =
            static_cast<const Fragmatic::ParserPass&>(*parsed->subShaders[0]->passes[0]).state.channels;
        // Each text has a single Bind, so a refused one leaves the target mask at 0.
        EXPECT_EQ(c.allowed, channels.targetMask != 0);
        EXPECT_EQ(c.allowed, errors.GetEntries().empty());
    }
    ShaderErrors errors;
    const std::string text = "Shader \"T\" { SubShader { Pass { BindChannels { Bind \"vertex\", Normal } } } }";
    auto parsed = Fragmatic::ParseShaderText(text.data(), text.size(), Fragmatic::kKeepAllSubPrograms, errors);
    // The message gives the refused pair as numbers, source before target.
    EXPECT_NE(nullptr, errors.Find("Invalid channel binding (0 to 2)"));
}

// Covers the flags and the entries made from a Properties block: a color is gamma without being
// told, a vector only with [Gamma], and a plain float not at all.
TEST(FragmaticBuild, DefaultPropertiesEnterTheSheet)
{
    using namespace FragmaticBuildTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    auto built = Build("Shader \"T\" { Properties { _C (\"c\", Color) = (1, 0.5, 0, 1) [Gamma] _V (\"v\", Vector) = "
                       "(1, 2, 3, 4) _F (\"f\", Float) = 2 _T (\"t\", 2D) = \"white\" {} } SubShader { Pass { " +
                       std::string(kPrograms) + " } } }");
    ASSERT_NE(nullptr, built->shader);
    const ShaderPropertySheet& sheet = built->shader->GetDefaultProperties();
    // Properties are found by name id within a group, so each lookup has to name the group its
    // kind is stored in.
    auto flagsOf = [&sheet](const char* name, ShaderPropertyGroup group) {
        return sheet.GetFlags(sheet.FindPropertyIndex(FastPropertyName::AssignID(name), group));
    };
    EXPECT_EQ(kPropertyFlagGammaColor, flagsOf("_C", kPropertyGroupVector));
    EXPECT_EQ(kPropertyFlagGammaColor, flagsOf("_V", kPropertyGroupVector));
    EXPECT_EQ(0, flagsOf("_F", kPropertyGroupFloat));
    EXPECT_NE(-1, sheet.FindPropertyIndex(FastPropertyName::AssignID("_T"), kPropertyGroupTexture));
    // Declaring a texture also creates a vector named after it with _ST added.
    EXPECT_NE(-1, sheet.FindPropertyIndex(FastPropertyName::AssignID("_T_ST"), kPropertyGroupVector));
}

TEST(FragmaticPrograms, EntriesAreFoundOnlyInsideTheData)
{
    using namespace FragmaticBuildTestsDetail;
    const std::vector<UInt8> entry = PlainEntry(4, {}, "code");
    std::vector<UInt8> blob = Blob({entry, entry, entry});
    const UInt8* data = nullptr;
    size_t size = 0;
    // Index 2 is the last of three entries, so 3 is the first index past the table.
    EXPECT_TRUE(Fragmatic::FindSubProgramEntry(blob.data(), blob.size(), 2, data, size));
    EXPECT_EQ(entry.size(), size);
    EXPECT_FALSE(Fragmatic::FindSubProgramEntry(blob.data(), blob.size(), 3, data, size));
    EXPECT_FALSE(Fragmatic::FindSubProgramEntry(nullptr, 0, 0, data, size));
    // An entry whose length reaches past the data's end is no entry.
    blob[4 + 8 * 2 + 4] = UInt8(entry.size() + 1);
    // The byte changed is the low byte of entry 2's size, at 4 + 16 + 4 = 24. The entry starts at
    // 28 + 2 * 48 = 124, so a size of 49 ends at 173 while the blob has 172 bytes.
    EXPECT_FALSE(Fragmatic::FindSubProgramEntry(blob.data(), blob.size(), 2, data, size));
    // A failed lookup also clears the pointer left by the successful one above.
    EXPECT_EQ(nullptr, data);
}

// Tells apart two failures: the index leads to no entry (\"Failed to find\"), or an entry is there
// but cannot be read (\"Failed to load\").
TEST(FragmaticPrograms, MissingAndUnreadableEntriesAreWarnedAbout)
{
    using namespace FragmaticBuildTestsDetail;
    ShaderProgramTestDevice device;
    ScopedCurrentGfxDevice current(&device);
    struct Case
    {
        std::vector<UInt8> blob;
        const char* warning;
    };
    std::vector<UInt8> wrongMagic = PlainEntry(4, {}, "ok");
    // One flipped bit in the first byte spoils the magic and leaves the rest of the entry intact.
    wrongMagic[0] ^= 1;
    std::vector<UInt8> cut = PlainEntry(4, {}, "ok");
    // Takes two bytes off the last word. Blob records the shortened size, so the entry is still
    // found and it is the read that runs out of data.
    cut.resize(cut.size() - 2);
    // The first case is the sound one. A table with a count of 0 and a blob without any bytes give
    // the same warning, and the entry of three bytes is too short even for the magic.
    const Case cases[] = {
        {Blob({PlainEntry(4, {}, "ok")}), nullptr},
        {Blob({}), "Failed to find expected binary shader data in 'Indexed'."},
        {{}, "Failed to find expected binary shader data in 'Indexed'."},
        {Blob({{1, 2, 3}}), "Failed to load GpuProgram from binary shader data in 'Indexed'."},
        {Blob({wrongMagic}), "Failed to load GpuProgram from binary shader data in 'Indexed'."},
        {Blob({cut}), "Failed to load GpuProgram from binary shader data in 'Indexed'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning != nullptr ? c.warning : "found");
        TestOwner owner;
        owner.blob = c.blob;
        // Has to exist before the build, because the warnings go to the console and not into the
        // build's errors.
        LogCapture log;
        auto built = Build(IndexedShader("Indexed", {0}), &owner);
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings.push_back(entry.message);
        if (c.warning == nullptr)
        {
            EXPECT_TRUE(warnings.empty());
            ASSERT_NE(nullptr, built->shader);
            continue;
        }
        // Compares the whole list, so a second warning or a repeated one fails as well.
        EXPECT_EQ(std::vector<std::string>{c.warning}, warnings);
    }
}

// Writes one entry that uses every section, reads it back field by field, then loads it to see
// what reaches the device and the program's parameters.
TEST(FragmaticPrograms, EntriesReadTheirStringsBuffersAndResources)
{
    using namespace FragmaticBuildTestsDetail;
    EntryWriter writer;
    writer.Head(4, {"FOG_LINEAR"}, "abcde"); // five bytes take 4 + 8
    writer.U32(0x5).U32(1).U32(2).U32(3);    // channel mask; one binding: texcoord0 feeds target 3
    writer.U32(2);                           // two constant buffers
    // The last word, 16, is what the read returns as the location of _Tint.
    writer.String("$Globals").U32(64).U32(1).String("_Tint").U32(0).U32(1).U32(4).U32(0).U32(0).U32(16);
    writer.String("Block").U32(20).U32(1).String("_M").U32(0).U32(4).U32(4).U32(1).U32(0).U32(0);
    // Four resources follow, two textures and then two bindings of the buffer Block, to bind
    // points 5 and 9.
    writer.U32(4);
    writer.String("_Any").U32(0).U32(1).U32(0xFFFFFF05);
    writer.String("_Tex").U32(0).U32(2).U32(0x0302);
    writer.String("Block").U32(1).U32(5).U32(0);
    writer.String("Block").U32(1).U32(9).U32(0);
    const std::vector<UInt8> entry = writer.Bytes();

    auto read = Fragmatic::ReadSubProgramEntry(entry.data(), entry.size());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("abcde", read->programText);
    EXPECT_TRUE(read->keywords.IsEnabled(ShaderKeywordIndexFor("FOG_LINEAR")));
    EXPECT_EQ(0x5u | (1u << 2), read->channels.sourceMask);
    // Indexed by target, with the source as the value: target 3 is fed by source 2.
    EXPECT_EQ(2, read->channels.source[3]);
    ASSERT_EQ(1u, read->vectors.size()); // buffer 0 is the sub-program's own
    EXPECT_EQ(16, read->vectors[0].location);
    ASSERT_EQ(1u, read->constantBuffers.size());
    EXPECT_EQ(1u, read->constantBuffers[0].matrices.size());
    ASSERT_EQ(2u, read->textures.size());
    // The third word packs two values, the dimension in its low byte and the sampler above it:
    // 0xFFFFFF05 gives dimension 5 and sampler -1, and 0x0302 gives dimension 2 and sampler 3.
    EXPECT_EQ(5, read->textures[0].dimension);
    EXPECT_EQ(-1, read->textures[0].sampler);
    EXPECT_EQ(2, read->textures[1].dimension);
    EXPECT_EQ(3, read->textures[1].sampler);
    EXPECT_EQ(4, Fragmatic::PeekSubProgramType(entry.data(), entry.size()));
    // The type ends at byte 8, so with 7 bytes it cannot be read and the answer is 0.
    EXPECT_EQ(0, Fragmatic::PeekSubProgramType(entry.data(), 7));
    // Any cut short fails the read.
    for (size_t size = 0; size < entry.size(); size += 3)
        EXPECT_EQ(nullptr, Fragmatic::ReadSubProgramEntry(entry.data(), size)) << size;

    // The constant buffer registers rounded up to 16 bytes, with the later binding's bind point.
    RecordingDevice device;
    ScopedCurrentGfxDevice current(&device);
    // Destroyed through DestroySubProgram, and before the device, which is declared above it.
    std::unique_ptr<ShaderSubProgram, void (*)(ShaderSubProgram*)> sub(
        Fragmatic::LoadGpuProgramsFromBlob(*read, nullptr, nullptr), &Fragmatic::DestroySubProgram);
    ASSERT_NE(nullptr, sub);
    // 20 bytes round up to 32. The size is registered during the load, before the device program
    // is asked for.
    EXPECT_EQ(32, device.registered[FastPropertyName::AssignID("Block")]);
    // Needed before the parameters are looked at below.
    sub->EnsureDeviceProgram();
    ASSERT_NE(nullptr, sub->GetParameters());
    // Only Block is listed; the parameters of $Globals belong to the sub-program itself.
    ASSERT_EQ(1u, sub->GetParameters()->GetConstantBuffers().size());
    EXPECT_EQ(32, sub->GetParameters()->GetConstantBuffers()[0].size);
    // Block was bound twice, to 5 and then to 9, and the second one holds.
    EXPECT_EQ(9, sub->GetParameters()->GetConstantBuffers()[0].bindPoint);
    EXPECT_EQ(2u, sub->GetParameters()->GetTextureParams().size());
}

TEST(FragmaticPrograms, NativeShadowVariantsAreSkippedWithoutNativeShadowMaps)
{
    using namespace FragmaticBuildTestsDetail;
    // Declared before the capability is changed, since the caps are global and have to be put back
    // for the tests that follow.
    ScopedGraphicsCaps restore;
    GetGraphicsCaps().hasShadowSamplers = false;
    RenderingDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestOwner owner;
    // The order matters: index 0 is the native shadow variant and index 1 the depth one, as the
    // text below refers to them.
    owner.blob = Blob({PlainEntry(0, {"SHADOWS_NATIVE"}, "ok"), PlainEntry(0, {"SHADOWS_DEPTH"}, "ok")});
    // The text names each variant's keywords beside its index, as compiled shaders do.
    auto built = Build("Shader \"Shadows\" { SubShader { Pass { Program \"vp\" { "
                       "SubProgram { Keywords { \"SHADOWS_NATIVE\" } GpuProgramIndex 0 } "
                       "SubProgram { Keywords { \"SHADOWS_DEPTH\" } GpuProgramIndex 1 } } "
                       "Program \"fp\" { SubProgram { \"ok\" } } } } }",
                       &owner);
    ASSERT_NE(nullptr, built->shader);
    Fragmatic::Program* vertex = built->shader->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
    // One of two variants is left, and the keyword check below shows that it is the depth one.
    ASSERT_EQ(1, vertex->GetVariantCount());
    EXPECT_TRUE(vertex->GetVariantAt(0)->GetKeywords().IsEnabled(kKeywordShadowsDepth));
    // The variant left is not the slot's first: it compiles when first used, not now.
    EXPECT_EQ(nullptr, vertex->GetVariantAt(0)->GetGpuProgram());
}
