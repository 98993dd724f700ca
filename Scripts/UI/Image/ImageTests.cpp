// Image as a component on a real rect transform with real sprites made in code.

#include "Scripts/UI/Image/Image.h"

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ImageTests
{
// Initialised before main runs, so the bridge environment is asked for ahead of the first test.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine::UI;
using OrvexEngine::Vector2;

// Owns the native sprites and textures that its helpers make. The helpers record instance IDs, and
// TearDown destroys what those IDs still name.
class Images : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        RectTransformStandIns::Register();
    }

    // The order matters: queued rebuilds run while the images and their sprites still exist, then
    // the base fixture tears down, and the sprites and textures go last.
    void TearDown() override
    {
        RectTransformStandIns::RunRebuilds();
        UIFrameTest::TearDown();
        // An ID whose object is already gone gives null and is skipped, which a stored raw pointer
        // could not tell.
        for (SInt32 id : m_Sprites)
            if (Object* sprite = Object::IDToPointer(id))
                DestroySingleObject(sprite);
    }

    // A sprite over the whole of a texture made in code, two pixels wide: the left one clear, the
    // right one opaque.
    OrvexEngine::Sprite* MakeHalfClearSprite(bool readable)
    {
        Texture2D* texture = Texture2D::CreateFromCode(2, 1, kTexFormatRGBA32, false, true, 0);
        if (texture == nullptr)
            return nullptr;
        // Recorded before MakeSprite runs, so that the sprite's ID, and not the texture's, is the
        // last in m_Sprites when it is read back below.
        m_Sprites.push_back(texture->GetInstanceID());
        texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 0));
        texture->SetPixel(0, 1, 0, ColorRGBAf(1, 1, 1, 1));
        // Set after both pixels are written. Passing false leads the alpha test to its
        // unreadable-texture branch.
        texture->SetIsReadable(readable);
        // MakeSprite returns the script wrapper, but the texture has to be put into the native
        // sprite's render data, so the native object is found again through the ID just added.
        OrvexEngine::Sprite* script = MakeSprite(2, 1);
        ::Sprite* sprite = static_cast<::Sprite*>(Object::IDToPointer(m_Sprites[m_Sprites.size() - 1]));
        sprite->RenderDataRef().texture = texture;
        return script;
    }

    // A sprite of the pixel size and borders at 100 pixels per unit.
    OrvexEngine::Sprite* MakeSprite(float width, float height, float border = 0.0F)
    {
        ::Sprite* sprite =
            static_cast<::Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        sprite->InitializeDefaults();
        sprite->SetRect(Rectf(0, 0, width, height));
        sprite->RenderDataRef().textureRect = Rectf(0, 0, width, height);
        m_Sprites.push_back(sprite->GetInstanceID());
        sprite->SetBorder(Vector4f(border, border, border, border));
        // At this density an image reports 1 pixel per unit, so the tests can compare layout sizes
        // directly with sprite pixels.
        sprite->SetPixelsToUnits(100.0F);
        return static_cast<OrvexEngine::Sprite*>(GetScriptingWrapper(sprite));
    }

    // An image on a rect transform of the size, pivot in the middle.
    static Image* MakeImage(Vector2 size)
    {
        OrvexEngine::GameObject* gameObject = Make("image");
        // The rect transform is added and sized before the Image, so the image starts on a rect of
        // the wanted size.
        auto* rect = gameObject->AddComponent<OrvexEngine::RectTransform>();
        RectLayout::SetSizeDelta(rect, size);
        return gameObject->AddComponent<Image>();
    }

    static OrvexEngine::RectTransform* RectOf(Image* image) { return RectLayout::AsRect(image->get_transform()); }

    // Instance IDs of textures as well as sprites, in the order they were made.
    std::vector<SInt32> m_Sprites;
};

