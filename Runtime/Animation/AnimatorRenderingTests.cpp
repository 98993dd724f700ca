// An animator moving a visible mesh: a clip played through the animator's playable graph moves the
// game object of a mesh renderer, drawn by a camera on the OpenGL ES device (Mesa, headless) and
// read back; the picture of the frame is compared with its golden picture beside the tests
// (`./dev golden` renews it). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Testing/AnimatorTestClips.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Kinovar/BuiltinValues.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace AnimatorRenderingTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kSize = 32;

// One colour, no lighting.
const char* const kUnlitShader = R"(Shader "Test/AnimatedUnlit" {
Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "Queue" = "Geometry" }
    Pass {
        Cull Off
        Program "vp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
        Program "fp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
    }
}
Fallback Off
})";

double s_Clock = 0.0;
double ReadClock()
{
    return s_Clock;
}

class AnimatorRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        s_Clock = 0.0;
        TimeManager::SetRealtimeClock(&ReadClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->InitializeDefaults();
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->ResetTime(true);
    }

    void TearDown() override
    {
        ReleaseNode();
        if (m_Time != nullptr)
        {
            SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
            DestroySingleObject(m_Time);
            TimeManager::SetRealtimeClock(nullptr);
        }
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

public:
    // The animator lets its graph go, then the played node goes.
    void ReleaseNode()
    {
        StopAnimator();
        if (m_Node != nullptr)
        {
            ReleaseResourcesRecursive(m_Node);
            m_Node->DestroyTree(m_Heap);
            m_Node = nullptr;
        }
    }

protected:
    // The animator lets its graph go (before its game object goes).
    void StopAnimator()
    {
        if (Animator* animator = CastObjectTo<Animator>(Object::IDToPointer(m_AnimatorID)))
        {
            animator->Stop();
            GetDirectorManager()->RunStage(3);
            animator->SetControllerPlayable(nullptr);
        }
        m_AnimatorID = 0;
    }

    Orvex::Material* NewUnlit(const ColorRGBA& color)
    {
        Shader* shader = LoadShader(kUnlitShader);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        return material;
    }

    Animator& AddAnimator(Orvex::GameObject& gameObject)
    {
        m_Animator =
            static_cast<Animator*>(Object::Produce(ClassID(Animator), 0, kMemBaseObject, kCreateObjectDefault));
        m_Animator->InitializeDefaults();
        gameObject.AddComponentInternal(*m_Animator);
        m_Animator->PostLoad(kPostLoadCreatedFromCode);
        m_AnimatorID = m_Animator->GetInstanceID();
        return *m_Animator;
    }

    // Plays the clip on the animator through its playable graph.
    void PlayClip(AnimationClip* clip)
    {
        m_Node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        m_Node->SetPlayState(Playable::kPlaying);
        m_Animator->Play(m_Node, nullptr);
    }

    // One frame of the given delta: the graph clock, then the animator's two passes.
    void Frame(double delta)
    {
        m_Animator->GetGraph()->AdvanceTime(delta);
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
    }

    std::vector<UInt8> Render(Camera& camera, int size = kSize)
    {
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        std::vector<UInt8> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    static const UInt8* Pixel(const std::vector<UInt8>& pixels, float x, float y, int size = kSize)
    {
        return &pixels[(size_t(y * size) * size + size_t(x * size)) * 4];
    }

    // The picture as a PNG in a temporary folder, compared with the golden picture of that name.
    static ::testing::AssertionResult MatchesGolden(std::vector<UInt8>& pixels, int size, const char* name)
    {
        dynamic_array<UInt8> png(kMemTempAlloc);
        EXPECT_TRUE(EncodeImageToPNG(RasterView(size, size, size * 4, kTexFormatRGBA32, pixels.data()), png));
        TestTemporaryFolder folder;
        const std::string picture = folder.Path() + "/" + name;
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return MatchesGoldenImage(picture, std::string(ORVEX_SOURCE_DIR "/Runtime/Animation/Golden/") + name,
                                  {2, 0.0, GetGraphicsCaps().rendererString});
    }

    kinovar::memory::KinovarAllocator m_Heap{kMemAnimation};
    TimeManager* m_Time = nullptr;
    Animator* m_Animator = nullptr;
    SInt32 m_AnimatorID = 0;
    AnimationPlayable* m_Node = nullptr;
};
} // namespace AnimatorRenderingTests
using AnimatorRenderingTests::AnimatorRendering;

