#pragma once
// The views the engine renders into. OrvexRenderingView is the view of every display the engine
// draws on; its layer is the OpenGL ES layer once the selected API is installed
// (InitializeForAPI). OrvexView is the main content view: it tracks its size and the orientation
// of its content, decides when the main display's surface must be made again (size, rotation,
// quality settings) and does it. It is the main game view: its touches go to the engine's touch
// tracking.

#include "Platform/UIKit/View.h"

class OrvexRenderingView : public View
{
public:
    explicit OrvexRenderingView(const Rect& frame) : View(frame) {}

    // Installs the layer kind of every rendering view made afterwards: the OpenGL ES layer for 2
    // and 3, the Metal layer for 4; without a call, plain layers.
    static void InitializeForAPI(int api);
    static int GetLayerAPI();

protected:
    Layer* CreateLayer() override;
};

class OrvexView : public OrvexRenderingView
{
public:
    OrvexView(const Rect& frame, float scaleFactor);
    explicit OrvexView(const Rect& frame) : OrvexView(frame, 1.0F) {}
    ~OrvexView() override;
    // The main screen's bounds at its scale.
    static OrvexView* CreateFromMainScreen();

    // Stores the size (points) and tells the screen manager the pixel size; the content
    // orientation becomes the one the screen manager answers.
    void OnUpdateSurfaceSize(float width, float height);
    // Before and after an interface rotation.
    void WillRotateToOrientation(int to, int from);
    void DidRotate();
    // Before every frame: makes the surface again when the view's size or the wanted settings
    // (rendering size, multisampling, sRGB, depth) changed.
    void RecreateGLESSurfaceIfNeeded();
    // Makes the main display's surface again once rendering is initialised; the new buffers get a
    // frame that is not presented. Before that it only forgets the request.
    void RecreateGLESSurface();

    void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event) override;
    void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event) override;
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override;
    void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event) override;

    int GetContentOrientation() const { return m_CurOrientation; }
    bool IsRecreateRequested() const { return m_RecreateView; }

protected:
    void LayoutSubviews() override;

private:
    float m_SurfaceWidth = 0.0F;
    float m_SurfaceHeight = 0.0F;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};
