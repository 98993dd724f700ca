#pragma once
// What tells the player that the next frame may show a different picture. Every place where
// something drawn can change (transforms, objects coming and going, materials and global shader
// values, texture and mesh uploads, settings, canvases) bumps one count; sources that keep the
// picture moving while they are active (shaders that read the time, fades, particles, image
// effects) ask for the next frame as well. A player that leaves out frames whose picture would
// equal the last one draws when the count moved or a frame was asked for since its last drawn
// frame. Any thread may bump; the player reads on the main thread.
//
//   NotePictureChange("material");           // a material value was set
//   RequestPictureFrame("time shader");      // drawn with _Time: the next frame draws too
//   {
//       PictureChangeMute mute;              // the GUI's own per-draw material writes
//       material.SetTexture(...);
//   }

#include "Runtime/Core/Kernel/BaseTypes.h"

// Bumps the count (nothing while a PictureChangeMute is open on this thread). The source names
// what changed, for tests and diagnostics; it must be a string literal.
void NotePictureChange(const char* source);
UInt64 GetPictureChangeCount();
// The source of the last bump (null before any).
const char* GetLastPictureChangeSource();

// Asks for the next frame to draw (the count is bumped too).
inline void RequestPictureFrame(const char* source)
{
    NotePictureChange(source);
}

// Bumps from this thread are ignored while one is open: engine-internal writes that are redone on
// every drawing of the same picture.
class PictureChangeMute
{
public:
    PictureChangeMute();
    ~PictureChangeMute();
    PictureChangeMute(const PictureChangeMute&) = delete;
    PictureChangeMute& operator=(const PictureChangeMute&) = delete;
};
