/*
 * Turns every listed renderer's mesh, bone pose and blend-shape weights into a SkinJob and gets
 * the deformed vertices to where they are drawn from. UpdateSkinnedMeshes walks the global list,
 * PrepareSkinJob picks the bone source and the CPU or device path, and the job then takes one of
 * three routes: skinned on the device at once, queued as a geometry job, or, in the cloth pass,
 * run on a worker into m_CPUVertices, which UploadClothVertices copies later. Fences order the
 * stages, and jobs point into members of the renderer, so those members may change only after the
 * matching fence has been waited for.
 */
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/QualitySettings.h"

#include <algorithm>
#include <cstring>

namespace SkinnedMeshRendererDetail
{
// A plain pointer that starts as null before any constructor runs, so a renderer built ahead of
// the startup callback can still create the list through GetSkinnedMeshRenderers.
List<SkinnedMeshRenderer>* s_Renderers = nullptr;

void InitializeSkinnedMeshRenderers(void*)
{
    // Reached from the startup callback and from each GetSkinnedMeshRenderers call; without the
    // test a later call would replace the list and lose the renderers already in it.
    if (s_Renderers == nullptr)
        s_Renderers = ORVEX_NEW(List<SkinnedMeshRenderer>, kMemRenderer)();
}

void CleanupSkinnedMeshRenderers(void*)
{
    ORVEX_DELETE(s_Renderers, kMemRenderer);
    // Back to null so that a later GetSkinnedMeshRenderers makes a new list instead of returning
    // the deleted one.
    s_Renderers = nullptr;
}

const RuntimeInitializeAndCleanup s_Registration(&InitializeSkinnedMeshRenderers, &CleanupSkinnedMeshRenderers, 0);

// Bones per vertex the kernels know: 1, 2 or 4; another count is taken down to the next of them.
int SupportedBonesPerVertex(int bones)
{
    if (bones >= 4)
        return 4;
    // A count of 3 fails the test for 4 and ends here as 2.
    if (bones >= 2)
        return 2;
    // Zero and negative counts also end up as 1.
    return 1;
}

const int kAnimatorClassID = 95;

// The transforms' names from below the ancestor down to the transform, joined by '/'.
bool TransformPathBelow(const Transform& ancestor, const Transform& transform, CoreString& path)
{
    // Filled from the transform upwards and read backwards below. With the ancestor Hero and the
    // chain Hero, Model, Body, it holds Body, Model and the path becomes "Model/Body". The
    // ancestor's own name is left out, so a transform that is its own ancestor gives an empty path
    // and true.
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* walk = &transform; walk != &ancestor; walk = walk->GetParent())
    {
        // The walk ran past the top of the hierarchy: the transform is not below the ancestor, and
        // path is left as it was.
        if (walk == nullptr)
            return false;
        chain.push_back(walk);
    }
    path.clear();
    // The test comes before the decrement, so the unsigned index visits size - 1 down to 0 and an
    // empty chain is skipped.
    for (size_t i = chain.size(); i-- > 0;)
    {
        const Orvex::GameObject* gameObject = chain[i]->GetGameObjectPtr();
        // path may already hold some of the names here, so it means something only when the result
        // is true.
        if (gameObject == nullptr)
            return false;
        if (!path.empty())
            path += '/';
        path += gameObject->GetName();
    }
    return true;
}

int QualityBlendWeights()
{
    // Without quality settings the limit is 4, the largest count SupportedBonesPerVertex returns.
    QualitySettings* settings = PeekQualitySettings();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 4;
}
} // namespace SkinnedMeshRendererDetail

List<SkinnedMeshRenderer>& GetSkinnedMeshRenderers()
{
    SkinnedMeshRendererDetail::InitializeSkinnedMeshRenderers(nullptr);
    return *SkinnedMeshRendererDetail::s_Renderers;
}

