/*
 * Turns the line-based text of a procedural graph into a procedural::Graph, stopping at the first
 * line it refuses. Each line is split into words, and the first word selects the input, node or
 * output branch, which appends one entry to the graph. References only look back: nodes name
 * earlier nodes and inputs, and outputs name earlier nodes, so the order of the lines matters. The
 * finished graph is then written to package bytes and read back, which applies the package
 * reader's own checks.
 */
#include "Tools/DataBuilder/PackageSource.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace PackageSourceDetail
{
struct Named
{
    const char* name;
    UInt8 value;
};

// The words are matched exactly, case included. The refusal messages in ParsePackageSource spell
// out the accepted names by hand, so a new entry here or in kNodeKinds needs its message changed
// too.
const Named kInputTypes[] = {
    {"float1", procedural::kInputFloat1}, {"float2", procedural::kInputFloat2}, {"float3", procedural::kInputFloat3},
    {"float4", procedural::kInputFloat4}, {"int1", procedural::kInputInt1},     {"int2", procedural::kInputInt2},
    {"int3", procedural::kInputInt3},     {"int4", procedural::kInputInt4},     {"image", procedural::kInputImage}};
const Named kNodeKinds[] = {
    {"uniform", UInt8(procedural::NodeKind::kUniform)}, {"checker", UInt8(procedural::NodeKind::kChecker)},
    {"mix", UInt8(procedural::NodeKind::kMix)},         {"blend", UInt8(procedural::NodeKind::kBlend)},
    {"normal", UInt8(procedural::NodeKind::kNormal)},   {"image", UInt8(procedural::NodeKind::kImage)}};

// N is deduced from the array, so a table can grow without a separate count. On a miss, value
// keeps what it held.
template<size_t N>
bool Find(const Named (&table)[N], const std::string& word, UInt8& value)
{
    for (const Named& entry : table)
        if (word == entry.name)
        {
            value = entry.value;
            return true;
        }
    return false;
}

// A whole token as an unsigned 32-bit number.
bool ReadUnsigned(const std::string& word, UInt32& value)
{
    // The digit test keeps out signs, which strtoull would accept and wrap for "-1". Ten digits
    // are enough for 4294967295 and keep the parse within 64 bits, so 9999999999 is read exactly
    // and then refused by the range test below.
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(word.c_str(), nullptr, 10);
    if (parsed > 0xFFFFFFFFull)
        return false;
    value = UInt32(parsed);
    return true;
}

// A whole token as a finite float.
bool ReadFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // An empty word also leaves end at its start, so it needs its own test. The end comparison
    // refuses "1.5x", and isfinite refuses "nan" as well as "1e39", which overflows to infinity.
    // The value is written even when the result is false.
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(value);
}

bool IsNumber(const std::string& word)
{
    float value;
    return ReadFloat(word, value);
}
} // namespace PackageSourceDetail

