/*
 * Takes each renderer animation binding through its full path: match the attribute text, bind a
 * target, then read and write through the bound curve. The checks cover which texts are accepted,
 * how the property word is laid out and what a write changes in the renderer. A recording
 * IEnlighten, installed for the length of one test, shows when an emission colour is reported and
 * with which components.
 */
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Renderers/Testing/SpriteTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <vector>

namespace RendererAnimationBindingsTestsDetail
{
// Initialised before main, so gtest knows the environment before it starts the tests.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Records the emission updates global illumination receives.
class RecordingEnlighten : public IEnlighten
{
public:
    // Installs itself as the global module for its own lifetime, so GetIEnlighten in a binding
    // finds it only while the test's local object exists.
    RecordingEnlighten() { SetIEnlighten(this); }
    ~RecordingEnlighten() override { SetIEnlighten(nullptr); }
    void UpdateRendererEmission(Object&, const ColorRGBA& color) override { colors.push_back(color); }
    std::vector<ColorRGBA> colors;
};

class RendererBindingTest : public ::testing::Test
{
protected:
    // gtest calls this before it destroys the fixture's members, so the queued renderers still
    // exist when the queue is worked off.
    void TearDown() override { Renderer::ProcessPendingSceneUpdates(true); }

    Orvex::Material* NewMaterial()
    {
        Orvex::Material* material =
            static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
        sprites.Track(material);
        return material;
    }

    // Matches and binds the attribute; -1 when either refuses.
    int Bind(IAnimationBinding& binding, const char* attribute, bool reference, Object& target,
             BoundGenericCurve& bound)
    {
        // BindTarget needs the word that MatchAttribute stores here, so a refused attribute
        // returns before it.
        GenericBinding generic;
        if (!binding.MatchAttribute(attribute, reference, generic))
            return -1;
        bound.targetObject = &target;
        bound.binding = &binding;
        return binding.BindTarget(target, generic, bound);
    }

    // Members are destroyed in reverse order: the sprites and renderers go first, while the device
    // is still current.
    BatchRecordingDevice device;
    ScopedCurrentGfxDevice current{&device};
    TestMeshRenderers renderers;
    TestSprites sprites;
};
} // namespace RendererAnimationBindingsTestsDetail
using RendererAnimationBindingsTestsDetail::RendererBindingTest;

// A curve may be bound to a slot that does not exist yet. Writes to it are dropped and reads give
// 0 until the renderer has that many materials; the same bound curve then works without being
// bound again.
TEST_F(RendererBindingTest, MaterialSlotCurvesReplaceOnlyExistingSlots)
{
    Orvex::Material* first = NewMaterial();
    Orvex::Material* second = NewMaterial();
    Orvex::Material* third = NewMaterial();
    MeshRenderer& renderer =
        renderers.Add("Two", renderers.NewMesh("quad"), {first->GetInstanceID(), second->GetInstanceID()});
    IAnimationBinding& binding = GetRendererMaterialPPtrBinding();
    GenericBinding generic;
    EXPECT_FALSE(binding.MatchAttribute("m_Materials.Array.data[2]", false, generic)); // not a reference curve
    EXPECT_FALSE(binding.MatchAttribute("m_Materials.Array.data[-1]", true, generic));
    EXPECT_FALSE(binding.MatchAttribute("m_Materials.Array.data[1", true, generic));

    BoundGenericCurve bound;
    EXPECT_EQ(ClassID(Material), Bind(binding, "m_Materials.Array.data[2]", true, renderer, bound));
    EXPECT_EQ(2, bound.valueWord);
    binding.WriteObjectReference(bound, third->GetInstanceID());
    EXPECT_EQ(2, renderer.GetMaterialCount());
    EXPECT_EQ(0, binding.ReadObjectReference(bound));

    renderer.SetMaterialCount(3);
    binding.WriteObjectReference(bound, third->GetInstanceID());
    EXPECT_EQ(third->GetInstanceID(), renderer.GetMaterial(2).GetInstanceID());
    EXPECT_EQ(third->GetInstanceID(), binding.ReadObjectReference(bound));
}

// For an accepted attribute the word must be the flags joined with the hash of the bare name,
// without "material." and without the component letter. In the rows, a gives component 3,
// 0x30000000, plus the colour flag, while z gives component 2, 0x20000000, without it.
TEST_F(RendererBindingTest, MaterialPropertyAttributesBecomeNameComponentAndKindWords)
{
    IAnimationBinding& binding = GetRendererMaterialPropertyBinding();
    const struct
    {
        const char* attribute;
        bool accepted;
        const char* name;
        UInt32 flags;
    } cases[] = {
        {"material._Color.a", true, "_Color", 0x40000000U | 0x30000000U},
        {"material._Color.g", true, "_Color", 0x40000000U | 0x10000000U},
        {"material._MainTex_ST.z", true, "_MainTex_ST", 0x20000000U},
        {"material._Glossiness", true, "_Glossiness", 0x80000000U},
        {"material._Color.rg", false, "", 0},
        {"material._MainTex_ST.q", false, "", 0},
        {"material._Color.", false, "", 0},
        {"materials._Color", false, "", 0},
    };
    for (const auto& c : cases)
    {
        GenericBinding generic;
        ASSERT_EQ(c.accepted, binding.MatchAttribute(c.attribute, false, generic)) << c.attribute;
        if (!c.accepted)
            continue;
        EXPECT_EQ(c.flags | FastPropertyName::NameHash(c.name), generic.attribute) << c.attribute;
        // The same text is refused for a reference curve, as these properties hold numbers.
        EXPECT_FALSE(binding.MatchAttribute(c.attribute, true, generic)) << c.attribute;
    }
}

