#pragma once
// The native side of the script texture classes' internal calls (OrvexEngine.Texture,
// OrvexEngine.Texture2D, OrvexEngine.RenderTexture).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineTextureBindings();