bool ParsePackageSource(const std::string& text, procedural::Graph& graph, std::string& error)
{
    using namespace PackageSourceDetail;
    // Cleared before any check, so nothing from an earlier parse survives. After a failure the
    // graph may still hold the entries of the lines before the refused one.
    graph = procedural::Graph();
    if (text.size() > kMaxPackageSourceBytes)
        return error = FormatString("1: the source is longer than %zu bytes", kMaxPackageSourceBytes), false;
    std::istringstream lines(text);
    std::string line;
    int number = 1;
    for (; std::getline(lines, line); ++number)
    {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        // Captures the line number by reference and returns false, so a branch can report its
        // problem and leave in one statement.
        auto fail = [&](const std::string& problem) {
            error = FormatString("%d: %s", number, problem.c_str());
            return false;
        };
        // Extraction never yields an empty word, so the first character exists. Only a first word
        // that starts with '#' makes a comment; a '#' later in the line is read as an ordinary
        // word.
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "input")
        {
            procedural::GraphInput input;
            if (graph.inputs.size() >= procedural::kMaxInputs)
                return fail(FormatString("more than %u inputs", procedural::kMaxInputs));
            // The word count is tested first, which keeps the indexing after it in range. Eight
            // words are the keyword, uid, type, name and four values, so v - 4 below runs from 0
            // to 3 at most.
            if (words.size() < 4 || words.size() > 8 || !ReadUnsigned(words[1], input.uid) ||
                !Find(kInputTypes, words[2], input.type))
                return fail("an input is \"input <uid> <type> <name> [<value>...]\" with at most four values and "
                            "a type of float1-float4, int1-int4 or image");
            if (words[3].size() > procedural::kMaxNameLength)
                return fail(FormatString("an input's name is longer than %u characters", procedural::kMaxNameLength));
            input.name = words[3];
            for (size_t v = 4; v < words.size(); ++v)
                if (!ReadFloat(words[v], input.value[v - 4]))
                    return fail("'" + words[v] + "' is not a finite number");
            // Nodes bind inputs by name, so a name must identify one input.
            for (const procedural::GraphInput& other : graph.inputs)
                if (other.name == input.name)
                    return fail("the input '" + input.name + "' is named twice");
            graph.inputs.push_back(input);
        }
        else if (words[0] == "node")
        {
            procedural::GraphNode node;
            UInt8 kind = 0;
            if (graph.nodes.size() >= procedural::kMaxNodes)
                return fail(FormatString("more than %u nodes", procedural::kMaxNodes));
            if (words.size() < 2 || !Find(kNodeKinds, words[1], kind))
                return fail("a node is \"node <kind> ...\" of a kind uniform, checker, mix, blend, normal or image");
            node.kind = procedural::NodeKind(kind);
            // Keys may come in any order, and each branch moves w past what it consumes. With "a 0
            // b 1 p 0.5", w advances by two, two and two.
            for (size_t w = 2; w < words.size();)
            {
                const std::string& key = words[w++];
                if ((key == "a" || key == "b") && w < words.size())
                {
                    UInt32 source = 0;
                    // The node being read is not in the graph yet, so its index equals
                    // nodes.size(). The third node, index 2, can name only 0 or 1, which rules out
                    // cycles and self-references.
                    if (!ReadUnsigned(words[w++], source) || source >= graph.nodes.size())
                        return fail("a node's source is the index of a node before it");
                    (key == "a" ? node.sourceA : node.sourceB) = source;
                }
                else if (key == "p")
                {
                    int count = 0;
                    // The list has no count of its own: it ends at the first word that is not a
                    // finite number, and that word is then read as the next key. In "p 1 2 bind x"
                    // two parameters are stored; in "p 1 inf" the word inf is refused as an
                    // unknown key.
                    for (; w < words.size() && IsNumber(words[w]); ++w, ++count)
                    {
                        // Tested before the store, so a ninth number is refused instead of being
                        // written past the eighth parameter.
                        if (count == 8)
                            return fail("a node has at most eight parameters");
                        ReadFloat(words[w], node.params[count]);
                    }
                    if (count == 0)
                        return fail("'p' is followed by the node's parameters");
                }
                else if (key == "bind" && w < words.size())
                {
                    const std::string& name = words[w++];
                    // Bindings are stored as index plus one, with 0 meaning none: the first input
                    // is 1. Zero after the search therefore means that the name was not found.
                    node.boundInput = 0;
                    for (size_t i = 0; i < graph.inputs.size(); ++i)
                        if (graph.inputs[i].name == name)
                            node.boundInput = UInt32(i + 1);
                    if (node.boundInput == 0)
                        return fail("no input before this line is named '" + name + "'");
                }
                else
                    return fail("'" + key + "' is not a node's a, b, p or bind");
            }
            graph.nodes.push_back(node);
        }
        else if (words[0] == "output")
        {
            procedural::GraphOutput output;
            UInt32 width = 0, height = 0;
            if (graph.outputs.size() >= procedural::kMaxOutputs)
                return fail(FormatString("more than %u outputs", procedural::kMaxOutputs));
            if (words.size() != 5 || !ReadUnsigned(words[1], output.uid) || !ReadUnsigned(words[2], output.node) ||
                !ReadUnsigned(words[3], width) || !ReadUnsigned(words[4], height))
                return fail("an output is \"output <uid> <node> <width log2> <height log2>\"");
            // Checked against the nodes read so far, so an output line has to follow the node it
            // names.
            if (output.node >= graph.nodes.size())
                return fail("an output reads a node that does not exist");
            // The range is checked on the 32-bit values, before they are narrowed to UInt8; after
            // narrowing, 256 would pass as 0.
            if (width > procedural::kMaxSizeLog2 || height > procedural::kMaxSizeLog2)
                return fail(FormatString("an output is larger than 2^%u texels a side", procedural::kMaxSizeLog2));
            output.widthLog2 = UInt8(width);
            output.heightLog2 = UInt8(height);
            graph.outputs.push_back(output);
        }
        else
            return fail("'" + words[0] + "' is not input, node or output");
    }
    // What the package format itself holds to (a checker's cells, image bindings, the evaluation
    // budget): the checks of its reader, reported at the end of the source.
    const std::vector<UInt8> bytes = procedural::WriteGraph(graph);
    procedural::Graph read;
    std::string problem;
    if (!procedural::ReadGraph(bytes.data(), bytes.size(), read, problem))
        return error = FormatString("%d: the package is refused: %s", number, problem.c_str()), false;
    return true;
}
