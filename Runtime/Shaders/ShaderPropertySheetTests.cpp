/*
 * Pins down how a shader property sheet stores, converts, hashes and serialises its values, and
 * how a pass context copies one. Two kinds of handle run through the checks: a property index,
 * which shifts when a property of an earlier group is added, and a byte offset of the value, which
 * stays put as the sheet grows. Small helpers read the raw stored bytes past the getters, so that
 * a stored value can be told from the converted one a getter returns. Sheets are local to each
 * test, except the one inside the global pass context, which the last test clears again.
 */
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ShaderPropertySheetTestsDetail
{
// The same text has to give the same number on every call, since the tests name a property afresh
// for each write and lookup instead of keeping its ID.
int ID(const char* name)
{
    return FastPropertyName::AssignID(name);
}

// The project renders in linear space for the scope.
class ScopedLinearColorSpace
{
public:
    // Conversion happens when a value is written, so the scope has to open before the first write
    // marked as a gamma color.
    ScopedLinearColorSpace()
    {
        SetGraphicsColorSpaceCapabilityReader([] { return true; });
        SetPlayerSettingsColorSpaceReader([](SInt32* space) {
            *space = kLinearColorSpace;
            return true;
        });
    }
    // Clears both readers, so later tests do not inherit linear space. Earlier readers are not put
    // back: an inner scope of this type would end linear space for the outer one too.
    ~ScopedLinearColorSpace()
    {
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
};

// Copies the stored bytes without any color conversion. The property must already exist in the
// vector group, because FindProperty answers -1 for a missing one and that is no valid offset into
// the value data.
Vector4f StoredVector(const ShaderPropertySheet& sheet, int nameID)
{
    Vector4f value;
    std::memcpy(&value, sheet.GetValueData(sheet.FindProperty(nameID, kPropertyGroupVector)), sizeof(value));
    return value;
}

// Compares with no tolerance, which is what lets the snapping test tell 1.0000005 from 1.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    EXPECT_EQ(expected.x, actual.x) << what;
    EXPECT_EQ(expected.y, actual.y) << what;
    EXPECT_EQ(expected.z, actual.z) << what;
    EXPECT_EQ(expected.w, actual.w) << what;
}

// Reads what is really stored. GetFloat would turn a gamma-marked value back to gamma and hide
// whether the write converted it. The float must exist, as for StoredVector.
float StoredFloat(const ShaderPropertySheet& sheet, int nameID)
{
    float value;
    std::memcpy(&value, sheet.GetValueData(sheet.FindProperty(nameID, kPropertyGroupFloat)), sizeof(value));
    return value;
}
}