SkinnedMeshRenderer::SkinnedMeshRenderer()
    : m_ListNode(this), m_Bones(kMemRenderer), m_BlendShapeWeights(kMemRenderer), m_CPUVertices(kMemRenderer)
{
    // The node is a member of the renderer, so the renderer has to stay at one address while it is
    // listed.
    GetSkinnedMeshRenderers().PushBack(m_ListNode);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Off the list first, so that no update can visit a renderer that is being torn down.
    m_ListNode.RemoveFromList();
    if (m_Cloth != nullptr)
    {
        if (IPhysics* physics = GetIPhysics())
            physics->OnClothRendererDestroyed(*m_Cloth);
    }
    // Waits for the bone-matrix job, which reads m_BoneJobData and m_SkeletonIndices; both vanish
    // with this object.
    UnbindSkeleton();
    // The geometry job fills the vertex buffer, so it has to end before the buffer is deleted.
    SyncGeometryJob();
    DeleteVertexBuffer();
    DeletePoseBuffer();
}

// Stores only the pointers; the transforms must still exist when FillBoneMatrices reads them. A
// count of zero or less empties the list, which lets PrepareSkinJob turn to the animator's
// skeleton.
void SkinnedMeshRenderer::SetBones(Transform* const* bones, int count)
{
    m_Bones.assign(bones, bones + (count > 0 ? count : 0));
}

// Static, so the renderer comes back through userData, the pointer given at registration. Dropping
// the binding here keeps m_Animator from outliving the animator; other event kinds are ignored.
void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, int kind)
{
    if (kind == kAnimatorEventGoingAway)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindSkeleton();
}

void SkinnedMeshRenderer::UnbindSkeleton()
{
    if (m_Animator != nullptr)
    {
        // Has to name the same callback and user data as the registration in BindToSkeleton.
        if (IAnimation* animation = GetIAnimation())
            animation->UnregisterAnimatorEvent(*m_Animator, &OnAnimatorEvent, this);
    }
    // The running job reads the index array and the animator, so the wait comes before either is
    // let go.
    if (!m_BoneJobFence.IsEmpty())
        SyncFence(m_BoneJobFence);
    m_SkeletonIndices.clear();
    m_RootSkeletonIndex = 0;
    m_Animator = nullptr;
}

// Finds the nearest animator at or above the renderer and turns the mesh's bone-name hashes into
// indices of its skeleton. The old binding goes first, so an early return leaves the renderer
// unbound, and PrepareSkinJob tries again at its next call.
void SkinnedMeshRenderer::BindToSkeleton()
{
    using namespace SkinnedMeshRendererDetail;
    UnbindSkeleton();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return;
    const dynamic_array<UInt32>& hashes = mesh->GetBoneNameHashes();
    // The bone job takes its count from the bind poses and reads one skeleton index for each, so
    // both arrays need the same length.
    if (hashes.size() != mesh->GetBindPoses().size())
    {
        ErrorStringInstanceID("Bones do not match bindpose.", mesh->GetInstanceID());
        return;
    }

    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || m_Transform == nullptr)
        return;
    Orvex::Component* animator = nullptr;
    Transform* animatorTransform = nullptr;
    // Starts at the renderer's own object and stops at the first animator, so animatorTransform
    // ends as the transform that carries it.
    for (Transform* walk = m_Transform; walk != nullptr && animator == nullptr; walk = walk->GetParent())
    {
        if (Orvex::GameObject* gameObject = walk->GetGameObjectPtr())
        {
            animator = gameObject->QueryComponentDerived(kAnimatorClassID);
            animatorTransform = walk;
        }
    }
    if (animator == nullptr)
        return;

    // Stays 0 when the animator sits on the renderer's own transform; otherwise it is looked up by
    // name hash.
    UInt16 rootIndex = 0;
    if (animatorTransform != m_Transform)
    {
        UInt32 rootHash = mesh->GetRootBoneNameHash();
        // A hash of 0 counts as no root bone name, and the renderer's own path below the animator
        // stands in: with the animator on Hero and the renderer at Hero/Model/Body, "Model/Body"
        // is hashed.
        if (rootHash == 0)
        {
            CoreString path;
            if (!TransformPathBelow(*animatorTransform, *m_Transform, path))
                return;
            rootHash = CRC32End(CRC32Update(CRC32Begin(), path.c_str(), path.size()));
        }
        if (rootHash == 0 || !animation->GetSkeletonIndices(*animator, &rootHash, 1, &rootIndex))
            return;
    }

    // Sized before the lookup, which writes straight into the array. If the lookup fails the array
    // is emptied, so IsBoundToSkeleton is false although the animator is still recorded and
    // registered below; the next attempt undoes that through UnbindSkeleton.
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!hashes.empty() &&
        !animation->GetSkeletonIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.clear();
    m_RootSkeletonIndex = rootIndex;
    m_Animator = animator;
    animation->RegisterAnimatorEvent(*animator, &OnAnimatorEvent, this);
}

