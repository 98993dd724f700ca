#pragma once
// The player's screen for the cameras: the screen manager's size and stereo output, and one
// display, the main one, which is the one rendered.
//   InstallPlayerRenderingScreen();     // engine start-up
//   UninstallPlayerRenderingScreen();   // engine cleanup

void InstallPlayerRenderingScreen();
void UninstallPlayerRenderingScreen();
