/*
 * Writes one serialized file again in another layout. ParseArguments fills the layout and notes
 * which choices were given; Convert takes the others from the input's header, then hands
 * externals, script types, types and objects to a SerializedFileWriter. Type trees come from the
 * input or, failing that, from the engine, and they also drive the byte swapping of big-endian
 * input. A step that fails ends the conversion with a message.
 */
#include "Tools/SerializedFileTool/Commands/WriteCommand.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/SerializedFile/TypeTreeDataWalker.h"

#include <cinttypes>
#include <cstdlib>
#include <map>
#include <memory>

namespace WriteCommandDetail
{
const char* const kUsage =
    "usage: orvex-sfile-write [--version <5..15>] [--big-endian | --little-endian]\n"
    "                         [--type-trees | --no-type-trees] [--engine-version <text>] <input> <output>\n"
    "Writes the serialized file input again as output in the layout given (by default: version 15,\n"
    "little-endian, type trees as the input has them).\n";

struct Arguments
{
    SerializedFileLayout layout;
    // The layout alone cannot tell a default from the same value given on the command line, so
    // these flags record it. Convert replaces only what was not given.
    bool typeTreesGiven = false;
    bool engineVersionGiven = false;
    std::string input;
    std::string output;
};

bool ParseArguments(const std::vector<std::string>& arguments, Arguments& parsed)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // An option that lacks its value fails this test, falls to the dash test below and is
        // refused.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--version" && hasValue)
        {
            const char* text = arguments[++i].c_str();
            char* end = nullptr;
            parsed.layout.version = UInt32(std::strtoul(text, &end, 10));
            if (end == text || *end != 0)
                return false;
        }
        else if (argument == "--big-endian" || argument == "--little-endian")
            parsed.layout.bigEndian = argument == "--big-endian";
        else if (argument == "--type-trees" || argument == "--no-type-trees")
        {
            // The later of two opposite options wins.
            parsed.layout.typeTrees = argument == "--type-trees";
            parsed.typeTreesGiven = true;
        }
        else if (argument == "--engine-version" && hasValue)
        {
            parsed.layout.engineVersion = arguments[++i];
            parsed.engineVersionGiven = true;
        }
        else if (!argument.empty() && argument[0] == '-')
            return false;
        else
            paths.push_back(argument);
    }
    if (paths.size() != 2)
        return false;
    parsed.input = paths[0];
    parsed.output = paths[1];
    return true;
}

// The tree of each type the objects use: the stored one, else the engine's (null when neither).
const TypeTree* TreeOfType(const SerializedFile& file, SInt32 typeID, int classID,
                           std::map<SInt32, std::unique_ptr<TypeTree>>& engineTrees)
{
    auto stored = file.GetTypes().find(typeID);
    if (stored != file.GetTypes().end() && stored->second.typeTree != nullptr)
        return stored->second.typeTree;
    // operator[] makes a null entry the first time, so null means not tried yet. A failed attempt
    // leaves an emptied tree in the map, which saves trying again for each object of that type.
    // The map owns these trees, so the returned pointer is good only while the map lives.
    std::unique_ptr<TypeTree>& engine = engineTrees[typeID];
    if (engine == nullptr)
    {
        engine = std::make_unique<TypeTree>(kMemTypeTree);
        if (!GenerateTypeTreeOfClass(classID, *engine))
            engine->Reset();
    }
    // A tree with at most one node and an unnamed root counts as a failed one and gives null.
    return engine->GetNodeCount() > 1 || engine->Root().GetType()[0] != 0 ? engine.get() : nullptr;
}

