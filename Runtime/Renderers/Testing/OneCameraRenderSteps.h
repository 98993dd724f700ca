#pragma once
// A stand-in for the camera render loop, for tests and benchmarks that draw renderers through a
// camera before the render loops exist: culling takes every scene node of the camera's layers,
// rendering binds the camera's target, clears it and draws each node's materials with the first
// pass of their shaders.
//
//   OneCameraRenderSteps steps;          // installed while it lives
//   camera.Cull(results);
//   camera.Render(results, GetShaderPassContext(), 0);

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRenderSteps.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <algorithm>
#include <utility>
#include <vector>

// Nodes of one material are drawn as one run (batched) or one by one. Installed for the helper's
// lifetime.
class OneCameraRenderSteps : public ICameraRenderSteps
{
public:
    OneCameraRenderSteps() { SetCameraRenderSteps(this); }
    ~OneCameraRenderSteps() override { SetCameraRenderSteps(nullptr); }

    void Cull(Camera& camera, CullResults&) override
    {
        Renderer::ProcessPendingSceneUpdates(false);
        RendererScene& scene = GetRendererScene();
        scene.UpdateDirtyBounds();
        visible.clear();
        for (int handle = scene.GetStaticNodeCount(); handle < scene.GetNodeCount(); ++handle)
        {
            const SceneNode& node = scene.GetNode(handle);
            if (node.renderer != nullptr && (camera.GetCullingMask() & (1U << node.layer)) != 0)
                visible.push_back(handle - scene.GetStaticNodeCount());
        }
        scene.OnVisibleNodes(visible.data(), int(visible.size()));
    }

    void Render(Camera& camera, CullResults&, ShaderPassContext& context, int) override
    {
        GfxDevice& device = *GetGfxDevice();
        RenderTexture* target = camera.GetTargetTexture();
        RenderTexture::BindTarget(target);
        if (target != nullptr)
            device.SetViewport(RectInt{0, 0, target->GetWidth(), target->GetHeight()});
        device.Clear(kGfxClearColor | kGfxClearDepth, camera.GetBackgroundColor(), 1.0F, 0);
        device.SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
        device.SetProjectionMatrix(camera.GetProjectionMatrix().GetPtr());

        RendererScene& scene = GetRendererScene();
        RenderNodeQueue& queue = m_Queue;
        std::vector<std::pair<Orvex::Material*, BatchInstance>>& draws = m_Draws;
        draws.clear();
        for (int index : visible)
        {
            BaseRenderer* renderer = scene.GetNode(scene.GetStaticNodeCount() + index).renderer;
            const int node = renderer->AddRenderNode(queue, 0, 0, -1);
            if (node < 0)
                continue;
            const RenderNode& record = queue.GetNode(node);
            for (int slot = 0; slot < record.materialCount; ++slot)
            {
                Orvex::Material* material = renderer->GetMaterial(slot).Dereference();
                BatchInstance instance;
                instance.worldMatrix = record.worldMatrix;
                instance.renderer = renderer;
                instance.nodeIndex = node;
                instance.subsetIndex = queue.GetSubsetIndex(node, slot);
                instance.transformType = record.transformType;
                draws.push_back(
                    std::make_pair(material != nullptr ? material : Orvex::Material::GetDefault(), instance));
            }
        }
        // Nodes of one material are drawn together, in the order they came.
        std::stable_sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) {
            return a.first->GetInstanceID() < b.first->GetInstanceID();
        });
        std::vector<BatchInstance>& instances = m_Instances;
        for (size_t first = 0; first < draws.size();)
        {
            Orvex::Material* material = draws[first].first;
            instances.clear();
            size_t end = first;
            while (end < draws.size() && draws[end].first == material)
                instances.push_back(draws[end++].second);
            Shader* shader = material->GetShader();
            const int subShader = shader->GetRuntimeShader()->GetActiveSubShaderIndex();
            const VertexInputBindings* channels = material->ActivatePass(0, context, subShader);
            const RenderNode& node = queue.GetNode(instances[0].nodeIndex);
            if (batchRuns && node.drawRunCallback != nullptr)
            {
                BatchRun run;
                run.instances = instances.data();
                run.count = int(instances.size());
                run.dynamicBatchingAllowed = true;
                node.drawRunCallback(queue, run, channels, false);
            }
            else
            {
                for (const BatchInstance& instance : instances)
                {
                    const RenderNode& drawn = queue.GetNode(instance.nodeIndex);
                    drawn.drawCallback(queue, instance.nodeIndex, channels, instance.subsetIndex, instance.worldMatrix,
                                       instance.transformType);
                }
            }
            first = end;
        }
        queue.Release(true);
    }

    std::vector<int> visible;
    bool batchRuns = true;

private:
    // Kept from frame to frame, so that a frame's nodes reuse the last frame's memory.
    RenderNodeQueue m_Queue;
    std::vector<std::pair<Orvex::Material*, BatchInstance>> m_Draws;
    std::vector<BatchInstance> m_Instances;
};
