#pragma once
// The data build's compile check of a sub-program's GLSL with glslang: each stage (vertex and
// fragment, split by VERTEX and FRAGMENT as the device splits them), at the language the device
// would compile the text in (GLSL ES 1.00 or desktop GLSL 1.10 without a #version).

#include <string>

// False with the first error: its line counted from the text's first line (0 when the compiler
// names none) and a message naming the stage.
bool CompileGLSLProgramText(const std::string& text, int programType, int& line, std::string& message);
