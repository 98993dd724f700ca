// Image geometry from sprite records: the vertex helper's streams are read back.

#include "Scripts/UI/Image/ImageMeshes.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/BoundedChildTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ImageMeshesTests
{
// Initialising this constant calls AddOnce while the program starts, before the tests run; the
// pointer itself is not read here.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine::UI;
using namespace OrvexEngine::UI::ImageMeshes;
using OrvexEngine::Color32;
using OrvexEngine::Rect;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::Vector4;

const Color32 kWhite{255, 255, 255, 255};

struct Point
{
    float x, y;
};

// A sprite of the size with full-texture UVs, the inner UVs from the borders.
ImageSpriteData MakeSprite(float width, float height, Vector4 border = Vector4{0, 0, 0, 0})
{
    // Starting from all zeros leaves the padding at 0, so the drawn rectangles in these tests are
    // never trimmed. A width or height of 0 makes the inner UVs infinite or NaN, which the extreme
    // value test passes in on purpose.
    ImageSpriteData sprite{};
    sprite.present = true;
    sprite.size = Vector2{width, height};
    sprite.border = border;
    sprite.outerUV = Vector4{0.0F, 0.0F, 1.0F, 1.0F};
    sprite.innerUV = Vector4{border.x / width, border.y / height, 1.0F - border.z / width, 1.0F - border.w / height};
    sprite.minSize = Vector2{border.x + border.z, border.y + border.w};
    return sprite;
}

Rect MakeRect(float x, float y, float width, float height)
{
    return Rect{x, y, width, height};
}

// Gives each test its own vertex helper and reads the mesh back from it as plain points. One
// helper can serve several generator calls within a test because each generator clears it first,
// so Positions and UVs show only the latest mesh.
class ImageGeometry : public UIFrameTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the helper is created, so New runs inside the
        // environment that it prepares.
        UIFrameTest::SetUp();
        m_Helper = VertexHelper::New();
    }

    // Returns the vertices in the order they were added, four for each quad, so vertex 0 of quad i
    // is at i * 4 and its opposite corner at i * 4 + 2. The tests below index the list this way.
    std::vector<Point> Positions()
    {
        std::vector<Point> points;
        for (std::int32_t i = 0; i < m_Helper->get_currentVertCount(); ++i)
        {
            OrvexEngine::UIVertex vertex{};
            m_Helper->PopulateUIVertex(vertex, i);
            points.push_back(Point{vertex.position.x, vertex.position.y});
        }
        return points;
    }

    std::vector<Point> UVs()
    {
        std::vector<Point> points;
        for (std::int32_t i = 0; i < m_Helper->get_currentVertCount(); ++i)
        {
            OrvexEngine::UIVertex vertex{};
            m_Helper->PopulateUIVertex(vertex, i);
            points.push_back(Point{vertex.uv0.x, vertex.uv0.y});
        }
        return points;
    }

    VertexHelper* m_Helper = nullptr;
};

// The size check leaves this function at once on a mismatch, which keeps the loop from reading
// past the shorter list. It does not stop the calling test, whose later checks still run.
void ExpectPoints(const std::vector<Point>& expected, const std::vector<Point>& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x, actual[i].x, 1e-4F) << what << " " << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, 1e-4F) << what << " " << i;
    }
}

