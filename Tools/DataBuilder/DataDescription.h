#pragma once
// The data description: the readable text from which orvex-databuild makes the player's data
// folder. It reads like orvex-inspect's output: a serialized file, its objects by path ID and
// class, and under each object the fields to set, by their type-tree names; every field not named
// keeps the class's default.
//
//   # Comments are whole lines starting with '#'. Indentation (spaces) gives the nesting.
//   Serialized file "globalgamemanagers"
//     path 11: BuildSettings
//       scenes (vector) = 1 element
//         [0] (string) = "level0"
//       m_GraphicsAPIs = 2 elements: [16, 8]
//     path 13: ResourceManager (class 147)
//       m_Container = 1 element
//         [0]
//           first = "Error"
//           second = {file "Library/orvex default resources", path 17}
//
// Values: numbers, true/false, 'c' for a char, 0x<hex bytes> for other leaf types, "text" with
// the escapes \" \\ \n \t \xNN, references {path N} (this file; {path 0} is none), {file 0, path N}
// or {file "<file>", path N}, arrays "N elements", whose elements follow as "[i]" lines or,
// for plain values, inline as ": [a, b, c]", and for arrays of bytes the bytes of a file,
// contents of "<file>" (a relative path is taken from the description's folder). A "(type)" after a name must match the
// field's type;
// "(class N)" after a class must match its ID. Unlisted elements keep their default (or a zero
// value beyond the default's count).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>
#include <vector>

struct DescriptionReference
{
    enum Kind
    {
        kSameFile,   // {path N} or {file 0, path N}
        kNamedFile,  // {file "name", path N}
        kFileNumber, // {file K, path N} with K > 0: a number of an inspected file's externals
    };
    Kind kind = kSameFile;
    std::string fileName;
    SInt32 fileNumber = 0;
    SInt64 pathID = 0;
};

struct DescriptionField
{
    enum ValueKind
    {
        kNoValue, // a composite whose fields follow
        kScalar,  // a number, bool, char or hex bytes, as written
        kString,
        kReference,
        kElementCount, // "N elements"
        kFileContents, // contents of "<file>": text holds the file's path
    };

    int line = 0;
    std::string name;     // empty for an array element
    SInt32 index = -1;    // the element index of an "[i]" line
    std::string typeName; // the "(type)" given, else empty
    ValueKind kind = kNoValue;
    std::string scalar;
    std::string text;
    DescriptionReference reference;
    SInt32 count = 0;
    bool hasValueList = false;
    std::vector<std::string> valueList; // the values of ": [a, b, c]" as written
    std::vector<DescriptionField> children;

    // "name" or "[i]".
    std::string Label() const;
};

struct DescriptionObject
{
    int line = 0;
    SInt64 pathID = 0;
    std::string className;
    SInt32 statedClassID = -1; // the "(class N)" given, else -1
    std::vector<DescriptionField> fields;
};

struct DescriptionFile
{
    std::string source; // the description file it comes from, for messages
    int line = 0;
    std::string pathName; // the name the engine knows the serialized file by
    std::vector<DescriptionObject> objects;
};

struct DataDescription
{
    std::vector<DescriptionFile> files;
};

// Appends the files of one description text. False, with "<source>:<line>: <what is wrong>" in
// error, at the first line that does not follow the format.
bool ParseDataDescription(const std::string& text, const std::string& source, DataDescription& description,
                          std::string& error);
