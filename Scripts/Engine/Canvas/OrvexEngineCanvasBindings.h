#pragma once
// The internal calls of OrvexEngine.Canvas, CanvasGroup, CanvasRenderer and RectTransformUtility
// over the canvas module, and the script method through which the canvas manager raises the
// scripts' will-render-canvases event every frame.

#include "Runtime/Mono/ScriptingHandles.h"

// Registers the calls and installs the will-render event in the canvas manager; the runtime
// start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineCanvasBindings();

// OrvexEngine.Canvas::SendWillRenderCanvases, looked up on first use and again after the script
// class caches were cleared; null (logged once per lookup) when the assembly has no such method.
ScriptingMethodPtr GetSendWillRenderCanvasesMethod();
