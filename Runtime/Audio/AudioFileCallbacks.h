#pragma once
// The mixer opens sound files through these callbacks. Names come from loaded data (a clip's
// resource path), so they are resolved only inside the data folder: an absolute name, a ".." step
// or a link that leads out of the folder is refused as a missing file.

#include "Platform/FMOD/fmod.h"

#include <string>

// The folder sound resources are read from; empty refuses every name.
void SetAudioDataFolder(const std::string& folder);
const std::string& GetAudioDataFolder();

// The file a resource name stands for, or false when it lies outside the data folder.
bool ResolveAudioResourcePath(const char* name, std::string& path);

FMOD_RESULT FMODFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT FMODFileClose(void* handle, void* userdata);
FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT FMODFileSeek(void* handle, unsigned int pos, void* userdata);
