/*
 * Turns serialized files into indented text. InspectFile tests for a bundle archive; an archive is
 * mounted so that its serialized files take the same path as a plain one. For an object, its raw
 * bytes are walked along a type tree, and the walker's callbacks drive FieldPrinter, whose stack
 * of open nodes decides whether a value gets a line or joins a gathered one. Text collects in an
 * InspectText, which passes it on in pieces if it has a stream. A file that cannot be opened gives
 * a reason and false; an object that cannot be read leaves a note.
 */
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"

#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/AssetBundleFileSystem.h"
#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/SerializedFile/TypeTreeDataWalker.h"

#include <cinttypes>
#include <cstring>
#include <vector>

namespace SerializedFileInspectorDetail
{
void AppendIndent(InspectText& text, int indent)
{
    text.AppendRepeated(size_t(indent) * 2, ' ');
}

// The words are printed as numbers, each padded to eight digits, so leading zeros survive and the
// result has a fixed 32 digits: a last word of 255 ends it in 000000ff.
std::string HexWords(const UInt32 words[4])
{
    return FormatString("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

// "GameObject (class 1)", or "class 999 (unknown to this engine)".
std::string ClassName(int classID)
{
    const char* name = ClassIDToString(classID);
    return name[0] != 0 ? FormatString("%s (class %d)", name, classID)
                        : FormatString("class %d (unknown to this engine)", classID);
}

// An array node does not count as a leaf even without children. BeginArray uses this to tell
// arrays of plain values from arrays of larger elements.
bool IsLeaf(TypeTreeIterator node)
{
    return !node.GetNode().m_IsArray && node.FirstChild().IsNull();
}

// Copied with memcpy because a field need not be aligned for T. On a little-endian machine the
// bytes 00 00 01 00 of a big-endian file would read as 65536; the swap makes them 256.
template<typename T>
T ReadValue(const UInt8* bytes, bool bigEndian)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    if (bigEndian)
        SwapEndianBytes(value);
    return value;
}

bool TypeIs(const char* type, const char* a, const char* b = nullptr, const char* c = nullptr)
{
    return std::strcmp(type, a) == 0 || (b != nullptr && std::strcmp(type, b) == 0) ||
           (c != nullptr && std::strcmp(type, c) == 0);
}

// A leaf value as text, by its type name and width.
std::string FormatValue(TypeTreeIterator node, const UInt8* bytes, bool bigEndian)
{
    // Width and name must both match before a value is read as a named type, so a known name with
    // another width is not read past its bytes. One and two byte leaves end in an unsigned
    // fallback; unmatched wider ones go on to the hex form, where a leaf of size 0 prints as a
    // bare 0x.
    const char* type = node.GetType();
    const SInt32 size = node.GetNode().m_ByteSize;
    if (size == 1 && TypeIs(type, "bool"))
        return bytes[0] != 0 ? "true" : "false";
    if (size == 1 && TypeIs(type, "SInt8"))
        return FormatString("%d", int(SInt8(bytes[0])));
    if (size == 1 && TypeIs(type, "char"))
        return bytes[0] >= 32 && bytes[0] < 127 ? FormatString("'%c'", bytes[0]) : FormatString("%u", bytes[0]);
    if (size == 1)
        return FormatString("%u", bytes[0]);
    if (size == 2 && TypeIs(type, "SInt16", "short"))
        return FormatString("%d", int(ReadValue<SInt16>(bytes, bigEndian)));
    if (size == 2)
        return FormatString("%u", unsigned(ReadValue<UInt16>(bytes, bigEndian)));
    // Nine significant digits tell any two floats apart, and 17 do so for the doubles below. %g
    // drops trailing zeros, so 0.5 still prints as 0.5.
    if (size == 4 && TypeIs(type, "float"))
        return FormatString("%.9g", double(ReadValue<float>(bytes, bigEndian)));
    if (size == 4 && TypeIs(type, "int", "SInt32"))
        return FormatString("%d", ReadValue<SInt32>(bytes, bigEndian));
    if (size == 4 && TypeIs(type, "unsigned int", "UInt32"))
        return FormatString("%u", ReadValue<UInt32>(bytes, bigEndian));
    if (size == 8 && TypeIs(type, "double"))
        return FormatString("%.17g", ReadValue<double>(bytes, bigEndian));
    if (size == 8 && TypeIs(type, "SInt64", "long long"))
        return FormatString("%" PRId64, ReadValue<SInt64>(bytes, bigEndian));
    if (size == 8 && TypeIs(type, "UInt64", "unsigned long long", "FileSize"))
        return FormatString("%" PRIu64, ReadValue<UInt64>(bytes, bigEndian));
    // Anything else as its bytes in stored order.
    std::string hex = "0x";
    for (SInt32 i = 0; i < size && i < 32; ++i)
        hex += FormatString("%02x", bytes[i]);
    return size > 32 ? hex + "..." : hex;
}

// The limit counts characters of the value, so escapes can make the result longer. Bytes from 128
// up pass through unchanged, which keeps UTF-8 readable. With a limit of 3, abcdef gives "abc"...
// (6 characters), the number being the full length.
std::string QuoteString(const std::string& value, int limit)
{
    std::string quoted = "\"";
    for (size_t i = 0; i < value.size() && i < size_t(limit); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"' || c == '\\')
            quoted += FormatString("\\%c", c);
        else if (c == '\n')
            quoted += "\\n";
        else if (c < 32 || c == 127)
            quoted += FormatString("\\x%02x", c);
        else
            quoted += char(c);
    }
    quoted += "\"";
    if (value.size() > size_t(limit))
        quoted += FormatString("... (%zu characters)", value.size());
    return quoted;
}

// Prints fields as the walker meets them. Strings, references and arrays of plain values are
// gathered and printed on one line each; everything else gets a line per field, indented by
// nesting. Arrays of other elements show their first elements; once the object's lines are used
// up, arrays are stepped over unseen.
class FieldPrinter : public TypeTreeDataVisitor
{
public:
    // Text and options are held by reference and must outlive the printer. The line budget is for
    // one object, which is why DescribeObject makes a new printer each time.
    FieldPrinter(InspectText& text, int indent, bool bigEndian, const InspectOptions& options)
        : m_Text(text), m_Indent(indent), m_BigEndian(bigEndian), m_Options(options),
          m_LinesLeft(options.objectLineLimit)
    {
    }

    // Decides how the node's contents will be printed before they arrive. The gathering test has
    // to come before the type tests, or a string or reference nested in a gathered value would
    // start a line of its own.
    void BeginComposite(TypeTreeIterator node, int depth) override
    {
        Frame frame;
        // Taken whatever the kind, because TakeLabel also clears the pending element index. Left
        // in place, the index would name the first field inside the element instead.
        frame.label = TakeLabel(node);
        // The object itself: its fields are the lines.
        if (depth == 0)
            frame.kind = Frame::kObject;
        else if (IsGathering())
            frame.kind = Frame::kGatherInside;
        else if (TypeIs(node.GetType(), "string"))
            frame.kind = Frame::kString;
        else if (std::strncmp(node.GetType(), "PPtr<", 5) == 0)
            frame.kind = Frame::kReference;
        else if (node.FirstChild().GetNode().m_IsArray && node.FirstChild().Next().IsNull())
            frame.kind = Frame::kArrayHolder;
        else
        {
            // Prints the heading now and the fields one level deeper; EndComposite takes the level
            // back for this kind alone. A node whose single child is an array was caught above and
            // leaves its line to BeginArray.
            frame.kind = Frame::kComposite;
            Line(frame.label);
            ++m_Indent;
        }
        m_Frames.push_back(frame);
    }

    void EndComposite(TypeTreeIterator, int) override
    {
        const Frame frame = m_Frames.back();
        m_Frames.pop_back();
        if (frame.kind == Frame::kString)
            Line(frame.label + " = " + QuoteString(frame.gathered, m_Options.stringLimit));
        else if (frame.kind == Frame::kReference)
            Line(frame.label + " = {file " + frame.fileID + ", path " + frame.pathID + "}");
        else if (frame.kind == Frame::kComposite)
            --m_Indent;
    }

    bool BeginArray(TypeTreeIterator node, SInt32 count, UInt8*, int) override
    {
        // A refused array gets no frame; an accepted one gets exactly one, which EndArray pops.
        if (m_LinesLeft <= 0)
            return false;
        Frame frame;
        frame.count = count;
        if (IsGathering())
            frame.kind = Frame::kGatherInside;
        else
        {
            // An array held by a container field ("vector", "map") is printed under its label.
            const bool held = !m_Frames.empty() && m_Frames.back().kind == Frame::kArrayHolder;
            // The holder's label has already used up an element index, so a vector inside an array
            // prints as [0] (vector) and not under the name of its inner array node.
            frame.label = held ? m_Frames.back().label : TakeLabel(node);
            // An array node's first child is its count and the second its element. Without a
            // second child the iterator is null and the array is printed element by element.
            TypeTreeIterator element = node.FirstChild().IsNull() ? TypeTreeIterator() : node.FirstChild().Next();
            if (!element.IsNull() && IsLeaf(element))
                frame.kind = Frame::kValueArray;
            else
            {
                frame.kind = Frame::kElementArray;
                Line(frame.label + FormatString(" = %d element%s", count, count == 1 ? "" : "s"));
                ++m_Indent;
            }
        }
        m_Frames.push_back(frame);
        return true;
    }

    void EndArray(TypeTreeIterator, int) override
    {
        const Frame frame = m_Frames.back();
        m_Frames.pop_back();
        if (frame.kind == Frame::kValueArray)
        {
            std::string line = frame.label + FormatString(" = %d element%s", frame.count, frame.count == 1 ? "" : "s");
            if (frame.count > 0)
            {
                line += ": [" + frame.gathered + "]";
                if (frame.count > m_Options.arrayValueLimit)
                    line += FormatString(" ... (%d more)", frame.count - m_Options.arrayValueLimit);
            }
            Line(line);
        }
        else if (frame.kind == Frame::kElementArray)
        {
            // shown counts the elements BeginElement let through, so those refused by the index
            // limit and those refused for lack of lines are both in this number.
            if (frame.count > frame.shown)
                Line(FormatString("... (%d more element%s)", frame.count - frame.shown,
                                  frame.count - frame.shown == 1 ? "" : "s"));
            --m_Indent;
        }
    }

    bool BeginElement(TypeTreeIterator, SInt32 index, int) override
    {
        if (m_Frames.empty() || m_Frames.back().kind != Frame::kElementArray)
            return true;
        Frame& array = m_Frames.back();
        // Indexes start at 0, so a limit of 32 lets [0] to [31] through. Arrays of plain values
        // never get here; Value applies their limit.
        if (index >= m_Options.arrayElementLimit || m_LinesLeft <= 0)
            return false;
        array.shown = index + 1;
        m_ElementLabel = FormatString("[%d]", index);
        return true;
    }

    void Value(TypeTreeIterator node, UInt8* bytes, int depth) override
    {
        // An object of a class without fields: its tree is the root alone, and it has no lines.
        if (depth == 0)
            return;
        // The value belongs to the nearest frame that gathers it, if any.
        Frame* gatherer = nullptr;
        // Goes down from the top of the stack to the first frame that is not kGatherInside. For a
        // character that is its string, past the string's inner array. If it is an object, a
        // composite or an element array, the switch falls to its default and the value gets its
        // own line.
        for (size_t i = m_Frames.size(); i-- > 0 && gatherer == nullptr;)
        {
            if (m_Frames[i].kind != Frame::kGatherInside)
                gatherer = &m_Frames[i];
        }
        if (gatherer != nullptr)
        {
            switch (gatherer->kind)
            {
                case Frame::kString: gatherer->gathered += char(bytes[0]); return;
                // Just the file ID is told by its name; another value in a reference is taken as
                // the path ID. Both start as "?" in case the tree lacks them.
                case Frame::kReference:
                    (std::strcmp(node.GetName(), "m_FileID") == 0 ? gatherer->fileID : gatherer->pathID) =
                        FormatValue(node, bytes, m_BigEndian);
                    return;
                case Frame::kValueArray:
                    if (gatherer->shown < m_Options.arrayValueLimit)
                    {
                        gatherer->gathered += (gatherer->shown > 0 ? ", " : "") + FormatValue(node, bytes, m_BigEndian);
                        ++gatherer->shown;
                    }
                    return;
                default: break;
            }
        }
        Line(TakeLabel(node) + " = " + FormatValue(node, bytes, m_BigEndian));
    }

private:
    // One entry per open composite or array, pushed at its begin and popped at its end. gathered
    // serves strings and value arrays, fileID and pathID serve references, count and shown serve
    // arrays.
    struct Frame
    {
        enum Kind
        {
            kObject,
            kComposite,
            kArrayHolder,
            kString,
            kReference,
            kValueArray,
            kElementArray,
            kGatherInside, // a node inside a gathered value
        };
        Kind kind = kComposite;
        std::string label;
        std::string gathered;
        std::string fileID = "?";
        std::string pathID = "?";
        SInt32 count = 0;
        int shown = 0;
    };

    // The innermost frame is enough to look at, because a node opened inside a gathering frame
    // becomes kGatherInside itself and so hands the state down.
    bool IsGathering() const
    {
        if (m_Frames.empty())
            return false;
        const Frame::Kind kind = m_Frames.back().kind;
        return kind == Frame::kString || kind == Frame::kReference || kind == Frame::kValueArray ||
               kind == Frame::kGatherInside;
    }

    // "name (type)", or "[index] (type)" for an array element.
    std::string TakeLabel(TypeTreeIterator node)
    {
        std::string name = m_ElementLabel.empty() ? std::string(node.GetName()) : m_ElementLabel;
        m_ElementLabel.clear();
        return name + " (" + node.GetType() + ")";
    }

    void Line(const std::string& line)
    {
        if (m_LinesLeft <= 0)
            return;
        AppendIndent(m_Text, m_Indent);
        // The last line of the budget goes to the notice and not to the field: with a limit of 3,
        // two lines print and the third says that the rest is missing. Later calls return above,
        // so the notice appears once per object.
        if (--m_LinesLeft == 0)
        {
            m_Text += "... (the rest of the object is not shown)\n";
            return;
        }
        m_Text += line;
        m_Text += '\n';
    }

    InspectText& m_Text;
    int m_Indent;
    bool m_BigEndian;
    const InspectOptions& m_Options;
    int m_LinesLeft;
    std::vector<Frame> m_Frames;
    std::string m_ElementLabel;
};

// The nodes lie flat in one list with their depth in m_Level, so a plain loop prints the nesting
// without recursion.
void DescribeTypeTree(const TypeTree& tree, InspectText& text, int indent)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& stored = node.GetNode();
        AppendIndent(text, indent + stored.m_Level);
        text += FormatString("%s (%s)", node.GetName(), node.GetType());
        text += stored.m_ByteSize >= 0
                    ? FormatString(" %d byte%s", stored.m_ByteSize, stored.m_ByteSize == 1 ? "" : "s")
                    : std::string(" variable size");
        if (stored.m_IsArray)
            text += ", array";
        if (stored.m_Version != 1)
            text += FormatString(", version %d", stored.m_Version);
        if (stored.m_MetaFlag & TypeTreeNode::kAlignAfterFlag)
            text += ", aligned after";
        text += '\n';
    }
}

