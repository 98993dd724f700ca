#include "Runtime/Animation/AnimatorBindings.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <gtest/gtest.h>

#include <vector>

// A component with two animatable floats that counts the PostLoad calls of animated writes.
class AnimatedPropertyComponent : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(AnimatedPropertyComponent, Behaviour, 314)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit AnimatedPropertyComponent(MemoryLabel label) : Behaviour(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode)
    {
        return ORVEX_NEW(AnimatedPropertyComponent, label)(label);
    }
    void PostLoad(int mode) override
    {
        if (mode == 16)
            ++animatedPostLoads;
        Behaviour::PostLoad(mode);
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
    }

    float m_First = 0.0F;
    float m_Second = 0.0F;
    int animatedPostLoads = 0;
};
ORVEX_IMPLEMENT_SERIALIZE(AnimatedPropertyComponent)

// Stands in for a skinned mesh renderer (its class ID) whose mesh has the given root bone.
class SkinnedRendererStandIn : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(SkinnedRendererStandIn, Behaviour, 137)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit SkinnedRendererStandIn(MemoryLabel label) : Behaviour(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode)
    {
        return ORVEX_NEW(SkinnedRendererStandIn, label)(label);
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    UInt32 rootBone = 0;
};
ORVEX_IMPLEMENT_SERIALIZE(SkinnedRendererStandIn)

