/*
 * Recomputes a renderer's transform information when it is asked for and either dirty flag is set,
 * and keeps the renderer scene told of each mark and refresh while the renderer has a scene node.
 * The kind of renderer supplies the actual computation through UpdateTransformInfo.
 */
#include "Runtime/Rendering/BaseRenderer.h"

#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

BaseRenderer::BaseRenderer(RendererType type)
    : m_LightmapTilingOffset(1.0F, 1.0F, 0.0F, 0.0F), m_LightmapTilingOffsetDynamic(1.0F, 1.0F, 0.0F, 0.0F),
      m_LightmapIndex(kNoLightmap), m_LightmapIndexDynamic(kNoLightmap), m_RendererType(type), m_CastShadows(1),
      m_ReceiveShadows(1), m_IsVisible(false), m_ReflectionProbeUsage(0), m_TransformDirty(true), m_BoundsDirty(true),
      m_CustomProperties(nullptr), m_SortingKey(kDefaultSortingKey), m_LightProbeUsage(0), m_LightProbeHint(-1)
{
    // Placeholders until the first GetTransformInfo, which recomputes because both flags start
    // set. GetTransformInfoNoUpdate returns them as they are before that.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f::zero, Vector3f::zero);
    m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f::zero);
}

BaseRenderer::~BaseRenderer()
{
    ThreadSharedObject::Release(m_CustomProperties, kMemShader);
    m_CustomProperties = nullptr;
}

int BaseRenderer::AddRenderNode(RenderNodeQueue& queue, int wordA, int wordB, int tagID)
{
    return queue.AddRenderer(*this, wordA, wordB, tagID);
}

const RendererTransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
        // Both flags are cleared before the scene is told, so it finds the renderer clean. Without
        // a scene the node is forgotten, and later marks skip the call.
        if (m_SceneNode >= 0)
        {
            if (RendererScene* scene = GetRendererScenePtr())
                scene->OnTransformInfoRefreshed(*this);
            else
                m_SceneNode = -1;
        }
    }
    return m_TransformInfo;
}

void BaseRenderer::TellSceneOfDirtyMark()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->OnRendererMarkedDirty(*this);
    else
        m_SceneNode = -1;
}

const AABB& BaseRenderer::GetWorldAABB()
{
    return GetTransformInfo().worldAABB;
}
