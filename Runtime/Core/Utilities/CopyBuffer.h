#pragma once
// The process-wide copy buffer behind the script-facing system copy buffer. Main thread only.

#include <string>

const std::string& GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