void DescribeObject(SerializedFile& file, const ObjectInfo& info, const InspectOptions& options, InspectText& text)
{
    // byteStart counts from the start of the serialized file, so the start offset is added to give
    // a position in the file that was opened: 4096 in one that begins at 1000 prints as 5096.
    text += FormatString("  path %" PRId64 ": %s, %u bytes at %u\n", info.pathID, ClassName(info.classID).c_str(),
                         info.byteSize, file.GetStartOffset() + info.byteStart);
    // A negative index means no script. Otherwise it picks from the list that
    // DescribeSerializedFile numbers from 0.
    if (info.scriptTypeIndex >= 0)
    {
        const ScriptTypeReference& script = file.GetScriptTypes()[size_t(info.scriptTypeIndex)];
        text += FormatString("    script: file %d, path %" PRId64 "\n", script.fileIndex, script.pathID);
    }
    dynamic_array<UInt8> bytes(kMemSerialization);
    if (!file.ReadObjectData(info.pathID, bytes))
    {
        text += "    (its data could not be read)\n";
        return;
    }
    TypeTree engineTree(kMemTypeTree);
    // A stored tree comes first because it goes with the data, while this engine's layout of the
    // class may differ. engineTree is declared outside the branch since tree may point to it until
    // the walk ends.
    const TypeTree* tree = file.GetTypeTreeOfObject(info.pathID);
    if (tree == nullptr)
    {
        if (!GenerateTypeTreeOfClass(info.classID, engineTree))
        {
            text += "    (no type tree is stored and this engine does not know the class)\n";
            return;
        }
        tree = &engineTree;
        text += "    (no type tree is stored: read with this engine's layout)\n";
    }
    // Level 2 gives the fields four spaces, two more than the object's heading. The bytes are
    // still in the file's order, so both the walker and the printer are told which one that is.
    FieldPrinter printer(text, 2, file.GetHeader().bigEndian, options);
    size_t used = 0;
    // Fields are printed during the walk, so those read before a failure stay in the text and this
    // note follows them.
    if (!WalkTypeTreeData(tree->Root(), bytes.data(), bytes.size(), file.GetHeader().bigEndian, printer, &used))
    {
        text += "    (the data ends before the type tree does: it does not follow the tree)\n";
        return;
    }
    if (used < bytes.size())
        text += FormatString("    (%zu bytes after the described fields)\n", bytes.size() - used);
}
} // namespace SerializedFileInspectorDetail

