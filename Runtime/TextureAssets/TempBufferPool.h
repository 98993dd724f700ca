#pragma once
// The pool of temporary render textures: shadow maps, image-effect intermediates and grab-pass
// copies are borrowed by description and given back when their use ends. A given-back texture
// waits in the free list (stamped with the frame it came back in) and serves the next request
// with the same description; the per-frame ageing destroys those left unused for longer than the
// age given. Textures are kept by instance ID, so one destroyed elsewhere simply stops matching.
//
//   RenderTexture* copy = GetTempBufferPool()->GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDefault, 0, 1, 1);
//   ...
//   GetTempBufferPool()->ReleaseTempBuffer(copy);
//   GetTempBufferPool()->ReleaseStale(15);          // once a frame
//
// The engine creates the pool at start-up and destroys it at clean-up. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"

#include <functional>
#include <list>
#include <set>

class RenderTexture;

// Bits of GetTempBuffer's flags.
enum TempBufferFlags
{
    kTempBufferCube = 1 << 0,          // a cube map (square, power-of-two sides)
    kTempBufferNoCreate = 1 << 1,      // surfaces made on first use; contents disposable
    kTempBufferReadableDepth = 1 << 2, // the depth surface can be resolved into a texture
};

// sRGB modes of GetTempBuffer.
enum TempBufferSRGBMode
{
    kTempBufferSRGBWhenLinear = 0,
    kTempBufferSRGBNever = 1,
    kTempBufferSRGBAlways = 2,
};

struct TempBufferPool
{
    struct FreeEntry
    {
        SInt32 frameReturned;
        SInt32 textureInstanceID;
    };

    // A texture fitting the description, from the free list or new (named "TempBuffer <n> <w>x<h>",
    // hidden); null for an invalid request: anti-aliasing not 1, 2, 4 or 8, a cube of unequal or
    // non-power-of-two sides, or a camera-sized request (a side 0 or less: -n is the camera's size
    // divided by n, both sides taken from the camera) without a current camera or for a cube.
    // A failed creation still answers the texture; the caller checks.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, UInt32 flags, int sRGBMode,
                                 int antiAliasing);
    // Back to the free list; a texture not handed out (or given back twice) logs "Attempting to
    // release RenderTexture that were not gotten as a temp buffer". Null: nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // One ageing pass: the frame counter advances and free textures older than maxAge frames go.
    void ReleaseStale(int maxAge);
    // Destroys every texture of the pool, handed out or free.
    void ReleaseAll();

    std::list<FreeEntry, LabelledAllocator<FreeEntry, kMemPoolAlloc>> freeList;
    std::set<SInt32, std::less<SInt32>, LabelledAllocator<SInt32, kMemPoolAlloc>> inUse;
    SInt32 createdTextureCount = 0;
    SInt32 frameCounter = 0;
};

// Null before CreateTempBufferPool and after DestroyTempBufferPool.
TempBufferPool* GetTempBufferPool();
// A new empty record (one that existed goes first).
void CreateTempBufferPool();
// Frees the record's entries and the record; destroys no texture. Nothing to do without one.
void DestroyTempBufferPool();
