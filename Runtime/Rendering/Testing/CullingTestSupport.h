#pragma once
// Test helpers of culling: a renderer that is a unit box at a position and records what the scene
// and culling tell it, and a scope that empties the renderer scene around a test.
//   TestBoxRenderer box(Vector3f(0, 0, 10));
//   box.handle = GetRendererScene().AddRenderer(box);

#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RendererScene.h"

#include <vector>

class TestBoxRenderer : public BaseRenderer
{
public:
    explicit TestBoxRenderer(const Vector3f& at = Vector3f::zero, int layer = 0, RendererType type = kRendererMesh)
        : BaseRenderer(type), position(at), layer(layer)
    {
    }

    void RenderSubset(int, const VertexInputBindings*) override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    void UpdateTransformInfo() override
    {
        m_TransformInfo.worldMatrix.SetTranslate(position);
        m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f(0.5F, 0.5F, 0.5F));
        m_TransformInfo.worldAABB = AABB(position, Vector3f(0.5F, 0.5F, 0.5F));
    }
    void BecameVisible() override
    {
        ++becameVisible;
        if (toldVisibleOrder != nullptr)
            toldVisibleOrder->push_back(this);
        BaseRenderer::BecameVisible();
    }
    void BecameInvisible() override
    {
        ++becameInvisible;
        BaseRenderer::BecameInvisible();
    }
    void SetSceneHandle(int newHandle) override
    {
        handle = newHandle;
        handlesTold.push_back(newHandle);
    }
    void SendWillRenderObject() override
    {
        ++willRenderObject;
        if (moveOnWillRenderObject)
        {
            position = moveTo;
            SetTransformDirty();
        }
    }

    Vector3f position;
    int layer;
    int handle = -1;
    std::vector<int> handlesTold;
    int becameVisible = 0;
    // When set, the renderer appends itself here when it is told it became visible.
    std::vector<const BaseRenderer*>* toldVisibleOrder = nullptr;
    int becameInvisible = 0;
    int willRenderObject = 0;
    bool moveOnWillRenderObject = false;
    Vector3f moveTo = Vector3f::zero;
};

// The scene is emptied when the scope begins and ends (tests own every node meanwhile).
class ScopedEmptyRendererScene
{
public:
    ScopedEmptyRendererScene() { Empty(); }
    ~ScopedEmptyRendererScene() { Empty(); }

private:
    static void Empty()
    {
        RendererScene& scene = GetRendererScene();
        scene.Clear();
        scene.ClearIntermediateRenderers(0);
    }
};
