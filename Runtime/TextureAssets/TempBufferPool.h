#pragma once
// The process's record of temporary render textures: those handed out (by instance ID) and those
// given back, each with the frame it came back in, so that unused ones can be released after a
// while. The engine creates the record at start-up and destroys it at clean-up, after every
// texture of the pool is gone; handing textures out and ageing them belongs to the renderers.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <list>
#include <set>

struct TempBufferPool
{
    struct FreeEntry
    {
        SInt32 frameReturned;
        SInt32 textureInstanceID;
    };

    std::list<FreeEntry> freeList;
    std::set<SInt32> inUse;
    SInt32 createdTextureCount = 0;
    SInt32 frameCounter = 0;
};

// Null before CreateTempBufferPool and after DestroyTempBufferPool.
TempBufferPool* GetTempBufferPool();
// A new empty record (one that existed goes first).
void CreateTempBufferPool();
// Frees the record's entries and the record; destroys no texture. Nothing to do without one.
void DestroyTempBufferPool();