void DescribeSerializedFile(SerializedFile& file, const InspectOptions& options, InspectText& text)
{
    using namespace SerializedFileInspectorDetail;
    const SerializedFileHeader& header = file.GetHeader();
    text += FormatString("Serialized file %s\n", file.GetPath().c_str());
    if (file.GetStartOffset() != 0)
        text += FormatString("  at offset %u\n", file.GetStartOffset());
    text += FormatString("  version %u, %s, metadata %u bytes, file %u bytes, data at %u\n", header.version,
                         header.bigEndian ? "big-endian" : "little-endian", header.metadataSize, header.fileSize,
                         header.dataOffset);
    if (header.version >= 7)
        text += "  engine version " + QuoteString(header.engineVersion, 200) + "\n";
    if (header.version >= 8)
        text += FormatString("  target platform %d\n", header.targetPlatform);
    text += header.hasTypeTrees ? "  type trees stored\n" : "  no type trees\n";
    if (file.GetFlags() & kSerializedFileBuiltinResources)
        text += "  built-in resources\n";

    text += FormatString("Types (%zu)\n", file.GetTypes().size());
    for (const auto& entry : file.GetTypes())
    {
        const SerializedType& type = entry.second;
        // Negative type IDs belong to script types, which are told apart by their script ID and
        // not by a class name.
        if (entry.first < 0)
            text += FormatString("  type %d: script %s", entry.first, HexWords(type.scriptID).c_str());
        else
        {
            const char* name = ClassIDToString(entry.first);
            text += FormatString("  type %d: %s", entry.first, name[0] != 0 ? name : "unknown to this engine");
        }
        text += ", hash " + HexWords(type.typeHash) + "\n";
        if (options.typeTrees && type.typeTree != nullptr)
            DescribeTypeTree(*type.typeTree, text, 2);
    }

    text += FormatString("Externals (%zu)\n", file.GetExternalCount());
    for (size_t i = 0; i < file.GetExternalCount(); ++i)
    {
        const ExternalReference& external = file.GetExternal(i);
        // Numbered from 1 because file 0 in a reference is this file itself: {file 1, path 5}
        // points into the first entry here.
        text += FormatString("  %zu: %s", i + 1, QuoteString(external.pathName, 1024).c_str());
        if (external.guid.IsValid())
            text += FormatString(", GUID %s", HexWords(external.guid.data).c_str());
        if (external.type != 0)
            text += FormatString(", type %d", external.type);
        text += '\n';
    }

    if (!file.GetScriptTypes().empty())
    {
        text += FormatString("Script types (%zu)\n", file.GetScriptTypes().size());
        for (size_t i = 0; i < file.GetScriptTypes().size(); ++i)
        {
            const ScriptTypeReference& script = file.GetScriptTypes()[i];
            text += FormatString("  %zu: file %d, path %" PRId64 "\n", i, script.fileIndex, script.pathID);
        }
    }

    text += FormatString("Objects (%zu)\n", file.GetObjects().size());
    if (!options.objects)
        return;
    for (const ObjectInfo& info : file.GetObjects())
    {
        // A path ID that no object has prints nothing and is not reported as a failure.
        if (options.onlyPathID == 0 || options.onlyPathID == info.pathID)
            DescribeObject(file, info, options, text);
    }
}