void SkinnedMeshRenderer::SetBlendShapeWeight(UInt32 channel, float weight)
{
    // Without a mesh there are no channels, so every index is refused.
    const UInt32 channels = m_Mesh != nullptr ? UInt32(m_Mesh->GetBlendShapes().channels.size()) : 0;
    if (channel >= channels)
    {
        ErrorStringInstanceID(FormatString("Array index (%d) is out of bounds (size=%d)", int(channel), int(channels)),
                              m_InstanceID);
        return;
    }
    // Grows to the full channel count at once: on a mesh with 5 channels, a first write to channel
    // 3 gives 5 weights, the others 0. It does not shrink when the mesh changes, which is why
    // PrepareSkinJob limits the count again.
    if (m_BlendShapeWeights.size() < channels)
        m_BlendShapeWeights.resize(channels, 0.0F);
    m_BlendShapeWeights[channel] = weight;
}

void SkinnedMeshRenderer::SyncGeometryJob()
{
    if (!m_HasGeometryJob)
        return;
    // Cleared before the wait, so a second call returns at once until DispatchSkinJob stores a new
    // handle.
    m_HasGeometryJob = false;
    if (GfxDevice* device = GetGfxDevice())
        device->SyncGeometryJob(m_GeometryJob);
}

void SkinnedMeshRenderer::DeleteVertexBuffer()
{
    // Deleted only while the device that made it is still the current one. Otherwise the pointer
    // is just forgotten, as the old device may be gone; comparing the addresses does not touch it.
    if (m_VertexBuffer != nullptr && m_VertexBufferDevice != nullptr && m_VertexBufferDevice == GetGfxDevice())
        m_VertexBufferDevice->DeleteBuffer(m_VertexBuffer);
    m_VertexBuffer = nullptr;
    m_VertexBufferDevice = nullptr;
    // PrepareSkinJob compares the size only when its own is above 0, so a recorded 0 makes it give
    // the next buffer storage.
    m_VertexBufferUsage = -1;
    m_VertexBufferSize = 0;
}

void SkinnedMeshRenderer::DeletePoseBuffer()
{
    if (m_PoseBuffer != nullptr && m_PoseBufferDevice != nullptr && m_PoseBufferDevice == GetGfxDevice())
        m_PoseBufferDevice->DeleteGPUSkinPoseBuffer(m_PoseBuffer);
    m_PoseBuffer = nullptr;
    m_PoseBufferDevice = nullptr;
}

// Device-side skinning needs the player setting, a device that can do it, and a pose buffer from
// that device (made here on first use; a device that hands out none keeps the CPU path).
bool SkinnedMeshRenderer::CanSkinOnDevice(GfxDevice* device)
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (device == nullptr || settings == nullptr || !settings->GetGpuSkinning() ||
        !GetGraphicsCaps().hasTransformFeedback)
        return false;
    // A buffer made by another device is of no use to this one; dropping it lets the code below
    // make a new one.
    if (m_PoseBuffer != nullptr && m_PoseBufferDevice != device)
        DeletePoseBuffer();
    if (m_PoseBuffer == nullptr)
    {
        m_PoseBuffer = device->CreateGPUSkinPoseBuffer();
        // The device is recorded only together with a buffer. When creation fails both stay null,
        // and the next call tries again.
        m_PoseBufferDevice = m_PoseBuffer != nullptr ? device : nullptr;
    }
    return m_PoseBuffer != nullptr;
}