namespace AnimatorBindingsTests
{
using namespace LegacyAnimationTesting;
using namespace kinovar;
using kinovar::math::F4;

// Root with children Arm (with a component), Twin, Twin (the second with a component); the value
// layout is built by hand: floats, then positions.
class AnimatorBindings : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(AnimatedPropertyComponent::kClassID, ClassID(Behaviour), "AnimatedPropertyComponent",
                                   int(sizeof(AnimatedPropertyComponent)), &AnimatedPropertyComponent::Create, false);
        registry.BuildDerivationMatrix();
        m_Root = Make("Root");
        m_Arm = Make("Arm", m_Root);
        m_Twin = Make("Twin", m_Root);
        m_Twin2 = Make("Twin", m_Root);
        m_ArmComponent = AddComponentOf<AnimatedPropertyComponent>(*m_Arm);
        m_TwinComponent = AddComponentOf<AnimatedPropertyComponent>(*m_Twin2);
        m_Arm->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    }
    void TearDown() override
    {
        DestroyAnimatorGenericBindingConstant(m_Constant, m_Heap);
        if (m_Values != nullptr)
            DestroyValueArray(m_Values, m_Heap);
        if (m_Table != nullptr)
            DestroyValueArrayConstant(m_Table, m_Heap);
        LegacyAnimationTest::TearDown();
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(AnimatedPropertyComponent::kClassID);
        registry.BuildDerivationMatrix();
    }
    GenericBinding Float(const char* path, const char* attribute)
    {
        GenericBinding binding;
        GetGenericAnimationBindingCache()->CreateGenericBinding(path, AnimatedPropertyComponent::kClassID, 0, attribute,
                                                                false, binding);
        return binding;
    }
    // Positions of the given paths; those from constantStart on are constant with the values.
    void Build(std::vector<GenericBinding> floats, std::vector<const char*> positions, UInt32 constantStart,
               std::vector<float> constants, bool optimise = true)
    {
        m_Floats = std::move(floats);
        m_Transforms.clear();
        for (const char* path : positions)
            m_Transforms.push_back(TransformBinding{HashBindingText(path), 1});
        m_ConstantValues = std::move(constants);
        const UInt32 total = UInt32(m_Floats.size() + m_Transforms.size());
        m_Table = CreateValueArrayConstant(kLastType, total, m_Heap);
        UInt32 e = 0;
        for (UInt32 i = 0; i < m_Floats.size(); ++i)
            m_Table->m_ValueArray[e++] = ValueConstant{m_Floats[i].attribute, 0, kFloatType, i};
        for (UInt32 i = 0; i < m_Transforms.size(); ++i)
            m_Table->m_ValueArray[e++] = ValueConstant{m_Transforms[i].path, 0, kPositionType, i};
        m_AnimationSet = AnimationSet{};
        m_AnimationSet.m_Values = m_Table;
        m_Set = AnimationSetBindings{};
        m_Set.genericFloatBindingCount = UInt32(m_Floats.size());
        m_Set.genericFloatBindings = m_Floats.data();
        m_Set.constantTransformStart = constantStart;
        m_Set.transformBindingCount = UInt32(m_Transforms.size());
        m_Set.transformBindings = m_Transforms.data();
        m_Set.constantValueCount = UInt32(m_ConstantValues.size());
        m_Set.constantValues = m_ConstantValues.data();
        m_Set.animationSet = &m_AnimationSet;
        m_Constant =
            CreateAnimatorGenericBindingConstant(m_Set, *m_Root->QueryTransform(), nullptr, nullptr, optimise, m_Heap);
        m_Values = CreateValueArray(m_Constant->evaluationConstant->valueConstant, m_Heap);
    }
    void Rebuild(std::vector<float> constants)
    {
        DestroyAnimatorGenericBindingConstant(m_Constant, m_Heap);
        DestroyValueArray(m_Values, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
        std::vector<const char*> paths;
        for (size_t i = 0; i < m_Transforms.size(); ++i)
            paths.push_back(m_Paths[i]);
        Build(m_Floats, paths, m_Set.constantTransformStart, std::move(constants));
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    Orvex::GameObject *m_Root = nullptr, *m_Arm = nullptr, *m_Twin = nullptr, *m_Twin2 = nullptr;
    AnimatedPropertyComponent *m_ArmComponent = nullptr, *m_TwinComponent = nullptr;
    std::vector<GenericBinding> m_Floats;
    std::vector<TransformBinding> m_Transforms;
    std::vector<const char*> m_Paths;
    std::vector<float> m_ConstantValues;
    ValueArrayConstant* m_Table = nullptr;
    AnimationSet m_AnimationSet{};
    AnimationSetBindings m_Set{};
    AnimatorGenericBindingConstant* m_Constant = nullptr;
    ValueArray* m_Values = nullptr;
};

TEST_F(AnimatorBindings, TheSameValueWrittenEveryFrameCallsPostLoadOnce)
{
    Build({Float("Arm", "m_First"), Float("Twin", "m_First")}, {}, 0, {});
    // "Twin" binds the first child of that name, which has no component: its curve stays unbound.
    EXPECT_EQ(int(kGenericUnbound), m_Constant->floatBindings[1].bindType);
    m_Values->m_FloatValues[0] = 1.0F;
    for (int frame = 0; frame < 3; ++frame)
        WriteFloatValues(*m_Constant, *m_Values);
    EXPECT_EQ(1.0F, m_ArmComponent->m_First);
    EXPECT_EQ(1, m_ArmComponent->animatedPostLoads) << "writes of the value already there notify nothing";
    EXPECT_EQ(0.0F, m_Constant->evaluationConstant->defaultValues->m_FloatValues[0]) << "the rest value";
}

TEST_F(AnimatorBindings, WritesToABAcallPostLoadThreeTimes)
{
    Build({Float("Arm", "m_First"), Float("Arm", "m_Second"), Float("", "m_First"), Float("Arm", "m_First")}, {}, 0,
          {});
    // Bind the third curve to the other component through its own (unique) path: re-point it.
    GetGenericAnimationBindingCache()->BindGeneric(Float("", "m_First"), *m_Twin2->QueryTransform(),
                                                   m_Constant->floatBindings[2]);
    float* f = m_Values->m_FloatValues.Get();
    f[0] = 1.0F;
    f[1] = 2.0F;
    f[2] = 5.0F;
    f[3] = 3.0F;
    WriteFloatValues(*m_Constant, *m_Values);
    EXPECT_EQ(2, m_ArmComponent->animatedPostLoads);
    EXPECT_EQ(1, m_TwinComponent->animatedPostLoads);
    EXPECT_EQ(5.0F, m_TwinComponent->m_First);
}

TEST_F(AnimatorBindings, AConstantTailMatchingThePoseIsTrimmedAndAFarValueKeepsItAll)
{
    m_Paths = {"Twin", "Arm"};
    struct Case
    {
        float x;
        UInt32 kept;
        bool atDefault;
    };
    // Twin's position is animated; Arm's is constant at (x, 2, 3) and the pose is (1, 2, 3).
    const Case cases[] = {{1.0F, 1, true}, {1.00002F, 2, false}, {1.000005F, 1, true}};
    bool first = true;
    for (const Case& c : cases)
    {
        if (first)
            Build({}, {"Twin", "Arm"}, 1, {c.x, 2.0F, 3.0F});
        else
            Rebuild({c.x, 2.0F, 3.0F});
        first = false;
        EXPECT_EQ(c.kept, m_Constant->transformBindingCount) << c.x;
        EXPECT_EQ(c.atDefault, m_Constant->constantTransformsAtDefault) << c.x;
        EXPECT_EQ(c.kept, m_Constant->evaluationConstant->valueConstant->m_ValueArraySize);
    }
    DestroyAnimatorGenericBindingConstant(m_Constant, m_Heap);
    m_Constant =
        CreateAnimatorGenericBindingConstant(m_Set, *m_Root->QueryTransform(), nullptr, nullptr, false, m_Heap);
    EXPECT_EQ(2U, m_Constant->transformBindingCount) << "without the optimisation nothing is trimmed";
}

TEST_F(AnimatorBindings, TransformsBindByPathFirstInPreOrderAndTheRootHasItsOwnWrite)
{
    m_Paths = {"Twin", "", "Arm"};
    Build({}, {"Twin", "", "Arm"}, 3, {});
    EXPECT_EQ(m_Twin->QueryTransform(), BoundTransformOf(m_Constant->transformBindings[0]));
    EXPECT_EQ(1, m_Constant->rootPositionIndex);
    EXPECT_EQ(3U, m_Constant->transformChangedMask);
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(m_Constant->evaluationConstant->defaultValues->m_PositionValues[2].x,
                                          m_Constant->evaluationConstant->defaultValues->m_PositionValues[2].y,
                                          m_Constant->evaluationConstant->defaultValues->m_PositionValues[2].z))
        << "rest values are the current local positions";
    for (UInt32 i = 0; i < 3; ++i)
        m_Values->m_PositionValues[i] = F4(float(i) + 5.0F, 0, 0, 0);
    WriteTransformValues(*m_Constant, *m_Values, *m_Root->QueryTransform());
    EXPECT_EQ(Vector3f(5, 0, 0), m_Twin->QueryTransform()->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), m_Twin2->QueryTransform()->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), m_Root->QueryTransform()->GetLocalPosition()) << "the root is not written here";
    EXPECT_NE(0, m_Twin->QueryTransform()->GetPendingChanges());

    EXPECT_TRUE(WritesRootTransform(*m_Constant, false));
    EXPECT_FALSE(WritesRootTransform(*m_Constant, true));
    WriteRootTransformValues(*m_Constant, *m_Values, *m_Root->QueryTransform(), false);
    EXPECT_EQ(Vector3f(6, 0, 0), m_Root->QueryTransform()->GetLocalPosition());
    EXPECT_EQ(0, m_Twin->QueryTransform()->GetPendingChanges()) << "the hierarchy was announced";
}