TEST_F(Images, PreferredSizeComesFromTheSpriteOrItsMinimumAndALayoutElementOverridesIt)
{
    Image* image = MakeImage(Vector2{100, 100});
    EXPECT_EQ(0.0F, image->get_preferredWidth()) << "no sprite";
    image->set_sprite(MakeSprite(64, 32, 10));
    EXPECT_EQ(1.0F, image->get_pixelsPerUnit());
    EXPECT_EQ(64.0F, image->get_preferredWidth());
    EXPECT_EQ(32.0F, image->get_preferredHeight());
    image->set_imageKind(ImageKind::Sliced);
    // 20 is the left border plus the right one, 10 + 10. Neither the sprite's width of 64 nor the
    // rect's 100 counts for a sliced image.
    EXPECT_EQ(20.0F, image->get_preferredWidth()) << "the minimum size, never the rect";
    image->set_imageKind(ImageKind::Simple);

    LayoutElement* element = image->get_gameObject()->AddComponent<LayoutElement>();
    element->set_preferredWidth(120.0F);
    EXPECT_EQ(120.0F, LayoutSizeQuery::GetPreferredWidth(RectOf(image)));
    // A negative value switches the element's override off, so the query falls back to the image's
    // own 64.
    element->set_preferredWidth(-1.0F);
    EXPECT_EQ(64.0F, LayoutSizeQuery::GetPreferredWidth(RectOf(image)));
}

TEST_F(Images, SettingsRepairTheirValues)
{
    Image* image = MakeImage(Vector2{100, 100});
    // A nonzero origin is stored first, so that the 0 read after the shape change proves a reset.
    image->set_fillOrigin(2);
    image->set_fillShape(FillShape::HalfCircle);
    EXPECT_EQ(0, image->get_fillOrigin()) << "a new shape starts at origin 0";
    image->set_fillAmount(1.5F);
    EXPECT_EQ(1.0F, image->get_fillAmount());
    image->set_fillAmount(-2.0F);
    EXPECT_EQ(0.0F, image->get_fillAmount());
    // Moves the amount away from the 0 left by the previous check; otherwise a NaN that was simply
    // ignored would pass too.
    image->set_fillAmount(0.5F);
    image->set_fillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.0F, image->get_fillAmount()) << "NaN fills nothing";
    // Written straight to the field, past the setter's clamping, to imitate loaded data.
    image->m_FillAmount = std::numeric_limits<float>::quiet_NaN();
    image->OnAfterDeserialize();
    EXPECT_EQ(0.0F, image->get_fillAmount()) << "nor does a stored NaN";

    // Loaded data: origins out of the shape's range become 0.
    struct Case
    {
        FillShape shape;
        std::int32_t origin;
        std::int32_t repaired;
    };
    // The cases sit around the limits: Vertical keeps 1 and FullCircle keeps 3, while Horizontal's
    // 3, QuarterCircle's 4 and a negative origin fall back to 0.
    const Case cases[] = {{FillShape::Horizontal, 3, 0},
                          {FillShape::Vertical, 1, 1},
                          {FillShape::FullCircle, 3, 3},
                          {FillShape::QuarterCircle, 4, 0},
                          {FillShape::HalfCircle, -1, 0}};
    for (const Case& c : cases)
    {
        image->m_FillMethod = c.shape;
        image->m_FillOrigin = c.origin;
        // Put out of range again on each pass, because the previous repair left it at 1.
        image->m_FillAmount = 7.0F;
        image->OnAfterDeserialize();
        EXPECT_EQ(c.repaired, image->get_fillOrigin()) << static_cast<int>(c.shape) << " " << c.origin;
        EXPECT_EQ(1.0F, image->get_fillAmount());
    }
}

TEST_F(Images, SnapToNativeSizeCollapsesTheAnchorsToTheSpriteSize)
{
    OrvexEngine::GameObject* parent = Make("parent");
    RectLayout::SetSizeDelta(parent->AddComponent<OrvexEngine::RectTransform>(), Vector2{400, 400});
    Image* image = MakeImage(Vector2{0, 0});
    image->get_transform()->SetParent(parent->get_transform(), false);
    // Anchors from 0.25 to 1 stretch the image over 300 of the parent's 400 units. Snapping has to
    // bring the maximum down to the minimum, or the stretch would add to the sprite's 200 by 100.
    RectLayout::SetAnchorMin(RectOf(image), Vector2{0.25F, 0.25F});
    RectLayout::SetAnchorMax(RectOf(image), Vector2{1, 1});
    image->set_sprite(MakeSprite(200, 100));
    image->SnapToNativeSize();
    const Vector2 anchorMax = RectLayout::GetAnchorMax(RectOf(image));
    EXPECT_EQ(0.25F, anchorMax.x);
    EXPECT_EQ(0.25F, anchorMax.y);
    const OrvexEngine::Rect rect = RectLayout::GetRect(RectOf(image));
    EXPECT_EQ(200.0F, rect.m_Width);
    EXPECT_EQ(100.0F, rect.m_Height);
}

