#pragma once
// Whether a limit on the process's address space (RLIMIT_AS, set by `ulimit -v` or `prlimit --as`)
// still leaves room for a number of bytes. Libraries that cannot survive failing to get memory (the
// OpenGL ES driver's compiler, its thread starts) are asked to do such work only with the room.

#include <cstddef>

// True without a limit; with one, true when that many bytes can still be mapped (the room is
// reserved for a moment, never touched).
bool AddressSpaceHasRoomFor(size_t bytes);