TEST_F(AnimatorBindings, ADestroyedTargetIsSkippedByLaterWritesAndTheOthersKeepTheirValues)
{
    m_Paths = {"Twin", "Arm"};
    Build({Float("Arm", "m_First")}, {"Twin", "Arm"}, 2, {});
    m_ArmComponent->InvokeEventCallbacks(kObjectWillBeDestroyedEvent);
    EXPECT_EQ(int(kGenericUnbound), m_Constant->floatBindings[0].bindType);
    EXPECT_EQ(nullptr, m_Constant->floatBindings[0].targetObject);
    m_Values->m_FloatValues[0] = 4.0F;
    WriteFloatValues(*m_Constant, *m_Values);
    EXPECT_EQ(0.0F, m_ArmComponent->m_First);
    EXPECT_EQ(0, m_ArmComponent->animatedPostLoads);

    // The first transform binding's target goes: the second still writes its own value.
    m_Twin->QueryTransform()->InvokeEventCallbacks(kObjectWillBeDestroyedEvent);
    EXPECT_EQ(nullptr, BoundTransformOf(m_Constant->transformBindings[0]));
    m_Values->m_PositionValues[0] = F4(7, 0, 0, 0);
    m_Values->m_PositionValues[1] = F4(8, 0, 0, 0);
    WriteTransformValues(*m_Constant, *m_Values, *m_Root->QueryTransform());
    EXPECT_EQ(Vector3f(0, 0, 0), m_Twin->QueryTransform()->GetLocalPosition());
    EXPECT_EQ(Vector3f(8, 0, 0), m_Arm->QueryTransform()->GetLocalPosition());
}
TEST_F(AnimatorBindings, TheAvatarRootIsTheTransformWhoseHierarchyMatchesTheSkeletonBest)
{
    // Skeleton: the root, "Hips" below it and "Hips/Spine" below that. Under Arm: Hips (with
    // Spine) and, under Twin, a Hips without children.
    Orvex::GameObject* hips = Make("Hips", m_Arm);
    Make("Spine", hips);
    Make("Hips", m_Twin);
    SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    const UInt32 ids[3] = {0, HashBindingText("Hips"), HashBindingText("Hips/Spine")};
    Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_NodeArray = nodes;
    EXPECT_EQ(m_Arm->QueryTransform(), FindAvatarRoot(skeleton, ids, *m_Root->QueryTransform(), true))
        << "two matches beat Twin's one";
    // By direct children's names only, Arm and Twin tie on Hips: the first in pre-order wins.
    EXPECT_EQ(m_Arm->QueryTransform(), FindAvatarRoot(skeleton, ids, *m_Root->QueryTransform(), false));
    EXPECT_EQ(m_Twin->QueryTransform(), FindAvatarRoot(skeleton, ids, *m_Twin->QueryTransform(), true));
    EXPECT_EQ(nullptr, FindAvatarRoot(skeleton, ids, *m_Twin2->QueryTransform(), true)) << "nothing matches";
}