// A red square of 0.2 carried by its clip from (0.2, 0.2) to (0.8, 0.8) over a second: after 60
// frames of 1/120 s it stands at the middle of the picture, and the picture matches its golden one.
TEST_F(AnimatorRendering, AClipPlayedByTheAnimatorMovesTheMeshAndFrameSixtyMatchesItsGoldenPicture)
{
    using namespace AnimatorRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    Mesh* square = renderers.NewMesh("Square");
    SetQuad(*square, -0.1F, -0.1F, 0.2F, 0.2F);
    MeshRenderer& renderer = renderers.Add("Runner", square, {NewUnlit(ColorRGBA(1, 0, 0, 1))->GetInstanceID()});
    Orvex::GameObject& runner = renderer.GetGameObject();
    runner.QueryTransform()->SetPosition(Vector3f(0.2F, 0.2F, 0.0F));
    AnimationClip* clip =
        Track(AnimatorTestClips::NewMovingClip("", Vector3f(0.2F, 0.2F, 0.0F), Vector3f(0.8F, 0.8F, 0.0F), {}));
    AddAnimator(runner);
    PlayClip(clip);
    TestCameras cameras;
    Camera& camera =
        AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0.2F, 0.2F, 0.2F, 1));

    std::vector<UInt8> pixels = Render(camera);
    EXPECT_EQ(255, Pixel(pixels, 0.2F, 0.2F)[0]) << "the square starts at its clip's start";

    for (int frame = 1; frame <= 60; ++frame)
        Frame(1.0 / 120.0);
    ASSERT_TRUE(m_Animator->IsInitializedAndBound());
    const Vector3f position = runner.QueryTransform()->GetPosition();
    EXPECT_NEAR(0.5F, position.x, 1e-4F);
    EXPECT_NEAR(0.5F, position.y, 1e-4F);

    pixels = Render(camera);
    EXPECT_EQ(255, Pixel(pixels, 0.5F, 0.5F)[0]) << "the square is drawn where the clip took it";
    EXPECT_EQ(51, Pixel(pixels, 0.2F, 0.2F)[0]) << "and no longer where it started";
    EXPECT_TRUE(MatchesGolden(pixels, kSize, "animated-square.png"));
    StopAnimator();
}

namespace AnimatorRenderingTests
{
using namespace kinovar;

const int kBones = 60;
const int kRibbonSize = 64;
const float kRibbonHalfWidth = 0.03F;
const float kTransitionSeconds = 0.25F;
// The character's scale.
const float kScale = 0.5F;

UInt32 Hash(const char* text)
{
    return UInt32(kinovar::StringToHash(text));
}

// Where bone i stands along the chain, and its height in the two poses: a straight line low in
// the picture for idle, a wave high in it for walk (the walk clip moves the wave by a quarter turn
// over its second).
float BoneX(int bone)
{
    return 0.1F + 0.8F * float(bone) / float(kBones - 1);
}
float WalkY(int bone, float phase)
{
    return 0.65F + 0.15F * std::sin(6.2831853F * 1.5F * float(bone) / float(kBones - 1) + phase);
}
const float kIdleY = 0.3F;
// The walk clip's height of bone i at a time of it (its curves run straight over the second).
float WalkAt(int bone, float time)
{
    return WalkY(bone, 0.0F) + (WalkY(bone, 1.5707963F) - WalkY(bone, 0.0F)) * time;
}

// Device-side skinning switched on in the player settings for the scope (made when there are
// none); available where the device can skin.
class ScopedDeviceSkinning
{
public:
    ScopedDeviceSkinning()
    {
        if (GetPlayerSettingsIfExists() == nullptr)
        {
            m_Created = Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerInTable(PlayerSettings::kManagerTableSlot, m_Created);
        }
        GetPlayerSettings().SetGpuSkinning(true);
    }
    ~ScopedDeviceSkinning()
    {
        GetPlayerSettings().SetGpuSkinning(false);
        if (m_Created == nullptr)
            return;
        SetManagerInTable(PlayerSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Created);
    }
    ScopedDeviceSkinning(const ScopedDeviceSkinning&) = delete;
    ScopedDeviceSkinning& operator=(const ScopedDeviceSkinning&) = delete;

