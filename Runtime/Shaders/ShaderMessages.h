#pragma once
// How shader problems reach the console, and the name they are told under. The shader being
// parsed or checked is the current shader: its name goes into support warnings and names the
// device programs made while it is current.
//
//   ScopedCurrentShaderName current("Legacy Shaders/Diffuse");
//   PrintShaderWarning("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName());
//   // prints "WARNING: Shader Unsupported: 'Legacy Shaders/Diffuse' - All passes removed"

#include <string>

// "" while no shader is current.
const char* GetCurrentShaderName();
void SetCurrentShaderName(const char* name);

class ScopedCurrentShaderName
{
public:
    explicit ScopedCurrentShaderName(const char* name);
    ~ScopedCurrentShaderName();
    ScopedCurrentShaderName(const ScopedCurrentShaderName&) = delete;
    ScopedCurrentShaderName& operator=(const ScopedCurrentShaderName&) = delete;

private:
    std::string m_Previous;
};

// One console line: "WARNING: Shader " or "ERROR: Shader " followed by the formatted message.
void PrintShaderWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintShaderError(const char* format, ...) __attribute__((format(printf, 1, 2)));
