#pragma once
// The player data archive ("data.orvex3d" of the data folder) in front of the local disk: once it
// is mounted, every path no mounted handler claims is looked up in the archive first and on disk
// second. The archive stays mounted until the runtime shuts down.
//   MountPlayerDataArchive(dataFolder.c_str(), AppendPathName(dataFolder, "data.orvex3d").c_str());

// Mounts the archive over the mount prefix (the data folder). False, quietly, when the archive
// file does not exist; false with a console line when one is already mounted ("Player data archive
// is already mounted!") or it cannot be opened ("Failed to install Player data archive: <path>!").
bool MountPlayerDataArchive(const char* mountPrefix, const char* archivePath);

// Puts the local disk back as the default handler and closes the archive; nothing when none is
// mounted. Runs by itself when the runtime shuts down.
void UnmountPlayerDataArchive();