TEST_F(ImageGeometry, SimpleQuadKeepsTheSpriteAspectAroundThePivotWhenAsked)
{
    const ImageSpriteData sprite = MakeSprite(64.0F, 32.0F);
    GenerateSimple(m_Helper, sprite, MakeRect(-50, -50, 100, 100), Vector2{0.5F, 0.5F}, kWhite, false);
    ExpectPoints({{-50, -50}, {-50, 50}, {50, 50}, {50, -50}}, Positions(), "positions");
    ExpectPoints({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, UVs(), "uvs");
    // Two triangles of three indices over four shared vertices.
    EXPECT_EQ(6, m_Helper->get_currentIndexCount());

    // The sprite is twice as wide as high, so the height drops to 100 / 2 = 50 and the centred
    // pivot leaves 25 free above and below.
    GenerateSimple(m_Helper, sprite, MakeRect(-50, -50, 100, 100), Vector2{0.5F, 0.5F}, kWhite, true);
    ExpectPoints({{-50, -25}, {-50, 25}, {50, 25}, {50, -25}}, Positions(), "kept aspect");

    // A sprite that rounds to no pixels keeps the whole rect instead of dividing by zero.
    GenerateSimple(m_Helper, MakeSprite(0.2F, 0.2F), MakeRect(0, 0, 10, 10), Vector2{0.5F, 0.5F}, kWhite, false);
    ExpectPoints({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, Positions(), "tiny sprite");
}

TEST_F(ImageGeometry, SlicedGridKeepsBordersThatFitAndShrinksThoseThatDoNot)
{
    const ImageSpriteData sprite = MakeSprite(40.0F, 40.0F, Vector4{10, 10, 10, 10});
    // The borders need 20 of the 30 units of height, so they keep their size and the middle row
    // gets the other 10.
    GenerateSliced(m_Helper, sprite, MakeRect(0, 0, 100, 30), Vector2{0.5F, 0.5F}, kWhite, true, 1.0F);
    std::vector<Point> positions = Positions();
    ASSERT_EQ(36u, positions.size());
    // Column by column from the left, each from the bottom up: the grid lines are the corners.
    const float xs[] = {0, 10, 90, 100};
    const float ys[] = {0, 10, 20, 30};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Nine quads in column order put the quad of column x and row y at x * 3 + y; its
            // vertices 0 and 2 are the low and high corners, which is enough to fix all grid
            // lines.
            const Point low = positions[(x * 3 + y) * 4];
            const Point high = positions[(x * 3 + y) * 4 + 2];
            EXPECT_EQ(xs[x], low.x);
            EXPECT_EQ(ys[y], low.y);
            EXPECT_EQ(xs[x + 1], high.x);
            EXPECT_EQ(ys[y + 1], high.y);
        }
    EXPECT_NEAR(0.25F, UVs()[2].x, 1e-6F) << "the corner's UV ends at the inner UV";

    // A height of 15 is less than the 20 both borders need, so each shrinks by 15 / 20 to 7.5. The
    // two meet, and the middle row stays in the mesh as a quad without height.
    GenerateSliced(m_Helper, sprite, MakeRect(0, 0, 100, 15), Vector2{0.5F, 0.5F}, kWhite, true, 1.0F);
    positions = Positions();
    EXPECT_EQ(7.5F, positions[2].y) << "bottom border 7.5";
    EXPECT_EQ(7.5F, positions[4].y) << "the middle row has no height";
    EXPECT_EQ(7.5F, positions[6].y);

    GenerateSliced(m_Helper, sprite, MakeRect(0, 0, 100, 30), Vector2{0.5F, 0.5F}, kWhite, false, 1.0F);
    positions = Positions();
    ASSERT_EQ(32u, positions.size()) << "eight quads without the centre";
    // Three quads of the left column and the bottom of the middle one come first, so with the
    // centre skipped the quad starting at vertex 16 begins at x = 10 and y = 20.
    EXPECT_EQ(10.0F, positions[16].x) << "the fifth quad is the top of the middle column";
    EXPECT_EQ(20.0F, positions[16].y);

    // No border: the simple quad.
    GenerateSliced(m_Helper, MakeSprite(40, 40), MakeRect(0, 0, 100, 30), Vector2{0.5F, 0.5F}, kWhite, true, 1.0F);
    EXPECT_EQ(4, m_Helper->get_currentVertCount());
}

TEST_F(ImageGeometry, TiledRepeatsTheInsideAndCutsTheLastRowAndColumn)
{
    // 100 / 32 rounds up to four columns and 50 / 32 to two rows. The sprite has no border, so
    // there are only these eight centre quads and no frame.
    GenerateTiled(m_Helper, MakeSprite(32.0F, 32.0F), MakeRect(0, 0, 100, 50), kWhite, true, 1.0F);
    const std::vector<Point> positions = Positions();
    const std::vector<Point> uvs = UVs();
    ASSERT_EQ(32u, positions.size()) << "8 quads";
    // Rows bottom to top, each left to right.
    const float lefts[] = {0, 32, 64, 96};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(lefts[i % 4], positions[i * 4].x) << i;
        EXPECT_EQ(i < 4 ? 0.0F : 32.0F, positions[i * 4].y) << i;
    }
    // Quad 3 is the last of the bottom row and starts at 96, so it is cut at 100 and its UV at
    // 4/32. Quad 4 opens the top row, starting at 32 and cut at 50.
    EXPECT_EQ(100.0F, positions[3 * 4 + 2].x) << "the last column is 4 wide";
    EXPECT_NEAR(4.0F / 32.0F, uvs[3 * 4 + 2].x, 1e-6F);
    EXPECT_EQ(50.0F, positions[4 * 4 + 2].y) << "the top row is 18 high";
    EXPECT_NEAR(18.0F / 32.0F, uvs[4 * 4 + 2].y, 1e-6F);

    // Borders that cover the sprite: one tile spans the inside; no centre: frame only.
    GenerateTiled(m_Helper, MakeSprite(20, 20, Vector4{10, 10, 10, 10}), MakeRect(0, 0, 100, 50), kWhite, true, 1.0F);
    EXPECT_EQ(9 * 4, m_Helper->get_currentVertCount()) << "one centre tile, four strips, four corners";
    GenerateTiled(m_Helper, MakeSprite(20, 20, Vector4{10, 10, 10, 10}), MakeRect(0, 0, 100, 50), kWhite, false, 1.0F);
    EXPECT_EQ(8 * 4, m_Helper->get_currentVertCount());
}

