#pragma once
// Describes what a serialized file holds as readable text: its header, its types with their type
// trees, the files it refers to, its script types and every object with its fields and values,
// read along the stored type tree (or the running engine's, for files without trees). A bundle
// archive is described node by node, each serialized file inside it in full. Long arrays show
// their first elements, and an object its first lines, then say how much more there is.
//   std::string text;
//   if (!InspectFile("Data/level0", InspectOptions(), text)) ...   // text says why
//   InspectText out(stdout);                                      // printed as it is made
//   InspectFile("Data/level0", InspectOptions(), out);
//
// Example of an object:
//   path 2: Transform (class 4), 68 bytes at 4112
//     m_GameObject (PPtr<GameObject>) = {file 0, path 1}
//     m_LocalPosition (Vector3f)
//       x (float) = 0
//       ...
//     m_Children (vector) = 0 elements

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstdio>
#include <string>

class SerializedFile;

struct InspectOptions
{
    bool typeTrees = true;
    bool objects = true;
    // Only this object (when objects are shown); 0 for all.
    SInt64 onlyPathID = 0;
    // Values of arrays of plain values shown before "... (n more)", and elements of other arrays
    // before "... (n more elements)".
    int arrayValueLimit = 32;
    int arrayElementLimit = 32;
    // Lines of one object's fields shown before "... (the rest of the object is not shown)".
    int objectLineLimit = 10000;
    // Characters of a string shown before "...".
    int stringLimit = 200;
};

// Where a description goes: gathered in a string, or written to a stream every few kilobytes, so
// that describing a file of any size takes no more memory than that.
class InspectText
{
public:
    // Gathered; see Text.
    InspectText() : m_Stream(nullptr) {}
    explicit InspectText(std::FILE* stream) : m_Stream(stream) {}
    ~InspectText() { Flush(); }
    InspectText(const InspectText&) = delete;
    InspectText& operator=(const InspectText&) = delete;

    InspectText& operator+=(const std::string& text) { return Add(text.data(), text.size()); }
    InspectText& operator+=(const char* text) { return Add(text, std::char_traits<char>::length(text)); }
    InspectText& operator+=(char c) { return Add(&c, 1); }
    void AppendRepeated(size_t count, char c);

    // What was gathered; without a stream, everything.
    const std::string& Text() const { return m_Text; }
    void Flush();

private:
    InspectText& Add(const char* text, size_t length);

    std::FILE* m_Stream;
    std::string m_Text;
};

// Appends the description of an opened file.
void DescribeSerializedFile(SerializedFile& file, const InspectOptions& options, InspectText& text);

// Opens the file (a byte range of it with a start offset and a length, -1 for the rest) and
// appends its description; false, with the reason appended, when it cannot be opened.
bool InspectSerializedFile(const std::string& path, const InspectOptions& options, InspectText& text,
                           UInt32 startOffset = 0, SInt64 length = -1);
bool InspectSerializedFile(const std::string& path, const InspectOptions& options, std::string& text);

// A bundle archive's nodes, and each serialized file among them, read through "archive:/" while
// the archive is mounted there; false when the archive cannot be read or a file in it cannot.
bool InspectBundleArchive(const std::string& path, const InspectOptions& options, InspectText& text);

// A bundle archive or a serialized file, whichever the file is.
bool InspectFile(const std::string& path, const InspectOptions& options, InspectText& text);
bool InspectFile(const std::string& path, const InspectOptions& options, std::string& text);
