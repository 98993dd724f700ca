#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Runtime/Renderers/MeshRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A namespace-scope object, so the environment is set up before the tests of this file run.
const ::testing::Environment* const s_AnimationBindingTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace AnimationBindingTests
{
using namespace LegacyAnimationTesting;

class LegacyCurveBinding : public LegacyAnimationTest
{
protected:
    // Plays the clip under its own name but does not sample it; the caller does that, which lets
    // it clear its recorders in between.
    Animation* PlayClip(Orvex::GameObject& gameObject, AnimationClip& clip)
    {
        Animation* animation = AddAnimation(gameObject);
        animation->AddClip(clip, CoreString(clip.GetName()), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
        animation->SetWrapMode(kWrapModeLoop);
        animation->Play(CoreString(clip.GetName()), Animation::kStopSameLayer);
        return animation;
    }
};

TEST_F(LegacyCurveBinding, MaterialAttributesNameTheMaterialPropertyAndComponent)
{
    RecordingRendererServices renderers;
    const struct
    {
        const char* attribute;
        int material;
        const char* property;
        // -1 is a whole float, 0 to 3 a vector component and 10 to 13 a scale or offset component,
        // so ".oy" (component 3) is recorded as 13.
        int component; // as the services record it; 99: unbound
    } cases[] = {
        {"prop.a", 0, "prop", 3},
        {"[1]prop.r", 1, "prop", 0},
        {"prop", 0, "prop", -1},
        {"prop.y", 0, "prop", 1},
        {"_MainTex_ST.sx", 0, "_MainTex_ST", 10},
        {"_MainTex_ST.oy", 0, "_MainTex_ST", 13},
        {"[-1]prop.r", 0, "", 99},
        {"[x]prop.r", 0, "", 99},
        {"prop.q", 0, "", 99},
        {"[2]prop.r", 2, "prop", 99}, // beyond the renderer's two materials: bound, nothing written
    };
    for (const auto& c : cases)
    {
        // A new object for each case, so no binding carries over from the case before.
        Orvex::GameObject* subject = Make("Subject");
        Orvex::Component* renderer = AddComponentOf<MeshRenderer>(*subject);
        renderers.materialCounts[renderer->GetInstanceID()] = 2;
        AnimationClip* clip = Clip("Tint");
        // Both keys hold 0.25, so the expected value does not depend on the sample time.
        AddFloatCurve(*clip, "", ClassID(Material), c.attribute, {{0.0F, 0.25F}, {1.0F, 0.25F}});
        Animation* animation = PlayClip(*subject, *clip);
        renderers.writes.clear();
        animation->UpdateAnimation(0.5);
        // An attribute that cannot be resolved still takes up an entry, so the count is 1 in every
        // case.
        ASSERT_EQ(1u, animation->GetBoundCurves().size()) << c.attribute;
        // 99 covers two outcomes that look alike from here: an attribute that was refused, and a
        // material index past the count.
        if (c.component == 99)
        {
            EXPECT_TRUE(renderers.writes.empty()) << c.attribute;
            continue;
        }
        const BoundCurve& bound = animation->GetBoundCurves()[0];
        EXPECT_EQ(c.material, bound.materialIndex) << c.attribute;
        ASSERT_EQ(1u, renderers.writes.size()) << c.attribute;
        EXPECT_EQ(c.material, renderers.writes[0].material) << c.attribute;
        EXPECT_EQ(AssignShaderPropertyNameID(c.property), renderers.writes[0].property) << c.attribute;
        EXPECT_EQ(c.component, renderers.writes[0].component) << c.attribute;
        EXPECT_FLOAT_EQ(0.25F, renderers.writes[0].value) << c.attribute;
    }
}

TEST_F(LegacyCurveBinding, ADestroyedRendererIsUnboundAtTheNextSample)
{
    RecordingRendererServices renderers;
    Orvex::GameObject* subject = Make("Subject");
    Orvex::Component* renderer = AddComponentOf<MeshRenderer>(*subject);
    AnimationClip* clip = Clip("Fade");
    AddFloatCurve(*clip, "", ClassID(Material), "_Color.a", {{0.0F, 0.0F}, {1.0F, 1.0F}});
    // No skinned mesh renderer class exists: its blend shapes stay unbound.
    AddFloatCurve(*clip, "", 137, "blendShape.smile", {{0.0F, 1.0F}, {1.0F, 1.0F}});
    Animation* animation = PlayClip(*subject, *clip);
    animation->UpdateAnimation(0.5);
    // One write although there are two curves: the object has no component for the blend shape
    // curve to target.
    ASSERT_EQ(1u, renderers.writes.size());
    EXPECT_EQ(renderer, animation->GetBoundCurves()[0].targetObject);

    // The component is detached first and destroyed after, which leaves the bound curve with an
    // instance ID that no longer leads to its old pointer.
    subject->RemoveComponentAtIndex(subject->GetComponentIndex(renderer));
    DestroySingleObject(renderer);
    renderers.writes.clear();
    animation->UpdateAnimation(0.75);
    EXPECT_TRUE(renderers.writes.empty());
    // Both entries are still there after the rebind. Index 0 is the material curve, added first,
    // and it is unbound because no renderer is left to find.
    ASSERT_EQ(2u, animation->GetBoundCurves().size());
    EXPECT_EQ(kUnbound, animation->GetBoundCurves()[0].GetKind());
}

TEST_F(LegacyCurveBinding, OnlyTheTopmostAnimatedTransformsAreTold)
{
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* arm = Make("Arm", root);
    Make("Hand", arm);
    Make("Leg", root);
    AnimationClip* clip = Clip("Wave");
    for (const char* path : {"Arm", "Arm/Hand", "Leg"})
        AddPositionCurve(*clip, path, {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
    // Gives Hand a second channel, so the mask must contain rotation although the only rotating
    // transform is not in the notify list.
    AddRotationCurve(*clip, "Arm/Hand", {{0.0F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
    AddPositionCurve(*clip, "Missing/Path", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
    Animation* animation = PlayClip(*root, *clip);
    animation->UpdateAnimation(0.5);
    std::vector<std::string> told;
    for (Transform* transform : animation->GetNotifyTransforms())
        told.push_back(transform->GetGameObject().GetName());
    // Sorted because the order of the list is not what this test checks.
    std::sort(told.begin(), told.end());
    EXPECT_EQ((std::vector<std::string>{"Arm", "Leg"}), told);
    EXPECT_EQ(kTransformPositionChanged | kTransformRotationChanged, animation->GetTransformChannelMask());
    // Rotation curves are keyed before position curves, so the rotation takes index 0 and
    // "Missing/Path", the last position curve, the last index. Its path leads nowhere, so the
    // entry stays unbound.
    EXPECT_EQ(kUnbound, animation->GetBoundCurves().back().GetKind());
    EXPECT_FLOAT_EQ(0.5F, arm->QueryTransform()->GetLocalPosition().x);
}

TEST_F(LegacyCurveBinding, FieldsWrittenTogetherArePostLoadedOncePerUpdate)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* subject = NewListeningGameObject("Subject", nullptr);
    m_Made.push_back(subject->GetInstanceID());
    AnimationClip* clip = Clip("Fields");
    // With the ".x" suffix the name is no transform channel, so the curve is bound through the
    // type tree as a float field.
    AddFloatCurve(*clip, "", ClassID(Transform), "m_LocalPosition.x", {{0.0F, 1.0F}, {1.0F, 2.0F}});
    AddFloatCurve(*clip, "", ClassID(Transform), "m_LocalPosition.y", {{0.0F, 3.0F}, {1.0F, 4.0F}});
    // A float curve under a transform channel's key drives nothing and breaks nothing.
    Orvex::GameObject* child = Make("Child", subject);
    AddFloatCurve(*clip, "Child", ClassID(Transform), "m_LocalScale", {{0.0F, 5.0F}, {1.0F, 5.0F}});
    Animation* animation = PlayClip(*subject, *clip);
    messages.Clear();
    animation->UpdateAnimation(0.5);
    EXPECT_EQ(kBindFloat, animation->GetBoundCurves()[0].GetKind());
    // Halfway between the keys: 1 to 2 gives 1.5, and 3 to 4 gives 3.5.
    EXPECT_FLOAT_EQ(1.5F, subject->QueryTransform()->GetLocalPosition().x);
    EXPECT_FLOAT_EQ(3.5F, subject->QueryTransform()->GetLocalPosition().y);
    // The key resolves to the scale channel, which accepts only a curve from the scale list, so
    // the child's scale stays at its default.
    EXPECT_EQ(Vector3f(1, 1, 1), child->QueryTransform()->GetLocalScale());
    // One post-load of the transform (which announces itself), and no channel notification.
    EXPECT_EQ(std::vector<std::string>{"Subject OnTransformChanged 0x4b"}, messages.Heard());
}

TEST_F(LegacyCurveBinding, ActiveFlagsAndTwoStatesOfOneCurveShareABoundCurve)
{
    Orvex::GameObject* root = Make("Root");
    Orvex::GameObject* light = Make("Light", root);
    AnimationClip* blink = Clip("Blink");
    AddFloatCurve(*blink, "Light", ClassID(GameObject), "m_IsActive", {{0.0F, 0.0F}, {1.0F, 0.0F}});
    AnimationClip* other = Clip("Other");
    // Same path, class and attribute as in Blink, so both records meet in one key although their
    // values differ.
    AddFloatCurve(*other, "Light", ClassID(GameObject), "m_IsActive", {{0.0F, 1.0F}, {1.0F, 1.0F}});
    Animation* animation = PlayClip(*root, *blink);
    // Added but never played: if its value of 1 took part, the light could stay active.
    animation->AddClip(*other, CoreString("Other"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    animation->UpdateAnimation(0.5);
    EXPECT_EQ(1u, animation->GetBoundCurves().size());
    // Blink holds 0, which the bool threshold reads as off.
    EXPECT_FALSE(light->IsSelfActive());
}
} // namespace AnimationBindingTests