bool SkinnedMeshRenderer::FillBoneMatrices(SkinJob& job, int boneCount)
{
    // Extra bones are ignored, but each bind pose needs an entry, even a null one.
    if (int(m_Bones.size()) < boneCount)
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = m_Mesh->GetBindPoses();
    // First holds the bones' world matrices and then the finished ones: the multiply below reads
    // and writes this same array.
    Matrix4x4f* world = job.boneMatrices;
    bool anyResolved = false;
    for (int i = 0; i < boneCount; ++i)
    {
        if (m_Bones[i] != nullptr)
        {
            m_Bones[i]->GetLocalToWorldMatrix(world[i]);
            anyResolved = true;
        }
        else
        {
            world[i] = Matrix4x4f::identity;
        }
    }
    // One resolved bone is enough, the null ones staying at identity; with none there is no pose,
    // and PrepareSkinJob drops the job.
    if (!anyResolved)
        return false;
    // Stays identity when there is neither a root bone nor a renderer transform, which leaves the
    // result in world space.
    Matrix4x4f rootWorldToLocal = Matrix4x4f::identity;
    if (Transform* root = GetRootBoneTransform())
        root->GetWorldToLocalMatrixNoScale(rootWorldToLocal);
    // matrix i = root's world-to-local (no scale) x bone i's local-to-world x bind pose i.
    MultiplyMatrixArrayWithBase4x4NEON(rootWorldToLocal.GetPtr(), world->GetPtr(), bindPoses.data()->GetPtr(),
                                       world->GetPtr(), size_t(boneCount));
    return true;
}

// The animator's bone-matrix job fills the matrices after the animator's own pose is ready.
bool SkinnedMeshRenderer::ScheduleSkeletonBoneMatrices(SkinJob& job, int boneCount)
{
    IAnimation* animation = GetIAnimation();
    IAnimation::BoneMatrixJobFunc* function = animation != nullptr ? animation->GetBoneMatrixJobFunc() : nullptr;
    // The job reads boneCount entries of the index array, so a shorter array is refused here.
    if (function == nullptr || m_Animator == nullptr || int(m_SkeletonIndices.size()) < boneCount)
        return false;
    // The job data lives in the renderer: the previous job must be done with it.
    if (!m_BoneJobFence.IsEmpty())
        SyncFence(m_BoneJobFence);
    m_BoneJobData.animator = m_Animator;
    m_BoneJobData.skeletonIndices = m_SkeletonIndices.data();
    m_BoneJobData.rootIndex = m_RootSkeletonIndex;
    m_BoneJobData.boneCount = boneCount;
    m_BoneJobData.sharedData = nullptr;
    // The job writes straight into the SkinJob, so nothing may read these matrices before its
    // boneJobFence is done.
    m_BoneJobData.outMatrices = job.boneMatrices;
    JobFence animatorFence;
    animation->GetBoneMatrixFence(*m_Animator, animatorFence);
    ScheduleJobDepends(m_BoneJobFence, function, &m_BoneJobData, animatorFence);
    // The SkinJob carries the fence for whoever reads the matrices, while the renderer keeps its
    // own to guard m_BoneJobData and the indices.
    job.boneJobFence = m_BoneJobFence;
    return true;
}

