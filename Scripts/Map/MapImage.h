#pragma once
// The map framework's script assembly and namespace.

namespace OrvexSlippyMap
{
constexpr const char kMapImage[] = "OrvexSlippyMap.dll";
constexpr const char kMapNamespace[] = "OrvexSlippyMap";
} // namespace OrvexSlippyMap