// The renderer is added without a material, so the first read gives 0 and the later values can
// only come from its own sheet.
TEST_F(RendererBindingTest, MaterialPropertyWritesGoToTheRenderersOwnSheet)
{
    MeshRenderer& renderer = renderers.Add("Lit", renderers.NewMesh("quad"));
    IAnimationBinding& binding = GetRendererMaterialPropertyBinding();
    BoundGenericCurve alpha;
    ASSERT_EQ(100002, Bind(binding, "material._Color.a", false, renderer, alpha));
    const int color = FastPropertyName::AssignID("_Color");
    // The bound word carries the property ID where the generic one had the hash; 0x70000000 is the
    // colour flag plus component 3.
    EXPECT_EQ(SInt32(0x70000000U | UInt32(color)), alpha.valueWord);
    EXPECT_EQ(0.0F, binding.ReadFloat(alpha)); // neither in its sheet nor in a material

    binding.WriteFloat(alpha, 0.25F);
    const ShaderPropertySheet& sheet = *renderer.GetCustomProperties();
    EXPECT_EQ(Vector4f(0, 0, 0, 0.25F), sheet.GetVector(sheet.FindPropertyIndex(color, kPropertyGroupVector)));
    EXPECT_EQ(0.25F, binding.ReadFloat(alpha));

    BoundGenericCurve gloss;
    ASSERT_EQ(100002, Bind(binding, "material._Glossiness", false, renderer, gloss));
    binding.WriteFloat(gloss, 0.75F);
    EXPECT_EQ(0.75F, binding.ReadFloat(gloss));
}

TEST_F(RendererBindingTest, EmissionBlueReachesGlobalIlluminationForRealtimeLightmappedRenderers)
{
    using RendererAnimationBindingsTestsDetail::RecordingEnlighten;
    RecordingEnlighten enlighten;
    MeshRenderer& renderer = renderers.Add("Glow", renderers.NewMesh("quad"), {NewMaterial()->GetInstanceID()});
    IAnimationBinding& binding = GetRendererMaterialPropertyBinding();
    BoundGenericCurve channels[4];
    const char* const attributes[4] = {"material._EmissionColor.r", "material._EmissionColor.g",
                                       "material._EmissionColor.b", "material._EmissionColor.a"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(100002, Bind(binding, attributes[i], false, renderer, channels[i]));

    // Without a realtime lightmap (index 0xFFFF) nothing reaches global illumination.
    for (int i = 0; i < 4; ++i)
        binding.WriteFloat(channels[i], 0.5F);
    // The writes above still filled the sheet; just the report to global illumination was held
    // back.
    EXPECT_TRUE(enlighten.colors.empty());

    // The order of the rows matters. The 0xFFFE round reports nothing but leaves alpha 0.4 in the
    // sheet, and the 0xFFFD round then sends that alpha with its blue write. Were 0xFFFD first, it
    // would send the 0.5 written above.
    const struct
    {
        UInt16 lightmapIndex;
        size_t updates;
    } cases[] = {{0xFFFE, 0}, {0xFFFD, 1}, {0, 1}};
    for (const auto& c : cases)
    {
        enlighten.colors.clear();
        renderer.SetLightmapIndexDynamic(c.lightmapIndex);
        for (int i = 0; i < 4; ++i)
            binding.WriteFloat(channels[i], 0.1F * float(i + 1));
        ASSERT_EQ(c.updates, enlighten.colors.size()) << c.lightmapIndex;
        if (c.updates == 1)
        {
            // Alpha is written after blue: the colour carries the previous round's alpha.
            EXPECT_EQ(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F), enlighten.colors[0]);
        }
    }
}

TEST_F(RendererBindingTest, SpriteCurvesSwapTheSprite)
{
    Sprite* first = sprites.NewQuad("First", Rectf(0, 0, 10, 10));
    Sprite* second = sprites.NewQuad("Second", Rectf(0, 0, 40, 10));
    SpriteRenderer& renderer = sprites.AddRenderer("Animated", first);
    IAnimationBinding& binding = GetSpriteRendererSpriteBinding();
    GenericBinding generic;
    EXPECT_FALSE(binding.MatchAttribute("m_Sprite", false, generic));
    EXPECT_FALSE(binding.MatchAttribute("m_Sprites", true, generic));
    BoundGenericCurve bound;
    EXPECT_EQ(ClassID(Sprite), Bind(binding, "m_Sprite", true, renderer, bound));
    EXPECT_EQ(first->GetInstanceID(), binding.ReadObjectReference(bound));
    binding.WriteObjectReference(bound, second->GetInstanceID());
    EXPECT_EQ(second->GetInstanceID(), renderer.GetSprite().GetInstanceID());
    // The second rect is 40 wide and gives a half width of 0.2; the first, 10 wide, would give
    // 0.05 at the same scale, so stale bounds would fail here.
    EXPECT_FLOAT_EQ(0.2F, renderer.GetWorldAABB().m_Extent.x); // the new sprite's bounds
}