SkinJob* SkinnedMeshRenderer::PrepareSkinJob(int flags)
{
    using namespace SkinnedMeshRendererDetail;
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->CountSubMeshes() == 0)
        return nullptr;

    // Trailing weights that do nothing are dropped; a zero in the middle is kept.
    const UInt32 channelCount = UInt32(mesh->GetBlendShapes().channels.size());
    // Weights 0, 50, 0, 0 on a mesh with 3 channels: the smaller count is 3, the loop drops index
    // 2 and stops at 50, so 2 weights remain. Negative weights at the end are dropped as well.
    UInt32 weightCount = std::min(channelCount, UInt32(m_BlendShapeWeights.size()));
    while (weightCount > 0 && m_BlendShapeWeights[weightCount - 1] <= 0.0001F)
        --weightCount;

    const int boneCount = int(mesh->GetBindPoses().size());
    if (boneCount >= 1 && !mesh->ValidateBoneInfluences(boneCount))
    {
        ErrorStringInstanceID("Bone influences do not match bones.", m_InstanceID);
        return nullptr;
    }
    const UInt32 vertexCount = mesh->GetVertexCount();
    // Skinning needs one influence record per vertex and bones: the renderer's own, else those of
    // the animator's skeleton it is bound to.
    const bool hasSkin = boneCount >= 1 && mesh->GetBoneWeights().size() == vertexCount && vertexCount > 0;
    // The renderer's own bones win; the skeleton is tried only when there are none.
    const bool ownBones = !m_Bones.empty();
    if (hasSkin && !ownBones && !IsBoundToSkeleton())
        BindToSkeleton();
    // Asked again because binding may just have failed. The mesh then goes on without bones and
    // can still take blend shapes.
    const bool skinning = hasSkin && (ownBones || IsBoundToSkeleton());

    const int bonesPerVertex = SupportedBonesPerVertex(m_Quality != 0 ? m_Quality : QualityBlendWeights());

    // Active blend shapes and cloth need the CPU; so does a mesh whose influences the device cannot
    // read (not uploaded yet).
    GfxDevice* device = GetGfxDevice();
    // Stays null unless every condition holds, and null is what selects the CPU path.
    // CanSkinOnDevice is asked last because it may create the pose buffer.
    GfxBuffer* deviceInfluences = nullptr;
    if ((flags & kPrepareAllowDeviceSkinning) != 0 && weightCount == 0 && skinning && !m_HasCloth &&
        CanSkinOnDevice(device))
        deviceInfluences = mesh->GetSkinInfluenceBuffer(bonesPerVertex);
    const bool deviceSkinning = deviceInfluences != nullptr;

    SkinJob* job = AllocateSkinJob(skinning ? boneCount : 0, int(weightCount));
    job->vertexCount = vertexCount;
    job->deviceSkinning = deviceSkinning;
    job->deviceInfluenceBuffer = deviceInfluences;
    if (skinning)
    {
        job->bonesPerVertex = bonesPerVertex;
        job->influences = mesh->GetSkinInfluences(job->bonesPerVertex);
        const bool matrices =
            ownBones ? FillBoneMatrices(*job, boneCount) : ScheduleSkeletonBoneMatrices(*job, boneCount);
        // The record is already allocated, and the caller gets only null, so it has to be freed
        // here.
        if (job->influences == nullptr || !matrices)
        {
            FreeSkinJob(job);
            return nullptr;
        }
    }
    else if (m_HasCloth && m_Transform != nullptr)
    {
        // Cloth without bones: the positions by the renderer's world rotation and scale.
        Matrix4x4f world;
        m_Transform->GetLocalToWorldMatrix(world);
        // These three elements are the translation; at zero the matrix no longer moves the
        // vertices.
        world.m_Data[12] = world.m_Data[13] = world.m_Data[14] = 0.0F;
        *job->boneMatrices = world;
        job->clothMatrix = true;
    }

    if (weightCount > 0)
    {
        // Copied, so a later SetBlendShapeWeight cannot change or move what the job reads.
        std::memcpy(job->shapeWeights, m_BlendShapeWeights.data(), weightCount * sizeof(float));
        job->shapeWeightCount = weightCount;
        job->shapes = &mesh->GetBlendShapes();
    }

    const VertexData& vertexData = mesh->GetVertexData();
    const StreamInfo& stream = vertexData.GetStream(0);
    // Only stream 0 is deformed. The offset is added only to a real pointer, so missing vertex
    // data stays null.
    job->source = vertexData.GetDataPtr() != nullptr ? vertexData.GetDataPtr() + stream.offset : nullptr;
    job->sourceStride = stream.stride;
    // Source and destination share one layout, so the channel offsets below hold for both.
    job->destinationStride = stream.stride;

    // The buffer the deformed vertices land in.
    const UInt32 bufferSize = UInt32(stream.stride) * vertexCount;
    // A stride of 40 bytes and 1000 vertices need 40000 bytes. Without a device the buffer is
    // skipped but the job is still prepared, so the cloth pass can run.
    if (device != nullptr && bufferSize > 0)
    {
        if (m_VertexBuffer != nullptr && m_VertexBufferDevice != device)
            DeleteVertexBuffer();
        if (m_VertexBuffer == nullptr)
        {
            m_VertexBuffer = device->CreateVertexBuffer();
            m_VertexBufferDevice = device;
        }
        const int usage = deviceSkinning ? kGfxBufferUsageDeviceWritten : kGfxBufferUsageDynamic;
        // Storage is set up again only when the path or the size changes, not each frame; no data
        // is passed because the skinning fills it.
        if (m_VertexBufferUsage != usage || m_VertexBufferSize != bufferSize)
        {
            NotePictureChange("skinning");
            device->UpdateBuffer(m_VertexBuffer, GfxBufferUsage(usage), 0, bufferSize, nullptr, 0);
            m_VertexBufferUsage = usage;
            m_VertexBufferSize = bufferSize;
        }
    }
    if (deviceSkinning)
        return job; // the device reads the matrices; nothing else of the record is used

    const ChannelInfo& normal = vertexData.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertexData.GetChannel(kShaderChannelTangent);
    // Normals and tangents kept in another stream are left alone, since the job is given stream 0
    // only.
    job->hasNormals = normal.IsValid() && normal.stream == 0;
    job->hasTangents = tangent.IsValid() && tangent.stream == 0;
    job->normalOffset = normal.offset;
    job->tangentOffset = tangent.offset;
    if ((flags & kPrepareToCPUVertices) != 0)
    {
        // The job keeps a raw pointer into this array, so it must not be resized until the job has
        // finished.
        m_CPUVertices.resize_uninitialized(bufferSize);
        job->destination = m_CPUVertices.data();
    }
    return job;
}