TEST_F(Images, TheMeshFollowsTheKindAndTheRect)
{
    Image* image = MakeImage(Vector2{100, 30});
    VertexHelper* helper = VertexHelper::New();
    // One helper serves all three calls. The later counts of 36 and 32 hold only if each call
    // drops the vertices of the one before.
    image->OnPopulateMesh(helper);
    EXPECT_EQ(4, helper->get_currentVertCount()) << "without a sprite the graphic's quad";

    image->set_sprite(MakeSprite(40, 40, 10));
    image->set_imageKind(ImageKind::Sliced);
    image->OnPopulateMesh(helper);
    // Nine quads of four vertices. This is an assertion because vertex 2 is read next.
    ASSERT_EQ(36, helper->get_currentVertCount());
    OrvexEngine::UIVertex corner{};
    // Vertex 2 is the first quad's inner corner. The rect runs from -50 to 50 and from -15 to 15,
    // and the borders of 10 fit both ways, giving -50 + 10 = -40 and -15 + 10 = -5.
    helper->PopulateUIVertex(corner, 2);
    EXPECT_EQ(-40.0F, corner.position.x) << "the first quad is the bottom-left border";
    EXPECT_EQ(-5.0F, corner.position.y);

    // Dropping the middle quad leaves eight, hence 32 vertices.
    image->set_fillCenter(false);
    image->OnPopulateMesh(helper);
    EXPECT_EQ(32, helper->get_currentVertCount());
}

TEST_F(Images, HitsNeedNoTextureUntilTheThresholdDropsBelowOne)
{
    Image* image = MakeImage(Vector2{100, 100});
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2{0, 0}, nullptr)) << "threshold 1";
    image->set_hitAlphaThreshold(0.5F);
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2{0, 0}, nullptr)) << "no sprite";
    image->set_sprite(MakeSprite(64, 64));
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2{0, 0}, nullptr)) << "a sprite without a texture";

    // Without a camera the point comes along +z onto the rect's plane.
    Vector2 local{};
    // The rect is centred on the origin and not rotated, so the local point equals the screen
    // point.
    EXPECT_TRUE(ScreenPointToLocalPointInRect(image->get_transform(), Vector2{12, -7}, nullptr, local));
    EXPECT_EQ(12.0F, local.x);
    EXPECT_EQ(-7.0F, local.y);
}
TEST_F(Images, HitsFollowTheSpritesAlphaAndAnUnreadableTextureAcceptsWithAnError)
{
    // The rect spans x from -50 to 50, so x -45 falls at u 0.05 and x 0 at u 0.5.
    Image* image = MakeImage(Vector2{100, 100});
    image->set_hitAlphaThreshold(0.5F);
    OrvexEngine::Sprite* sprite = MakeHalfClearSprite(true);
    // The helper returns null when the texture cannot be made, and the checks below would then say
    // nothing about alpha.
    ASSERT_NE(nullptr, sprite);
    image->set_sprite(sprite);
    // The texture samples its right pixel whole at u 0.5 (the rect's middle) and mostly its left
    // one near u 0.
    EXPECT_FALSE(image->AcceptsRaycastAt(Vector2{-45, 0}, nullptr)) << "over the clear pixel";
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2{0, 0}, nullptr)) << "over the opaque pixel";

    image->set_sprite(MakeHalfClearSprite(false));
    LogCapture log;
    log.ExpectError(std::string(Image::kUnreadableLead) +
                    "Texture '' is not readable, the texture memory can not be accessed from scripts. You can make "
                    "the texture readable in the Texture Import Settings." +
                    Image::kUnreadableClose);
    // The same point was rejected over the clear pixel above, so acceptance here comes from the
    // failed read and not from the alpha.
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2{-45, 0}, nullptr));
}
} // namespace ImageTests