TEST_F(ImageGeometry, TiledEndsForNegativeAndTinyTilesWithinTheQuadCap)
{
    // Borders larger than the sprite: a negative tile size counts as one tile.
    GenerateTiled(m_Helper, MakeSprite(10, 10, Vector4{20, 20, 20, 20}), MakeRect(0, 0, 200, 200), kWhite, true, 1.0F);
    EXPECT_EQ(9 * 4, m_Helper->get_currentVertCount());

    // A sprite of one pixel at a huge density on a large rect: the tiles grow to the cap.
    GenerateTiled(m_Helper, MakeSprite(1, 1), MakeRect(0, 0, 5000, 5000), kWhite, true, 1000.0F);
    EXPECT_GT(m_Helper->get_currentVertCount(), 0);
    EXPECT_LE(m_Helper->get_currentVertCount(), 4 * kMaxTiledQuads);
    const std::vector<Point> positions = Positions();
    EXPECT_EQ(5000.0F, positions.back().x) << "the tiles still cover the rect";
}

// Each extreme value as the rect's position and sizes, the sprite's size and borders, the density
// and the fill amount, for every kind of mesh: each ends within the quad cap (a tiled image on an
// infinite rect used to double its tiles for ever), and a tiled image whose rect is not finite
// draws nothing.
TEST_F(ImageGeometry, DISABLED_ExtremeValuesChild)
{
    // Comes before the first mesh so that the limit already holds when a generator is given an
    // extreme value.
    BoundChildAddressSpace();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0F, -0.0F, -3.0F, 1e-30F, 1e30F, 2147483648.0F, std::nanf(""), inf, -inf};
    const Vector2 centre{0.5F, 0.5F};
    for (float v : values)
    {
        // Each row puts the extreme value into one input and keeps the others ordinary, so the
        // label of a failed check names the input responsible.
        const struct
        {
            const char* what;
            ImageSpriteData sprite;
            Rect rect;
            float pixelsPerUnit;
        } inputs[] = {
            {"width", MakeSprite(32, 32, Vector4{4, 4, 4, 4}), MakeRect(0, 0, v, 50), 1.0F},
            {"height", MakeSprite(32, 32, Vector4{4, 4, 4, 4}), MakeRect(0, 0, 50, v), 1.0F},
            {"position", MakeSprite(32, 32, Vector4{4, 4, 4, 4}), MakeRect(v, v, 100, 100), 1.0F},
            {"sides", MakeSprite(32, 32), MakeRect(-v, -v, v, v), 1.0F},
            {"sprite size", MakeSprite(v, v), MakeRect(0, 0, 1000, 1000), 1.0F},
            {"border", MakeSprite(32, 32, Vector4{v, v, 1, 1}), MakeRect(0, 0, 1000, 1000), 1.0F},
            {"density", MakeSprite(32, 32, Vector4{4, 4, 4, 4}), MakeRect(0, 0, 1000, 1000), v},
        };
        for (const auto& input : inputs)
        {
            const std::string label = std::string(input.what) + " " + std::to_string(v);
            // The fill amount takes the extreme value for every row, whichever other input is
            // being varied. Captures by reference are enough because the functions are called
            // within the same pass of the loop.
            const std::function<void()> kinds[] = {
                [&] { GenerateSimple(m_Helper, input.sprite, input.rect, centre, kWhite, true); },
                [&] { GenerateSliced(m_Helper, input.sprite, input.rect, centre, kWhite, true, input.pixelsPerUnit); },
                [&] { GenerateTiled(m_Helper, input.sprite, input.rect, kWhite, true, input.pixelsPerUnit); },
                [&] {
                    GenerateFilled(m_Helper, input.sprite, input.rect, centre, kWhite, true, FillShape::FullCircle, v,
                                   true, 0);
                },
            };
            for (const auto& generate : kinds)
            {
                generate();
                // The bound leaves room for eight quads beyond the tiled cap, and the same bound
                // serves all four kinds.
                EXPECT_LE(m_Helper->get_currentVertCount(), 4 * (kMaxTiledQuads + 8)) << label;
            }
            // Only the rect is looked at. Infinite borders or densities also go through the
            // generators, but for them the quad bound is the only check.
            const bool finite = std::isfinite(input.rect.m_XMin) && std::isfinite(input.rect.m_YMin) &&
                                std::isfinite(input.rect.m_Width) && std::isfinite(input.rect.m_Height);
            // The helper still holds the filled mesh from the end of the loop above, so the tiled
            // one is made again before its vertices are counted.
            GenerateTiled(m_Helper, input.sprite, input.rect, kWhite, true, input.pixelsPerUnit);
            if (!finite)
            {
                EXPECT_EQ(0, m_Helper->get_currentVertCount()) << label;
            }
        }
    }
}

