#pragma once
// What a screenshot needs from the player: the screen's rectangle to capture, and for supersized
// captures the frame rendered again once per pass, with every 2D texture that has mips sampling
// sharper (its mip bias lowered by 1 + log2 of the factor) and anisotropic filtering at 16 for
// the passes. Each pass runs the canvas stages, the cameras of display 0 (once a render manager
// exists), the immediate-mode GUI without sRGB writes and the screen-space canvas overlays; what
// the passes changed is put back afterwards, for the textures that still exist.
//
//   InstallPlayerScreenshotServices();    // application launch
//   RequestScreenshot(path, 2);           // the capture then reads the screen's rectangle

void InstallPlayerScreenshotServices();
void UninstallPlayerScreenshotServices();