// The renderers of material-property bindings (custom type 22) are listed once per run of
// bindings on the same renderer; the list's renderers let their animated blocks go on release.
TEST_F(AnimatorBindings, MaterialPropertyBindingsListTheirRenderersOnceARunAndReleaseTheirBlocks)
{
    GenericBoundCurve curves[6];
    const int types[6] = {
        kGenericRendererMaterialProperty, kGenericRendererMaterialProperty, kGenericFloatField,
        kGenericRendererMaterialProperty, kGenericRendererMaterialProperty, kGenericRendererMaterialProperty};
    Object* targets[6] = {m_ArmComponent, m_ArmComponent, m_TwinComponent, m_TwinComponent, m_ArmComponent, nullptr};
    for (int i = 0; i < 6; ++i)
    {
        curves[i].bindType = types[i];
        curves[i].targetObject = targets[i];
    }
    AnimatorGenericBindingConstant constant{};
    constant.floatBindingCount = 6;
    constant.floatBindings = curves;
    dynamic_array<SInt32> renderers(kMemDynamicArray);
    renderers.push_back(12345);
    CollectPropertyRenderers(constant, renderers);
    const SInt32 arm = m_ArmComponent->GetInstanceID(), twin = m_TwinComponent->GetInstanceID();
    ASSERT_EQ(3U, renderers.size()) << "the plain field is no renderer; an unbound one is skipped";
    EXPECT_EQ(arm, renderers[0]);
    EXPECT_EQ(twin, renderers[1]);
    EXPECT_EQ(arm, renderers[2]) << "only a repeat of the previous entry is left out";

    static std::vector<SInt32> released;
    released.clear();
    AnimatedRendererServices services{};
    services.releaseAnimatedProperties = [](Object& renderer) { released.push_back(renderer.GetInstanceID()); };
    SetAnimatedRendererServices(&services);
    renderers.push_back(0x7FFFFFF0); // a renderer that no longer lives
    ReleasePropertyRenderers(renderers);
    SetAnimatedRendererServices(nullptr);
    EXPECT_EQ((std::vector<SInt32>{arm, twin, arm}), released);
    EXPECT_TRUE(renderers.empty());
    renderers.push_back(arm);
    ReleasePropertyRenderers(renderers);
    EXPECT_TRUE(renderers.empty()) << "without the service the list still empties";
}

