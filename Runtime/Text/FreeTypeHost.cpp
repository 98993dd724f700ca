/*
 * Creates and destroys FreeType libraries that allocate through the engine's memory functions, and
 * holds one of them for the whole process. InitFreeTypeLibrary stores each library in a fixed
 * table beside the memory record it was built on, and DoneFreeTypeLibrary uses that table to free
 * the record once the library is gone. StartFreeType and StopFreeType apply this pair to the
 * shared library, whose scratch bitmap has to be released before it.
 */
#include "Runtime/Text/FreeTypeHost.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

namespace FreeTypeHostDetail
{
constexpr size_t kFreeTypeAlignment = 16;

FT_Library s_Library = nullptr;
// The memory record of each library InitFreeTypeLibrary made (FreeType does not hand it back).
struct LibraryMemory
{
    FT_Library library;
    FT_Memory memory;
};
constexpr int kMaxLibraries = 16;
// A null library marks a free entry.
LibraryMemory s_LibraryMemories[kMaxLibraries] = {};
bool s_Started = false;
FT_Bitmap* s_ScratchBitmap = nullptr;

void* FreeTypeAlloc(FT_Memory, long size)
{
    return MallocWithLabel(size_t(size), kFreeTypeAlignment, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                           __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocWithLabel(block, size_t(newSize), kFreeTypeAlignment, kMemFont,
                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
} // namespace FreeTypeHostDetail

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return FreeTypeHostDetail::s_Library;
}

int InitFreeTypeLibrary(FT_LibraryRec_** library)
{
    using namespace FreeTypeHostDetail;
    *library = nullptr;
    // FreeType keeps this pointer and calls through it for the library's whole life, so the record
    // is allocated on the heap and not on the stack.
    FT_Memory memory =
        static_cast<FT_Memory>(MallocWithLabel(sizeof(FT_MemoryRec_), kFreeTypeAlignment, kMemFont,
                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Unimplemented_Feature;
    }
    memory->user = nullptr;
    memory->alloc = &FreeTypeAlloc;
    memory->free = &FreeTypeFree;
    memory->realloc = &FreeTypeRealloc;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        FreeWithLabel(memory, kMemFont);
        *library = nullptr;
        return error;
    }
    for (LibraryMemory& entry : s_LibraryMemories)
    {
        if (entry.library != nullptr)
            continue;
        entry = LibraryMemory{*library, memory};
        // FT_New_Library registers no modules; without this call the library would have no font
        // drivers and could open no face.
        FT_Add_Default_Modules(*library);
        return 0;
    }
    // More libraries than any use of the engine makes.
    FT_Done_Library(*library);
    FreeWithLabel(memory, kMemFont);
    *library = nullptr;
    return FT_Err_Too_Many_Drivers;
}

int DoneFreeTypeLibrary(FT_LibraryRec_* library)
{
    using namespace FreeTypeHostDetail;
    if (library == nullptr)
        return 0;
    // FT_Done_Library still frees through the memory record, so the record is released after it.
    // From here on the library pointer is only compared, not followed.
    FT_Done_Library(library);
    for (LibraryMemory& entry : s_LibraryMemories)
    {
        if (entry.library != library)
            continue;
        FreeWithLabel(entry.memory, kMemFont);
        entry = LibraryMemory{};
        break;
    }
    return 0;
}

void StartFreeType()
{
    using namespace FreeTypeHostDetail;
    if (InitFreeTypeLibrary(&s_Library) != 0)
        ErrorString("Could not initialize FreeType");
    s_Started = true;
}

void StopFreeType()
{
    using namespace FreeTypeHostDetail;
    if (s_ScratchBitmap != nullptr)
    {
        // FreeType frees the bitmap's pixels through the library's memory record, so this has to
        // happen while the library still exists.
        if (s_Library != nullptr)
            FT_Bitmap_Done(s_Library, s_ScratchBitmap);
        ORVEX_DELETE(s_ScratchBitmap, kMemFont);
        s_ScratchBitmap = nullptr;
    }
    if (s_Started)
        DoneFreeTypeLibrary(s_Library);
    s_Library = nullptr;
    s_Started = false;
}

bool IsFreeTypeStarted()
{
    return FreeTypeHostDetail::s_Started;
}

FT_Bitmap_* GetFreeTypeScratchBitmap()
{
    using namespace FreeTypeHostDetail;
    if (s_ScratchBitmap == nullptr)
    {
        s_ScratchBitmap = ORVEX_NEW(FT_Bitmap, kMemFont)();
        // Initialising only clears the structure: it needs no library and allocates no pixels.
        FT_Bitmap_Init(s_ScratchBitmap);
    }
    return s_ScratchBitmap;
}