    bool IsAvailable() const { return GetGraphicsCaps().hasTransformFeedback; }

private:
    Object* m_Created = nullptr;
};

// The engine's workers for the scope: the animator's evaluation and write-back and the skinning
// jobs run on them as in the player.
class WorkerScope
{
public:
    WorkerScope() { CreateJobSystem(); }
    ~WorkerScope() { DestroyJobSystem(); }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;
};

std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// A controller of one layer whose machine has two states, "Idle" (the default) playing its clip
// through a blend tree of one leaf, and "Walk" whose tree blends the idle clip and the walk clip in
// one dimension by the float parameter "Blend" (thresholds 0 and 1, 1 by default); the float
// parameter "Speed" above 0.5 takes Idle to Walk over a fixed quarter of a second.
class TwoStateController : public IAnimatorControllerSource
{
public:
    TwoStateController(AnimationClip* idle, AnimationClip* walk)
    {
        m_Clips[0] = idle;
        m_Clips[1] = walk;
        m_Table = CreateValueArrayConstant(kLastType, 2, m_Heap);
        m_Table->m_ValueArray[0] = ValueConstant{Hash("Speed"), 0, kFloatType, 0};
        m_Table->m_ValueArray[1] = ValueConstant{Hash("Blend"), 0, kFloatType, 1};
        m_Defaults = CreateValueArray(m_Table, m_Heap);
        m_Defaults->m_FloatValues[1] = 1.0F;

        for (int c = 0; c < 2; ++c)
        {
            AnimationClip* clip = m_Clips[c];
            m_Sources[c].clip = clip;
            m_Sources[c].key = clip;
            m_Sources[c].muscleClip = clip->GetRuntimeAsset();
            m_Sources[c].instanceID = clip->GetInstanceID();
            m_Sources[c].eventCount = UInt32(clip->GetEvents().size());
        }
        // Idle's tree: node 0, a leaf of clip 0. Walk's: node 1 blends nodes 2 (clip 0) and 3 (clip 1).
        for (int n = 0; n < 4; ++n)
        {
            m_Nodes[n] = BlendTreeNodeConstant{};
            m_Nodes[n].m_LeafDurationScale = 1.0F;
            m_NodePointers[n] = &m_Nodes[n];
        }
        m_Nodes[0].m_LeafClipIndex = 0;
        m_Nodes[1].m_NodeType = kBlendNode1D;
        m_Nodes[1].m_ParameterXID = Hash("Blend");
        m_Nodes[1].m_LeafClipIndex = kNoBlendLeaf;
        m_Nodes[1].m_ChildCount = 2;
        m_Nodes[1].m_ChildIndices = m_WalkChildren;
        m_Blend1D.m_ThresholdCount = 2;
        m_Blend1D.m_Thresholds = m_Thresholds;
        m_Nodes[1].m_Data1D = &m_Blend1D;
        m_Nodes[2].m_LeafClipIndex = 0;
        m_Nodes[3].m_LeafClipIndex = 1;
        m_Trees[0].m_NodeCount = 1;
        m_Trees[0].m_NodeArray = &m_NodePointers[0];
        m_Trees[1].m_NodeCount = 3;
        m_Trees[1].m_NodeArray = &m_NodePointers[1];

        const char* names[2] = {"Idle", "Walk"};
        for (int s = 0; s < 2; ++s)
        {
            m_TreePointers[s] = &m_Trees[s];
            m_States[s] = StateConstant{};
            m_States[s].m_StateIDs[0] = Hash(names[s]);
            m_States[s].m_StateIDs[1] = Hash(names[s]);
            m_States[s].m_StateIDs[2] = Hash((std::string("Base Layer.") + names[s]).c_str());
            m_States[s].m_InfoID = Hash(names[s]);
            m_States[s].m_StateSpeed = 1.0F;
            m_States[s].m_BlendTreeIndexCount = 1;
            m_States[s].m_BlendTreeIndexArray = &m_TreeIndices[s];
            m_States[s].m_BlendTreeCount = 1;
            m_States[s].m_BlendTreeArray = &m_TreePointers[s];
            m_StatePointers[s] = &m_States[s];
        }

        m_Condition = ConditionConstant{kCondGreater, Hash("Speed"), 0.5F};
        m_ToWalk = TransitionConstant{};
        m_ToWalk.m_ConditionCount = 1;
        m_ToWalk.m_ConditionArray = &m_Condition;
        m_ToWalk.m_Destination = 1;
        m_ToWalk.m_ID = Hash("Idle -> Walk");
        m_ToWalk.m_BlendDuration = kTransitionSeconds;
        m_ToWalk.m_FixedDuration = true;
        m_ToWalk.m_InterruptSource = kInterruptByNone;
        m_ToWalkPointer = &m_ToWalk;
        m_States[0].m_TransitionCount = 1;
        m_States[0].m_TransitionArray = &m_ToWalkPointer;

        m_Machine = StateMachineConstant{};
        m_Machine.m_StateCount = 2;
        m_Machine.m_StateArray = m_StatePointers;
        m_Machine.m_DefaultState = 0;
        m_Machine.m_MotionSetCount = 1;
        m_MachinePointer = &m_Machine;
        m_Layer = LayerConstant{};
        m_Layer.m_DefaultWeight = 1.0F;
        m_LayerPointer = &m_Layer;
        m_Constant.m_LayerCount = 1;
        m_Constant.m_LayerArray = &m_LayerPointer;
        m_Constant.m_StateMachineCount = 1;
        m_Constant.m_StateMachineArray = &m_MachinePointer;
        m_Constant.m_Values = m_Table;
        m_Constant.m_DefaultValues = m_Defaults;
    }
    ~TwoStateController() override
    {
        DestroyValueArray(m_Defaults, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }

    const ControllerConstant* GetControllerConstant() const override { return &m_Constant; }
    const SInt32* GetParameterCurveMapping(UInt32& count) const override
    {
        count = 2;
        return m_Mapping;
    }
    StateClipTable GetClipTable() const override
    {
        StateClipTable table;
        table.count = 2;
        table.clips = m_Sources;
        return table;
    }
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const override
    {
        clips.push_back(m_Clips[0]);
        clips.push_back(m_Clips[1]);
    }
    const dynamic_array<SInt32>& GetBehaviourReferences() const override { return m_Behaviours; }
    const dynamic_array<StateMachineBehaviourRange>& GetBehaviourRanges() const override { return m_Ranges; }
    SInt32 GetInstanceID() const override { return 0; }

    const StateConstant* GetState(int index) const { return &m_States[index]; }

private:
    memory::KinovarAllocator m_Heap{kMemAnimation};
    AnimationClip* m_Clips[2] = {};
    AnimationClipPlayableSource m_Sources[2];
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Defaults = nullptr;
    BlendTreeNodeConstant m_Nodes[4];
    OffsetPtr<BlendTreeNodeConstant> m_NodePointers[4];
    UInt32 m_WalkChildren[2] = {1, 2}; // within Walk's tree, which starts at node 1
    float m_Thresholds[2] = {0.0F, 1.0F};
    BlendData1D m_Blend1D{};
    BlendTreeConstant m_Trees[2] = {};
    OffsetPtr<BlendTreeConstant> m_TreePointers[2];
    SInt32 m_TreeIndices[2] = {};
    StateConstant m_States[2];
    OffsetPtr<StateConstant> m_StatePointers[2];
    ConditionConstant m_Condition{};
    TransitionConstant m_ToWalk{};
    OffsetPtr<TransitionConstant> m_ToWalkPointer;
    StateMachineConstant m_Machine{};
    OffsetPtr<StateMachineConstant> m_MachinePointer;
    LayerConstant m_Layer{};
    OffsetPtr<LayerConstant> m_LayerPointer;
    ControllerConstant m_Constant{};
    SInt32 m_Mapping[2] = {-1, -1};
    dynamic_array<SInt32> m_Behaviours{kMemDynamicArray};
    dynamic_array<StateMachineBehaviourRange> m_Ranges{kMemDynamicArray};
};

// A ribbon along the chain in its bind pose (the chain straight on y = 0): two vertices per bone,
// each pair weighted half to its own bone and the rest to its neighbours, so that the skin bends
// smoothly between bones; one quad between neighbouring pairs. Bind pose i is the inverse of bone
// i's place in that pose.
void SetSkinnedRibbon(Mesh& mesh)
{
    std::vector<Vector3f> positions;
    std::vector<BoneWeights4> weights;
    std::vector<UInt32> indices;
    std::vector<Matrix4x4f> bindPoses(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        BoneWeights4 weight = {{0.5F, 0.25F, 0.25F, 0.0F}, {b, b - 1, b + 1, 0}};
        if (b == 0)
            weight = {{0.75F, 0.25F, 0.0F, 0.0F}, {b, b + 1, 0, 0}};
        else if (b == kBones - 1)
            weight = {{0.75F, 0.25F, 0.0F, 0.0F}, {b, b - 1, 0, 0}};
        for (float side : {-kRibbonHalfWidth, kRibbonHalfWidth})
        {
            positions.push_back(Vector3f(BoneX(b), side, 0.0F));
            weights.push_back(weight);
        }
        bindPoses[size_t(b)].SetTranslate(Vector3f(-BoneX(b), 0.0F, 0.0F));
        if (b + 1 < kBones)
        {
            const UInt32 v = UInt32(b) * 2;
            indices.insert(indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
        }
    }
    mesh.SetVertices(positions.data(), UInt32(positions.size()));
    const std::vector<Vector3f> normals(positions.size(), Vector3f(0.0F, 0.0F, -1.0F));
    mesh.SetNormals(normals.data(), int(normals.size()));
    const std::vector<Vector4f> tangents(positions.size(), Vector4f(1.0F, 0.0F, 0.0F, 1.0F));
    mesh.SetTangents(tangents.data(), int(tangents.size()));
    mesh.SetTriangles(indices.data(), UInt32(indices.size()), 0);
    mesh.SetBindPoses(bindPoses.data(), UInt32(bindPoses.size()));
    mesh.SetBoneWeights(weights.data(), UInt32(weights.size()));
}

// What the camera draws of a skinned renderer: the mesh with the skinned renderer's vertex buffer
// as its first vertex stream, at the root bone's place (the skinned vertices are in its space);
// the scene culls it by the box it is given.
class SkinnedRibbonDraw : public BaseRenderer
{
public:
    SkinnedRibbonDraw(SkinnedMeshRenderer& skin, Mesh& mesh, Orvex::Material* material, const AABB& bounds)
        : BaseRenderer(RendererType(2)), m_Skin(skin), m_Mesh(mesh), m_Material(material), m_Bounds(bounds)
    {
        m_Handle = GetRendererScene().AddRenderer(*this);
    }
    ~SkinnedRibbonDraw() override
    {
        if (m_Handle >= 0)
            GetRendererScene().RemoveRenderer(m_Handle);
    }

    // The mesh's buffers for the pass's channels, with the skinned vertices for its first stream.
    void RenderSubset(int subsetIndex, const VertexInputBindings* channels) override
    {
        MeshBuffers buffers;
        const UInt32 wanted = channels != nullptr ? channels->channelMask : m_Mesh.GetChannelMask();
        if (m_Skin.GetVertexBuffer() == nullptr || !m_Mesh.GetMeshBuffers(buffers, wanted) || buffers.streamCount == 0)
            return;
        buffers.streams[0].buffer = m_Skin.GetVertexBuffer();
        DrawMeshBuffers(buffers, m_Mesh, channels, subsetIndex);
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return m_Material; }
    void SetSceneHandle(int handle) override { m_Handle = handle; }
    void UpdateTransformInfo() override
    {
        m_TransformInfo.worldMatrix = Matrix4x4f::identity;
        if (Transform* root = m_Skin.GetRootBoneTransform())
            root->GetLocalToWorldMatrixNoScale(m_TransformInfo.worldMatrix);
        m_TransformInfo.localAABB = m_Bounds;
        TransformAABB(m_Bounds, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
        m_TransformInfo.transformType = 0;
    }

private:
    SkinnedMeshRenderer& m_Skin;
    Mesh& m_Mesh;
    PPtr<Orvex::Material> m_Material;
    AABB m_Bounds;
    int m_Handle = -1;
};

// A character of 60 bones whose controller goes from Idle to Walk when its float parameter rises:
// the transition runs for its fixed quarter second and ends in Walk; every frame the animator
// writes the bones and the frame's skinning step deforms the 60-bone ribbon into the skinned
// renderer's vertex buffer (on the workers, or on the device when it skins), which the camera
// draws; frame 60 matches the golden picture. Walk's blend parameter then mixes its two clips.
class AnimatorSkinnedRendering : public AnimatorRendering
{
protected:
    void PlayTwoStateRibbon(bool onDevice)
    {
        WorkerScope workers;
        ForwardCameraRenderSteps steps;
        TestMeshRenderers scene;
        // The character stands away from the origin, turned and at half scale, and the camera's view
        // follows it: the skin is deformed in the character's space without its scale and drawn at
        // its place, so the picture is the one of a character at the origin.
        const Vector3f place(2.0F, 1.0F, 0.0F);
        Orvex::GameObject& character = scene.AddEmpty("Character");
        character.QueryTransform()->SetPosition(place);
        character.QueryTransform()->SetLocalScale(Vector3f(kScale, kScale, kScale));
        const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), 0.5F);
        character.QueryTransform()->SetRotation(turn);
        std::vector<Transform*> bones;
        std::vector<std::string> paths;
        std::vector<Vector3f> idle, walkFrom, walkTo;
        // A chain: each bone hangs below the one before it, and the clips move the bones' local
        // positions (the step from the bone before), so that every pose of the chain in the world is
        // the straight mix of the clips' world poses.
        auto step = [](int b, float y, float yBefore) {
            return b == 0 ? Vector3f(BoneX(0), y, 0.0F) : Vector3f(BoneX(b) - BoneX(b - 1), y - yBefore, 0.0F);
        };
        std::string path;
        for (int b = 0; b < kBones; ++b)
        {
            // The bones go with the character's hierarchy.
            Orvex::GameObject& bone = *NewTestGameObject(BoneName(b).c_str());
            Transform* parent = b == 0 ? character.QueryTransform() : bones.back();
            bone.QueryTransform()->SetParent(parent, Transform::kLocalValuesStay);
            bone.QueryTransform()->SetLocalPosition(step(b, kIdleY, kIdleY));
            bones.push_back(bone.QueryTransform());
            path += (b == 0 ? "" : "/") + BoneName(b);
            paths.push_back(path);
            idle.push_back(step(b, kIdleY, kIdleY));
            walkFrom.push_back(step(b, WalkY(b, 0.0F), b == 0 ? 0.0F : WalkY(b - 1, 0.0F)));
            walkTo.push_back(step(b, WalkY(b, 1.5707963F), b == 0 ? 0.0F : WalkY(b - 1, 1.5707963F)));
        }
        AnimationClip* idleClip = Track(AnimatorTestClips::NewMovingClip(paths, idle, idle, {}));
        AnimationClip* walkClip = Track(AnimatorTestClips::NewMovingClip(paths, walkFrom, walkTo, {}));
        TwoStateController controller(idleClip, walkClip);
        // The controller playable goes before the controller it reads.
        struct NodeRelease
        {
            AnimatorRendering& test;
            ~NodeRelease() { test.ReleaseNode(); }
        } release{*this};

        Mesh* ribbon = scene.NewMesh("Ribbon");
        SetSkinnedRibbon(*ribbon);
        SkinnedMeshRenderer skin;
        skin.SetMesh(ribbon);
        skin.SetTransform(character.QueryTransform());
        skin.SetBones(bones.data(), int(bones.size()));
        skin.SetQuality(4);
        SkinnedRibbonDraw draw(skin, *ribbon, NewUnlit(ColorRGBA(0.2F, 1, 0.4F, 1)),
                               AABB(Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 0.5F)));

        AddAnimator(character);
        AnimatorControllerPlayable* node = CreateAnimationPlayable<AnimatorControllerPlayable>(m_Heap);
        m_Node = node;
        node->SetController(&controller);
        node->SetPlayState(Playable::kPlaying);
        m_Animator->Play(node, nullptr);
        TestCameras cameras;
        Camera& camera = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kRibbonSize, kRibbonSize)),
                                             ColorRGBA(0.2F, 0.2F, 0.2F, 1));
        Transform& view = *camera.GetGameObject().QueryTransform();
        view.SetPosition(place + RotateVectorByQuat(turn, Vector3f(0.5F, 0.5F, 0.0F) * kScale) +
                         Vector3f(0.0F, 0.0F, -5.0F));
        view.SetRotation(turn);
        camera.SetOrthographicSize(0.5F * kScale);

        const double delta = 1.0 / 60.0;
        // One player frame: the animator's passes, then the frame's skinning jobs.
        auto playerFrame = [&] {
            Frame(delta);
            UpdateSkinnedMeshes(false, nullptr);
        };
        // A bone's height in the character's space.
        auto height = [&](int b) {
            return character.QueryTransform()->InverseTransformPoint(bones[size_t(b)]->GetPosition()).y;
        };
        auto currentState = [&] { return node->GetLayerStateConstant(0, AnimatorLayerState::kCurrent); };

        int frame = 0;
        for (; frame < 10; ++frame)
            playerFrame();
        ASSERT_TRUE(m_Animator->IsInitializedAndBound());
        EXPECT_EQ(controller.GetState(0), currentState()) << "the machine starts in Idle";
        EXPECT_FALSE(node->IsLayerInTransition(0));
        EXPECT_NEAR(kIdleY, height(17), 1e-5F);

        ASSERT_EQ(kAnimatorParameterDone, node->SetFloat(Hash("Speed"), 1.0F));
        playerFrame();
        ++frame;
        ASSERT_TRUE(node->IsLayerInTransition(0)) << "the raised parameter starts the transition";
        EXPECT_EQ(controller.GetState(1), node->GetLayerStateConstant(0, AnimatorLayerState::kNext));
        AnimatorStateRecord next{};
        ASSERT_TRUE(node->GetLayerStateInfo(0, AnimatorLayerState::kNext, next));
        EXPECT_EQ(SInt32(Hash("Base Layer.Walk")), next.fullPathHash);
        EXPECT_NEAR(delta, next.normalizedTime, 1e-4F) << "Walk starts with the transition";

        // The transition blends the two poses over its duration and is over once it has run.
        const int transitionFrames = int(std::ceil(kTransitionSeconds / delta));
        int framesInTransition = 1;
        bool sawBlend = false;
        while (node->IsLayerInTransition(0) && framesInTransition <= transitionFrames + 1)
        {
            const float y = height(0);
            sawBlend = sawBlend || (y > kIdleY + 0.01F && y < WalkY(0, 0.0F) - 0.01F);
            playerFrame();
            ++frame;
            ++framesInTransition;
        }
        EXPECT_TRUE(sawBlend) << "between the two poses during the transition";
        EXPECT_FALSE(node->IsLayerInTransition(0));
        EXPECT_LE(framesInTransition, transitionFrames + 1) << "the transition ends within its duration";
        EXPECT_GE(framesInTransition, transitionFrames - 1) << "and does not end early";
        EXPECT_EQ(controller.GetState(1), currentState()) << "the machine is in Walk";
        AnimatorStateRecord current{};
        ASSERT_TRUE(node->GetLayerStateInfo(0, AnimatorLayerState::kCurrent, current));
        EXPECT_EQ(SInt32(Hash("Walk")), current.nameHash);

        for (; frame < 60; ++frame)
            playerFrame();
        skin.SyncGeometryJob();
        // Frame 60 is 50 frames into Walk, whose clip started with the transition.
        ASSERT_NE(nullptr, skin.GetVertexBuffer());
        EXPECT_EQ(onDevice, skin.GetPoseBuffer() != nullptr) << "skinned on the device";
        const float walkTime = float(50 * delta);
        for (int b : {0, 29, 59})
            EXPECT_NEAR(WalkAt(b, walkTime), height(b), 0.02F) << b;

        ASSERT_TRUE(node->GetLayerStateInfo(0, AnimatorLayerState::kCurrent, current));
        EXPECT_FLOAT_EQ(1.0F, current.length) << "Walk lasts its clip's second";
        EXPECT_NEAR(walkTime, current.normalizedTime, 1e-4F);
        std::vector<UInt8> pixels = Render(camera, kRibbonSize);
        EXPECT_LT(200, Pixel(pixels, BoneX(29), height(29), kRibbonSize)[1])
            << "the skin is drawn where the bones took it";
        EXPECT_EQ(51, Pixel(pixels, BoneX(29), kIdleY, kRibbonSize)[1]) << "and no longer in the idle pose";
        EXPECT_TRUE(MatchesGolden(pixels, kRibbonSize, "skinned-two-state-ribbon.png"));

        // Walk's own parameter blends its two clips: halfway, the bones and the skin stand halfway
        // between the poses.
        ASSERT_EQ(kAnimatorParameterDone, node->SetFloat(Hash("Blend"), 0.5F));
        playerFrame();
        skin.SyncGeometryJob();
        const float laterWalkTime = float(51 * delta);
        for (int b : {0, 29, 59})
            EXPECT_NEAR(0.5F * (kIdleY + WalkAt(b, laterWalkTime)), height(b), 0.02F) << b;
        pixels = Render(camera, kRibbonSize);
        EXPECT_LT(200, Pixel(pixels, BoneX(29), height(29), kRibbonSize)[1]);
    }
};
} // namespace AnimatorRenderingTests
using AnimatorRenderingTests::AnimatorSkinnedRendering;

TEST_F(AnimatorSkinnedRendering,
       TwoStatesBlendedByAFloatParameterPoseASixtyBoneSkinAndFrameSixtyMatchesItsGoldenPicture)
{
    PlayTwoStateRibbon(false);
}

// The same frames with the skin deformed by the device: the same picture.
TEST_F(AnimatorSkinnedRendering, SkinnedOnTheDeviceFrameSixtyMatchesTheSameGoldenPicture)
{
    AnimatorRenderingTests::ScopedDeviceSkinning deviceSkinning;
    if (!deviceSkinning.IsAvailable())
        GTEST_SKIP() << "the device does not skin";
    PlayTwoStateRibbon(true);
}