// Values are appended in the order of the writes, while indices follow the groups: float, then
// vector, then texture. The vector takes bytes 0 to 15 and the 28-byte texture record bytes 16 to
// 43, so the float added last lands at offset 44 but gets index 0, which pushes the other two to 1
// and 2.
TEST(ShaderPropertySheet, AddingAPropertyMovesIndicesButNeverValues)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetVector(ID("_Color"), Vector4f(1, 2, 3, 4));
    sheet.SetTextureID(ID("_MainTex"), 5, kTexDim2D);
    // FindProperty gives a byte offset into the value data, FindPropertyIndex a position in the
    // sheet. Only the offset may be kept across an addition.
    const int vectorOffset = sheet.FindProperty(ID("_Color"), kPropertyGroupVector);
    const int textureOffset = sheet.FindProperty(ID("_MainTex"), kPropertyGroupTexture);
    EXPECT_EQ(0, sheet.FindPropertyIndex(ID("_Color"), kPropertyGroupVector));
    const size_t valueBytes = sheet.GetValueBytes();

    sheet.SetFloat(ID("_Glossiness"), 0.5F);
    EXPECT_EQ(1, sheet.FindPropertyIndex(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(2, sheet.FindPropertyIndex(ID("_MainTex"), kPropertyGroupTexture));
    EXPECT_EQ(vectorOffset, sheet.FindProperty(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(textureOffset, sheet.FindProperty(ID("_MainTex"), kPropertyGroupTexture));
    EXPECT_EQ(static_cast<int>(valueBytes), sheet.FindProperty(ID("_Glossiness"), kPropertyGroupFloat));
    EXPECT_EQ(valueBytes + 4, sheet.GetValueBytes());
    EXPECT_EQ(-1, sheet.FindProperty(ID("_Color"), kPropertyGroupFloat)); // another group
    EXPECT_TRUE(sheet.HasProperty(ID("_MainTex")));
    EXPECT_EQ(5, sheet.GetTextureRecord(2)->textureID);
    // SetTextureID created this property, so it accepts any dimension; the 2D texture bound to it
    // does not narrow that.
    EXPECT_EQ(kTexDimAny, sheet.GetTextureRecord(2)->acceptedDimension);

    // Cleared with its storage kept, the same additions land at the same offsets in the same memory.
    const UInt8* storage = sheet.GetValueData(0);
    sheet.Clear(true);
    EXPECT_EQ(0, sheet.GetPropertyCount());
    sheet.SetVector(ID("_Color"), Vector4f(1, 2, 3, 4));
    sheet.SetTextureID(ID("_MainTex"), 5, kTexDim2D);
    sheet.SetFloat(ID("_Glossiness"), 0.5F);
    EXPECT_EQ(vectorOffset, sheet.FindProperty(ID("_Color"), kPropertyGroupVector));
    EXPECT_EQ(storage, sheet.GetValueData(0));

    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    EXPECT_EQ(sheet.GetPropertyCount(), copy.GetPropertyCount());
    EXPECT_EQ(0.5F, copy.GetFloat(copy.FindPropertyIndex(ID("_Glossiness"), kPropertyGroupFloat)));
}

TEST(ShaderPropertySheet, GammaColorsAreStoredLinearAndReadBackInGamma)
{
    using namespace ShaderPropertySheetTestsDetail;
    ScopedLinearColorSpace linear;
    ShaderPropertySheet sheet(kMemMaterial);
    struct Case
    {
        float given;
        float stored;
        float readBack;
    };
    // Between 0 and 1 the sRGB curve applies: ((0.5 + 0.055) / 1.055)^2.4 is about 0.21404. Above
    // 1 a plain power takes over, 2^2.2 or about 4.595, and below 0 the curve's linear part, -0.1
    // / 12.92 or about -0.00774.
    const Case cases[] = {
        {0.5F, 0.21404114F, 0.5F},
        {1.0F, 1.0F, 1.0F}, // exactly, not through the curve
        {2.0F, std::pow(2.0F, 2.2F), 2.0F},
        {-0.1F, -0.1F / 12.92F, 0.0F}, // negative values read back as 0
    };
    const int id = ID("_Intensity");
    for (const Case& c : cases)
    {
        sheet.SetFloat(id, c.given, kPropertyGammaColor);
        // The tolerance used for the other cases would accept a result slightly off 1, so full
        // intensity gets an exact check of its own.
        if (c.given == 1.0F)
        {
            EXPECT_EQ(1.0F, StoredFloat(sheet, id));
        }
        EXPECT_NEAR(c.stored, StoredFloat(sheet, id), 1e-6F) << c.given;
        EXPECT_NEAR(c.readBack, sheet.GetFloat(sheet.FindPropertyIndex(id, kPropertyGroupFloat)), 1e-5F) << c.given;
    }
    // The mark stays: a later plain value is converted too.
    sheet.SetFloat(id, 0.5F, kPropertyPlain);
    EXPECT_NEAR(0.21404114F, StoredFloat(sheet, id), 1e-6F);
    // A plain float is stored as given.
    sheet.SetFloat(ID("_Plain"), 0.5F);
    EXPECT_EQ(0.5F, StoredFloat(sheet, ID("_Plain")));

    // Components: alpha is never converted; a new vector starts from the converted default.
    const int color = ID("_TintColor");
    // The first call creates the vector from the default and stores alpha 0.5 as given. The second
    // finds it there and changes only x, to about 0.214; its default no longer matters, which is
    // why w is still 0.5 at the end.
    sheet.SetVectorComponent(color, 3, 0.5F, Vector4f(1, 1, 1, 1), kPropertyGammaColor);
    sheet.SetVectorComponent(color, 0, 0.5F, Vector4f(1, 1, 1, 1), kPropertyGammaColor);
    Vector4f stored;
    std::memcpy(&stored, sheet.GetValueData(sheet.FindProperty(color, kPropertyGroupVector)), sizeof(stored));
    EXPECT_NEAR(0.21404114F, stored.x, 1e-6F);
    // Untouched components come from the default, and 1 converts to exactly 1, so no tolerance is
    // needed.
    EXPECT_EQ(1.0F, stored.y);
    EXPECT_EQ(0.5F, stored.w);
}

// A dimension mismatch is a diagnostic, not a rejection: the error is logged and the new texture
// is bound all the same.
TEST(ShaderPropertySheet, BindingATextureOfAnotherDimensionIsReportedAndKept)
{
    using namespace ShaderPropertySheetTestsDetail;
    LogCapture log;
    ShaderPropertySheet sheet(kMemMaterial);
    // Starts with texture ID 0 and no bound dimension but accepts only 2D, so the property already
    // has a restriction before anything is bound to it.
    TexturePropertyRecord declared = {0, kTexDimNone, kTexDim2D, -1, -1, -1, -1};
    sheet.SetTextureRecord(ID("_MainTex"), declared);
    sheet.SetTextureID(ID("_MainTex"), 0, kTexDimNone); // nothing bound: nothing to report
    // Announced ahead of the call that logs it. The message carries both dimensions and the
    // property's name.
    log.ExpectError("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match");
    sheet.SetTextureID(ID("_MainTex"), 9, kTexDimCube);
    const TexturePropertyRecord* record =
        sheet.GetTextureRecord(sheet.FindPropertyIndex(ID("_MainTex"), kPropertyGroupTexture));
    // Both the ID and the bound dimension are those of the refused-looking cubemap, so the record
    // describes what is really bound rather than what was declared.
    EXPECT_EQ(9, record->textureID);
    EXPECT_EQ(kTexDimCube, record->boundDimension);
    sheet.SetTextureID(ID("_AnyTex"), 9, kTexDimCube); // a new property accepts any dimension
}

// UpdateHash recomputes the hash from the current content and stores it, while GetHash returns the
// last stored result. Code that changes a sheet must call UpdateHash before it relies on GetHash.
TEST(ShaderPropertySheet, TheHashFollowsContentAndOrder)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet a(kMemMaterial);
    EXPECT_EQ(0U, a.UpdateHash());
    a.SetFloat(ID("_A"), 1.0F);
    a.SetFloat(ID("_B"), 2.0F);
    // Holds the same names and values as the first sheet, added in reverse, so order is the only
    // thing that can make the hashes differ.
    ShaderPropertySheet b(kMemMaterial);
    b.SetFloat(ID("_B"), 2.0F);
    b.SetFloat(ID("_A"), 1.0F);
    // Copied while the stored hash of the source is still the 0 of an empty sheet; the equality
    // checked below therefore comes from hashing equal content.
    ShaderPropertySheet copy(kMemMaterial, a);
    EXPECT_NE(0U, a.UpdateHash());
    EXPECT_NE(a.UpdateHash(), b.UpdateHash());
    EXPECT_EQ(a.UpdateHash(), copy.UpdateHash());
    copy.SetFloat(ID("_A"), 3.0F);
    EXPECT_EQ(a.GetHash(), copy.GetHash()); // setters leave the stored hash alone
    EXPECT_NE(a.GetHash(), copy.UpdateHash());
}

// Follows the companion vectors of a texture through both ways they come about: together with the
// property in AddTextureProperty, or later, on the first write that needs one. The texture record
// keeps their value offsets, so they can be reached without a lookup by name.
TEST(ShaderPropertySheet, TexturePropertiesOwnTheirScaleOffsetTexelSizeAndHDRVectors)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet sheet(kMemMaterial);
    const TexturePropertyDeclaration declaration = {kTexDim2D, ID("white")};
    const int offset = sheet.AddTextureProperty(ID("_SheetTex"), &declaration);

    // The three companions stand in the vector group, before the texture, marked as companions.
    EXPECT_EQ(3, sheet.GetGroupEnd(kPropertyGroupVector) - sheet.GetGroupBegin(kPropertyGroupVector));
    // The companions are appended first, three vectors of 16 bytes, then the record.
    // AddTextureProperty returns the record's byte offset, 48 here, not its index.
    EXPECT_EQ(static_cast<int>(sheet.GetValueBytes() - sizeof(TexturePropertyRecord)), offset);
    for (const char* name : {"_SheetTex", "_SheetTex_ST", "_SheetTex_TexelSize", "_SheetTex_HDR"})
        EXPECT_TRUE(sheet.HasProperty(ID(name))) << name;
    EXPECT_EQ(kPropertyFlagTextureCompanion,
              sheet.GetFlags(sheet.FindPropertyIndex(ID("_SheetTex_ST"), kPropertyGroupVector)));
    ExpectVector(Vector4f(1, 1, 0, 0), StoredVector(sheet, ID("_SheetTex_ST")), "scale and offset");
    ExpectVector(Vector4f(1, 1, 1, 1), StoredVector(sheet, ID("_SheetTex_TexelSize")), "texel size");
    // Later checks fetch the record again by offset instead of holding on to this reference across
    // writes.
    const TexturePropertyRecord& record = sheet.GetTextureRecordAt(offset);
    EXPECT_EQ(kTexDim2D, record.acceptedDimension);
    EXPECT_EQ(ID("white"), record.defaultTextureName);
    EXPECT_EQ(sheet.FindProperty(ID("_SheetTex_ST"), kPropertyGroupVector), record.scaleOffsetOffset);

    // Binding a texture writes its texel size; its own ID, or its GPU ID sized by its data.
    ShaderTextureDescription texture = {};
    // The sizes 256 x 128 and 200 x 100 differ, so z and w of the texel size vector reveal which
    // pair a call used. The x and y parts are taken from the description in both cases.
    texture.textureID = 11;
    texture.gpuTextureID = 12;
    texture.dimension = kTexDim2D;
    texture.glWidth = 256;
    texture.glHeight = 128;
    texture.dataWidth = 200;
    texture.dataHeight = 100;
    texture.texelSizeX = 1.0F / 200;
    texture.texelSizeY = 1.0F / 100;
    sheet.SetTexture(ID("_SheetTex"), &texture);
    EXPECT_EQ(11, sheet.GetTextureRecordAt(offset).textureID);
    ExpectVector(Vector4f(1.0F / 200, 1.0F / 100, 256, 128), StoredVector(sheet, ID("_SheetTex_TexelSize")), "own");
    // Binds the GPU ID and writes two companions in one call: the texel size with the data size,
    // and the scale and offset packed as (scale x, scale y, offset x, offset y).
    sheet.SetTextureDataWithScaleOffset(ID("_SheetTex"), &texture, Vector2f(2, 2), Vector2f(0.5F, 0));
    EXPECT_EQ(12, sheet.GetTextureRecordAt(offset).textureID);
    ExpectVector(Vector4f(1.0F / 200, 1.0F / 100, 200, 100), StoredVector(sheet, ID("_SheetTex_TexelSize")), "data");
    ExpectVector(Vector4f(2, 2, 0.5F, 0), StoredVector(sheet, ID("_SheetTex_ST")), "scale after data");
    // Unbinding resets the texel size to the unit vector, so no size of the previous texture
    // lingers.
    sheet.SetTexture(ID("_SheetTex"), nullptr);
    EXPECT_EQ(0, sheet.GetTextureRecordAt(offset).textureID);
    ExpectVector(Vector4f(1, 1, 1, 1), StoredVector(sheet, ID("_SheetTex_TexelSize")), "none");

    // A record made by SetTextureID has no companions yet: they are made on the first write, and
    // the values already stored stay where they are.
    sheet.SetTextureID(ID("_BareTex"), 5, kTexDim2D);
    const int bareOffset = sheet.FindProperty(ID("_BareTex"), kPropertyGroupTexture);
    EXPECT_EQ(-1, sheet.GetTextureRecordAt(bareOffset).scaleOffsetOffset);
    // Component 2 is the x offset. The vector does not exist yet, so the other three come from the
    // default (1, 1, 0, 0).
    sheet.SetTextureScaleOffsetComponent(ID("_BareTex"), 2, 0.25F);
    ExpectVector(Vector4f(1, 1, 0.25F, 0), StoredVector(sheet, ID("_BareTex_ST")), "component on a new companion");
    EXPECT_EQ(sheet.FindProperty(ID("_BareTex_ST"), kPropertyGroupVector),
              sheet.GetTextureRecordAt(bareOffset).scaleOffsetOffset);
    // The companion's index comes before the texture's, but its value goes to the end of the data,
    // so the record keeps its offset and its bound ID.
    EXPECT_EQ(bareOffset, sheet.FindProperty(ID("_BareTex"), kPropertyGroupTexture));
    EXPECT_EQ(5, sheet.GetTextureRecordAt(bareOffset).textureID);
}

// Scale and offset are judged as two separate pairs. In the second case x is within 5e-7 of 1 but
// y is 2, so both are stored as given; in the last the offset pair snaps to 0 while the scale of 3
// is left alone.
TEST(ShaderPropertySheet, ScaleAndOffsetSnapToOneAndZeroOnlyWhenBothAxesAreClose)
{
    using namespace ShaderPropertySheetTestsDetail;
    struct Case
    {
        Vector2f scale;
        Vector2f offset;
        Vector4f stored;
    };
    const Case cases[] = {
        {Vector2f(1.0000005F, 0.9999995F), Vector2f(0, 0), Vector4f(1, 1, 0, 0)},
        {Vector2f(1.0000005F, 2), Vector2f(0, 0), Vector4f(1.0000005F, 2, 0, 0)},
        {Vector2f(3, 3), Vector2f(1e-7F, 0.5F), Vector4f(3, 3, 1e-7F, 0.5F)},
        {Vector2f(3, 3), Vector2f(1e-7F, -1e-7F), Vector4f(3, 3, 0, 0)},
    };
    ShaderPropertySheet sheet(kMemMaterial);
    for (const Case& c : cases)
    {
        // Every case rewrites the same property, and all four components are replaced, so nothing
        // carries over from one case to the next.
        sheet.SetTextureScaleOffset(ID("_SnapTex"), c.scale, c.offset);
        ExpectVector(c.stored, StoredVector(sheet, ID("_SnapTex_ST")), "scale and offset");
    }

    // With ID 0 the texel size is the unit one whatever size is given.
    sheet.SetTextureWithTexelSize(ID("_SnapTex"), 0, 64, 32, 0.5F, 0.25F);
    ExpectVector(Vector4f(1, 1, 1, 1), StoredVector(sheet, ID("_SnapTex_TexelSize")), "no texture");
    // The size comes before the texel size in the arguments but after it in the stored vector: 64,
    // 32, 1/64, 1/32 becomes (1/64, 1/32, 64, 32).
    sheet.SetTextureWithTexelSize(ID("_SnapTex"), 9, 64, 32, 1.0F / 64, 1.0F / 32);
    ExpectVector(Vector4f(1.0F / 64, 1.0F / 32, 64, 32), StoredVector(sheet, ID("_SnapTex_TexelSize")), "texture");
}

// Writes a sheet to one contiguous block and reads it back. The block holds six group boundaries,
// then names, value offsets, flags padded to four bytes, the values and the hash. A sheet that
// reads a block keeps using it in place, so the block must outlive that use.
TEST(ShaderPropertySheet, TheFlatBlockCarriesTheWholeSheet)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet empty(kMemTempAlloc);
    // An empty sheet still needs its 24 bytes of boundaries and 4 bytes of hash.
    EXPECT_EQ(28U, empty.GetFlatSize());
    alignas(4) UInt8 emptyBlock[28];
    // Filled with a nonzero pattern first, so a byte the writer skips cannot pass for a written 0.
    std::memset(emptyBlock, 0xAB, sizeof(emptyBlock));
    EXPECT_EQ(0U, empty.WriteToFlatBuffer(emptyBlock));
    for (UInt8 byte : emptyBlock)
        EXPECT_EQ(0, byte);

    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetVector(ID("_FlatColor"), Vector4f(1, 2, 3, 4));
    sheet.SetFloat(ID("_FlatFloat"), 0.5F);
    sheet.SetTextureID(ID("_FlatTex"), 7, kTexDim2D);
    // Setters do not refresh the hash, so it is brought up to date before the block records it.
    sheet.UpdateHash();
    // Three properties: 24 + 12 + 12 + 3 + 1 padding byte, 48 value bytes, the hash.
    ASSERT_EQ(104U, sheet.GetFlatSize());
    // Backed by 32-bit words because a block has to be aligned to four bytes. Declared before the
    // reading sheet, so it is destroyed after it.
    std::vector<SInt32> storage(sheet.GetFlatSize() / 4);
    UInt8* block = reinterpret_cast<UInt8*>(storage.data());
    EXPECT_EQ(sheet.GetHash(), sheet.WriteToFlatBuffer(block));

    ShaderPropertySheet read(kMemTempAlloc);
    ASSERT_TRUE(read.ReadFromFlatBuffer(block, sheet.GetFlatSize()));
    EXPECT_EQ(sheet.GetHash(), read.GetHash());
    // Recomputing gives the stored result again, which shows that the hash depends on content and
    // not on where the values live.
    EXPECT_EQ(sheet.GetHash(), read.UpdateHash());
    // Runs one step past the last group on purpose: there is one more boundary than there are
    // groups, and the final one closes the last group.
    for (int g = 0; g <= ShaderPropertySheet::kGroupCount; ++g)
        EXPECT_EQ(sheet.GetGroupBegin(static_cast<ShaderPropertyGroup>(g)),
                  read.GetGroupBegin(static_cast<ShaderPropertyGroup>(g)));
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        EXPECT_EQ(sheet.GetNameID(i), read.GetNameID(i));
        EXPECT_EQ(sheet.GetValueOffset(i), read.GetValueOffset(i));
        EXPECT_EQ(sheet.GetFlags(i), read.GetFlags(i));
    }
    EXPECT_EQ(0, std::memcmp(sheet.GetValueData(0), read.GetValueData(0), sheet.GetValueBytes()));

    // Existing values are written in place, in the block.
    read.SetFloat(ID("_FlatFloat"), 0.75F);
    // Values start at byte 52, after 24 + 12 + 12 + 4 bytes of tables. The float was added after
    // the 16-byte vector, hence the further 16.
    EXPECT_EQ(read.GetValueData(read.FindProperty(ID("_FlatFloat"), kPropertyGroupFloat)), block + 52 + 16);
    // Growing copies out first, and a cleared sheet refilled never writes over the block.
    std::vector<SInt32> before(storage);
    read.SetFloat(ID("_FlatOther"), 1.0F);
    read.Clear(true);
    read.SetVector(ID("_FlatColor"), Vector4f(9, 9, 9, 9));
    read.SetFloat(ID("_FlatFloat"), 9.0F);
    EXPECT_EQ(before, storage);
}