// An optimised hierarchy: the root's children Hand (the avatar node "Hips/Hand" by its name ID, with
// a component), Mesh (no node, its skinned mesh's root bone is the node "Hips") and Prop (neither).
// The avatar skeleton is root, Hips, Hips/Hand with a local pose.
class OptimizedBindings : public AnimatorBindings
{
protected:
    void SetUp() override
    {
        AnimatorBindings::SetUp();
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(SkinnedRendererStandIn::kClassID, ClassID(Behaviour), "SkinnedRendererStandIn",
                                   int(sizeof(SkinnedRendererStandIn)), &SkinnedRendererStandIn::Create, false);
        registry.BuildDerivationMatrix();
        m_Services.getRootBoneNameHash = [](Object& renderer, UInt32& hash) {
            auto* standIn = dynamic_cast<SkinnedRendererStandIn*>(&renderer);
            if (standIn == nullptr)
                return false;
            hash = standIn->rootBone;
            return true;
        };
        SetAnimatedRendererServices(&m_Services);

        m_Character = Make("Character");
        m_Hand = Make("Hand", m_Character);
        m_Mesh = Make("Mesh", m_Character);
        m_Prop = Make("Prop", m_Character);
        m_HandComponent = AddComponentOf<AnimatedPropertyComponent>(*m_Hand);
        AddComponentOf<AnimatedPropertyComponent>(*m_Prop);
        AddComponentOf<SkinnedRendererStandIn>(*m_Mesh)->rootBone = HashBindingText("Hips");

        m_Ids[0] = 0;
        m_Ids[1] = HashBindingText("Hips");
        m_Ids[2] = HashBindingText("Hips/Hand");
        m_Names[0] = HashBindingText("Character");
        m_Names[1] = HashBindingText("Hips");
        m_Names[2] = HashBindingText("Hand");
        m_Skeleton.m_NodeCount = 3;
        m_Skeleton.m_NodeArray = m_Nodes;
        m_Skeleton.m_IDArray = m_Ids;
        for (xform& x : m_PoseArray)
            x = xform{F4(0, 0, 0, 0), F4(0, 0, 0, 1), F4(1, 1, 1, 1)};
        m_PoseArray[1].t = F4(0, 1, 0, 0);
        m_PoseArray[2].t = F4(0.5F, 0, 0, 0);
        m_Pose.m_XformCount = 3;
        m_Pose.m_XformArray = m_PoseArray;
        m_Avatar.m_AvatarSkeleton = &m_Skeleton;
        m_Avatar.m_AvatarSkeletonPose = &m_Pose;
        m_Avatar.m_SkeletonNameIDCount = 3;
        m_Avatar.m_SkeletonNameIDArray = m_Names;
        m_Avatar.m_RootMotionBoneIndex = -1;
    }
    void TearDown() override
    {
        DestroyAnimatorGenericBindingConstant(m_Optimized, m_Heap);
        DestroyAvatarBindingConstant(m_AvatarBinding, m_Heap);
        if (m_OptimizedTable != nullptr)
            DestroyValueArrayConstant(m_OptimizedTable, m_Heap);
        SetAnimatedRendererServices(nullptr);
        AnimatorBindings::TearDown();
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(SkinnedRendererStandIn::kClassID);
        registry.BuildDerivationMatrix();
    }
    // Floats, then the transform bindings {path, attribute}, constant from constantStart on.
    void BuildOptimized(std::vector<GenericBinding> floats, std::vector<std::pair<const char*, UInt32>> transforms,
                        UInt32 constantStart, std::vector<float> constants)
    {
        DestroyAnimatorGenericBindingConstant(m_Optimized, m_Heap);
        DestroyAvatarBindingConstant(m_AvatarBinding, m_Heap);
        if (m_OptimizedTable != nullptr)
            DestroyValueArrayConstant(m_OptimizedTable, m_Heap);
        m_Floats = std::move(floats);
        m_Transforms.clear();
        for (const auto& [path, attribute] : transforms)
            m_Transforms.push_back(TransformBinding{HashBindingText(path), attribute});
        m_ConstantValues = std::move(constants);
        m_OptimizedTable = CreateValueArrayConstant(kLastType, UInt32(m_Floats.size() + m_Transforms.size()), m_Heap);
        UInt32 e = 0, positions = 0, rotations = 0, scales = 0;
        for (UInt32 i = 0; i < m_Floats.size(); ++i)
            m_OptimizedTable->m_ValueArray[e++] = ValueConstant{m_Floats[i].attribute, 0, kFloatType, i};
        for (const TransformBinding& binding : m_Transforms)
        {
            const UInt32 type = binding.attribute == 1   ? kPositionType
                                : binding.attribute == 3 ? kScaleType
                                                         : kQuaternionType;
            UInt32& index = binding.attribute == 1 ? positions : binding.attribute == 3 ? scales : rotations;
            m_OptimizedTable->m_ValueArray[e++] = ValueConstant{binding.path, 0, type, index++};
        }
        m_AnimationSet = AnimationSet{};
        m_AnimationSet.m_Values = m_OptimizedTable;
        m_Set = AnimationSetBindings{};
        m_Set.genericFloatBindingCount = UInt32(m_Floats.size());
        m_Set.genericFloatBindings = m_Floats.data();
        m_Set.constantTransformStart = constantStart;
        m_Set.transformBindingCount = UInt32(m_Transforms.size());
        m_Set.transformBindings = m_Transforms.data();
        m_Set.constantValueCount = UInt32(m_ConstantValues.size());
        m_Set.constantValues = m_ConstantValues.data();
        m_Set.animationSet = &m_AnimationSet;
        Transform& root = *m_Character->QueryTransform();
        m_AvatarBinding = CreateOptimizedAvatarBindingConstant(root, &m_Avatar, m_Heap);
        m_Optimized = CreateOptimizedAnimatorGenericBindingConstant(m_Set, root, &m_Avatar, nullptr, true,
                                                                    *m_AvatarBinding, m_Heap);
    }
    const SInt32* NodeIndices(UInt32 node) const
    {
        return m_Optimized->evaluationConstant->skeletonNodeValueIndices + node * 3;
    }

