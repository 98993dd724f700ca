/*
 * Checks the installed service table in two ways: by calling its entries directly on a renderer
 * with empty material slots, and by letting an Animation culled by its renderers enter and leave
 * the update list as the renderer's visibility changes.
 */
#include "Runtime/Player/PlayerAnimatedRenderers.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/MeshRenderer.h"

#include <gtest/gtest.h>

namespace PlayerAnimatedRenderersTests
{
// Initialised before main runs, so the environment is registered ahead of the first test.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

template<typename T>
T* AddComponentOf(Orvex::GameObject& gameObject)
{
    // The component gets its defaults and its game object before PostLoad, which therefore runs on
    // a complete, attached component.
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->InitializeDefaults();
    gameObject.AddComponentInternal(*component);
    component->PostLoad(kPostLoadCreatedFromCode);
    return component;
}

TEST(PlayerAnimatedRenderers, CulledAnimationFollowsTheRenderersVisibility)
{
    InstallPlayerAnimatedRenderers();
    Orvex::GameObject* subject = NewTestGameObject("Subject");
    MeshRenderer* renderer = AddComponentOf<MeshRenderer>(*subject);
    renderer->SetMaterialCount(2);
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    ASSERT_NE(nullptr, services);
    EXPECT_EQ(2, services->getMaterialCount(*renderer));
    EXPECT_EQ(-1, services->getBlendShapeIndex(*renderer, "smile"));
    // An empty slot has no copy to write into: nothing happens.
    services->setMaterialFloat(*renderer, 0, 1, 0.5F);
    // Slot 7 is out of range for two slots, so MaterialCopy returns null and the write is skipped.
    services->setMaterialFloat(*renderer, 7, 1, 0.5F);

    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Walk");
    clip->SetLegacy(true);
    Animation* animation = AddComponentOf<Animation>(*subject);
    animation->SetCullingType(Animation::kBasedOnRenderers);
    animation->AddClip(*clip, CoreString("Walk"), Animation::kNoFirstFrame, Animation::kNoLastFrame, false);
    animation->Play(CoreString("Walk"), Animation::kStopSameLayer);
    // Playing alone is not enough under this culling type: the renderer has not become visible
    // yet.
    EXPECT_FALSE(animation->IsInUpdateList());
    renderer->BecameVisible();
    EXPECT_TRUE(animation->IsVisible());
    EXPECT_TRUE(animation->IsInUpdateList());
    renderer->BecameInvisible();
    EXPECT_FALSE(animation->IsInUpdateList());

    DestroyTestHierarchy(subject);
    // The clip is no part of the subject's hierarchy, so it is destroyed on its own, after the
    // animation that uses it.
    DestroySingleObject(clip);
    UninstallPlayerAnimatedRenderers();
}
} // namespace PlayerAnimatedRenderersTests
