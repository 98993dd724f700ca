#pragma once
// The window of a Metal layer on the window system's connection (EGLDisplayConnection): an X11
// window of the layer's pixel size, into which the Metal device's command buffers present the
// layer's drawables through a Vulkan swapchain of the window's surface. Its pointer, wheel and
// keys are the touch screen's and the keyboard's, read with the OpenGL ES windows' own (the
// shell reads them after each frame). Headless, a layer gets no window: what it shows is read back
// from its textures. Main thread only.
//
//   if (AttachMetalLayerWindow(layer)) ... the layer's next drawables are shown in its window

class CAMetalLayer;

// Gives the layer a window when DISPLAY names an X server the connection can use (the window is
// made with the layer's first drawable); false, and the layer left headless, otherwise.
bool AttachMetalLayerWindow(CAMetalLayer& layer);
// The X11 window of the layer (0 while it has none).
unsigned long GetMetalLayerWindow(const CAMetalLayer& layer);
