#pragma once
// The immediate-mode GUI's draws of one frame, fingerprinted and, when asked, kept instead of drawn.
// A player that leaves out frames whose picture would not change runs the GUI's repaint with its
// draws recorded; when the fingerprint equals the one of the last drawn frame the frame is left
// out, else the cameras draw and the recorded GUI draws are replayed in their place, so the GUI's
// scripts still run once per frame. Every draw keeps the device state it was made with (the
// projection, view and world matrices, the viewport and the GUI clip matrix).
//
//   BeginGUIDrawPass(true);
//   repaint(0);                          // DrawGUITexture and DrawGUIText record
//   EndGUIDrawPass();
//   if (GetGUIDrawPassHash() != lastHash || GUIDrawPassDrewDirectly())
//       ... render the cameras, then ReplayGUIDraws(0);
//
// Without an open pass the draws are made as always and nothing is kept. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Texture;
namespace Orvex
{
class Material;
}

// The block-matrix slot of _GUIClipTextureMatrix among the device's built-in values.
constexpr int kGUIClipTextureMatrixSlot = 13;

// A pass that records keeps the draws (they are not made); one that does not only fingerprints
// them. A new pass drops what the one before kept.
void BeginGUIDrawPass(bool record);
void EndGUIDrawPass();
// A pass from construction to destruction (also when a repaint throws).
class GUIDrawPassScope
{
public:
    explicit GUIDrawPassScope(bool record) { BeginGUIDrawPass(record); }
    ~GUIDrawPassScope() { EndGUIDrawPass(); }
    GUIDrawPassScope(const GUIDrawPassScope&) = delete;
    GUIDrawPassScope& operator=(const GUIDrawPassScope&) = delete;
};
bool IsGUIDrawPassOpen();
bool IsRecordingGUIDraws();
// The fingerprint of the draws of the last pass, in their order.
UInt64 GetGUIDrawPassHash();
// The device drew something during the recording pass that did not come through the GUI's own
// draws (which cannot be replayed).
bool GUIDrawPassDrewDirectly();
int GetRecordedGUIDrawCount();
// Makes the recorded draws of that display in their order, each with its device state.
void ReplayGUIDraws(int display);

// The funnels' side. A texture draw: true when it is to be made now (no recording pass).
bool NoteGUITextureDraw(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right,
                        int top, int bottom, ColorRGBA32 color, Orvex::Material* material);
// A text draw: the replay function makes it again from the token the drawing side gave (what it
// kept of the text), the font and the rectangle; contentHash stands for what the text shows. True
// when it is to be made now.
typedef void (*GUITextReplay)(UInt32 token, SInt32 fontInstanceID, const Rectf& textRect);
bool NoteGUITextDraw(GUITextReplay replay, UInt32 token, SInt32 fontInstanceID, const Rectf& textRect,
                     UInt64 contentHash);
// Counts the passes begun: what a drawing side kept for the replays of an older pass is dropped.
UInt32 GetGUIDrawPassNumber();
// The display the next draws belong to.
void SetGUIDrawDisplay(int display);

// FNV-1a over bytes, continued from `hash` (start with kGUIDrawHashSeed).
constexpr UInt64 kGUIDrawHashSeed = 14695981039346656037ULL;
UInt64 HashGUIDrawBytes(UInt64 hash, const void* data, size_t size);
