#pragma once
// The shader-text parser: reads one shader (its name, properties, sub-shaders and categories with
// their passes and render state, fallback and dependencies, and the programs of each pass) into
// the parse objects. There is no error recovery: the first token the language does not allow
// ends the parse with "Parse error: syntax error" at its line. Problems that do not stop it
// (a program block of an unknown kind, a fixed-function feature that no longer does anything,
// "#warning" and "#error" lines) are only added to the error list.
//
//   ShaderErrors errors;
//   std::unique_ptr<Fragmatic::ParserShader> parsed =
//       Fragmatic::ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES3x, errors);
//
// One parse at a time, on the main thread: the current shader name (ShaderMessages.h) becomes the
// parsed shader's name and keeps it after the parse.

#include "Runtime/Shaders/FragmaticParseObjects.h"

#include <memory>

namespace Fragmatic
{
enum
{
    // A renderer value that keeps every sub-program whatever its platform string.
    kKeepAllSubPrograms = -1,
};

// Null on a syntax error. renderer (GfxDeviceRenderer, or kKeepAllSubPrograms) decides which
// platform-specific sub-programs are kept. A text starting with the UTF-8 byte order mark is read
// after it.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors);
}