TEST_F(ImageGeometry, ExtremeValuesFinishInBoundedTimeAndMemory)
{
    // The name must match the disabled test above exactly, fixture included; renaming one means
    // changing the other.
    EXPECT_TRUE(PassesInBoundedChild("ImageGeometry.DISABLED_ExtremeValuesChild", 120));
}

TEST_F(ImageGeometry, FilledShapesGrowFromTheirOriginOrSweepTheirQuarters)
{
    const ImageSpriteData sprite = MakeSprite(1.0F, 1.0F);
    const Rect unit = MakeRect(0, 0, 1, 1);
    const Vector2 centre{0.5F, 0.5F};

    // From the left the far edge moves to 25, and from the right the near edge moves to 75. The
    // UVs are checked too, since a stretched texture would give the same positions.
    GenerateFilled(m_Helper, sprite, MakeRect(0, 0, 100, 100), centre, kWhite, false, FillShape::Horizontal, 0.25F,
                   true, 0);
    ExpectPoints({{0, 0}, {0, 100}, {25, 100}, {25, 0}}, Positions(), "from the left");
    ExpectPoints({{0, 0}, {0, 1}, {0.25F, 1}, {0.25F, 0}}, UVs(), "from the left uvs");
    GenerateFilled(m_Helper, sprite, MakeRect(0, 0, 100, 100), centre, kWhite, false, FillShape::Horizontal, 0.25F,
                   true, 1);
    ExpectPoints({{75, 0}, {75, 100}, {100, 100}, {100, 0}}, Positions(), "from the right");

    // A quarter of 90 degrees is 22.5 degrees, and its tangent is 0.41421: the ray leaves through
    // the top edge when the sweep starts from the left edge, and through the right edge when it
    // starts from the bottom. The swept part is a triangle, so two of the four vertices coincide.
    GenerateFilled(m_Helper, sprite, unit, centre, kWhite, false, FillShape::QuarterCircle, 0.25F, true, 0);
    ExpectPoints({{0, 0}, {0, 1}, {0.41421F, 1}, {0.41421F, 1}}, Positions(), "quarter clockwise");
    ExpectPoints({{0, 0}, {0, 1}, {0.41421F, 1}, {0.41421F, 1}}, UVs(), "the texture is cut alike");
    GenerateFilled(m_Helper, sprite, unit, centre, kWhite, false, FillShape::QuarterCircle, 0.25F, false, 0);
    ExpectPoints({{0, 0}, {1, 0.41421F}, {1, 0.41421F}, {1, 0}}, Positions(), "quarter counter-clockwise");

    // The doubled quarters come out as 2, 1, 0 and -1 before clamping, so the bottom-left and
    // top-left quarters are drawn whole and the other two add no vertices.
    GenerateFilled(m_Helper, sprite, unit, centre, kWhite, false, FillShape::FullCircle, 0.5F, true, 0);
    ExpectPoints({{0, 0}, {0, 0.5F}, {0.5F, 0.5F}, {0.5F, 0}, {0, 0.5F}, {0, 1}, {0.5F, 1}, {0.5F, 0.5F}}, Positions(),
                 "half a full circle: the two left quadrants");

    // At a full fill the half circle is not split into its two halves, which would give eight
    // vertices. An amount of 0.0005 lies below the 0.001 threshold and leaves the mesh empty.
    GenerateFilled(m_Helper, sprite, unit, centre, kWhite, false, FillShape::HalfCircle, 1.0F, true, 0);
    EXPECT_EQ(4, m_Helper->get_currentVertCount()) << "a full fill is one uncut quad";
    GenerateFilled(m_Helper, sprite, unit, centre, kWhite, false, FillShape::FullCircle, 0.0005F, true, 0);
    EXPECT_EQ(0, m_Helper->get_currentVertCount());
}