bool InspectSerializedFile(const std::string& path, const InspectOptions& options, InspectText& text,
                           UInt32 startOffset, SInt64 length)
{
    if (!IsFileCreated(path))
    {
        text += FormatString("%s: no such file\n", path.c_str());
        return false;
    }
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    const int result = file->Open(path, nullptr, kSerializedFileBlockSize, 0, startOffset, length);
    if (result == kSerializedFileOpened)
        DescribeSerializedFile(*file, options, text);
    else
        text += FormatString("%s: not a serialized file this engine can read: %s\n", path.c_str(),
                             file->GetOpenError().c_str());
    // Released on both outcomes, and after the description or the error text was taken from it.
    SerializedFile::Release(file);
    return result == kSerializedFileOpened;
}

bool InspectBundleArchive(const std::string& path, const InspectOptions& options, InspectText& text)
{
    // The name under which the archive's nodes are mounted for the time of the inspection.
    const char* const kMountName = "orvex-inspect/";
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Open(path.c_str(), 0) != kArchiveOK)
    {
        reader->Release();
        text += FormatString("%s: not a bundle archive this engine can read\n", path.c_str());
        return false;
    }
    // A streamed archive lists its files at the start of its stream: reading that far lists them.
    dynamic_array<UInt8> buffer(kMemFile);
    buffer.resize_uninitialized(65536);
    UInt64 bytesRead = 0;
    // The bytes read are thrown away; reading just moves the stream on, 64 KB at a time, until the
    // directory is known. A failed read or one of 0 bytes ends the loop too, so a truncated
    // archive cannot keep it running.
    for (UInt64 position = 0; !reader->IsDirectoryReady() &&
                              reader->Read(position, buffer.size(), buffer.data(), &bytesRead) && bytesRead > 0;
         position += bytesRead)
    {
    }
    const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
    text += FormatString("Bundle archive %s\n  %zu node%s\n", path.c_str(), nodes.size(), nodes.size() == 1 ? "" : "s");
    for (const ArchiveNode& node : nodes)
    {
        text += FormatString("  %s: %" PRIu64 " bytes at %" PRIu64 "%s\n", node.path.c_str(), node.size, node.offset,
                             (node.flags & kArchiveNodeSerializedFile) ? ", serialized file" : "");
    }
    // Set before mounting because the paths built below rely on it: a node CAB-sample is opened as
    // archive:/orvex-inspect/CAB-sample.
    reader->SetName(kMountName);
    bool readable = GetAssetBundleFileSystem().MountArchive(reader);
    for (const ArchiveNode& node : nodes)
    {
        if (!(node.flags & kArchiveNodeSerializedFile))
            continue;
        text += '\n';
        // &= makes the call whatever readable holds, so a file that fails does not keep the later
        // ones from being described, yet one failure makes the result false.
        readable &= InspectSerializedFile(std::string("archive:/") + kMountName + node.path.c_str(), options, text);
    }
    // Undone in reverse: the file system lets go of the reader before it is closed and released.
    // nodes refers into the reader and must not be used after this.
    GetAssetBundleFileSystem().UnmountArchive(reader);
    reader->Close();
    reader->Release();
    return readable;
}

