#pragma once
// What native rendering plug-ins hear of the main display and of the application: the render
// delegate the application controller calls when the main display's surface exists, before and
// after it is made again, and after each frame is resolved into the back buffer; and the
// application's life-cycle notifications.
//
// A delegate answers which calls it implements; the others are never made on it (as an object
// that does not respond to a message). RenderPluginDelegate keeps the main display's surface and,
// once it has it, follows the application's notifications for the calls it implements.
// RenderPluginArrayDelegate hands every call on to a list of delegates, in order, skipping those
// that do not implement it.
//
//   auto array = std::make_shared<RenderPluginArrayDelegate>();
//   array->delegateArray.push_back(std::make_shared<MyPlugin>());
//   controller.SetRenderDelegate(array);

#include <memory>
#include <vector>

struct Notification;
struct OrvexDisplaySurfaceBase;
struct RenderingSurfaceParams;

class RenderDelegate
{
public:
    enum Call : unsigned
    {
        kMainDisplayInited = 1u << 0,
        kBeforeMainDisplaySurfaceRecreate = 1u << 1,
        kAfterMainDisplaySurfaceRecreate = 1u << 2,
        kFrameResolved = 1u << 3,
        kDidFinishLaunching = 1u << 4,
        kDidBecomeActive = 1u << 5,
        kWillResignActive = 1u << 6,
        kDidEnterBackground = 1u << 7,
        kWillEnterForeground = 1u << 8,
        kWillTerminate = 1u << 9,
    };

    virtual ~RenderDelegate() = default;
    // The calls this delegate implements.
    virtual unsigned GetImplementedCalls() const = 0;
    bool Implements(Call call) const { return (GetImplementedCalls() & call) != 0; }

    virtual void MainDisplayInited(OrvexDisplaySurfaceBase* surface) {}
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const Notification& notification) {}
    virtual void DidBecomeActive(const Notification& notification) {}
    virtual void WillResignActive(const Notification& notification) {}
    virtual void DidEnterBackground(const Notification& notification) {}
    virtual void WillEnterForeground(const Notification& notification) {}
    virtual void WillTerminate(const Notification& notification) {}
};

class RenderPluginDelegate : public RenderDelegate
{
public:
    ~RenderPluginDelegate() override;

    // Implements MainDisplayInited; a subclass adds the calls it implements.
    unsigned GetImplementedCalls() const override { return kMainDisplayInited; }
    // Keeps the surface (not owned), then follows each application notification this delegate
    // implements.
    void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override;

    OrvexDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    // Every call but DidFinishLaunching, handed on.
    unsigned GetImplementedCalls() const override;
    // Follows the application itself first, then hands the call on.
    void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& notification) override;
    void WillResignActive(const Notification& notification) override;
    void DidEnterBackground(const Notification& notification) override;
    void WillEnterForeground(const Notification& notification) override;
    void WillTerminate(const Notification& notification) override;

    std::vector<std::shared_ptr<RenderDelegate>> delegateArray;

private:
    template<typename Forward>
    void ForEach(Call call, Forward forward);
};
