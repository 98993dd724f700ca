/*
 * Writes procedural texture graphs as a little-endian package, reads them back and evaluates their
 * outputs to four 8-bit channels per texel. ReadGraph checks node order, indexes, sizes and finite
 * values; OutputDependsOnInput and EvaluateOutput index and shift without checking again, so a
 * graph built by other means must keep the same rules. Evaluation starts at an output's node and
 * recurses into its sources, keeping one float plane per node for the length of one call. Numeric
 * inputs arrive as four floats each, images separately.
 */
#include "Platform/Substance/ProceduralGraph.h"

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace procedural
{
namespace
{
const char kMagic[4] = {'O', 'X', 'P', 'G'};
constexpr UInt32 kVersion = 1;
// Smallest stored records: an input with an empty name, a node, an output.
constexpr UInt64 kMinInputBytes = 4 + 1 + 4 + 16;
// Exact stored sizes: 45 bytes for a node and 10 for an output. They must change together with the
// fields in WriteGraph and ReadGraph, because ReadGraph uses them to judge whether the counts can
// fit the data.
constexpr UInt64 kNodeBytes = 1 + 4 + 4 + 32 + 4;
constexpr UInt64 kOutputBytes = 4 + 4 + 1 + 1;

// Accepts the run of values up to kInputImage and three more by name; a stored byte that matches
// none of them is refused.
bool IsKnownInputType(UInt8 type)
{
    return type <= kInputImage || type == kInputInt2 || type == kInputInt3 || type == kInputInt4;
}

// How many of an input's four floats a node takes over. An image gives 0, so BoundParams replaces
// nothing for it.
UInt32 FloatCount(UInt8 type)
{
    switch (type)
    {
        case kInputFloat1:
        case kInputInt1: return 1;
        case kInputFloat2:
        case kInputInt2: return 2;
        case kInputFloat3:
        case kInputInt3: return 3;
        case kInputFloat4:
        case kInputInt4: return 4;
        default: return 0;
    }
}

struct Texel
{
    float c[4];
};

typedef std::vector<Texel> Plane;

// The weight is not clamped: outside 0 to 1 the result runs past a or b, and only EvaluateOutput
// brings it back into range.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The node's parameters with its bound input in place of the floats the input replaces.
void BoundParams(const Graph& graph, const GraphNode& node, const InputValues& values, float* params, UInt32 first)
{
    // All eight floats are copied first, so those the input does not cover keep their stored
    // values.
    std::memcpy(params, node.params, sizeof(node.params));
    if (node.boundInput == 0)
        return;
    // boundInput is the input's index plus one; 0 means that none is bound.
    const UInt32 input = node.boundInput - 1;
    const UInt32 count = FloatCount(graph.inputs[input].type);
    // A three-float input at index 2 with first = 4 puts values[8..10] into params[4..6] and
    // leaves params[7] as stored. The second condition keeps the write inside the eight floats.
    for (UInt32 i = 0; i < count && first + i < 8; ++i)
        params[first + i] = values[input * 4 + i];
}

// Evaluates the node at a w x h resolution; planes of nodes already evaluated are reused.
const Plane& EvaluateNode(const Graph& graph, const InputValues& values, const InputImages* images, UInt32 index,
                          UInt32 w, UInt32 h, std::vector<Plane>& planes)
{
    // The reference survives the recursion below because the caller sized planes for all nodes and
    // nothing here resizes it. The planes fit only one resolution and one set of inputs.
    Plane& plane = planes[index];
    // A finished plane has at least one texel, so an empty one means not yet evaluated. A node
    // with several readers is therefore computed once.
    if (!plane.empty())
        return plane;
    const GraphNode& node = graph.nodes[index];
    // The recursion ends because a source always has a lower index than its reader, which
    // ReadGraph enforces. A missing source stays null.
    const Plane* a =
        node.sourceA != kNoSource ? &EvaluateNode(graph, values, images, node.sourceA, w, h, planes) : nullptr;
    const Plane* b =
        node.sourceB != kNoSource ? &EvaluateNode(graph, values, images, node.sourceB, w, h, planes) : nullptr;
    // Stands in for a missing source: zero in the first three channels and one in the fourth.
    const Texel black = {{0, 0, 0, 1}};
    float p[8];
    std::vector<Texel> out(size_t(w) * h);
    switch (node.kind)
    {
        case NodeKind::kUniform:
        {
            BoundParams(graph, node, values, p, 0);
            std::fill(out.begin(), out.end(), Texel{{p[0], p[1], p[2], p[3]}});
            break;
        }
        case NodeKind::kChecker:
        {
            // A bound input replaces the colour in p[4..7] and leaves the cell count alone.
            BoundParams(graph, node, values, p, 4);
            // A fractional count is cut down, so 2.9 gives 2 cells a side. ReadGraph keeps it at 1
            // or more.
            const float n = std::floor(node.params[0]);
            for (UInt32 y = 0; y < h; ++y)
                for (UInt32 x = 0; x < w; ++x)
                {
                    // Sampled at texel centres: with w = 4 and n = 2, u * n is 0.25, 0.75, 1.25
                    // and 1.75, which gives cells 0, 0, 1 and 1.
                    const float u = (float(x) + 0.5f) / float(w);
                    const float v = (float(y) + 0.5f) / float(h);
                    const long c = long(std::floor(u * n)) + long(std::floor(v * n));
                    const size_t i = size_t(y) * w + x;
                    // Odd cells take the node's own colour, even cells show source A.
                    out[i] = (c & 1) ? Texel{{p[4], p[5], p[6], p[7]}} : (a ? (*a)[i] : black);
                }
            break;
        }
        case NodeKind::kMix:
        {
            // Moves source A towards the colour p[0..3] by the weight p[4]. An input has at most
            // four floats, so binding one never changes the weight.
            BoundParams(graph, node, values, p, 0);
            for (size_t i = 0; i < out.size(); ++i)
                for (int k = 0; k < 4; ++k)
                    out[i].c[k] = Lerp(a ? (*a)[i].c[k] : black.c[k], p[k], p[4]);
            break;
        }
        case NodeKind::kBlend:
        {
            // p[0] is the weight from source A (0) to source B (1), and the first float of a bound
            // input replaces it.
            BoundParams(graph, node, values, p, 0);
            for (size_t i = 0; i < out.size(); ++i)
                for (int k = 0; k < 4; ++k)
                    out[i].c[k] = Lerp(a ? (*a)[i].c[k] : black.c[k], b ? (*b)[i].c[k] : black.c[k], p[0]);
            break;
        }
        case NodeKind::kNormal:
        {
            BoundParams(graph, node, values, p, 0);
            for (UInt32 y = 0; y < h; ++y)
                for (UInt32 x = 0; x < w; ++x)
                {
                    // The height is the first channel of source A; without a source the surface is
                    // flat.
                    auto height = [&](UInt32 hx, UInt32 hy) { return a ? (*a)[size_t(hy) * w + hx].c[0] : 0.0f; };
                    // Neighbours wrap around the edges, so the result tiles. Adding w - 1 instead
                    // of subtracting 1 keeps the unsigned x from passing below zero: x = 0 reads
                    // column w - 1. With w = 1 both neighbours are the texel itself and the slope
                    // is 0.
                    const float dx = height((x + 1) % w, y) - height((x + w - 1) % w, y);
                    const float dy = height(x, (y + 1) % h) - height(x, (y + h - 1) % h);
                    float nx = -dx * p[0], ny = -dy * p[0], nz = 1.0f;
                    // nz is 1, so the length is never below 1 and the divisions cannot be by zero.
                    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                    nx /= length;
                    ny /= length;
                    nz /= length;
                    // Moves each component from -1..1 to 0..1; a flat surface becomes 0.5, 0.5, 1.
                    out[size_t(y) * w + x] = Texel{{nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, nz * 0.5f + 0.5f, 1.0f}};
                }
            break;
        }
        case NodeKind::kImage:
        {
            const InputImagePixels* image =
                images != nullptr && node.boundInput != 0 && node.boundInput <= images->size()
                    ? &(*images)[node.boundInput - 1]
                    : nullptr;
            // An absent image, an empty one or one with fewer texels than its size claims reads as
            // black, so the loops below never index past its data.
            if (image == nullptr || image->width == 0 || image->height == 0 ||
                image->texels.size() < size_t(image->width) * image->height * 4)
            {
                std::fill(out.begin(), out.end(), black);
                break;
            }
            for (UInt32 y = 0; y < h; ++y)
                for (UInt32 x = 0; x < w; ++x)
                {
                    // Nearest texel without filtering: an image 4 wide read at w = 8 gives columns
                    // 0, 0, 1, 1, 2, 2, 3, 3. Since x < w, the index stays below the width.
                    const size_t ix = size_t(x) * image->width / w;
                    // Rows are flipped: y = 0 reads the image's last row.
                    const size_t iy = image->height - 1 - size_t(y) * image->height / h;
                    const UInt8* texel = &image->texels[(iy * image->width + ix) * 4];
                    out[size_t(y) * w + x] =
                        Texel{{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f}};
                }
            break;
        }
    }
    // Only now does the plane stop being empty, which marks the node as evaluated.
    plane.swap(out);
    return plane;
}
} // namespace

// An image input keeps the base-2 logarithms of its size in its first two values, so 8 means 256
// texels. The shift relies on ReadGraph having admitted only whole numbers from 0 to kMaxSizeLog2,
// and means nothing for other input types.
UInt32 ImageInputWidth(const GraphInput& input)
{
    return 1u << UInt32(input.value[0]);
}

UInt32 ImageInputHeight(const GraphInput& input)
{
    return 1u << UInt32(input.value[1]);
}

// Writes fields in exactly the order ReadGraph takes them and checks nothing. The three counts
// come before all records, so that a reader can judge them before it reserves memory.
std::vector<UInt8> WriteGraph(const Graph& graph)
{
    dynamic_array<UInt8> bytes;
    ByteWriter writer(bytes, ByteOrder::kLittleEndian);
    writer.WriteBytes(kMagic, 4);
    writer.WriteU32(kVersion);
    writer.WriteU32(UInt32(graph.inputs.size()));
    writer.WriteU32(UInt32(graph.nodes.size()));
    writer.WriteU32(UInt32(graph.outputs.size()));
    for (const GraphInput& input : graph.inputs)
    {
        writer.WriteU32(input.uid);
        writer.WriteU8(input.type);
        writer.WriteCountedString(input.name);
        for (float value : input.value)
            writer.WriteF32(value);
    }
    for (const GraphNode& node : graph.nodes)
    {
        writer.WriteU8(UInt8(node.kind));
        writer.WriteU32(node.sourceA);
        writer.WriteU32(node.sourceB);
        for (float value : node.params)
            writer.WriteF32(value);
        writer.WriteU32(node.boundInput);
    }
    for (const GraphOutput& output : graph.outputs)
    {
        writer.WriteU32(output.uid);
        writer.WriteU32(output.node);
        writer.WriteU8(output.widthLog2);
        writer.WriteU8(output.heightLog2);
    }
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// The graph is cleared first and filled along the way, so after a failure it holds a partial
// result and must not be used. Each failing return sets error and then yields false through the
// comma operator.
bool ReadGraph(const void* data, size_t size, Graph& graph, std::string& error)
{
    graph = Graph();
    BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
    char magic[4];
    reader.ReadBytes(magic, 4);
    const UInt32 version = reader.ReadU32();
    const UInt32 inputCount = reader.ReadU32();
    const UInt32 nodeCount = reader.ReadU32();
    const UInt32 outputCount = reader.ReadU32();
    // One check covers the whole header; none of the values read above is used before it.
    if (reader.Failed())
        return error = "the package ends inside its header", false;
    if (std::memcmp(magic, kMagic, 4) != 0)
        return error = "the data is not a procedural package", false;
    if (version != kVersion)
        return error = "the package's version is not known", false;
    if (inputCount > kMaxInputs || nodeCount > kMaxNodes || outputCount > kMaxOutputs)
        return error = "the package holds more inputs, nodes or outputs than allowed", false;
    // Even the smallest records must fit the bytes that are left before any resize below: 2 nodes
    // and 1 output need 2 * 45 + 10 = 100. The counts are already capped and the products are 64
    // bits wide.
    if (!reader.CanHold(inputCount, kMinInputBytes) ||
        !reader.CanHold(SInt64(nodeCount) * kNodeBytes + SInt64(outputCount) * kOutputBytes, 1))
        return error = "the package's counts do not fit its size", false;

    graph.inputs.resize(inputCount);
    for (GraphInput& input : graph.inputs)
    {
        input.uid = reader.ReadU32();
        input.type = reader.ReadU8();
        reader.ReadCountedString(input.name, kMaxNameLength);
        for (float& value : input.value)
            value = reader.ReadF32();
        if (reader.Failed())
            return error = "the package ends inside an input or an input's name is too long", false;
        if (!IsKnownInputType(input.type))
            return error = "an input's type is not known", false;
        for (float value : input.value)
            if (!std::isfinite(value))
                return error = "an input's value is not a finite number", false;
        // Whole numbers only, as ImageInputWidth and ImageInputHeight cast them and shift by them:
        // 2.5 is refused, not rounded.
        if (input.type == kInputImage)
            for (int side = 0; side < 2; ++side)
                if (!(input.value[side] >= 0.0f && input.value[side] <= float(kMaxSizeLog2) &&
                      input.value[side] == std::floor(input.value[side])))
                    return error = "an image input's size is out of range", false;
    }
    graph.nodes.resize(nodeCount);
    for (UInt32 index = 0; index < nodeCount; ++index)
    {
        GraphNode& node = graph.nodes[index];
        const UInt8 kind = reader.ReadU8();
        node.sourceA = reader.ReadU32();
        node.sourceB = reader.ReadU32();
        for (float& value : node.params)
            value = reader.ReadF32();
        node.boundInput = reader.ReadU32();
        if (reader.Failed())
            return error = "the package ends inside a node", false;
        // Compared as the raw byte before it becomes a NodeKind, so the switch in EvaluateNode
        // meets known kinds only.
        if (kind > UInt8(NodeKind::kImage))
            return error = "a node's kind is not known", false;
        node.kind = NodeKind(kind);
        // This order rules out cycles, and node 0 can have no source at all. The recursion in
        // EvaluateNode and the single downward passes over the nodes depend on it.
        if ((node.sourceA != kNoSource && node.sourceA >= index) ||
            (node.sourceB != kNoSource && node.sourceB >= index))
            return error = "a node reads a node that does not come before it", false;
        // Equal to the count is still valid because the number is one-based: with 3 inputs, 3
        // means inputs[2].
        if (node.boundInput > inputCount)
            return error = "a node is bound to an input that does not exist", false;
        const bool boundToImage = node.boundInput != 0 && graph.inputs[node.boundInput - 1].type == kInputImage;
        if (node.kind == NodeKind::kImage && !boundToImage)
            return error = "an image node is not bound to an image input", false;
        if (node.kind != NodeKind::kImage && boundToImage)
            return error = "a node is bound to an image input", false;
        for (float value : node.params)
            if (!std::isfinite(value))
                return error = "a node's parameter is not a finite number", false;
        if (node.kind == NodeKind::kChecker && !(node.params[0] >= 1.0f && node.params[0] <= float(kMaxCheckerCells)))
            return error = "a checker node's cell count is out of range", false;
    }
    graph.outputs.resize(outputCount);
    for (GraphOutput& output : graph.outputs)
    {
        output.uid = reader.ReadU32();
        output.node = reader.ReadU32();
        output.widthLog2 = reader.ReadU8();
        output.heightLog2 = reader.ReadU8();
        if (reader.Failed())
            return error = "the package ends inside an output", false;
        if (output.node >= nodeCount)
            return error = "an output reads a node that does not exist", false;
        if (output.widthLog2 > kMaxSizeLog2 || output.heightLog2 > kMaxSizeLog2)
            return error = "an output is larger than allowed", false;
    }
    // An evaluation holds one plane per node it reaches, at the output's size, and the images of
    // the image inputs; all of them together are held to the limit, which bounds the time of
    // evaluating every output too.
    UInt64 texels = 0;
    // Images are counted once at their own size, however many outputs read them.
    for (const GraphInput& input : graph.inputs)
        if (input.type == kInputImage)
            texels += UInt64(ImageInputWidth(input)) * ImageInputHeight(input);
    if (texels > kMaxEvaluationTexels)
        return error = "the outputs need more memory to evaluate than allowed", false;
    for (const GraphOutput& output : graph.outputs)
    {
        std::vector<bool> reached(nodeCount, false);
        reached[output.node] = true;
        UInt64 planes = 0;
        // Runs from the last node down to 0. Each source lies below its reader, so it is marked
        // before the loop gets to it, and a node shared by several readers is counted once, just
        // as EvaluateNode keeps one plane for it.
        for (size_t i = nodeCount; i-- > 0;)
        {
            if (!reached[i])
                continue;
            ++planes;
            if (graph.nodes[i].sourceA != kNoSource)
                reached[graph.nodes[i].sourceA] = true;
            if (graph.nodes[i].sourceB != kNoSource)
                reached[graph.nodes[i].sourceB] = true;
        }
        // Three nodes reached at 16 x 8 add 3 << (4 + 3) = 384 texels. The sum runs on over all
        // outputs and is tested after each one.
        texels += planes << (output.widthLog2 + output.heightLog2);
        if (texels > kMaxEvaluationTexels)
            return error = "the outputs need more memory to evaluate than allowed", false;
    }
    // Trailing bytes would be lost on writing, so they are refused; what reads writes back to the
    // same bytes.
    if (reader.Remaining() != 0)
        return error = "the package has bytes after its outputs", false;
    return true;
}

// Both indexes must be valid. The answer follows the links and not the values: an input bound to a
// reached node counts even where a weight of 0 hides its effect.
bool OutputDependsOnInput(const Graph& graph, UInt32 outputIndex, UInt32 inputIndex)
{
    std::vector<bool> reached(graph.nodes.size(), false);
    reached[graph.outputs[outputIndex].node] = true;
    // Sources come before their readers: one pass from the last node down reaches them all.
    for (size_t i = graph.nodes.size(); i-- > 0;)
    {
        if (!reached[i])
            continue;
        const GraphNode& node = graph.nodes[i];
        if (node.boundInput == inputIndex + 1)
            return true;
        if (node.sourceA != kNoSource)
            reached[node.sourceA] = true;
        if (node.sourceB != kNoSource)
            reached[node.sourceB] = true;
    }
    return false;
}

// Takes four floats per input in values, in the order of graph.inputs. images may be null, and
// image nodes then come out black.
std::vector<UInt8> EvaluateOutput(const Graph& graph, const InputValues& values, UInt32 outputIndex,
                                  const InputImages* images)
{
    const GraphOutput& output = graph.outputs[outputIndex];
    const UInt32 w = 1u << output.widthLog2;
    const UInt32 h = 1u << output.heightLog2;
    // Sized for all nodes up front because EvaluateNode hands out references into it. The planes
    // are not kept for the next output.
    std::vector<Plane> planes(graph.nodes.size());
    const Plane& plane = EvaluateNode(graph, values, images, output.node, w, h, planes);
    std::vector<UInt8> texels(plane.size() * 4);
    for (size_t i = 0; i < plane.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            // Inputs come from the caller and may push a result out of range or make it not
            // finite. Infinity and NaN both become 0, and the rest is clamped.
            const float value = std::isfinite(plane[i].c[k]) ? std::clamp(plane[i].c[k], 0.0f, 1.0f) : 0.0f;
            // Rounds to nearest, with halves going up: 0.5 gives 127.5 and is stored as 128.
            texels[i * 4 + k] = UInt8(std::lround(value * 255.0f));
        }
    return texels;
}
} // namespace procedural
