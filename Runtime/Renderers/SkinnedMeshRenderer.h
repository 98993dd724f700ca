#pragma once
// The skinning side of a skinned mesh renderer: its mesh, bones and blend-shape weights, the device
// vertex buffer its deformed vertices land in, and the per-frame update that prepares one skinning
// job per renderer and hands the jobs to the device's geometry-job system (or, for renderers whose
// result feeds a cloth simulation, runs them on the workers).
//
//   SkinnedMeshRenderer renderer;            // joins the skinned-renderer list
//   renderer.SetMesh(mesh);
//   renderer.SetBones(bones, count);
//   UpdateSkinnedMeshes(false, nullptr);     // once a frame (the player loop does it)
//   renderer.SyncGeometryJob();              // before the vertex buffer is drawn
//
// No component class is registered for it yet, so in the player the list stays empty. Main thread
// only; the jobs read the mesh through their own reference.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Renderers/Skinning.h"

class ClothSimulation;
class GfxDevice;
class Mesh;
struct GpuSkinPoseBuffer;
class Transform;

class SkinnedMeshRenderer
{
public:
    enum PrepareFlags
    {
        kPrepareToCPUVertices = 2, // the result must land in the renderer's CPU vertices (cloth)
        kPrepareAllowDeviceSkinning = 8,
    };

    SkinnedMeshRenderer();
    virtual ~SkinnedMeshRenderer();
    SkinnedMeshRenderer(const SkinnedMeshRenderer&) = delete;
    SkinnedMeshRenderer& operator=(const SkinnedMeshRenderer&) = delete;

    // The instance ID errors about the renderer carry.
    void SetInstanceID(int id) { m_InstanceID = id; }
    int GetInstanceID() const { return m_InstanceID; }

    void SetMesh(Mesh* mesh) { m_Mesh = mesh; }
    Mesh* GetMesh() const { return m_Mesh; }
    // The renderer's own transform, and the root bone (null: the renderer's transform).
    void SetTransform(Transform* transform) { m_Transform = transform; }
    Transform* GetTransform() const { return m_Transform; }
    void SetRootBone(Transform* root) { m_RootBone = root; }
    Transform* GetRootBoneTransform() const { return m_RootBone != nullptr ? m_RootBone : m_Transform; }
    // Bone transforms in bind-pose order; null entries count as identity.
    void SetBones(Transform* const* bones, int count);

    // Binds the mesh's bone names to the skeleton of the animator on the renderer's game object or
    // its parents, so a renderer without bones of its own is posed by the animator. Attempted by the
    // frame's preparation while the renderer has no bones and no binding.
    void BindToSkeleton();
    void UnbindSkeleton();
    bool IsBoundToSkeleton() const { return m_Animator != nullptr && !m_SkeletonIndices.empty(); }
    Orvex::Component* GetSkeletonAnimator() const { return m_Animator; }
    const dynamic_array<UInt16>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    UInt16 GetRootSkeletonIndex() const { return m_RootSkeletonIndex; }
    // 0: the quality level's blend-weight count; else 1, 2 or 4 bones per vertex.
    void SetQuality(int quality) { m_Quality = quality; }
    int GetQuality() const { return m_Quality; }
    // The renderer's result feeds a cloth simulation (the cloth pass skins it).
    void SetHasCloth(bool cloth) { m_HasCloth = cloth; }
    bool HasCloth() const { return m_HasCloth; }
    // The cloth this renderer feeds (the cloth links itself; null unlinks): the renderer then
    // waits for the cloth pass, whose skinned vertices go to the cloth.
    void SetCloth(ClothSimulation* cloth)
    {
        m_Cloth = cloth;
        m_HasCloth = cloth != nullptr;
    }
    ClothSimulation* GetCloth() const { return m_Cloth; }
    // The world box of the deformed vertices: a cloth-driven renderer takes its cloth's after each
    // cloth step.
    void SetWorldBounds(const AABB& bounds) { m_WorldBounds = bounds; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }

    // Channels below the mesh's channel count grow the weight array on first write.
    void SetBlendShapeWeight(UInt32 channel, float weight);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // Null when there is nothing to do or the mesh's data does not fit (logged).
    SkinJob* PrepareSkinJob(int flags);
    // Hands a CPU job to the next geometry draw entry. A device-side job is run here at once (the
    // device skins into the vertex buffer) and freed; lastDeviceJob tells the device to run its batch.
    void DispatchSkinJob(SkinJob* job, bool lastDeviceJob, GfxDevice& device, GeometryJobRecord* entries,
                         int& entryCount);
    // Waits for this renderer's last geometry job, which fills the vertex buffer.
    void SyncGeometryJob();

    GfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    // The device's bone-matrix buffer, made when device-side skinning is first allowed and the
    // device hands one out (null otherwise).
    GpuSkinPoseBuffer* GetPoseBuffer() const { return m_PoseBuffer; }
    UInt32 GetVertexBufferSize() const { return m_VertexBufferSize; }
    const dynamic_array<UInt8>& GetCPUVertices() const { return m_CPUVertices; }

    // Receives the skinned positions (and normals, when present) of the cloth pass, which lie in
    // the renderer's CPU vertices: with a cloth and the physics module, they go to the cloth
    // (IPhysics::WriteClothToSkinnedBuffers), which writes its simulated vertices there after its
    // step; UploadClothVertices then puts them in the vertex buffer.
    virtual void OnClothSkinned(const UInt8* positions, const UInt8* normals, UInt32 stride, UInt32 vertexCount);

    ListNode<SkinnedMeshRenderer>& GetListNode() { return m_ListNode; }

private:
    void DeleteVertexBuffer();
    void DeletePoseBuffer();
    bool CanSkinOnDevice(GfxDevice* device);
    void DispatchDeviceSkinJob(SkinJob* job, bool lastDeviceJob, GfxDevice& device);
    bool FillBoneMatrices(SkinJob& job, int boneCount);
    bool ScheduleSkeletonBoneMatrices(SkinJob& job, int boneCount);
    static void OnAnimatorEvent(void* userData, int kind);

    ListNode<SkinnedMeshRenderer> m_ListNode;
    int m_InstanceID = 0;
    Mesh* m_Mesh = nullptr;
    Transform* m_Transform = nullptr;
    Transform* m_RootBone = nullptr;
    dynamic_array<Transform*> m_Bones;
    int m_Quality = 0;
    bool m_HasCloth = false;
    ClothSimulation* m_Cloth = nullptr;
    AABB m_WorldBounds{Vector3f::zero, Vector3f::zero};
    dynamic_array<float> m_BlendShapeWeights;

    Orvex::Component* m_Animator = nullptr;
    dynamic_array<UInt16> m_SkeletonIndices;
    UInt16 m_RootSkeletonIndex = 0;
    JobFence m_BoneJobFence;
    SkinBoneMatrixJobData m_BoneJobData = {};

    GfxBuffer* m_VertexBuffer = nullptr;
    GfxDevice* m_VertexBufferDevice = nullptr;
    int m_VertexBufferUsage = -1;
    UInt32 m_VertexBufferSize = 0;
    dynamic_array<UInt8> m_CPUVertices;
    GpuSkinPoseBuffer* m_PoseBuffer = nullptr;
    GfxDevice* m_PoseBufferDevice = nullptr;
    UInt32 m_GeometryJob = 0;
    bool m_HasGeometryJob = false;
};

// The renderers the update visits, in the order they joined.
List<SkinnedMeshRenderer>& GetSkinnedMeshRenderers();

// The per-frame update: prepares a job for each renderer whose cloth presence matches the pass,
// schedules them, and (cloth pass) hands the results to the renderers. `out`, when given, receives
// the renderers that got jobs, in order.
void UpdateSkinnedMeshes(bool clothPass, dynamic_array<SkinnedMeshRenderer*>* out);
// After the cloth step: the renderers' CPU vertices into their vertex buffers.
void UploadClothVertices(SkinnedMeshRenderer* const* renderers, int count);