void SkinnedMeshRenderer::DispatchDeviceSkinJob(SkinJob* job, bool lastDeviceJob, GfxDevice& device)
{
    // The matrices may still be in the making on a worker, and the pose buffer update below reads
    // them.
    SyncFence(job->boneJobFence);
    MeshBuffers buffers;
    if (m_PoseBuffer != nullptr && m_VertexBuffer != nullptr && job->deviceInfluenceBuffer != nullptr &&
        m_Mesh->GetMeshBuffers(buffers, m_Mesh->GetChannelMask()) && buffers.streamCount > 0)
    {
        device.UpdateSkinPoseBuffer(m_PoseBuffer, job->boneMatrices, job->boneCount);
        device.SkinOnGPU(buffers.streams[0].buffer, buffers.streams[0].stride, job->deviceInfluenceBuffer, m_PoseBuffer,
                         m_VertexBuffer, int(job->vertexCount), job->bonesPerVertex, m_Mesh->GetChannelMask(),
                         lastDeviceJob);
        GfxDeviceFrameCounters& counters = device.GetFrameStats().counters;
        ++counters.skinnedMeshes;
        counters.skinnedVertices += job->vertexCount;
    }
    // Reached whether or not the skinning was issued, so the job is gone for the caller either
    // way.
    FreeSkinJob(job);
}

void SkinnedMeshRenderer::DispatchSkinJob(SkinJob* job, bool lastDeviceJob, GfxDevice& device,
                                          GeometryJobRecord* entries, int& entryCount)
{
    // The previous job may still be filling the vertex buffer, and its handle is about to be
    // overwritten, after which it could no longer be waited for.
    SyncGeometryJob();
    if (job->deviceSkinning)
    {
        // Takes no entry, so entryCount can end below the number of jobs.
        DispatchDeviceSkinJob(job, lastDeviceJob, device);
        return;
    }
    job->sharedData = m_Mesh->AcquireSharedMeshData();
    m_GeometryJob = device.m_GeometryJobFences.Allocate();
    m_HasGeometryJob = true;
    GeometryJobRecord& entry = entries[entryCount++];
    // The caller's array is uninitialized; this gives the fields not set below their defaults.
    entry = GeometryJobRecord();
    entry.fence = m_GeometryJob;
    // Points into the SkinJob, which therefore has to live until the geometry job has run;
    // UpdateSkinnedMeshes does not free it on this route.
    entry.output = &job->output;
    entry.vertexBuffer = m_VertexBuffer;
    entry.vertexBytes = m_VertexBufferSize;
    entry.vertexStride = job->destinationStride;
    entry.vertexCount = job->vertexCount;
}

void SkinnedMeshRenderer::OnClothSkinned(const UInt8* positions, const UInt8* normals, UInt32 stride,
                                         UInt32 vertexCount)
{
    IPhysics* physics = GetIPhysics();
    // The cloth is given a pointer into m_CPUVertices, so the positions must start exactly there
    // and the whole range must fit. Widening to size_t keeps the product from wrapping at 32 bits.
    if (m_Cloth == nullptr || physics == nullptr || positions != m_CPUVertices.data() ||
        size_t(stride) * vertexCount > m_CPUVertices.size())
        return;
    // The cloth writes back into the same bytes, so it is handed the renderer's own (writable) copy.
    UInt8* vertices = m_CPUVertices.data();
    // Keeps the normals' distance from the positions: normals 12 bytes in give vertices + 12.
    UInt8* normalBytes = normals != nullptr ? vertices + (normals - positions) : nullptr;
    physics->WriteClothToSkinnedBuffers(*m_Cloth, vertices, normalBytes, nullptr, stride, 0);
}