bool InspectFile(const std::string& path, const InspectOptions& options, InspectText& text)
{
    bool isArchive = false;
    {
        // The inner scope ends the accessor before the file is opened again. A file that cannot be
        // opened leaves isArchive false, so InspectSerializedFile gets to report the reason.
        FileAccessor file;
        isArchive = file.Open(path, kFilePermissionRead) && IsBundleArchive(file);
    }
    return isArchive ? InspectBundleArchive(path, options, text) : InspectSerializedFile(path, options, text);
}

bool InspectFile(const std::string& path, const InspectOptions& options, std::string& text)
{
    // Has no stream, so nothing is flushed away. The text is appended on failure as well, because
    // it then holds the reason.
    InspectText gathered;
    const bool inspected = InspectFile(path, options, gathered);
    text += gathered.Text();
    return inspected;
}

bool InspectSerializedFile(const std::string& path, const InspectOptions& options, std::string& text)
{
    InspectText gathered;
    const bool inspected = InspectSerializedFile(path, options, gathered);
    text += gathered.Text();
    return inspected;
}

namespace SerializedFileInspectorDetail
{
// Gathered text goes to the stream in pieces of about this size.
constexpr size_t kInspectTextFlushSize = 64 * 1024;
} // namespace SerializedFileInspectorDetail

void InspectText::AppendRepeated(size_t count, char c)
{
    m_Text.append(count, c);
    if (m_Stream != nullptr && m_Text.size() >= SerializedFileInspectorDetail::kInspectTextFlushSize)
        Flush();
}

// The += operators end here. A piece is appended whole and the size checked afterwards, so with a
// stream less than 64 KB is held between calls, while without one the text grows with the
// description.
InspectText& InspectText::Add(const char* text, size_t length)
{
    m_Text.append(text, length);
    if (m_Stream != nullptr && m_Text.size() >= SerializedFileInspectorDetail::kInspectTextFlushSize)
        Flush();
    return *this;
}

void InspectText::Flush()
{
    // Without a stream the text must stay, since Text() is then the result. With one it is cleared
    // after writing so that it does not go out twice; the destructor calls this for the last
    // piece.
    if (m_Stream == nullptr || m_Text.empty())
        return;
    std::fwrite(m_Text.data(), 1, m_Text.size(), m_Stream);
    m_Text.clear();
}
