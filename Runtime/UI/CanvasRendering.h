#pragma once
// The canvas module's player-loop stages and drawing. The Canvas class's initialisation installs
// the stages in the player loop's table, the per-camera callback of cameras rendered on demand in
// the standalone-render list and the release of render data in the device's frame-draw list; its
// cleanup removes them.
//
//   UpdateCanvasesForRendering();        // will-render: the scripts' hook, then every canvas
//   AddWorldSpaceCanvasRenderNodes();    // one render node per draw group per camera
//   RenderOverlayCanvases(0);            // overlays of display 0, after the cameras
//
// Main thread only; every path that reads a canvas's batches waits for its jobs first.

class Camera;

namespace UI
{
void InstallCanvasStages();
void RemoveCanvasStages();

// The scripts' will-render-canvases hook, then UpdateCanvas of every listed canvas in list order.
void UpdateCanvasesForRendering();
// Render nodes of the world-space canvases in every camera of the render manager ("orvex_GUIZTestMode"
// 4), one draw-group counter for the whole stage.
void AddWorldSpaceCanvasRenderNodes();
// Render nodes of the screen-space camera canvases in their own cameras.
void AddCameraCanvasRenderNodes();
// A camera rendered on demand: the world-space canvases and its own camera canvases, forced (a
// disabled camera gets them too).
void AddCanvasRenderNodesForCamera(Camera& camera);
// The whole-screen viewport, "orvex_GUIZTestMode" 8, then the overlay canvases of the display in
// list order.
void RenderOverlayCanvases(int display);
} // namespace UI
