#pragma once
// The readable source of a procedural package, which the data builder writes into the stored
// package (the kit's graph format, Platform/Substance/ProceduralGraph.h) of a SubstanceArchive
// whose m_SourcePath names it. One line per input, node and output, in the order the package
// stores them; blank lines and lines starting with '#' are skipped:
//
//   input <uid> <type> <name> [<value>...]     type: float1-float4, int1-int4, image (an image's
//                                              two values are the powers of two it is read at)
//   node <kind> [a <node>] [b <node>] [p <value>...] [bind <input name>]
//                                              kind: uniform, checker, mix, blend, normal, image;
//                                              up to four values, up to eight parameters
//   output <uid> <node> <width log2> <height log2>
//
//   input 101 float4 tint 0.1 0.4 0.9 1
//   node checker p 8 0 0 0 0.95 0.9 0.8 1
//   node mix a 0 p 0 0 0 0 0.3 bind tint
//   output 201 1 6 6
//
// The package written must read back: every count, size and reference is held to the graph
// format's limits. A source longer than kMaxPackageSourceBytes is refused before it is read.

#include "Platform/Substance/ProceduralGraph.h"

#include <string>

constexpr size_t kMaxPackageSourceBytes = 256 * 1024;

// The graph of the source text; false with "<line>: <what is wrong>" in error.
bool ParsePackageSource(const std::string& text, procedural::Graph& graph, std::string& error);