    Orvex::GameObject *m_Character = nullptr, *m_Hand = nullptr, *m_Mesh = nullptr, *m_Prop = nullptr;
    AnimatedPropertyComponent* m_HandComponent = nullptr;
    AnimatedRendererServices m_Services{};
    SkeletonNode m_Nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    UInt32 m_Ids[3] = {};
    UInt32 m_Names[3] = {};
    Skeleton m_Skeleton;
    xform m_PoseArray[3];
    SkeletonPose m_Pose;
    AvatarConstant m_Avatar{};
    ValueArrayConstant* m_OptimizedTable = nullptr;
    AvatarBindingConstant* m_AvatarBinding = nullptr;
    AnimatorGenericBindingConstant* m_Optimized = nullptr;
};

TEST_F(OptimizedBindings, TheRootsChildrenThatStandForANodeOrASkinRootAreExposedAndNoNodeIsBound)
{
    BuildOptimized({}, {}, 0, {});
    EXPECT_EQ(0, m_AvatarBinding->rootInstanceID);
    ASSERT_EQ(3U, m_AvatarBinding->skeletonTransformCount);
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, m_AvatarBinding->skeletonTransforms[i]);
    ASSERT_EQ(2U, m_AvatarBinding->exposedTransformCount) << "Prop stands for nothing";
    EXPECT_EQ(m_Hand->QueryTransform(), m_AvatarBinding->exposedTransforms[0].transform);
    EXPECT_EQ(2, m_AvatarBinding->exposedTransforms[0].skeletonNode);
    EXPECT_EQ(2, m_AvatarBinding->exposedTransforms[0].skinRootNode);
    EXPECT_EQ(m_Mesh->QueryTransform(), m_AvatarBinding->exposedTransforms[1].transform);
    EXPECT_EQ(-1, m_AvatarBinding->exposedTransforms[1].skeletonNode);
    EXPECT_EQ(1, m_AvatarBinding->exposedTransforms[1].skinRootNode);

    m_Hand->QueryTransform()->InvokeEventCallbacks(kObjectWillBeDestroyedEvent);
    EXPECT_EQ(nullptr, m_AvatarBinding->exposedTransforms[0].transform) << "a destroyed transform leaves it";
}