// Damages one word or the size of a valid block at a time. A refused read must return false and
// leave the sheet empty.
TEST(ShaderPropertySheet, AFlatBlockThatDoesNotHoldTogetherIsRefused)
{
    using namespace ShaderPropertySheetTestsDetail;
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetFloat(ID("_BadFloat"), 1.0F);
    sheet.AddTextureProperty(ID("_BadTex"), nullptr);
    const size_t size = sheet.GetFlatSize();
    std::vector<SInt32> good(size / 4);
    sheet.WriteToFlatBuffer(good.data());
    // With five properties the tables take 24 + 40 + 8 = 72 bytes, the values 4 + 48 + 28 = 80 and
    // the hash 4, 156 bytes in all.
    const int count = sheet.GetPropertyCount(); // 1 float, 3 companions, 1 texture
    // Words 0 to 5 are boundaries, the next five are names and the five after those are offsets.
    // The texture is the last property, so its offset is word 15.
    const int textureIndex = 6 + 2 * count - 1; // the texture's offset word
    // Finds the texture record itself: 72 / 4 = 18 words of tables plus 52 / 4 = 13 words of
    // earlier values gives word 31. Four words further on lies one of its companion offsets.
    const int textureValueWord = (24 + 8 * count + ((count + 3) & ~3)) / 4 + sheet.GetValueOffset(count - 1) / 4;

    struct Case
    {
        const char* what;
        int word;
        SInt32 value;
        size_t size;
    };
    const Case cases[] = {
        {"too short", 0, 0, 24},
        {"a first boundary that is not 0", 0, 1, size},
        {"boundaries that run backwards", 2, 0, size},
        {"a reserved group that is not empty", 4, 0, size},
        {"more properties than the block holds", 5, 1000, size},
        {"a value past the end", textureIndex, static_cast<SInt32>(size), size},
        {"a misaligned value", textureIndex, 2, size},
        {"a negative value offset", 6 + count, -4, size},
        {"a companion past the end", textureValueWord + 4, 4096, size},
        {"the block one word short", 0, 0, size - 4},
    };
    ShaderPropertySheet read(kMemTempAlloc);
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps the damage from adding up.
        std::vector<SInt32> block(good);
        // Word 0 with value 0 marks a case that changes only the size. Cases with another size are
        // never patched.
        if (c.size == size && !(c.word == 0 && c.value == 0))
            block[c.word] = c.value;
        EXPECT_FALSE(read.ReadFromFlatBuffer(block.data(), c.size)) << c.what;
        EXPECT_EQ(0, read.GetPropertyCount()) << c.what;
    }
    // The shorter size keeps the shifted block inside the vector's memory.
    EXPECT_FALSE(read.ReadFromFlatBuffer(reinterpret_cast<UInt8*>(good.data()) + 1, size - 4)) << "misaligned block";
    // The undamaged block is accepted, so the refusals above come from the damage alone, and a
    // sheet that has refused blocks can still read one.
    EXPECT_TRUE(read.ReadFromFlatBuffer(good.data(), size));
}

// The global context must exist before the test touches it. CopyFrom takes over the word, keywords
// and properties but leaves the target's stencil flag alone.
TEST(ShaderPassContext, TheGlobalContextLivesFromStartUpAndCopiesLeaveTheStencilFlag)
{
    using namespace ShaderPropertySheetTestsDetail;
    ASSERT_TRUE(HasShaderPassContext());
    ShaderPassContext& global = GetShaderPassContext();
    EXPECT_TRUE(global.setStencilState);

    ShaderPassContext copy;
    // Set opposite to the global flag, otherwise a copied flag would go unnoticed.
    copy.setStencilState = false;
    global.word = 7;
    global.keywords.Enable(kKeywordFogExp);
    global.properties.SetFloat(ID("_ContextFloat"), 2.0F);
    copy.CopyFrom(global);
    EXPECT_EQ(7U, copy.word);
    EXPECT_EQ(global.keywords, copy.keywords);
    EXPECT_EQ(2.0F, StoredFloat(copy.properties, ID("_ContextFloat")));
    EXPECT_FALSE(copy.setStencilState);

    // The global context outlives this test, so the changes made above are undone for whatever
    // runs next.
    global.word = 0;
    global.keywords.Reset();
    global.properties.Clear(false);
}