bool Convert(SerializedFile& file, const Arguments& arguments, std::string& output)
{
    SerializedFileLayout layout = arguments.layout;
    if (!arguments.typeTreesGiven)
        layout.typeTrees = file.GetHeader().hasTypeTrees;
    // An input older than version 7 is not asked for its engine version; the layout's own default
    // stays.
    if (!arguments.engineVersionGiven && file.GetHeader().version >= 7)
        layout.engineVersion = file.GetHeader().engineVersion;
    SerializedFileWriter writer(arguments.output, layout);

    // Added in the input's order, because the file indices of the script types are copied
    // unchanged and must still point at the same externals.
    for (size_t i = 0; i < file.GetExternalCount(); ++i)
        writer.AddExternal(file.GetExternal(i));
    // The order matters here too: each object passes on its scriptTypeIndex as it was.
    for (const ScriptTypeReference& script : file.GetScriptTypes())
        writer.AddScriptType(script.fileIndex, script.pathID);

    std::map<SInt32, std::unique_ptr<TypeTree>> engineTrees;
    // Keeps a type from being added once per object. Types are found through the objects, so a
    // type no object uses is not written.
    std::map<SInt32, bool> typesAdded;
    dynamic_array<UInt8> data(kMemSerialization);
    for (const ObjectInfo& info : file.GetObjects())
    {
        const TypeTree* tree = TreeOfType(file, info.typeID, info.classID, engineTrees);
        // Without a tree the type is not added, but the object can still be copied if the input is
        // little-endian.
        if (!typesAdded[info.typeID] && tree != nullptr)
        {
            auto stored = file.GetTypes().find(info.typeID);
            writer.AddType(info.typeID, *tree, stored != file.GetTypes().end() ? stored->second.scriptID : nullptr);
            typesAdded[info.typeID] = true;
        }
        // The one buffer is used again for each object.
        if (!file.ReadObjectData(info.pathID, data))
        {
            output += FormatString("The data of object %" PRId64 " could not be read.\n", info.pathID);
            return false;
        }
        // The writer takes native data.
        if (file.GetHeader().bigEndian)
        {
            // Swaps the buffer in place. Only the tree tells where each value starts and how wide
            // it is: the four bytes 00 00 00 2A must become 2A 00 00 00 to read as 42 on a
            // little-endian machine, while single bytes stay put.
            if (tree == nullptr || !SwapTypeTreeData(tree->Root(), data.data(), data.size(), true))
            {
                output += FormatString("Object %" PRId64 " cannot be converted from big-endian: no type tree describes "
                                       "its data.\n",
                                       info.pathID);
                return false;
            }
        }
        // Path IDs and type IDs are kept, so references between objects still hold.
        writer.AddObjectData(info.pathID, info.classID, info.typeID, data.data(), data.size(), info.scriptTypeIndex);
    }
    // Reached only when every object was read and, where needed, swapped.
    if (!writer.Write(arguments.output))
    {
        output += writer.GetError() + "\n";
        return false;
    }
    output += FormatString("Wrote %s: version %u, %s, %s, %zu objects.\n", arguments.output.c_str(), layout.version,
                           layout.bigEndian ? "big-endian" : "little-endian",
                           layout.typeTrees ? "type trees stored" : "no type trees", file.GetObjects().size());
    return true;
}
} // namespace WriteCommandDetail

int RunWriteCommand(const std::vector<std::string>& arguments, std::string& output)
{
    using namespace WriteCommandDetail;
    Arguments parsed;
    if (!ParseArguments(arguments, parsed))
    {
        output += kUsage;
        return 2;
    }
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    // A failed open leaves the file object in place, and its error text is read before the release
    // below, which both outcomes reach.
    const int result = file->Open(parsed.input, nullptr, kSerializedFileBlockSize, 0, 0, -1);
    bool written = false;
    if (result == kSerializedFileOpened)
        written = Convert(*file, parsed, output);
    else
        output += FormatString("%s: not a serialized file this engine can read: %s\n", parsed.input.c_str(),
                               file->GetOpenError().c_str());
    SerializedFile::Release(file);
    // A failed open and a failed conversion both give 1; 2 is kept for usage errors.
    return written ? 0 : 1;
}