TEST_F(OptimizedBindings, PropertiesBindThroughTheSkeletonNodeOfTheirPathAndTransformsNever)
{
    // "Hips/Hand" is node 2, which the exposed Hand stands for; "Prop" is no node; the root's own
    // path is node 0, which no collected transform stands for by name, and binds the root.
    AnimatedPropertyComponent* rootComponent = AddComponentOf<AnimatedPropertyComponent>(*m_Character);
    BuildOptimized({Float("Hips/Hand", "m_First"), Float("Prop", "m_First"), Float("", "m_Second")}, {{"Hips/Hand", 1}},
                   1, {});
    EXPECT_EQ(rootComponent, m_Optimized->floatBindings[2].targetObject);
    EXPECT_EQ(0U, m_Optimized->transformBindingCount);
    EXPECT_EQ(nullptr, m_Optimized->transformBindings);
    EXPECT_FALSE(m_Optimized->hasRectTransform);
    EXPECT_EQ(m_HandComponent, m_Optimized->floatBindings[0].targetObject);
    EXPECT_EQ(int(kGenericUnbound), m_Optimized->floatBindings[1].bindType) << "a path that is no node stays unbound";
    EXPECT_EQ(0, NodeIndices(2)[0]) << "Hand's position is value 0";
    EXPECT_EQ(-1, NodeIndices(1)[0]);
    const float4 rest = m_Optimized->evaluationConstant->defaultValues->m_PositionValues[0];
    EXPECT_EQ(0.5F, rest.x) << "transform rest values come from the avatar's skeleton pose";

    m_Values = CreateValueArray(m_Optimized->evaluationConstant->valueConstant, m_Heap);
    m_Values->m_FloatValues[0] = 7.0F;
    m_Values->m_PositionValues[0] = F4(9, 9, 9, 0);
    WriteFloatValues(*m_Optimized, *m_Values);
    WriteTransformValues(*m_Optimized, *m_Values, *m_Character->QueryTransform());
    EXPECT_EQ(7.0F, m_HandComponent->m_First);
    EXPECT_EQ(Vector3f(0, 0, 0), m_Hand->QueryTransform()->GetLocalPosition());
}

TEST_F(OptimizedBindings, ConstantTransformsAreTrimmedAgainstTheAvatarPose)
{
    struct Case
    {
        float handZ;
        UInt32 entries; // of the evaluation layout
        bool atDefault;
    };
    // Both positions are constant: Hand's at (0.5, 0, z), then Hips' at the pose (0, 1, 0); and a
    // constant position of a path that is no node counts as equal.
    const Case cases[] = {{0.0F, 0, true}, {2e-5F, 1, false}, {5e-6F, 0, true}};
    for (const Case& c : cases)
    {
        BuildOptimized({}, {{"Hips/Hand", 1}, {"Hips", 1}, {"Nowhere", 1}}, 0,
                       {0.5F, 0.0F, c.handZ, 0.0F, 1.0F, 0.0F, 4.0F, 4.0F, 4.0F});
        EXPECT_EQ(c.entries, m_Optimized->evaluationConstant->valueConstant->m_ValueArraySize) << c.handZ;
        EXPECT_EQ(c.atDefault, m_Optimized->constantTransformsAtDefault) << c.handZ;
    }
}

TEST_F(OptimizedBindings, AScaleCurveMarksTheExposedTransformsAtAndBelowItsNode)
{
    BuildOptimized({}, {{"Hips", 3}}, 1, {});
    ASSERT_NE(nullptr, m_Optimized->exposedScaleFlags);
    EXPECT_EQ(1, m_Optimized->exposedScaleFlags[0]) << "Hand's node is below the scaled Hips";
    EXPECT_EQ(0, m_Optimized->exposedScaleFlags[1]) << "Mesh stands for no node";

    BuildOptimized({}, {{"Hips/Hand", 1}}, 1, {});
    EXPECT_EQ(0, m_Optimized->exposedScaleFlags[0]);
}
} // namespace AnimatorBindingsTests
