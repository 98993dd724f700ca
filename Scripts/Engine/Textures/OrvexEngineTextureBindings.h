#pragma once
// The native side of the script texture classes' internal calls (OrvexEngine.Texture,
// OrvexEngine.Texture2D, OrvexEngine.RenderTexture).

// Registers the calls (RegisterAllInternalCalls).
void RegisterOrvexEngineTextureBindings();