void UpdateSkinnedMeshes(bool clothPass, dynamic_array<SkinnedMeshRenderer*>* out)
{
    List<SkinnedMeshRenderer>& renderers = GetSkinnedMeshRenderers();
    // Counts the renderers of both passes, so it is an upper bound for the two reserves below.
    const size_t count = renderers.CountSlow();
    // Emptied before any early return, so the caller does not see the renderers of an earlier
    // call.
    if (out != nullptr)
        out->clear();
    if (count == 0)
        return;
    dynamic_array<SkinJob*> jobs(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> owners(kMemTempAlloc);
    jobs.reserve(count);
    owners.reserve(count);
    const int flags =
        clothPass ? SkinnedMeshRenderer::kPrepareToCPUVertices : SkinnedMeshRenderer::kPrepareAllowDeviceSkinning;
    // DispatchSkinJob has to mark the final device job, which is known only once all of them are
    // prepared.
    const SkinJob* lastDeviceJob = nullptr;
    for (SkinnedMeshRenderer& renderer : renderers)
    {
        if (renderer.HasCloth() != clothPass)
            continue;
        SkinJob* job = renderer.PrepareSkinJob(flags);
        if (job == nullptr)
            continue;
        // The cloth pass still reads the job after it has run and frees it itself, so the run must
        // not.
        job->freeAfterRun = !clothPass;
        if (job->deviceSkinning)
            lastDeviceJob = job;
        // jobs and owners grow together: owners[i] is the renderer of jobs[i].
        jobs.push_back(job);
        owners.push_back(&renderer);
    }
    if (out != nullptr)
        out->assign(owners.begin(), owners.end());
    if (jobs.empty())
        return;

    if (!clothPass)
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
        {
            // With no device to fill buffers nothing will run these jobs, so they are released
            // here.
            for (SkinJob* job : jobs)
                FreeSkinJob(job);
            return;
        }
        dynamic_array<GeometryJobRecord> entries(kMemTempAlloc);
        // Room for one entry per job; entryCount tells how many were really filled.
        entries.resize_uninitialized(jobs.size());
        int entryCount = 0;
        for (size_t i = 0; i < jobs.size(); ++i)
            owners[i]->DispatchSkinJob(jobs[i], jobs[i] == lastDeviceJob, *device, entries.data(), entryCount);
        if (entryCount > 0)
            device->ScheduleGeometryJobs(&DeformSkinnedMesh, entries.data(), entryCount);
        return;
    }

    // Cloth pass: the jobs on the workers, then each result to its renderer's cloth in order.
    dynamic_array<JobFence> fences(jobs.size(), kMemTempAlloc);
    // All jobs are scheduled before the first wait, so they can run side by side, each after its
    // own bone matrices.
    for (size_t i = 0; i < jobs.size(); ++i)
        ScheduleJobDepends(fences[i], &DeformSkinnedMesh, jobs[i], jobs[i]->boneJobFence);
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // The vertices are complete only after this wait; the cloth reads them next, and the job
        // is freed last because its offsets and stride are still needed.
        SyncFence(fences[i]);
        SkinJob* job = jobs[i];
        const UInt8* vertices = job->destination;
        if (vertices != nullptr)
            owners[i]->OnClothSkinned(vertices, job->hasNormals ? vertices + job->normalOffset : nullptr,
                                      job->destinationStride, job->vertexCount);
        FreeSkinJob(job);
    }
}

// Belongs after the cloth step, which writes the simulated vertices into the same CPU bytes that
// are copied here.
void UploadClothVertices(SkinnedMeshRenderer* const* renderers, int count)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        const dynamic_array<UInt8>& vertices = renderer.GetCPUVertices();
        // Nothing to copy, or no buffer to copy into, as when the job was prepared without a
        // device.
        if (vertices.empty() || renderer.GetVertexBuffer() == nullptr)
            continue;
        // The two sizes can differ if only one was renewed; the smaller keeps the copy inside
        // both.
        const size_t bytes = std::min(size_t(renderer.GetVertexBufferSize()), vertices.size());
        void* mapped = device->BeginBufferWrite(renderer.GetVertexBuffer(), 0, bytes);
        if (mapped == nullptr)
            continue;
        std::memcpy(mapped, vertices.data(), bytes);
        NotePictureChange("skinning");
        device->EndBufferWrite(renderer.GetVertexBuffer(), bytes);
    }
}
