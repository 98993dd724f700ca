// The cache of laid-out texts: records found again while requested, expired when not, matched by
// every setting (anchor 9 by none of the placement ones), and the meshes and carets they hold.
#include "Runtime/Text/GeneratedTextCache.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/Text/Testing/TextLayoutTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

namespace GeneratedTextCacheTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

struct GeneratedTextCacheTest : FontTest
{
    using Font = TextRenderingPrivate::Font;

    GeneratedTextCacheTest()
    {
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
    }
    ~GeneratedTextCacheTest() override
    {
        FlushGeneratedTexts();
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
    }

    Font& TableFont()
    {
        Font& font = NewFont("table");
        FillTableFont(font);
        return font;
    }

    Font& DynamicFont()
    {
        Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
        font.SetLineSpacing(18.0F);
        font.SetAscent(15.0F);
        return font;
    }

    GeneratedText* Get(const char* text, Font& font, int anchor = 0, int alignment = 0, int fontSize = 0)
    {
        const UTF16String units(text);
        return GetGeneratedText(units, &font, anchor, alignment, 0.0F, 4.0F, 1.0F, false, true,
                                ColorRGBA32(255, 255, 255, 255), 1.0F, fontSize, 0);
    }

    // One player-loop frame: the clock moves, then the text stage expires what was not asked for.
    void NextFrame()
    {
        m_Time->Update();
        ExpireGeneratedTexts();
    }

    TimeManager* m_Time = nullptr;
};
int s_Rebuilds = 0;
void CountRebuild(TextRenderingPrivate::Font&)
{
    ++s_Rebuilds;
}
} // namespace GeneratedTextCacheTestsDetail
using GeneratedTextCacheTestsDetail::GeneratedTextCacheTest;

TEST_F(GeneratedTextCacheTest, ARecordHoldsTheMeshAndTheCarets)
{
    GeneratedText* text = Get("abc", TableFont());
    ASSERT_NE(nullptr, text);
    Mesh* mesh = text->m_Mesh;
    ASSERT_NE(nullptr, mesh);
    // Three characters and the trailing quad.
    EXPECT_EQ(16u, mesh->GetVertexCount());
    EXPECT_EQ(4u, text->m_Carets.size());
    EXPECT_EQ(Vector2f(30.0F, 0.0F), text->m_Carets[3]);
    ASSERT_EQ(1u, mesh->CountSubMeshes());
    dynamic_array<UInt32> indices(kMemTempAlloc);
    mesh->GetIndices(indices, 0);
    EXPECT_EQ(18u, indices.size());
    // Positions, colours and uv0 come from the layout; the bounds from the text's rectangle.
    dynamic_array<Vector3f> positions(mesh->GetVertexCount(), kMemTempAlloc);
    mesh->GetVertices(positions.data());
    EXPECT_EQ(Vector3f(11.0F, 4.0F, 0.0F), positions[4]);
    dynamic_array<float> uvs(size_t(mesh->GetVertexCount()) * 2, kMemTempAlloc);
    mesh->GetUVs(0, 2, uvs.data());
    EXPECT_FLOAT_EQ(float('b') / 256.0F, uvs[4 * 2]);
    EXPECT_EQ(Rectf(0.0F, 0.0F, 30.0F, 20.0F), text->m_TextRect);
    EXPECT_EQ(Vector3f(15.0F, 10.0F, 0.0F), mesh->GetLocalAABB().m_Center);
    EXPECT_EQ(Vector3f(15.0F, 10.0F, 0.0F), mesh->GetLocalAABB().m_Extent);
    EXPECT_EQ(61u, mesh->GetHideFlags());

    // A flush deletes the record and its mesh.
    const SInt32 meshID = mesh->GetInstanceID();
    FlushGeneratedTexts();
    EXPECT_EQ(0u, CountGeneratedTexts());
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID));
}

TEST_F(GeneratedTextCacheTest, ALabelRequestedEveryFrameKeepsOneRecordUntilItIsNotAskedFor)
{
    Font& font = TableFont();
    GeneratedText* first = Get("label", font);
    for (int frame = 0; frame < 10; ++frame)
    {
        NextFrame();
        EXPECT_EQ(first, Get("label", font));
        EXPECT_EQ(1u, CountGeneratedTexts());
    }
    // Five frames without a request it survives; the sixth deletes it.
    for (int frame = 0; frame < 5; ++frame)
        NextFrame();
    EXPECT_EQ(1u, CountGeneratedTexts());
    NextFrame();
    EXPECT_EQ(0u, CountGeneratedTexts());
}

