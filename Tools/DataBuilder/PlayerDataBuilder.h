#pragma once
// Makes the player's data folder from a data description: every described object is made as an
// engine object of its class, given the described field values, read back and written by the
// engine's own serialization. The game's files go into the player data archive "data.orvex3d"
// (LZ4 blocks); the built-in resource files lie beside it, where the player looks for them
// ("orvex default resources", "Resources/orvex_builtin_extra").
//   DataDescription description;
//   if (!ReadDataDescriptions({"Data"}, description, error) ||
//       !BuildPlayerData(description, PlayerDataBuildOptions{"build/default/bin/Data"}, error)) ...
//
// Besides the format, the build checks what the player relies on: every global manager in
// "globalgamemanagers" sits at local identifier slot + 1 and is of its slot's class; the PreloadData
// of "globalgamemanagers.assets" is at local identifier 1; references lead to described objects of
// fitting classes; each class keeps the values as described (a value the class drops or changes,
// such as a build's authentication token, fails the build; the elements of a set, such as the
// MonoManager's scripts, may come back in the set's own order).

#include <string>
#include <vector>

struct DataDescription;

struct PlayerDataBuildOptions
{
    std::string outputFolder;
    // False: every file is written loose into the folder, and no archive.
    bool archive = true;
    // Folders whose files are copied as they are into the data folder's "Raw" folder (the files
    // the application opens itself, such as its offline map), keeping their relative paths; a later
    // folder's file replaces an earlier one's of the same path.
    std::vector<std::string> rawFolders{};
};

// Parses the description files; a folder stands for its "*.desc" files in name order. False with
// "<file>:<line>: <problem>" (or the unreadable file) in error.
bool ReadDataDescriptions(const std::vector<std::string>& inputs, DataDescription& description, std::string& error);

// Writes the data folder. The object model must be started (classes registered); the build uses a
// persistent manager of its own and destroys every object it made. Files of an earlier build that
// the new one replaces by the other placement (loose or archived) are removed.
bool BuildPlayerData(const DataDescription& description, const PlayerDataBuildOptions& options, std::string& error);
