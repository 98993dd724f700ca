#pragma once
// The stored form of a procedural package: a small node graph the data builder writes into the
// player data and the kit evaluates into textures. Little-endian:
//   "OXPG", version (u32, 1), input count, node count, output count (u32 each), then
//   inputs:  UID (u32), type (u8: 0-3 one to four floats, 4/8/9/10 one to four ints, 5 image),
//            counted name (at most kMaxNameLength), four default floats (an image input's first
//            two are the width and height it is read at, as powers of two: 0 to kMaxSizeLog2)
//   nodes:   kind (u8), first and second source node (u32 each, earlier nodes only), eight floats,
//            bound input (u32: 0 none, else input index + 1)
//   outputs: UID (u32), node (u32), width and height as powers of two (u8 each, at most 11)
// Every count and size is checked against its limit and against what is left of the data before
// anything is reserved for it; a source node must come before the node that reads it, so the
// graph has no cycle and an evaluation always ends; a package whose outputs would take more than
// kMaxEvaluationTexels texels of node planes and image inputs to evaluate is refused.
//
// Node maths, per texel (x, y) of a w x h output, u = (x + 0.5) / w, v = (y + 0.5) / h:
//   kUniform  colour p[0..3] (a bound input replaces as many of them as it has floats)
//   kChecker  c = floor(u * n) + floor(v * n), n = p[0] cells (1 to kMaxCheckerCells): colour
//             p[4..7] where c is odd; where it is even source A, or opaque black without one
//   kMix      lerp(source A, colour p[0..3], p[4]) per channel; a bound input replaces the colour
//   kBlend    lerp(source A, source B, p[0]); a bound input replaces p[0]
//   kNormal   the height in source A's red channel turned into a tangent-space normal:
//             n = normalise(-(h(x+1) - h(x-1)) * p[0], -(h(y+1) - h(y-1)) * p[0], 1), stored
//             n * 0.5 + 0.5 with alpha 1; neighbours wrap around the edges
//   kImage    the image its bound input (an image input, the only kind of node bound to one)
//             holds, sampled at (u, 1 - v): its nearest texel (floor(u * iw), floor((1 - v) * ih))
//             of an iw x ih image with rows from the top, so that an output stored as the engine
//             stores textures (row 0 at the bottom) shows the image the right way up; opaque black
//             while the input holds no image
// Sources are node indices; kNoSource (0xFFFFFFFF) means none. Texels are stored 8-bit RGBA,
// each channel round(clamp(value, 0, 1) * 255).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>
#include <vector>

namespace procedural
{
enum class NodeKind : UInt8
{
    kUniform = 0,
    kChecker = 1,
    kMix = 2,
    kBlend = 3,
    kNormal = 4,
    kImage = 5,
};

enum InputType : UInt8
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInt1 = 4,
    kInputImage = 5,
    kInputInt2 = 8,
    kInputInt3 = 9,
    kInputInt4 = 10,
};

constexpr UInt32 kNoSource = 0xFFFFFFFFu;
constexpr UInt32 kMaxInputs = 64;
constexpr UInt32 kMaxNodes = 256;
constexpr UInt32 kMaxOutputs = 32;
constexpr UInt32 kMaxNameLength = 64;
constexpr UInt32 kMaxSizeLog2 = 11;
constexpr UInt32 kMaxCheckerCells = 4096;
// Node planes times texels, summed over the outputs, that evaluating a package may take (16 bytes
// a texel while one output is evaluated).
constexpr UInt64 kMaxEvaluationTexels = UInt64(4) << 20;

struct GraphInput
{
    UInt32 uid = 0;
    UInt8 type = kInputFloat4;
    std::string name;
    float value[4] = {0, 0, 0, 0};
};

struct GraphNode
{
    NodeKind kind = NodeKind::kUniform;
    UInt32 sourceA = kNoSource;
    UInt32 sourceB = kNoSource;
    float params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // 0: none; otherwise the index of the input + 1.
    UInt32 boundInput = 0;
};

struct GraphOutput
{
    UInt32 uid = 0;
    UInt32 node = 0;
    UInt8 widthLog2 = 8;
    UInt8 heightLog2 = 8;
};

struct Graph
{
    std::vector<GraphInput> inputs;
    std::vector<GraphNode> nodes;
    std::vector<GraphOutput> outputs;
};

// The stored bytes of a graph (what the data builder writes).
std::vector<UInt8> WriteGraph(const Graph& graph);

// Reads stored bytes; false with a message naming what is wrong.
bool ReadGraph(const void* data, size_t size, Graph& graph, std::string& error);

// Input values as the evaluation sees them, four floats per input in input order (integers of
// int inputs converted to floats).
typedef std::vector<float> InputValues;

// The image an image input holds: width x height 8-bit RGBA texels, rows from the top.
struct InputImagePixels
{
    UInt32 width = 0;
    UInt32 height = 0;
    std::vector<UInt8> texels;
};
// One per input in input order; those of other inputs stay empty.
typedef std::vector<InputImagePixels> InputImages;

// The size an image input is read at (its first two default floats as powers of two).
UInt32 ImageInputWidth(const GraphInput& input);
UInt32 ImageInputHeight(const GraphInput& input);

// True when the output's node reads the input, directly or through its sources.
bool OutputDependsOnInput(const Graph& graph, UInt32 outputIndex, UInt32 inputIndex);

// The output's texels, 8-bit RGBA, rows from the top, width x height x 4 bytes; images, when
// given, are the images of the image inputs.
std::vector<UInt8> EvaluateOutput(const Graph& graph, const InputValues& values, UInt32 outputIndex,
                                  const InputImages* images = nullptr);
} // namespace procedural
