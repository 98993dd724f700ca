#pragma once
// Describes what a serialized file holds as readable text: its header, its types with their type
// trees, the files it refers to, its script types and every object with its fields and values,
// read along the stored type tree (or the running engine's, for files without trees). A bundle
// archive is described node by node, each serialized file inside it in full.
//   std::string text;
//   if (!InspectFile("Data/level0", InspectOptions(), text)) ...   // text says why
//
// Example of an object:
//   path 2: Transform (class 4), 68 bytes at 4112
//     m_GameObject (PPtr<GameObject>) = {file 0, path 1}
//     m_LocalPosition (Vector3f)
//       x (float) = 0
//       ...
//     m_Children (vector) = 0 elements

#include "Runtime/Core/BaseTypes.h"

#include <string>

class SerializedFile;

struct InspectOptions
{
    bool typeTrees = true;
    bool objects = true;
    // Only this object (when objects are shown); 0 for all.
    SInt64 onlyPathID = 0;
    // Values of arrays of plain values shown before "... (n more)".
    int arrayValueLimit = 32;
    // Characters of a string shown before "...".
    int stringLimit = 200;
};

// Appends the description of an opened file.
void DescribeSerializedFile(SerializedFile& file, const InspectOptions& options, std::string& text);

// Opens the file (a byte range of it with a start offset and a length, -1 for the rest) and
// appends its description; false, with the reason appended, when it cannot be opened.
bool InspectSerializedFile(const std::string& path, const InspectOptions& options, std::string& text,
                           UInt32 startOffset = 0, SInt64 length = -1);

// A bundle archive's nodes, and each serialized file among them, read through "archive:/" while
// the archive is mounted there; false when the archive cannot be read or a file in it cannot.
bool InspectBundleArchive(const std::string& path, const InspectOptions& options, std::string& text);

// A bundle archive or a serialized file, whichever the file is.
bool InspectFile(const std::string& path, const InspectOptions& options, std::string& text);