TEST_F(ImageGeometry, HitMappingUndoesTheStretchInSpritePixels)
{
    // One row for each zone and kind. Only x is compared; y is passed as a fixed 25 and its result
    // is ignored.
    struct Case
    {
        const char* name;
        ImageKind kind;
        ImageSpriteData sprite;
        float width;
        float pixelsPerUnit;
        float x;
        float mapped;
    };
    // Borders on the left and right only, which leaves 60 of the 100 pixels as the inside along x.
    const ImageSpriteData bordered = MakeSprite(100, 50, Vector4{20, 0, 20, 0});
    // Worked through for the first rows: 150 is halfway along the 260 units between the borders,
    // so it maps halfway from 20 to 80; 290 is 10 from the far edge and maps to 100 - 10 = 90; 100
    // wraps once in tiles of 64 and leaves 36.
    const Case cases[] = {
        {"sliced centre", ImageKind::Sliced, bordered, 300, 1, 150, 50},
        {"sliced far border", ImageKind::Sliced, bordered, 300, 1, 290, 90},
        {"sliced near border", ImageKind::Sliced, bordered, 300, 1, 10, 10},
        {"tiled wraps", ImageKind::Tiled, MakeSprite(64, 64), 300, 1, 100, 36},
        {"simple scales", ImageKind::Simple, MakeSprite(100, 50), 200, 1, 100, 50},
        // At 2 pixels per unit a border 20 pixels wide is 10 rect units wide.
        {"sliced near border at density 2", ImageKind::Sliced, bordered, 300, 2, 5, 10},
        {"sliced far border at density 2", ImageKind::Sliced, bordered, 300, 2, 295, 90},
        {"tiled at density 2", ImageKind::Tiled, MakeSprite(64, 64), 300, 2, 50, 36},
    };
    for (const Case& c : cases)
    {
        const Vector2 mapped =
            MapCoordinate(Vector2{c.x, 25.0F}, MakeRect(0, 0, c.width, 100), c.kind, c.sprite, c.pixelsPerUnit);
        EXPECT_NEAR(c.mapped, mapped.x, 1e-4F) << c.name;
    }
}
} // namespace ImageMeshesTests
