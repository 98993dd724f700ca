#pragma once
// The process's FreeType library, which every dynamic font's faces belong to. It allocates only
// through the engine's memory under the label Font (alignment 16), and an allocation the engine
// cannot serve fails inside FreeType as its own out-of-memory error. The Font class's initialise
// and clean-up callbacks start and stop it; everything runs on the main thread, without locks.
//   if (FT_Library library = GetFreeTypeLibrary()) FT_New_Memory_Face(library, ...);

#include "Runtime/Core/Kernel/BaseTypes.h"

struct FT_LibraryRec_;
struct FT_Bitmap_;

// The library; null before start-up, after a failed start-up and after shutdown.
FT_LibraryRec_* GetFreeTypeLibrary();

// A library over the engine's memory (a copy of the memory record lives with it): 0, or FreeType's
// error code (7, "unimplemented feature", when the record cannot be allocated, after logging
// "FT_Init_FreeType: cannot allocate memory manager").
int InitFreeTypeLibrary(FT_LibraryRec_** library);
// Releases a library made by InitFreeTypeLibrary and its memory record; null is accepted. Returns 0.
int DoneFreeTypeLibrary(FT_LibraryRec_* library);

// Starts the process's library, logging "Could not initialize FreeType" when that fails; stopping
// releases the scratch bitmap and the library. FreeType counts as started after a failed start
// too: stopping it then does nothing more.
void StartFreeType();
void StopFreeType();
bool IsFreeTypeStarted();

// The bitmap into which glyphs of other pixel modes are converted to 8-bit grey; made on first use
// and released when FreeType stops.
FT_Bitmap_* GetFreeTypeScratchBitmap();