TEST_F(GeneratedTextCacheTest, RecordsMatchOnEverySettingButAnchorNineMatchesAnyPlacement)
{
    Font& font = TableFont();
    GeneratedText* centred = Get("ab", font, 4, 1);
    EXPECT_EQ(centred, Get("ab", font, 9, 0));
    EXPECT_NE(centred, Get("ab", font, 4, 2));
    EXPECT_NE(centred, Get("ab", font, 3, 1));
    EXPECT_NE(centred, Get("abc", font, 4, 1));
    EXPECT_NE(centred, Get("ab", TableFont(), 4, 1));
    const UTF16String ab("ab");
    EXPECT_NE(centred, GetGeneratedText(ab, &font, 4, 1, 0.0F, 4.0F, 1.0F, false, true, ColorRGBA32(255, 0, 0, 255),
                                        1.0F, 0, 0));
    EXPECT_EQ(6u, CountGeneratedTexts());

    // Made from anchor 9, a record is anchored at the top left.
    GeneratedText* any = Get("new", font, 9, 0);
    EXPECT_EQ(0, any->m_Anchor);

    // Alignment 3 takes the anchor's column: anchor 5 is right-aligned.
    GeneratedText* right = Get("ab", font, 5, kTextAlignFromAnchor);
    EXPECT_EQ(kTextAlignRight, right->m_Alignment);
    EXPECT_EQ(-20.0F, right->m_Carets[0].x);
    EXPECT_EQ(right, Get("ab", font, 5, kTextAlignRight));
}

TEST_F(GeneratedTextCacheTest, SizesForAFontThatIsNotDynamicWarnOnEveryMiss)
{
    Font& font = TableFont();
    LogCapture log;
    GeneratedText* sized = Get("ab", font, 0, 0, 20);
    EXPECT_EQ(0, sized->m_FontSize);
    EXPECT_EQ(sized, Get("ab", font, 0, 0, 30)); // the same record: the size was dropped
    Get("cd", font, 0, 0, 20);
    size_t warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == "Font size and style overrides are only supported for dynamic fonts.")
            ++warnings;
    EXPECT_EQ(2u, warnings);
}

TEST_F(GeneratedTextCacheTest, CaretsArePlacedAndFoundInsideTheRectangle)
{
    GeneratedText* text = Get("ab\ncd", TableFont());
    const Rectf rect(100.0F, 50.0F, 200.0F, 100.0F);
    EXPECT_EQ(Vector2f(110.0F, 70.0F), text->GetCursorPosition(rect, 4));
    EXPECT_EQ(Vector2f(120.0F, 70.0F), text->GetCursorPosition(rect, 100));
    EXPECT_EQ(Vector2f(100.0F, 50.0F), text->GetCursorPosition(rect, -3));
    struct Case
    {
        Vector2f point;
        int index;
    };
    const Case cases[] = {
        {{95.0F, 75.0F}, 3},                        // left of the second line's first character
        {{600.0F, 75.0F}, 5},                       // right of the last line: the end
        {{112.0F, 55.0F}, 1},                       // nearer b's caret than a's
        {{104.0F, 55.0F}, 0},  {{95.0F, 10.0F}, 0}, // above the text
        {{150.0F, 500.0F}, 5},                      // below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, text->GetCursorIndex(rect, c.point)) << c.point.x << "," << c.point.y;

    // Lower right: the block ends at the rectangle's bottom and starts its lines at its right edge.
    GeneratedText* lower = Get("ab\ncd", TableFont(), 8, kTextAlignFromAnchor);
    EXPECT_EQ(Vector2f(300.0F, 110.0F), lower->GetTextOffset(rect));
}

TEST_F(GeneratedTextCacheTest, AFontTextureRebuiltWhileATextIsMadeFlushesTheOthersButKeepsIt)
{
    using namespace GeneratedTextCacheTestsDetail;
    Font& font = DynamicFont();
    Get("B", font);
    s_Rebuilds = 0;
    const auto previous = TextRenderingPrivate::SetFontTextureRebuiltHandler(&CountRebuild);
    // Ever larger glyphs fill the texture until it is rebuilt, flushing the cache from inside the
    // making of a new text.
    GeneratedText* made = nullptr;
    for (int size = 100; size < 200 && s_Rebuilds == 0; ++size)
        made = Get("B", font, 0, 0, size);
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
    ASSERT_EQ(1, s_Rebuilds);
    EXPECT_EQ(1u, CountGeneratedTexts());
    EXPECT_EQ(made, Get("B", font, 0, 0, made->m_FontSize));
}
