#pragma once
// Test helpers of the cameras: a screen of a chosen size and display count installed for the
// helper's lifetime, cameras on game objects of their own, and render steps that record which
// camera was culled and drawn; off-screen targets and the orthographic camera over the unit square
// that the device tests draw with.
//   TestScreen screen(1024, 768);
//   Camera& camera = cameras.Add("Main", depth);
//   Camera& view = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(32, 32)), ColorRGBA(0, 0, 0, 1));

#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRenderSteps.h"
#include "Runtime/Rendering/RenderingScreen.h"

#include <functional>
#include <string>
#include <vector>

class TestScreen : public IRenderingScreen
{
public:
    TestScreen(int width, int height, int displayCount = 1) : width(width), height(height), displayCount(displayCount)
    {
        SetRenderingScreen(this);
    }
    ~TestScreen() override { SetRenderingScreen(nullptr); }

    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        outWidth = width;
        outHeight = height;
    }
    bool IsStereoscopic() override { return false; }
    int GetDisplayCount() override { return displayCount; }
    bool IsDisplayRenderable(int display) override { return display == 0; }
    bool GetDisplaySize(int display, int& outWidth, int& outHeight) override
    {
        if (display < 0 || display >= displayCount)
            return false;
        outWidth = width / (display + 1);
        outHeight = height / (display + 1);
        return true;
    }

    int width;
    int height;
    int displayCount;
};

// Cameras on game objects of their own, named after their game objects; all destroyed with the
// helper.
class TestCameras
{
public:
    ~TestCameras()
    {
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
    }

    // An enabled camera of that depth on an active game object at the origin.
    Camera& Add(const char* name, float depth = 0.0F, RenderTexture* target = nullptr)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        Camera* camera =
            static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
        camera->InitializeDefaults();
        camera->SetDepth(depth);
        if (target != nullptr)
            camera->SetTargetTexture(target);
        gameObject->AddComponentInternal(*camera);
        return *camera;
    }

private:
    std::vector<Orvex::GameObject*> m_GameObjects;
};

// A render texture of the size, created (owned by the caller).
inline RenderTexture* NewTestRenderTarget(int width, int height)
{
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    target->InitializeDefaults();
    target->SetWidth(width);
    target->SetHeight(height);
    target->PostLoad(kPostLoadCreatedFromCode);
    return target;
}

// An orthographic camera at z = -5 over the unit square (near 0.1, far 20), clearing to the colour,
// rendering into the target.
inline Camera& AddUnitSquareCamera(TestCameras& cameras, RenderTexture* target, const ColorRGBA& background)
{
    Camera& camera = cameras.Add("Camera", 0.0F, target);
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.5F, 0.5F, -5.0F));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(0.5F);
    camera.SetNear(0.1F);
    camera.SetFar(20.0F);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(background);
    return camera;
}

inline std::string CameraName(const Camera& camera)
{
    return camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetName() : "?";
}

// Records "cull <name>" and "render <name>" in order; `duringRender` runs after each render entry.
class RecordingRenderSteps : public ICameraRenderSteps
{
public:
    RecordingRenderSteps() { SetCameraRenderSteps(this); }
    ~RecordingRenderSteps() override { SetCameraRenderSteps(nullptr); }

    void Cull(Camera& camera, CullResults&) override { calls.push_back("cull " + CameraName(camera)); }
    void Render(Camera& camera, CullResults&, ShaderPassContext&, int) override
    {
        calls.push_back("render " + CameraName(camera));
        if (duringRender)
            duringRender(camera);
    }

    std::vector<std::string> Rendered() const
    {
        std::vector<std::string> rendered;
        for (const std::string& call : calls)
        {
            if (call.rfind("render ", 0) == 0)
                rendered.push_back(call.substr(7));
        }
        return rendered;
    }

    std::vector<std::string> calls;
    std::function<void(Camera&)> duringRender;
};
